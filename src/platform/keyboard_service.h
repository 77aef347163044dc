#pragma once
#include <string>
#include <vector>

// What the text fields need of the phone's on-screen keyboard. The service keeps a text of its
// own; physical typing (and, on the emulated phones, the drawn keyboard) feeds it. The per-frame
// flags are cleared at the start of each frame.
struct KeyboardOptions {
  int type = 0, return_type = 0, appearance = 0, capitalisation = 1, predictive = 0;
  // The return key stays disabled until something is typed; it types a line break into the
  // service's text.
  int return_disabled_until_input = 0, return_inserts_break = 0;
};

// One key of the frame, in the order it arrived. A field consumes each stroke at most once, so
// two fields alive together never both act on the same key.
struct KeyStroke {
  enum class Kind { text, backspace, enter };
  Kind kind = Kind::text;
  std::string chars;  // for text: the characters (or suggestion) delivered at once
  bool consumed = false;
};

class KeyboardService {
 public:
  // Set up for a frame: clears the per-frame flags.
  void begin_frame() {
    key_pressed = backspace_pressed = return_pressed = did_hide = false;
    strokes.clear();
  }
  void show(const KeyboardOptions& o = {}) {
    options = o;
    visible = true;
  }
  void hide() {
    if (visible) did_hide = true;
    visible = false;
  }

  // Feeding, from the event translation and the drawn keyboard.
  void type_text(const std::string& chars);
  void press_backspace();
  void press_return();

  std::string text;       // the service's own text
  std::string last_char;  // the last character (or suggestion) typed
  bool key_pressed = false;
  bool backspace_pressed = false;
  bool return_pressed = false;
  bool visible = false;
  bool did_hide = false;
  int height = 0;  // pixels covered at the bottom of the screen while visible
  // The device's own keyboard stands in for the drawn one (the browser on a phone): the platform
  // raises it while the service is visible and reports its height.
  bool device_keyboard = false;
  KeyboardOptions options;
  // The keys of this frame in arrival order; the flags above summarise them.
  std::vector<KeyStroke> strokes;
};
