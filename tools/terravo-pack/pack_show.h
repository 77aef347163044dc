#pragma once
#include <ostream>

#include "pack_options.h"

// `terravo-pack inspect`: prints a descriptor for people. The password is never printed, only
// whether one is set. Returns 0, or 1 when the descriptor has faults (printed too).
int run_inspect(const InspectOptions& options, std::ostream& out);
