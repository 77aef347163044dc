#pragma once
#include <ostream>

#include "pack_options.h"

// `terravo-pack build`: checks the sources, writes OUT/NAME.zip and OUT/NAME.trvo, and checks the
// written pair. Returns 0 on success, 1 when the sources have faults (nothing is written then).
int run_build(const BuildOptions& options, std::ostream& out, std::ostream& err);
