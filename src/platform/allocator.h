#pragma once

// Asks the C library's allocator to give large blocks (decoded pictures, tiles, texture memory)
// back to the system as soon as they are freed, instead of keeping them for later allocations:
// a map screen's pictures come and go in megabytes, and memory the allocator keeps counts as the
// app's as much as memory in use. On glibc, blocks of a quarter megabyte and more get a mapping
// of their own, at a fixed threshold that later frees do not raise. Elsewhere it does nothing.
void give_large_blocks_back();
