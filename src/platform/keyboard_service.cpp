/*
 * Applies typed keys to the service's own text and records them as flags and ordered strokes for
 * the frame.
 */
#include "keyboard_service.h"

#include "text_units.h"

void KeyboardService::type_text(const std::string& chars) {
  if (chars.empty()) return;
  text += chars;
  last_char = chars;
  key_pressed = true;
  strokes.push_back({KeyStroke::Kind::text, chars});
}

void KeyboardService::press_backspace() {
  // Erasing from the previous boundary can remove several bytes; empty text stays, but the stroke
  // still counts.
  if (!text.empty()) text.erase(text_units::prev_boundary(text, text.size()));
  key_pressed = true;
  backspace_pressed = true;
  strokes.push_back({KeyStroke::Kind::backspace, ""});
}

void KeyboardService::press_return() {
  if (visible && options.return_inserts_break) {
    text.push_back('\n');
    last_char.assign(1, '\n');
  }
  key_pressed = true;
  return_pressed = true;
  strokes.push_back({KeyStroke::Kind::enter, ""});
}
