/*
 * Takes a map pack from a typed or pasted link to an installed catalogue. Pressing Download starts
 * an attempt: check the link, validate it with the web service, and for a descriptor link also
 * validate its archive, read the descriptor and ask for a password if it has one. The archive is
 * then downloaded, unpacked on a worker and installed with one save. Steps follow one another
 * through timers and callbacks, sharing download_url, file_type, descriptor_ and pending_. While
 * can_download is 0 an attempt runs; refuse leads from a failed step back to link entry.
 */
#include "pack_download_screen.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "../core/app.h"
#include "../core/catalogue.h"
#include "../core/metrics.h"
#include "../core/modal_layers.h"
#include "../core/pack_link.h"
#include "../core/store.h"
#include "../core/theme.h"
#include "../dialogs/show_dialog.h"
#include "../platform/archive.h"
#include "../platform/files.h"
#include "../platform/text_units.h"
#include "download_link_field.h"
#include "map_pack.h"
#include "online_addresses.h"

namespace {

constexpr Colour heading_green = make_colour(76, 218, 100);
constexpr Colour progress_light_blue = make_colour(140, 195, 255);
// Status texts share the colour of the inbox's notices.
constexpr Colour status_colour = make_colour(236, 72, 85);
const char* const info_text = "To download a map file, enter the URL#or use the paste button";
const char* const help_text = "How to set up a map file";
const char* const downloading = "Downloading...";

// A 304 counts as an answer beside 200; any other status of a finished request is a failure, put
// into words by failure_text.
bool answered(const http::Completion& c) {
  return c.state == http::State::done && (c.status == 200 || c.status == 304);
}

// Why a request brought no usable answer, in words for the status line.
std::string failure_text(const http::Completion& c) {
  if (c.state == http::State::done || c.status >= 300)
    return "Could not reach the server (HTTP " + std::to_string(c.status) + "). Try again later.";
  // rfind from position 0 tests only the start of the text. These two errors name something the
  // user can change, so they are shown without the advice to try again later.
  if (c.error == "No internet connection" || c.error.rfind("Not enough free space", 0) == 0)
    return c.error;
  return (c.error.empty() ? std::string("The request failed") : c.error) + ". Try again later.";
}

// A value below 9999 that makes each archive request a new one to caches on the way.
std::string cache_buster() {
  std::random_device device;
  std::uniform_int_distribution<int> below(0, 9998);
  std::mt19937 engine(device());
  return std::to_string(below(engine));
}

}  // namespace

// The area grows with the text's height: half_w 60 and half_h 10 ask for 140 by 40, and then for
// min_touch() both ways in case that is still too small.
LayoutRect PackDownloadScreen::Place::touch() const {
  return rect().grown_to(2 * half_w + 2 * half_h, 4 * half_h).grown_to(min_touch(), min_touch());
}

bool PackDownloadScreen::Place::contains(double px, double py) const {
  return touch().contains(px, py);
}

// The keyboard's edge would cut a text through its letters: a text that reaches under it waits
// until it has gone.
bool PackDownloadScreen::under_keyboard(double bottom) const {
  const App& a = app();
  // With a screen 800 high and a keyboard of 300, a text ending at 500 is still shown and one
  // ending at 501 is not.
  return a.keyboard.visible && a.keyboard.height > 0 && bottom > a.screen.h - a.keyboard.height;
}

// Uses the same Place values as drawing and the touch tests, so the report agrees with both.
// Nothing is reported below half opacity, and a button reaching under the keyboard is left out, as
// in draw_buttons.
void PackDownloadScreen::report_layout(LayoutReport& report) const {
  if (!visible || alpha < 0.5) return;
  // Download takes presses only while no attempt runs.
  Place d = download_place();
  std::optional<LayoutRect> download_touch;
  if (can_download == 1) download_touch = d.touch();
  if (!under_keyboard(d.y + d.half_h))
    report.add({"download", LayoutKind::button, button_label(), d.rect(), download_touch});
  if (shows_cancel() && !under_keyboard(cancel_place().y + cancel_place().half_h)) {
    Place c = cancel_place();
    report.add({"cancel", LayoutKind::button, "Cancel", c.rect(), c.touch()});
  }
  Place p = paste_place();
  report.add({"paste", LayoutKind::icon, "", p.rect(), p.touch()});
  Place h = help_place();
  report.add({"help", LayoutKind::button, help_text, h.rect(), h.touch()});
}

void PackDownloadScreen::create() {
  App& a = app();
  depth = depth::screens;
  // With maps already downloaded the screen never becomes visible and makes no field or request;
  // it only goes through close_screen, which hands control back to the library.
  if (a.facts.maps_downloaded == 1) {
    visible = false;
    arm(close_timer, 1);
    return;
  }
  log_line("Download screen opened");
  // Must come before the field is created below, which takes its rectangle from the members set
  // here.
  layout();
  alpha = 0;
  arm(fade_in_timer, 1);
  a.keyboard.text = "";
  if (a.sys().network_available()) {
    request_shortcuts();
  } else {
    show_status("No internet connection");
    arm(network_retry_timer, 2 * App::frames_per_second);
  }
  auto* f = a.world.create<DownloadLinkField>(field_left, field_top, field_width, field_height);
  f->depth = depth::screens - 1;
  field_id_ = f->id();
  f->arm(DownloadLinkField::resurface_timer, 1);
}

