#pragma once
#include "../events.h"
#include "../keyboard_service.h"

// The phone's own keyboard in the browser (web_keyboard.js): on a phone the page raises it for
// the app's active text field in place of the drawn keyboard, and what it types reaches the app
// as text and keys. Elsewhere (a desktop browser) nothing changes.
namespace web_keyboard {

// Sets the page up; false where the page keeps to SDL's keyboard and the drawn one.
bool start();
// Moves what the keyboard typed since the last frame into the app's queue.
void poll(EventQueue& q);
// After the frame's updates: raises the keyboard while the service is visible and lowers it when
// it is not, and reports the height it covers.
void follow(KeyboardService& kb);

}  // namespace web_keyboard
