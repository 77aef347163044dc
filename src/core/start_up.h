#pragma once
#include <string>

#include "world.h"

// The start-up controller: its creation runs the start-up sequence; it lives 100 frames.
class StartUp : public Component {
 public:
  void create() override;
  void timer(int n) override;
  // Timers: the first run's welcome notice, and the controller's own end.
  static constexpr int welcome_timer = 0, end_timer = 1;
};

// Steps 1 to 7 of start-up: display, globals and folders, the store, the leftover download.
void run_start_up(StartUp& self);
// Gives the shared facts their initial values and creates the storage folders.
void set_initial_globals();
// The web service's base address without a trailing "/": the one given at launch, else the
// build's.
std::string service_base_address();
// The per-user data folder of the desktop build (`override_dir` when given, else the XDG data
// folder), created when missing, in app form: "\" separated and ending with one.
std::string desktop_save_location(const std::string& override_dir);