// Sets the portrait positions first, then lets flow_layout replace them in landscape. Whether the
// keyboard covers the buttons is tested on those fresh positions: tested on the typing layout,
// with its buttons already moved up, the answer would turn to no and the layouts would alternate.
void PackDownloadScreen::layout() {
  App& a = app();
  top_ = std::round(a.screen.status_bar_h + a.screen.banner_height + 2);
  heading_font_ = font(1, size_unit_w(92), "Welcome to Terravo", 0);
  info_font_ = font(1, size_unit_w(80), "To download a map file, enter the URL", 1);
  // Asked for with the longest label the button can show, so that the font need not change while
  // the percentage counts up.
  button_font_ = font(1, size_unit_w(40), "Downloading... 100%", 1);
  link_font_ = font(1, size_unit_w(55), help_text, 1);
  status_font_ = font(1, size_unit_w(90), "Can only import .zip folder from Dropbox", 1);
  heading_y_ = layout_unit_h(22);
  info_wrap_ = layout_unit_w(92);
  status_wrap_ = layout_unit_w(90);
  paste_y_ = layout_unit_h(42);
  spinner_y_ = layout_unit_h(70);
  // The info's first line starts just below the heading.
  info_top_ = layout_unit_h(22 + 4);
  field_left = layout_unit_w(6);
  field_top = layout_unit_h(40);
  field_width = layout_unit_w(75);
  field_height = layout_unit_h(4.5);
  underline_y = layout_unit_h(44);
  button_y_ = layout_unit_h(53);
  cancel_below_y_ = layout_unit_h(60);
  status_y_ = layout_unit_h(71);
  help_y_ = layout_unit_h(94);
  paste_size_ = std::round(size_unit_w(6));
  spinner_size_ = std::round(size_unit_w(12));
  if (landscape()) flow_layout();
  typing_ = false;
  // Remembered for follow_keyboard, with 0 for a hidden keyboard, so that a new layout is made
  // only when this number changes.
  laid_out_keyboard_ = a.keyboard.visible ? a.keyboard.height : 0;
  if (landscape() && buttons_under_keyboard()) typing_layout();
}

// Measures the lower edge of the touch areas, not of the texts, and includes Cancel when it is
// shown, as it may stand below Download.
bool PackDownloadScreen::buttons_under_keyboard() const {
  double bottom = download_place().touch().bottom();
  if (shows_cancel()) bottom = std::max(bottom, cancel_place().touch().bottom());
  return under_keyboard(bottom);
}

// Puts everything needed for typing into one row under the heading. In layout units of the width
// the field runs from 4 to 52, paste is centred at 57, Cancel at 68 and Download at 86. The Place
// methods choose these columns by typing_.
void PackDownloadScreen::typing_layout() {
  typing_ = true;
  Renderer& r = app().r();
  double gap = size_unit_h(2);
  field_left = layout_unit_w(4);
  field_width = layout_unit_w(48);
  field_top = top_ + gap + r.text_height(heading_font_, "Welcome to Terravo") + gap;
  underline_y = field_top + size_unit_h(4);
  paste_y_ = field_top + (underline_y - field_top) / 2;
  button_y_ = paste_y_;
  cancel_below_y_ = button_y_ + std::max(2.0 * r.text_height(button_font_, "Cancel"), min_touch());
}

// Called every visible frame, so it leaves at once while the keyboard is as it was. The field is
// moved only when the typing layout begins or ends; a mere change of the keyboard's height does
// not shift it.
void PackDownloadScreen::follow_keyboard() {
  const App& a = app();
  if ((a.keyboard.visible ? a.keyboard.height : 0) == laid_out_keyboard_) return;
  bool was_typing = typing_;
  layout();
  if (typing_ == was_typing) return;
  if (DownloadLinkField* f = field()) f->place(field_left, field_top, field_width, field_height);
}

// In landscape the parts stand one below the other from the banner down, each its own height
// apart, the texts wrapped to most of the width.
void PackDownloadScreen::flow_layout() {
  App& a = app();
  Renderer& r = a.r();
  double gap = size_unit_h(2);
  info_wrap_ = layout_unit_w(80);
  status_wrap_ = layout_unit_w(80);
  double at = top_ + gap;
  double heading_h = r.text_height(heading_font_, "Welcome to Terravo");
  heading_y_ = at + heading_h / 2;
  at += heading_h;
  info_top_ = at;
  at += r.text_height(info_font_, info_text, static_cast<float>(info_wrap_)) + gap;
  field_height = size_unit_h(4.5);
  field_top = at;
  underline_y = at + size_unit_h(4);
  paste_y_ = field_top + (underline_y - field_top) / 2;
  at = underline_y + gap;
  double button_h = r.text_height(button_font_, "Download");
  // The buttons' touch areas stay clear of the field's.
  button_y_ = std::max(at + button_h, field_top + field_height / 2 + min_touch());
  // While an attempt runs, Cancel stands below the centred button.
  cancel_below_y_ = button_y_ + std::max(2 * button_h, min_touch());
  at = cancel_below_y_ + button_h + gap;
  double help_h = r.text_height(link_font_, help_text);
  // Its touch area ends at the screen's edge.
  help_y_ = a.screen.h - std::max(help_h, min_touch() / 2);
  // Halfway between the end of the Cancel line and the top of the help text. The spinner can share
  // the spot because draw_status draws either a message or the spinner, never both.
  status_y_ = (at + help_y_ - help_h) / 2;
  spinner_y_ = status_y_;
}

// Only the field's id is kept and looked up on each use, so callers must test the result for null.
DownloadLinkField* PackDownloadScreen::field() const {
  return app().world.get<DownloadLinkField>(field_id_);
}

