#pragma once
#include <deque>
#include <string>

// The app's own input events. The SDL backend translates SDL's events into these and the
// headless script player pushes the same ones, into one queue.
enum class EventKind {
  finger_down,
  finger_move,
  finger_up,
  wheel,         // value: +1 up, -1 down
  right_button,  // desktop right mouse button pressed
  key,           // name: back, return, backspace, delete, left, right, home, end, or a letter
  text,          // text: UTF-8 characters typed
  back,          // the phone's BACK key
  background,
  resume,
  quit,
  keyboard_hidden,  // the user put the device's own keyboard away (the browser on Android)
};

struct Event {
  EventKind kind = EventKind::quit;
  int finger = 0;
  float x = 0, y = 0;
  int value = 0;
  std::string name;  // key name
  std::string text;  // typed text
  bool ctrl = false, shift = false;
};

class EventQueue {
 public:
  void push(Event e) { events_.push_back(std::move(e)); }
  bool pop(Event& e) {
    if (events_.empty()) return false;
    e = std::move(events_.front());
    events_.pop_front();
    return true;
  }
  bool empty() const { return events_.empty(); }

 private:
  std::deque<Event> events_;
};
