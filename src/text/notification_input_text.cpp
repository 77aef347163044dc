/*
 * Once timer 2 is armed, lowers the field's alpha by 0.1 a frame, then destroys it.
 */
#include "notification_input_text.h"

#include "../core/app.h"

void notificationInputText::create() { depth = depth::dialog_field; }

void notificationInputText::timer(int n) {
  if (n != 2) return;
  alpha -= 0.1;
  // Ten steps of 0.1 leave a tiny positive remainder, so the test is not against zero.
  if (alpha > 0.001)
    arm(2, 1);
  else
    app().world.destroy(this);
}