// The percentage is added to the running label alone: at 50 it reads "Downloading... 50%", while
// "Download Complete!" stays as it is.
std::string PackDownloadScreen::button_label() const {
  return button_text == downloading ? button_text + " " + std::to_string(percentage) + "%"
                                    : button_text;
}

PackDownloadScreen::Place PackDownloadScreen::download_place() const {
  Renderer& r = app().r();
  std::string text = button_label();
  // Once an attempt runs the button stands alone, centred.
  double centre = button_text == "Download" ? layout_unit_w(typing_ ? 86 : 65)
                                            : layout_unit_w(typing_ ? 80 : 50);
  return {centre, button_y_, r.text_width(button_font_, text) / 2.0,
          r.text_height(button_font_, text) / 2.0};
}

PackDownloadScreen::Place PackDownloadScreen::cancel_place() const {
  Renderer& r = app().r();
  // While an attempt runs the Download button stands centred, and Cancel below it.
  bool below = button_text != "Download";
  // In link entry Cancel stands to the left of Download, at 35 against 65, or 68 against 86 when
  // typing. In an attempt both share one column, 50 or 80, and differ in height.
  double centre = below ? layout_unit_w(typing_ ? 80 : 50) : layout_unit_w(typing_ ? 68 : 35);
  return {centre, below ? cancel_below_y_ : button_y_, r.text_width(button_font_, "Cancel") / 2.0,
          r.text_height(button_font_, "Cancel") / 2.0};
}

bool PackDownloadScreen::shows_cancel() const {
  return button_text == "Download" || attempt_cancellable();
}

// The label test ends this as soon as on_archive replaces the text; the job and installed_ tests
// cover unpacking and the time until the screen closes.
bool PackDownloadScreen::attempt_cancellable() const {
  return can_download == 0 && button_text == downloading && unpack_job_ == 0 && !installed_;
}

PackDownloadScreen::Place PackDownloadScreen::paste_place() const {
  // A little more than half the icon: a size of 34 gives 20 instead of 17, so the box is 40 wide
  // and stands out beyond the drawing.
  double half = paste_size_ / 1.7;
  return {layout_unit_w(typing_ ? 57 : 90), paste_y_, half, half};
}

PackDownloadScreen::Place PackDownloadScreen::help_place() const {
  Renderer& r = app().r();
  return {layout_unit_w(50), help_y_, r.text_width(link_font_, help_text) / 2.0,
          r.text_height(link_font_, help_text) / 2.0};
}

// Touches.

void PackDownloadScreen::update() {
  ++spinner_frames_;
  if (!visible) return;
  follow_keyboard();
  update_touches();
}

// Download, paste and help act on the press, Cancel only when both press and release fall on it.
// What Cancel does depends on can_download: at 1 it closes the screen, at 0 update_attempt_touches
// uses it to stop the attempt.
void PackDownloadScreen::update_touches() {
  App& a = app();
  const Pointer& p = a.input.finger[0];
  if (p.released) {
    download_held_ = false;
    paste_held_ = false;
  }
  // Presses count only once the fade has reached 1 and no modal layer is up, so a touch meant for
  // the password dialog does not also work this screen.
  bool faded_in = alpha >= 1 && !modal_layer_up();
  if (faded_in && can_download == 0) return update_attempt_touches();
  if (!faded_in || can_download != 1) {
    if (p.released) cancel_held_ = false;
    return;
  }
  if (p.pressed) {
    // Returns at once, so that one press in overlapping touch areas cannot start an attempt and
    // also paste or open the help page.
    if (download_place().contains(p.x, p.y)) {
      press_download();
      return;
    }
    if (button_text == "Download" && cancel_place().contains(p.x, p.y)) cancel_held_ = true;
    if (help_place().contains(p.x, p.y)) {
      log_line("Opening URL: " + a.web.help_url);
      a.sys().open_url(a.web.help_url);
    }
    if (paste_place().contains(p.x, p.y)) paste_clipboard();
  }
  if (p.released) {
    if (cancel_held_ && cancel_place().contains(p.x, p.y)) arm(close_timer, 1);
    cancel_held_ = false;
  }
  // A BACK that closed the keyboard was meant for the keyboard.
  if (a.input.back_pressed && !a.keyboard.visible && !a.keyboard.did_hide) arm(close_timer, 1);
}

// While an attempt runs, Cancel and BACK stop it and return to link entry.
void PackDownloadScreen::update_attempt_touches() {
  App& a = app();
  const Pointer& p = a.input.finger[0];
  // Dropping the held state here matters when the archive arrives while the finger is still on
  // Cancel: the later release then does nothing.
  if (!attempt_cancellable()) {
    cancel_held_ = false;
    return;
  }
  if (p.pressed && cancel_place().contains(p.x, p.y)) cancel_held_ = true;
  if (p.released) {
    bool cancel = cancel_held_ && cancel_place().contains(p.x, p.y);
    cancel_held_ = false;
    if (cancel) return cancel_attempt();
  }
  if (a.input.back_pressed && !a.keyboard.visible && !a.keyboard.did_hide) cancel_attempt();
}

void PackDownloadScreen::cancel_attempt() {
  log_line("Download attempt " + std::to_string(attempt_) + " cancelled");
  cancel_requests();
  // The timers must go together with the descriptor: apply_descriptor takes a missing descriptor
  // as a reason to restart the app, so its timer may not fire after the reset below.
  for (int t : {link_check_timer, download_timer, apply_descriptor_timer}) disarm(t);
  descriptor_.reset();
  show_loading_gif = 0;
  can_show_progress = 0;
  percentage = 0;
  failure_message.clear();
  back_to_link_entry();
}

