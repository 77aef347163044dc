#pragma once
#include <memory>

#include "../core/app.h"

// The subsystems the app is made of, as start-up creates them. The platform's main and the test
// harness start the app with these.
std::unique_ptr<Subsystems> make_subsystems();
