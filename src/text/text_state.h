#pragma once
#include <string>

#include "../platform/renderer.h"

struct TextState {
  // The font the input box draws with: the last one a keyboard-synchronised field set.
  Font input_box_font{1, 4};
  // The on-screen keyboard's text as last seen by any text field.
  std::string last_keyboard_text;
};