// Either raises the password dialog again for the descriptor already held or starts a new attempt.
// can_download goes to 0 first, which blocks a second press while the link check waits for its
// timer.
void PackDownloadScreen::press_download() {
  App& a = app();
  download_held_ = true;
  can_download = 0;
  DownloadLinkField* f = field();
  if (f) f->arm(DownloadLinkField::leave_timer, 1);
  std::string text = f ? f->text : std::string();
  // After a dismissed or wrong password the descriptor is still there, so the same link only needs
  // the password again. The comparison is with the checked link: a typed shortcut name differs
  // from the link it stood for and starts anew.
  if (pack_mandatory_pin == 1 && !map_password_text.empty() && received_correct_password == 0 &&
      text == download_url && descriptor_) {
    can_download = 1;
    descriptor_request_ = 0;
    failure_message.clear();
    ask_password();
    return;
  }
  a.settings.pin_required = 0;
  store_save_key("data", "mandatory_PIN", 0.0);
  can_show_progress = 0;
  received_correct_password = 0;
  download_url = text;
  // A new attempt: nothing of the last one carries over.
  ++attempt_;
  log_line("Download attempt " + std::to_string(attempt_) + ": " + text);
  cancel_requests();
  // Holds an empty map rather than none, because none means a lost descriptor to apply_descriptor.
  descriptor_.emplace();
  pending_ = PendingPack{};
  pack_mandatory_pin = 0;
  map_password_text.clear();
  percentage = 0;
  arm(link_check_timer, 1);
}

void PackDownloadScreen::paste_clipboard() {
  paste_held_ = true;
  // The callback takes the id instead of a pointer and looks the screen up again, since the screen
  // may have closed before the clipboard answers.
  ComponentId self = id();
  app().sys().clipboard_read([self](const std::string& text) {
    if (auto* screen = app().world.get<PackDownloadScreen>(self)) screen->paste_text(text);
  });
}

// Drops "#" and line breaks from the pasted text. If nothing is left, the field keeps what it
// held; otherwise its whole text is replaced.
void PackDownloadScreen::paste_text(std::string text) {
  std::erase(text, '#');
  std::erase(text, '\n');
  DownloadLinkField* f = field();
  if (text.empty() || !f) return;
  f->text = text;
  // The caret and the anchor go to the end, counted in characters by text_units and not in bytes;
  // being equal, they leave nothing selected.
  f->selection_anchor = f->caret = static_cast<int>(text_units::count(text));
  f->arm(DownloadLinkField::leave_timer, 1);
}

void PackDownloadScreen::ask_password() {
  log_line("Asking for the pack's password (attempt " + std::to_string(attempt_) + ")");
  show_dialog("input", "Enter Password", "This URL requires a password:", "", "url_password_1", "",
              "none");
}

// An empty answer returns to link entry without a message, a wrong one with a message. Both keep
// descriptor_, so press_download can ask again without another fetch.
void PackDownloadScreen::on_answer(const std::string&, const std::string& value) {
  if (value.empty()) {
    failure_message.clear();
    show_loading_gif = 0;
    arm(link_entry_timer, 1);
  } else if (pack_password_matches(map_password_text, value)) {
    received_correct_password = 1;
    can_show_progress = 1;
    show_loading_gif = 1;
    // The dialog may have been raised again from link entry: the attempt runs from here on.
    can_download = 0;
    button_text = downloading;
    arm(apply_descriptor_timer, 1);
  } else {
    refuse("Incorrect password");
  }
}

// Timers.

void PackDownloadScreen::timer(int n) {
  App& a = app();
  switch (n) {
    case link_check_timer: run_link_check(); break;
    case download_timer: start_download(); break;
    case network_retry_timer:
      if (!a.sys().network_available()) {
        arm(network_retry_timer, 2 * App::frames_per_second);
        break;
      }
      // Cleared only if it is still the message shown in create; a refusal that has replaced it in
      // the meantime stays on the screen.
      if (failure_message == "No internet connection") failure_message.clear();
      request_shortcuts();
      break;
    case close_timer: close_screen(); break;
    case link_entry_timer: back_to_link_entry(); break;
    case apply_descriptor_timer: apply_descriptor(); break;
    case fade_in_timer:
      // Rounding to tenths takes the fade from 0 to exactly 1 in ten steps. Adding 0.1 ten times
      // in floating point ends just below 1, and update_touches waits for 1.
      alpha = std::min(1.0, std::round(alpha * 10 + 1) / 10);
      if (alpha < 1) arm(fade_in_timer, 1);
      break;
    case unpack_timer: unpack(); break;
    default: break;
  }
}

// Puts the checked link in place of the typed one and chooses the next step. The later steps read
// download_url and file_type, so both are set before a timer or request is started.
void PackDownloadScreen::run_link_check() {
  App& a = app();
  FileSharingHosts hosts{a.state<OnlineAddresses>().file_sharing_web_host,
                         a.state<OnlineAddresses>().file_sharing_download_host,
                         a.state<OnlineAddresses>().file_sharing_direct_host};
  LinkVerdict v = check_link(download_url, hosts, have_got_shortcut ? &shortcuts : nullptr);
  download_url = v.link;
  switch (v.next) {
    case LinkVerdict::Next::refuse: refuse(v.message); return;
    case LinkVerdict::Next::download_now:
      file_type = ".zip";
      button_text = downloading;
      failure_message.clear();
      // The value 1 stands for a size not known: expected_archive_bytes turns it into -1, and
      // on_archive does not work out a percentage from it.
      size_of_download = 1;
      arm(download_timer, 1);
      return;
    case LinkVerdict::Next::validate: break;
  }
  file_type = v.file_type;
  send_validation(download_url, validation_request_, false);
  if (file_type == ".json") {
    a.facts.used_descriptor = 1;
    a.facts.descriptor_url = download_url;
    KeyFile& kf = store_open();
    kf.write_real("data", "usedJSON", 1);
    kf.write_string("data", "urlJSON", download_url);
    store_close(kf);
  }
  button_text = downloading;
  failure_message.clear();
}

