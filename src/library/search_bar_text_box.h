#pragma once
#include "../core/world.h"

// The search field under the library banner.
class searchBar_textBox : public Component {};
