// [x] the page's textarea has the focus while a text field is active, and loses it when none is
// [x] typed text, an input method's words, backspace and return reach the app in order
// [x] the keyboard's height from the visual viewport; the keyboard put away hides the service
#include "web_keyboard.h"

#include <emscripten.h>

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

EventQueue pending;
std::function<void(EventQueue&)> earlier;
bool in_use = false, raised = false;

void add(Event e) {
  if (earlier) earlier(pending);
  pending.push(std::move(e));
}

Event key(const char* name) {
  Event e{EventKind::key};
  e.name = name;
  return e;
}

}  // namespace

bool start(std::function<void(EventQueue&)> take_earlier) {
  in_use = terravo_keyboard_start() != 0;
  if (in_use) earlier = std::move(take_earlier);
  return in_use;
}

void stop() { earlier = nullptr; }

void poll(EventQueue& q) {
  Event e;
  while (pending.pop(e)) q.push(std::move(e));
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
  using web_keyboard::add;
  switch (kind) {
    case web_keyboard::typed: {
      Event e{EventKind::text};
      e.text = text;
      add(std::move(e));
      break;
    }
    case web_keyboard::backspace: add(web_keyboard::key("backspace")); break;
    case web_keyboard::enter: add(web_keyboard::key("return")); break;
    case web_keyboard::put_away:
      web_keyboard::raised = false;
      add(Event{EventKind::keyboard_hidden});
      break;
    default: break;
  }
}