// The common end of every failed step: the message stays on the screen while the timer brings back
// the Download button. Callers must return after it, or the attempt would go on.
void PackDownloadScreen::refuse(const std::string& message) {
  show_status(message);
  show_loading_gif = 0;
  arm(link_entry_timer, 1);
}

// An empty message clears the status line and is not logged.
void PackDownloadScreen::show_status(const std::string& message) {
  failure_message = message;
  if (!message.empty()) log_line("Download screen: " + message);
}

void PackDownloadScreen::back_to_link_entry() {
  App& a = app();
  can_download = 1;
  button_text = "Download";
  if (a.keyboard.visible) a.keyboard.hide();
}

// Checks the descriptor and moves what the installation needs into pending_; the app's own tables
// and settings are not touched until the archive is unpacked and saved.
void PackDownloadScreen::apply_descriptor() {
  App& a = app();
  if (!descriptor_) {
    log_line("Info map has been deleted. Restarting!");
    a.request_restart();
    return;
  }
  show_loading_gif = 0;
  const KeyValueMap& d = *descriptor_;
  // A missing "maps" key reads as 0 and is refused here too.
  if (descriptor_number(d, "maps") < 1) return refuse("No maps found in .trvo file");
  Table grid, sections;
  if (!read_descriptor_tables(d, grid, sections)) {
    log_line("The descriptor's catalogue or section table cannot be read");
    return refuse("Error getting .trvo info");
  }
  if (grid.height() < 1) return refuse("No maps found in .trvo file");
  size_of_download = descriptor_number(d, "zipFileSize");
  pending_.catalogue = catalogue_from_descriptor(grid);
  pending_.sections = std::move(sections);
  pending_.pack_edition = descriptor_number(d, "version");
  pending_.can_show_do_not_call =
      static_cast<int>(std::lround(descriptor_number(d, "displayDNCbutton")));
  arm(download_timer, 1);
  // Comes last because d refers into this map. With it gone, a later press of Download fetches the
  // descriptor afresh.
  descriptor_.reset();
}

// Requests.

void PackDownloadScreen::request_shortcuts() {
  App& a = app();
  show_loading_gif = 1;
  shortcut_request_ = a.http_start(*this, {.url = a.state<OnlineAddresses>().shortcuts_url},
                                   [this](const http::Completion& c) { on_shortcuts(c); });
}

// The caller passes the member that keeps the request's id, so that cancel_requests and the
// completion can recognise it; twin only chooses the log text and the handler.
void PackDownloadScreen::send_validation(const std::string& link, http::RequestId& id, bool twin) {
  App& a = app();
  log_line(std::string(twin ? "Validating archive " : "Validating link ") + link);
  // The service reads a form field and decodes it once, so the link goes form-encoded: a "%" or
  // "&" in it reaches the service as the user gave it.
  id = a.http_start(
      *this,
      {.url = a.state<OnlineAddresses>().link_validation_url,
       .post_form = "z=" + http::form_encode(link)},
      [this, twin](const http::Completion& c) { twin ? on_twin_validation(c) : on_validation(c); });
}

void PackDownloadScreen::fetch_descriptor() {
  log_line("Fetching descriptor " + download_url);
  descriptor_request_ = app().http_start(*this, {.url = download_url},
                                         [this](const http::Completion& c) { on_descriptor(c); });
}

// Reached by timer from a direct or share link, a validated archive or an applied descriptor. It
// saves the archive as data.zip in the maps folder, where unpack looks for it.
void PackDownloadScreen::start_download() {
  App& a = app();
  if (file_type == ".json" && is_descriptor_link(download_url)) {
    // From here on download_url names the archive, no longer the descriptor; file_type stays
    // ".json", which install uses to tell the two kinds of pack apart.
    download_url = archive_twin(download_url);
    can_show_progress = 1;
  }
  std::string link = download_url + "?v=" + cache_buster();
  files::make_dirs(a.storage.maps_folder);
  http::Request r{.url = link, .save_to = files::to_fs(a.storage.maps_folder + "data.zip")};
  // A descriptor size of 1234.5 kilobytes becomes 1234500 bytes; a size of 1 or less becomes -1,
  // not known.
  r.expected_size = expected_archive_bytes(size_of_download);
  // The archive stays until the maps are unpacked beside it.
  r.room_factor = 2;
  log_line("Downloading " + link);
  archive_request_ = a.http_start(*this, r, [this](const http::Completion& c) { on_archive(c); });
  show_loading_gif = 1;
  // An archive link shows half way for the whole download, from its first frame on.
  if ((!can_show_progress || file_type == ".zip") && percentage != 100) percentage = 50;
}

// Covers the requests that belong to an attempt. The shortcut list is left out, as it serves every
// attempt; destroyed cancels it separately. Setting an id to 0 also makes its handler ignore a
// late completion.
void PackDownloadScreen::cancel_requests() {
  http::Client& client = app().http();
  for (http::RequestId* id :
       {&validation_request_, &twin_request_, &descriptor_request_, &archive_request_}) {
    if (*id) client.cancel(*id);
    *id = 0;
  }
}

