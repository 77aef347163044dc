#pragma once
#include <functional>

#include "../events.h"
#include "../keyboard_service.h"

// The phone's own keyboard in the browser (web_keyboard.js): on a phone the page raises it for
// the app's active text field in place of the drawn keyboard, and what it types reaches the app
// as text and keys. Elsewhere (a desktop browser) nothing changes.
namespace web_keyboard {

// Sets the page up; false where the page keeps to SDL's keyboard and the drawn one.
// `take_earlier` moves the events of the page's other source (SDL's: touches, a physical
// keyboard's keys) that are waiting into a queue, so that what the keyboard types lines up
// behind them.
bool start(std::function<void(EventQueue&)> take_earlier);
// Lets go of `take_earlier`, whose source goes.
void stop();
// Moves what the keyboard typed since the last frame, and what came before it, into the app's
// queue; the other source's later events go after.
void poll(EventQueue& q);
// After the frame's updates: raises the keyboard while the service is visible and lowers it when
// it is not, and reports the height it covers.
void follow(KeyboardService& kb);

}  // namespace web_keyboard
