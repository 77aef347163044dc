#pragma once

// Which of the layers that stop other touch handling are up, and which screens exist.
bool dialog_exists();
bool pin_screen_exists();
bool settings_hidden();
bool downloader_exists();
bool map_view_exists();
// A dialog, the PIN screen or the open settings panel: every touch goes to it.
bool modal_layer_up();
