#pragma once
#include "app_log.h"
#include "debug_view.h"
#include "input_gate.h"
#include "map_screen_facts.h"
#include "screen_metrics.h"
#include "state_holder.h"
#include "storage_locations.h"
#include "stored_facts.h"
#include "stored_settings.h"
#include "stored_tables.h"
#include "web_addresses.h"

// What the whole app shares, and the state each subsystem keeps for itself. Start-up makes all of
// it afresh: `set_initial_globals` gives the shared facts their initial values and the store then
// overrides the persisted ones; a subsystem's state is made on its first use after that.
struct AppState {
  ScreenMetrics screen;
  StorageLocations storage;
  StoredSettings settings;
  StoredFacts facts;
  StoredTables tables;
  WebAddresses web;
  InputGate input_gate;
  MapScreenFacts map_screen;
  DebugView debug;
  AppLog log;
  StateHolder states;
};