// Completions.

void PackDownloadScreen::on_shortcuts(const http::Completion& c) {
  // Each handler first compares the id, which drops completions of a cancelled or replaced
  // request, and all but on_archive pass over progress calls.
  if (c.id != shortcut_request_ || c.state == http::State::in_progress) return;
  shortcut_request_ = 0;
  show_loading_gif = 0;
  // Without the list, links can still be entered: have_got_shortcut stays 0 and run_link_check
  // passes no list.
  if (!answered(c)) {
    log_line("Could not load the shortcut list: " + (c.error.empty() ? failure_text(c) : c.error));
    return;
  }
  if (!read_shortcut_list(c.body, shortcuts)) {
    log_line("The shortcut list is not readable");
    return;
  }
  shortcut_number = static_cast<int>(shortcuts.shortcut_name.size());
  have_got_shortcut = 1;
  failure_message.clear();
  log_line("Shortcuts loaded: " + std::to_string(shortcut_number));
}

void PackDownloadScreen::on_validation(const http::Completion& c) {
  if (c.id != validation_request_ || c.state == http::State::in_progress) return;
  validation_request_ = 0;
  if (!answered(c)) {
    log_line("Error connecting to PHP: " + failure_text(c));
    return refuse(failure_text(c));
  }
  // Anything but the exact body "1" is a no, even if the service answered with status 200.
  if (c.body != "1") return refuse("Could not validate URL");
  failure_message.clear();
  if (file_type == ".json") {
    // A descriptor is of no use without its archive, so the archive's link is validated before the
    // descriptor is fetched.
    send_validation(archive_twin(download_url), twin_request_, true);
    return;
  }
  can_show_progress = 1;
  size_of_download = 1;
  arm(download_timer, 1);
}

void PackDownloadScreen::on_twin_validation(const http::Completion& c) {
  if (c.id != twin_request_ || c.state == http::State::in_progress) return;
  twin_request_ = 0;
  if (!answered(c)) {
    log_line("Error connecting to PHP: " + failure_text(c));
    return refuse(failure_text(c));
  }
  if (c.body != "1") return refuse("Can't find .zip file from .trvo data");
  failure_message.clear();
  fetch_descriptor();
  can_show_progress = 1;
}

// Reads the descriptor and decides whether the attempt goes straight on or waits for the password
// dialog, in which case on_answer arms the same timer.
void PackDownloadScreen::on_descriptor(const http::Completion& c) {
  if (c.id != descriptor_request_ || c.state == http::State::in_progress) return;
  descriptor_request_ = 0;
  if (!answered(c)) {
    log_line("Error fetching the descriptor: " + failure_text(c));
    return refuse(failure_text(c));
  }
  if (descriptor_is_none(c.body)) return refuse("Invalid .trvo file");
  descriptor_.emplace();
  if (!map_read(c.body, *descriptor_)) log_line("The descriptor is not a key-value map");
  show_loading_gif = 0;
  // The key "mandatory_pin" must be present, whatever its value; a number other than 1 merely
  // means that no PIN is demanded.
  if (!descriptor_->contains("mandatory_pin")) return refuse("Error getting .trvo info");
  pack_mandatory_pin = descriptor_number(*descriptor_, "mandatory_pin") == 1 ? 1 : 0;
  map_password_text = descriptor_text(*descriptor_, "map_password_text");
  if (!map_password_text.empty() && received_correct_password == 0) {
    archive_request_ = 0;
    failure_message.clear();
    ask_password();
    return;
  }
  can_show_progress = 1;
  show_loading_gif = 1;
  arm(apply_descriptor_timer, 1);
}

// Unlike the other handlers it also uses the progress calls, to work out the percentage; a failed
// download goes to refuse, a finished one to unpacking.
void PackDownloadScreen::on_archive(const http::Completion& c) {
  if (c.id != archive_request_) return;
  show_loading_gif = 0;
  if (c.state == http::State::in_progress) {
    int p = percentage;
    if (can_show_progress) {
      // An unknown size is turned into 0, which skips the calculation and leaves the percentage as
      // it was. With a known size of 1234.5 kilobytes, 617250 bytes give 50.
      if (size_of_download == 1) size_of_download = 0;
      if (size_of_download > 0 && p < 100)
        p = static_cast<int>(std::lround(c.bytes / 1000.0 / size_of_download * 100));
    } else {
      p = 50;
    }
    if (file_type == ".zip") p = 50;
    // The last step is jumped: 1220000 of 1234500 bytes round to 99 and show as 100.
    if (p > 98) p = 100;
    // The client's byte counts never go back, also when a download resumes or starts again.
    percentage = std::min(p, 100);
    return;
  }
  archive_request_ = 0;
  if (c.state == http::State::failed) {
    log_line("Error downloading .zip: " + c.error);
    return refuse(failure_text(c));
  }
  // This text also ends the attempt's cancellable stretch, because attempt_cancellable compares
  // the label with the downloading one.
  button_text = "Download Complete!";
  percentage = 100;
  arm(unpack_timer, 1);
}

// Installing.

namespace {

// Checks the downloaded archive and extracts it into the maps folder; runs on a worker.
archive::Result unpack_archive(const std::string& zip, const std::string& root,
                               const std::string& maps) {
  // The archive is checked before anything is written, so a refused one leaves the maps folder as
  // it was.
  archive::Result checked = check_pack_archive(zip);
  if (!checked.ok) return checked;
  archive::remove_stale_staging(root);
  return archive::extract(zip, maps);
}

}  // namespace

