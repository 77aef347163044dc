// [x] the page's textarea has the focus while a text field is active, and loses it when none is
// [x] typed text, an input method's words, backspace and return reach the app in order
// [x] the keyboard's height from the visual viewport; the keyboard put away hides the service
#include "web_keyboard.h"

#include <emscripten.h>

#include <deque>
#include <string>
#include <utility>

extern "C" {
int terravo_keyboard_start();
void terravo_keyboard_show(int capitalise, int predictive, int line_breaks);
void terravo_keyboard_hide();
int terravo_keyboard_height();
}

namespace web_keyboard {
namespace {

// The codes web_keyboard.js reports the keyboard's input with.
enum Input { typed = 0, backspace, enter, put_away };

std::deque<Event> pending;
bool in_use = false, raised = false;

Event key(const char* name) {
  Event e{EventKind::key};
  e.name = name;
  return e;
}

}  // namespace

bool start() {
  in_use = terravo_keyboard_start() != 0;
  return in_use;
}

void poll(EventQueue& q) {
  while (!pending.empty()) {
    q.push(std::move(pending.front()));
    pending.pop_front();
  }
}

void follow(KeyboardService& kb) {
  if (!in_use) return;
  kb.device_keyboard = true;
  if (kb.visible != raised) {
    raised = kb.visible;
    if (raised)
      terravo_keyboard_show(kb.options.capitalisation, kb.options.predictive,
                            kb.options.return_inserts_break);
    else
      terravo_keyboard_hide();
  }
  kb.height = kb.visible ? terravo_keyboard_height() : 0;
}

}  // namespace web_keyboard

extern "C" EMSCRIPTEN_KEEPALIVE void terravo_keyboard_input(int kind, const char* text) {
  using web_keyboard::pending;
  switch (kind) {
    case web_keyboard::typed: {
      Event e{EventKind::text};
      e.text = text;
      pending.push_back(std::move(e));
      break;
    }
    case web_keyboard::backspace: pending.push_back(web_keyboard::key("backspace")); break;
    case web_keyboard::enter: pending.push_back(web_keyboard::key("return")); break;
    case web_keyboard::put_away:
      web_keyboard::raised = false;
      pending.push_back(Event{EventKind::keyboard_hidden});
      break;
    default: break;
  }
}
