/*
 * Turns the queued platform events into the input state of one frame. Each call first clears what
 * lasts a single frame, then drains the queue in arrival order, so held fingers, their positions
 * and a quit request carry over. Text, backspace and return also go on to the keyboard service.
 */
#include "input.h"

#include <algorithm>

void InputState::begin_frame(EventQueue& q, KeyboardService& kb, bool backspace_is_back) {
  // A tap that starts and ends within one frame leaves both flags set and `down` false.
  for (auto& f : finger) f.pressed = f.released = false;
  wheel = 0;
  right_pressed = false;
  keys.clear();
  typed.clear();
  back_pressed = false;
  resumed = false;
  backgrounded = false;

  Event e;
  while (q.pop(e)) {
    switch (e.kind) {
      case EventKind::finger_down: {
        // Clamping keeps the index inside the array: finger 5 lands on pointer 2, a negative one
        // on pointer 0.
        Pointer& p = finger[std::clamp(e.finger, 0, finger_count - 1)];
        p.down = p.pressed = true;
        p.x = e.x, p.y = e.y;
        break;
      }
      case EventKind::finger_move: {
        Pointer& p = finger[std::clamp(e.finger, 0, finger_count - 1)];
        p.x = e.x, p.y = e.y;
        break;
      }
      case EventKind::finger_up: {
        Pointer& p = finger[std::clamp(e.finger, 0, finger_count - 1)];
        // A taken pointer may have had `down` cleared already, so `taken` also counts; an up
        // without either reports nothing.
        if (p.down || p.taken) p.released = true;
        p.down = false;
        break;
      }
      case EventKind::wheel: wheel += e.value; break;
      case EventKind::right_button: right_pressed = true; break;
      case EventKind::key:
        keys.push_back({e.name, e.ctrl, e.shift});
        if (e.name == "backspace") {
          kb.press_backspace();
          if (backspace_is_back) back_pressed = true;
        } else if (e.name == "return") {
          kb.press_return();
        }
        break;
      case EventKind::text:
        typed += e.text;
        kb.type_text(e.text);
        break;
      case EventKind::back: back_pressed = true; break;
      case EventKind::resume: resumed = true; break;
      case EventKind::background: backgrounded = true; break;
      case EventKind::quit: quit = true; break;
      case EventKind::keyboard_hidden: kb.hide(); break;
    }
  }
}

bool InputState::key_pressed(const std::string& name) const {
  return std::any_of(keys.begin(), keys.end(), [&](const KeyPress& k) { return k.name == name; });
}
