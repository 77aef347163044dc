/*
 * Declares the counter that the library layer calls across folders.
 */
#pragma once

int next_count();