// The archive is unpacked on a worker, so that the screen goes on drawing meanwhile; from the
// moment the archive is in, neither Cancel nor BACK can end the attempt.
void PackDownloadScreen::unpack() {
  App& a = app();
  std::string zip = files::to_fs(a.storage.maps_folder + "data.zip"),
              root = files::to_fs(a.storage.save_location),
              maps = files::to_fs(a.storage.save_location + "Maps");
  // The worker gets copies of the paths and this id, not the screen itself. The completion looks
  // the screen up and does nothing if it has closed meanwhile.
  ComponentId owner = id();
  unpack_job_ = a.background_work.post(0, [=](BackgroundWork::Context&) {
    auto result = std::make_shared<archive::Result>(unpack_archive(zip, root, maps));
    return BackgroundWork::Completion([owner, result] {
      if (auto* screen = app().world.get<PackDownloadScreen>(owner)) screen->unpacked(*result);
    });
  });
}

// Deletes data.zip whether or not unpacking went well; a failed deletion is only logged and does
// not stop the installation.
void PackDownloadScreen::unpacked(const archive::Result& r) {
  unpack_job_ = 0;
  std::string zip_path = app().storage.maps_folder + "data.zip";
  log_line(app().background_work.remove(zip_path, app().storage.save_location)
               ? "Deleted data.zip"
               : "Could not delete data.zip");
  if (!r.ok) {
    percentage = 0;
    return refuse(r.error);
  }
  install(r.entries);
}

// Builds the catalogue and sections, saves them and only then changes the running app. A
// descriptor pack joins its own rows to the unpacked images; a plain archive has no rows, so both
// tables are made from the image files.
void PackDownloadScreen::install(const std::vector<archive::Entry>& entries) {
  App& a = app();
  bool descriptor_pack = file_type == ".json";
  // Null tells judge_pack_archive that there is no catalogue to hold the files against.
  const Table* rows = descriptor_pack ? &pending_.catalogue : nullptr;
  PackArchive pack = judge_pack_archive(entries, rows);
  for (const std::string& line : pack.notes(rows)) log_line(line);
  const std::vector<std::string>& images = pack.maps.images;
  Table catalogue, sections;
  if (descriptor_pack) {
    catalogue = pending_.catalogue;
    attach_map_files(catalogue, a.storage.maps_folder, images);
    sections = pending_.sections;
  } else {
    catalogue = catalogue_from_files(a.storage.maps_folder, images);
    sections = sections_of_files(static_cast<int>(images.size()));
  }
  int count = static_cast<int>(images.size());

  // All values are gathered first so that one save can take them together; the edition,
  // do-not-call and PIN keys are written only for a descriptor pack.
  StoreKeys keys;
  keys.numbers = {{"mapsDownloaded", 1}, {"section_num", 0}, {"downloaded_maps_number", count}};
  if (descriptor_pack)
    keys.numbers.insert(keys.numbers.end(), {{"updateID", pending_.pack_edition},
                                             {"can_display_DNC", pending_.can_show_do_not_call},
                                             {"mandatory_PIN", pack_mandatory_pin}});
  keys.texts = {{"downloaded_maps_path", a.storage.maps_folder}};
  keys.tables = {{"global.ds_mapData", table_write(catalogue)},
                 {"global.ds_mapSection", table_write(sections)}};
  // One write of the store installs the pack. When it fails, the store in memory keeps what its
  // file holds, so that no later save installs a pack this screen said was not installed.
  if (!store_save_all_or_nothing(keys)) {
    log_line("The installed pack could not be saved; the store keeps what it held");
    return refuse("The maps could not be saved on this device");
  }

  // From here on the running app shows the new pack. Placed after the save, so that a failed save
  // returns with the old tables still in use.
  a.tables.catalogue = std::move(catalogue);
  a.tables.catalogue_sections = std::move(sections);
  a.facts.maps_downloaded_path = a.storage.maps_folder;
  a.facts.maps_downloaded = 1;
  // A plain archive brings none of these values; press_download has already set pin_required to 0
  // for it.
  if (descriptor_pack) {
    a.facts.pack_edition = pending_.pack_edition;
    a.settings.can_show_do_not_call = pending_.can_show_do_not_call;
    a.settings.pin_required = pack_mandatory_pin;
  }
  // Set before the screen closes: it keeps Cancel away and tells close_screen that a pack was
  // installed.
  installed_ = true;
  log_line("Installed " + std::to_string(count) + " maps");
  arm(close_timer, 1);
}

// The single way out for Cancel, BACK, a finished installation and a screen opened with maps
// already present. The library is told of the catalogue and given back its presses before the
// screen is removed.
void PackDownloadScreen::close_screen() {
  App& a = app();
  log_line(installed_ ? "Download screen closed after installing the pack"
                      : "Download screen closed");
  a.navigation().start_screen_transition("fade");
  a.keyboard.text = "";
  if (DownloadLinkField* f = field()) a.world.destroy(f);
  a.navigation().catalogue_changed();
  a.navigation().library_takes_presses();
  // The PIN is set up only right after an installation; leaving without one skips this even if a
  // PIN is required.
  if (installed_ && a.settings.pin_required == 1)
    app().navigation().show_pin_screen("Initial-Setup");
  a.world.destroy(this);
}

