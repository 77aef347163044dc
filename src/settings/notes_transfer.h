#pragma once

// Notes export to and import from the clipboard.

// Reads the clipboard and imports the notes in it.
void settings_importAllNotes();
