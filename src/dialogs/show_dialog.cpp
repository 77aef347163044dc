/*
 * Creates a dialog in the app's world and copies the request into its fields in one call.
 */
#include "show_dialog.h"

#include "../core/app.h"
#include "dialog.h"

Dialog* show_dialog(const std::string& style, const std::string& title, const std::string& text,
                    const std::string& link, const std::string& action_id,
                    const std::string& prefill, const std::string& red_text,
                    const std::string& left_label, const std::string& right_label) {
  auto* d = app().world.create<Dialog>();
  // Assigned after creation, so the request replaces whatever values the dialog began with.
  d->style = style;
  d->body_title = title;
  d->body_text = text;
  d->link_url = link;
  d->action_id = action_id;
  d->prefill_text = prefill;
  d->red_text = red_text;
  d->left_button_text = left_label;
  d->right_button_text = right_label;
  return d;
}
