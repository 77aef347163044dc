#pragma once
#include <string>
#include <vector>

#include "../core/layout_report.h"
#include "../core/world.h"

class App;

// The on-screen keyboard of the emulated phones (`--device android|ios`): while the keyboard
// service says it is visible, a phone-like keyboard covers the bottom of the screen, its keys
// feed the service as a real keyboard would, and its height is reported to the service. On the
// desktop, and where the device's own keyboard is used (the browser on a phone), it draws nothing
// and leaves the height to the platform.
//
// It is made before every other component, so its update runs first in each frame: a touch that
// starts on the keyboard is taken out of the frame's input (pressed, held and released all read
// as not happening) for as long as the finger stays down, and nothing below ever sees it.
class PhoneKeyboard : public Component, public LayoutSource {
 public:
  PhoneKeyboard();
  void update() override;
  void draw() override;
  // The keyboard as a panel: the texts it cuts are the layout's faults. Its keys stand in for the
  // phone's own keyboard and are not judged.
  void report_layout(LayoutReport& report) const override;

  enum class Action { character, shift, backspace, enter, symbols, hide };
  struct Key {
    std::string label;  // what it types (character keys) or shows
    Action action = Action::character;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  };

  // The keys of the current page, laid out for the screen.
  const std::vector<Key>& keys() const { return keys_; }
  double top() const { return top_; }
  int shift = 0;    // the next letter is a capital
  int symbols = 0;  // the digits and signs page is shown

 private:
  void layout();
  const Key* key_at(double px, double py) const;
  void fire(const Key& k);

  std::vector<Key> keys_;
  double top_ = 0, height_ = 0;
  int pressed_key_ = -1;
  int repeat_frames_ = 0;
  int laid_out_for_ = -1;
};

// Registered with the system component makers.
void make_phone_keyboard(App& a);
