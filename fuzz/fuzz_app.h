#pragma once
#include <string>

#include "harness.h"

// The headless app of a fuzzing run: started on the first input, kept for every later one, in a
// fresh temporary data folder that goes at the end of the run.
AppHarness& fuzz_app();

// Empties the app's data folder, keeping the folder.
void clear_data_folder();

// The whole content of a file, or nothing when it cannot be read.
std::string file_bytes(const std::string& fs_path);
