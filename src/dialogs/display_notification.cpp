/*
 * Creates a dialog and copies the request into its fields. This must happen straight after
 * creation, since the dialog reads its style one frame later. The returned pointer goes stale once
 * the dialog has faded out and destroyed itself.
 */
#include "display_notification.h"

#include "../core/app.h"
#include "notification.h"

notification* display_notification(const std::string& style, const std::string& title,
                                   const std::string& text, const std::string& link,
                                   const std::string& actionID, const std::string& prefill,
                                   const std::string& red_text, const std::string& left_label,
                                   const std::string& right_label) {
  auto* d = app().world.create<notification>();
  d->style = style;
  d->body_title = title;
  d->body_text = text;
  d->myURL = link;
  d->actionID = actionID;
  d->preFill = prefill;
  d->red_text = red_text;
  d->leftButton_text = left_label;
  d->rightButton_text = right_label;
  return d;
}