// The request callbacks hold a pointer to this screen, so whatever still runs is cancelled here,
// the shortcut list and the unpacking job included.
void PackDownloadScreen::destroyed() {
  cancel_requests();
  if (unpack_job_) app().background_work.cancel(unpack_job_);
  if (shortcut_request_) app().http().cancel(shortcut_request_);
  shortcut_request_ = 0;
  descriptor_.reset();
  if (DownloadLinkField* f = field()) app().world.destroy(f);
}

// Drawing.

void PackDownloadScreen::draw() {
  if (!visible) return;
  App& a = app();
  Renderer& r = a.r();
  float screen_w = static_cast<float>(a.screen.w), opacity = static_cast<float>(alpha);
  r.fill_rect(0, static_cast<float>(top_), screen_w, static_cast<float>(a.screen.h), c_white,
              opacity);
  r.draw_text("Welcome to Terravo", screen_w / 2, static_cast<float>(heading_y_), heading_font_,
              HAlign::centre, VAlign::middle, heading_green, 1);
  // The typing layout places the field where this text would stand, so the text is left out.
  if (!typing_)
    r.draw_text(info_text, screen_w / 2, static_cast<float>(info_top_), info_font_, HAlign::centre,
                VAlign::top, c_grey, 1, static_cast<float>(info_wrap_));
  float ux1 = static_cast<float>(field_left), ux2 = static_cast<float>(field_left + field_width);
  float uy = static_cast<float>(underline_y);
  r.line(ux1, uy, ux2, uy, 2, c_ltgrey, opacity);
  if (can_show_progress) draw_progress(opacity);

  // Keeps the requested icon size at one pixel or more, also when the layout's size rounds down to
  // 0.
  int px = std::max(1, static_cast<int>(paste_size_));
  if (ImageRef paste = a.icon("paste", px, px)) {
    paste->centre_origin();
    Place pp = paste_place();
    r.draw_image(*paste, static_cast<float>(pp.x), static_cast<float>(pp.y), 1, 1, 0,
                 paste_held_ ? theme::accent : c_grey, opacity);
  }
  draw_buttons();
  draw_status(opacity);
  Place hp = help_place();
  r.draw_text(help_text, static_cast<float>(hp.x), static_cast<float>(hp.y), link_font_,
              HAlign::centre, VAlign::middle, theme::accent, 1);
}

// The bar grows along the field's underline: a field 600 wide at 50 percent gets 300. The clamp
// keeps it within the field, and at 0 nothing is drawn.
void PackDownloadScreen::draw_progress(float a) {
  Renderer& r = app().r();
  float x1 = static_cast<float>(field_left);
  float len = static_cast<float>(field_width * std::clamp(percentage, 0, 100) / 100.0);
  float uy = static_cast<float>(underline_y);
  if (len <= 0) return;
  // The bar is a blue line with a light-blue glow of three lines beside it.
  r.line(x1, uy - 3, x1 + len, uy - 3, 1, progress_light_blue, a);
  r.line(x1, uy + 3, x1 + len, uy + 3, 1, progress_light_blue, a);
  r.line(x1, uy + 5, x1 + len, uy + 5, 1, progress_light_blue, a * 0.5f);
  r.line(x1, uy, x1 + len, uy, 4, theme::accent, a);
}

void PackDownloadScreen::draw_buttons() {
  Renderer& r = app().r();
  // The held state is tested first because press_download sets can_download to 0 at once: the
  // button shows its pressed colour until the finger lifts, then grey while the attempt runs.
  Colour colour = download_held_      ? theme::accent_pressed
                  : can_download == 1 ? theme::accent
                                      : c_grey;
  Place dp = download_place();
  if (!under_keyboard(dp.y + dp.half_h))
    r.draw_text(button_label(), static_cast<float>(dp.x), static_cast<float>(dp.y), button_font_,
                HAlign::centre, VAlign::middle, colour, 1);
  if (!shows_cancel()) return;
  Place cp = cancel_place();
  if (under_keyboard(cp.y + cp.half_h)) return;
  r.draw_text("Cancel", static_cast<float>(cp.x), static_cast<float>(cp.y), button_font_,
              HAlign::centre, VAlign::middle, cancel_held_ ? theme::accent_pressed : theme::accent,
              1);
}

// A message takes the place of the spinner, even when the keyboard hides that message. Its wrapped
// height is measured first, since a message of several lines reaches the keyboard sooner.
void PackDownloadScreen::draw_status(float fade) {
  App& a = app();
  Renderer& r = a.r();
  float screen_w = static_cast<float>(a.screen.w);
  if (!failure_message.empty()) {
    double h = r.text_height(status_font_, failure_message, static_cast<float>(status_wrap_));
    if (under_keyboard(status_y_ + h / 2)) return;
    r.draw_text(failure_message, screen_w / 2, static_cast<float>(status_y_), status_font_,
                HAlign::centre, VAlign::middle, status_colour, 1, static_cast<float>(status_wrap_));
    return;
  }
  if (!show_loading_gif) return;
  int s = std::max(1, static_cast<int>(spinner_size_));
  ImageRef spinner = a.icon("spinner", s, s);
  if (!spinner) return;
  spinner->centre_origin();
  // Twelve spokes, one step of 30 degrees clockwise every five frames.
  float angle = -30.0f * static_cast<float>((spinner_frames_ / 5) % 12);
  r.draw_image(*spinner, screen_w / 2, static_cast<float>(spinner_y_), 1, 1, angle, c_grey, fade);
}

bool downloader_exists() { return app().world.exists<PackDownloadScreen>(); }
