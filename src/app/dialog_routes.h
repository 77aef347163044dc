#pragma once
#include <span>

#include "../core/dialog_route.h"

// The owners of the action ids the subsystems raise their dialogs with.
std::span<const DialogRoute> app_dialog_routes();
