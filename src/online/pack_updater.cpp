#include "pack_updater.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "../core/app.h"
#include "../core/catalogue.h"
#include "../core/maps_replacement.h"
#include "../core/metrics.h"
#include "../core/store.h"
#include "../core/theme.h"
#include "../dialogs/dialog.h"
#include "../dialogs/show_dialog.h"
#include "../platform/archive.h"
#include "../platform/files.h"
#include "link_check.h"
#include "map_pack.h"
#include "map_update_backup.h"
#include "online_addresses.h"

namespace {

const char* const download_failed_text =
    "The map update could not be downloaded. It will be offered again at the next start.";
const char* const offered_again_text = "The map update will be offered again at the next start.";
const char* const unpack_failed_text =
    "Error opening .zip folder. Please check file on your web hosting.";
const char* const replace_failed_text = "Try again or re-install Terravo.";

bool answered(const http::Completion& c) {
  return c.state == http::State::done && (c.status == 200 || c.status == 304);
}

std::string why(const http::Completion& c) {
  if (c.state == http::State::done) return "HTTP " + std::to_string(c.status);
  return c.error.empty() ? std::string("no answer") : c.error;
}

const char* const no_maps_text =
    "The update holds no map images, so your maps stay as they are. It will be offered again at "
    "the next start.";

// The served version, compared and stored as the number it is.
double served_version(const KeyValueMap& d) { return descriptor_number(d, "version"); }

// Checks the downloaded archive, refuses one that cannot become the maps and unpacks the rest
// into `target`; runs on a worker.
archive::Result unpack_update(const std::string& zip, const std::string& target) {
  archive::Result checked = check_pack_archive(zip);
  if (!checked.ok) return checked;
  return archive::unpack_to_new_folder(zip, target);
}

bool read_sections(const std::string& text, Table& out) {
  Table t;
  if (!table_read(text, t)) return false;
  t.resize(2, t.height());
  out = std::move(t);
  return true;
}

double step_down(double v, double by) { return std::max(0.0, std::round((v - by) * 100) / 100); }
double step_up(double v, double by, double top) {
  return std::min(top, std::round((v + by) * 100) / 100);
}

}  // namespace

PackUpdater::PackUpdater()
    : step_frames(static_cast<int>(std::lround(0.3 * App::frames_per_second))) {
  depth = updater_depth;
}

// The check.

void PackUpdater::check() {
  App& a = app();
  bool eligible = a.http().network_available() && a.facts.maps_downloaded == 1 &&
                  a.facts.used_descriptor == 1 && a.facts.pack_edition != 0 &&
                  !a.facts.descriptor_url.empty();
  if (!eligible) {
    log_line("Map update check: no pack from a descriptor link to check");
    return end_now();
  }
  // The new catalogue must reach the disk before the old maps go; while the store is kept in
  // memory only, the maps stay as they are.
  if (!a.store.write_to_disk) {
    log_line("Map update check: the settings cannot be saved until the next start");
    return end_now();
  }
  log_line("Map update check: validating " + a.facts.descriptor_url);
  send_validation();
}

void PackUpdater::send_validation() {
  App& a = app();
  http::Request r{.url = a.state<OnlineAddresses>().link_validation_url,
                  .post_form = "z=" + http::form_encode(a.facts.descriptor_url)};
  validation_request_ =
      a.http_start(*this, r, [this](const http::Completion& c) { on_validation(c); });
}

void PackUpdater::fetch_descriptor() {
  App& a = app();
  descriptor_request_ = a.http_start(*this, {.url = a.facts.descriptor_url},
                                     [this](const http::Completion& c) { on_descriptor(c); });
}

void PackUpdater::on_validation(const http::Completion& c) {
  if (c.id != validation_request_ || c.state == http::State::in_progress) return;
  validation_request_ = 0;
  if (!answered(c)) {
    log_line("Map update check: the validation service gave no answer (" + why(c) + ")");
    return arm(fade_out_timer, 1);
  }
  if (c.body != "1") {
    log_line("Map update check: the link is no longer valid");
    return end_now();
  }
  fetch_descriptor();
}

void PackUpdater::on_descriptor(const http::Completion& c) {
  if (c.id != descriptor_request_ || c.state == http::State::in_progress) return;
  descriptor_request_ = 0;
  if (!answered(c)) {
    log_line("Map update check: the descriptor could not be fetched (" + why(c) + ")");
    return arm(fade_out_timer, 1);
  }
  if (descriptor_) return;
  descriptor_.emplace();
  if (descriptor_is_none(c.body) || !map_read(c.body, *descriptor_)) descriptor_->clear();
  const KeyValueMap& d = *descriptor_;
  App& a = app();
  if (!d.contains("version")) {
    log_line("Map update check: the descriptor has no version");
    return end_now();
  }
  if (served_version(d) == a.facts.pack_edition) {
    log_line("Map update check: the maps are up to date (version " +
             number_text(a.facts.pack_edition) + ")");
    return end_now();
  }
  if (!d.contains("mandatory_pin")) {
    log_line("Error getting PIN info!");
    return end_now();
  }
  if (!descriptor_usable(d)) return end_now();
  log_line("Map update found: version " + number_text(served_version(d)) + " (installed " +
           number_text(a.facts.pack_edition) + ")");
  ask();
}

bool PackUpdater::descriptor_usable(const KeyValueMap& d) {
  Table grid, sections;
  if (!table_read(descriptor_text(d, "trvo_dsGridToRead"), grid) || grid.height() < 1) {
    log_line("Map update check: the new catalogue cannot be read or holds no maps");
    return false;
  }
  std::string section_text = descriptor_text(d, "sectionGrid");
  if (!section_text.empty() && !read_sections(section_text, sections)) {
    log_line("Map update check: the new section table cannot be read");
    return false;
  }
  return true;
}

// Asking.

void PackUpdater::ask() {
  App& a = app();
  // An open map holds a row of the old catalogue (its notes, its drawing), so the question waits
  // for it to close, as it waits for the PIN screen.
  if (app().navigation().pin_screen_up() || a.map_screen.open == 1)
    return arm(ask_timer, App::frames_per_second);
  show_dialog("question", "Update maps?", "Map update found, would you like to download it?", "",
              "want_to_download_map_update", "", "none", "No", "Yes");
}

void PackUpdater::on_answer(const std::string& action_id, const std::string& value) {
  App& a = app();
  if (action_id == "want_to_download_map_update") {
    if (!value.empty()) arm(password_timer, 1);
    return;
  }
  if (value.empty()) return a.world.destroy(this);
  if (pack_password_matches(map_password_text, value)) {
    log_line("Correct password");
    received_correct_password = 1;
    arm(start_timer, 1);
  } else {
    arm(fade_out_timer, 1);
    show_dialog("message", "Wrong Password", "Incorrect Password.");
  }
}

void PackUpdater::check_password() {
  App& a = app();
  if (descriptor_) map_password_text = descriptor_text(*descriptor_, "map_password_text");
  if (!map_password_text.empty() && received_correct_password == 0) {
    a.input_gate.free = 0;
    took_screen_ = true;
    show_dialog("input", "Password Required", "Update found and it requires a password:", "",
                "url_password_updating", "", "none");
    return;
  }
  arm(start_timer, 1);
}

// The download.

void PackUpdater::start_update() {
  App& a = app();
  a.input_gate.free = 0;
  took_screen_ = true;
  starting_update = 1;
  holds_screen = 1;
  text_font_ = font(1, size_unit_w(80), "Downloading update: 100%", 1);
  if (!descriptor_) return fail("Error Unpacking", download_failed_text);
  const KeyValueMap& d = *descriptor_;
  new_pin_required = descriptor_number(d, "mandatory_pin") == 1 ? 1 : 0;
  map_password_text = descriptor_text(d, "map_password_text");
  new_pack_edition = served_version(d);
  new_can_show_do_not_call =
      static_cast<int>(std::lround(descriptor_number(d, "displayDNCbutton")));
  new_sections = descriptor_text(d, "sectionGrid");
  table_read(descriptor_text(d, "trvo_dsGridToRead"), new_catalogue);
  double size = descriptor_number(d, "zipFileSize");
  size_of_download = size > 0 ? size : 0;
  progress = 0;
  std::string link =
      archive_twin(a.facts.descriptor_url) + "?v=" + number_text(descriptor_number(d, "version"));
  unpacked_path = a.storage.save_location + "data.zip";
  http::Request r{.url = link, .save_to = files::to_fs(unpacked_path)};
  r.expected_size = expected_archive_bytes(size_of_download);
  // The archive stays until the new edition is unpacked beside it.
  r.room_factor = 2;
  log_line("Downloading the map update " + link);
  archive_request_ = a.http_start(*this, r, [this](const http::Completion& c) { on_archive(c); });
}

void PackUpdater::on_archive(const http::Completion& c) {
  if (c.id != archive_request_) return;
  if (c.state == http::State::in_progress) {
    if (size_of_download == 1) size_of_download = 0;
    if (size_of_download > 0 && progress < 100)
      progress =
          std::min(100, static_cast<int>(std::lround(c.bytes / 1000.0 / size_of_download * 100)));
    else if (size_of_download == 0)
      progress = 50;
    return;
  }
  archive_request_ = 0;
  if (c.state == http::State::failed) {
    log_line("The map update could not be downloaded: " + c.error);
    return fail("Download Failed",
                c.error.empty() ? download_failed_text : c.error + ". " + offered_again_text);
  }
  unpack_download();
}

// The archive is unpacked on a worker while the overlay goes on drawing.
void PackUpdater::unpack_download() {
  App& a = app();
  std::string update = a.storage.save_location + "Update",
              incoming = incoming_maps_folder(a.storage.save_location);
  files::make_dirs(update);
  std::string zip = files::to_fs(unpacked_path), staging_root = files::to_fs(update),
              target = files::to_fs(incoming);
  files::remove_all(incoming);
  ComponentId owner = id();
  unpack_job_ = a.background_work.post(0, [=](BackgroundWork::Context&) {
    archive::remove_stale_staging(staging_root);
    auto result = std::make_shared<archive::Result>(unpack_update(zip, target));
    return BackgroundWork::Completion([owner, result] {
      if (auto* updater = app().world.get<PackUpdater>(owner)) updater->unpacked(*result);
    });
  });
}

void PackUpdater::unpacked(const archive::Result& r) {
  unpack_job_ = 0;
  if (cancel_requested_) return stop_update();
  unpacked_file_count = r.ok ? static_cast<int>(r.count) : 0;
  device_failure_ = r.ok || !r.device_failure ? "" : r.error;
  no_maps_ = !r.ok && r.error == no_map_images_text;
  if (!r.ok) log_line("The map update cannot be unpacked: " + r.error);
  if (r.ok) {
    PackArchive pack = judge_pack_archive(r.entries, &new_catalogue);
    for (const std::string& line : pack.notes(&new_catalogue)) log_line(line);
    rows_without_file_ = pack.match.rows_without_file;
  }
  update_step = check_unpack;
  arm(step_timer, step_frames);
}

// The replacement sequence, one step every `step_frames` frames.

void PackUpdater::run_step() {
  App& a = app();
  const std::string& root = a.storage.save_location;
  switch (update_step) {
    case check_unpack: {
      if (unpacked_file_count == 0) {
        log_line("Error opening .zip file. No files found");
        // A full disk is this device's, not the web hosting's.
        if (!device_failure_.empty())
          return fail("Error Unpacking", device_failure_ + ". " + offered_again_text);
        return fail("Error Unpacking", no_maps_ ? no_maps_text : unpack_failed_text);
      }
      std::string backup = keep_update_backup(root, a.tables.catalogue);
      if (backup.empty()) {
        log_line("The drawings and notes could not be copied; the maps stay as they are");
        return fail("Update Stopped",
                    "Your drawings and notes could not be copied, so the maps were not updated. "
                    "The update will be offered again at the next start.");
      }
      log_line("Kept the old drawings and notes in " + backup);
      break;
    }
    case move_aside:
      if (!begin_maps_replacement(root, a.facts.pack_edition, new_pack_edition)) {
        log_line("The old maps could not be moved aside");
        return fail("Error Unpacking", replace_failed_text);
      }
      replacing_ = true;
      log_line("The old maps are moved aside");
      break;
    case move_in:
      unpacked_file_count = 0;
      if (!move_in_new_maps(root)) {
        log_line("The new maps could not be put in place");
        return fail("Error Unpacking", replace_failed_text);
      }
      log_line("The new maps are in place");
      break;
    case count_maps:
      unpacked_file_count = static_cast<int>(files::list(a.storage.maps_folder).size());
      break;
    case check_maps:
      remove_download();
      if (unpacked_file_count == 0) {
        log_line("Error opening .zip folder twice");
        return fail("Error Unpacking", replace_failed_text);
      }
      break;
    case rebuild: return rebuild_and_save();
    default: return;
  }
  ++update_step;
  arm(step_timer, step_frames);
}

void PackUpdater::rebuild_and_save() {
  App& a = app();
  Table catalogue = catalogue_from_update(new_catalogue, a.tables.catalogue, a.storage.maps_folder);
  // As on the download screen, a map whose file the archive does not hold has no image.
  for (int row : rows_without_file_) catalogue.set(col::image, row, std::string());
  Table sections = a.tables.catalogue_sections;
  if (!new_sections.empty()) read_sections(new_sections, sections);

  // One write of the store holds everything the new edition changes: it is the moment the update
  // counts as installed.
  StoreKeys keys;
  keys.numbers = {{"can_display_DNC", new_can_show_do_not_call},
                  {"updateID", new_pack_edition},
                  {"mandatory_PIN", new_pin_required},
                  {"have_set_PIN", a.settings.pin_is_set}};
  keys.tables = {{"global.ds_mapSection", table_write(sections)},
                 {"global.ds_mapData", table_write(catalogue)}};
  // When it fails, the store in memory keeps what its file holds, so that no later save writes
  // the new edition's values over the maps that stay.
  if (!store_save_all_or_nothing(keys)) {
    log_line("The updated catalogue could not be saved; the maps stay as they were");
    return fail("Error Unpacking",
                std::string("The new catalogue could not be saved on this device, so the maps "
                            "stay as they were. ") +
                    offered_again_text);
  }
  replacing_ = false;
  finish_maps_replacement(a.storage.save_location);

  a.tables.catalogue = std::move(catalogue);
  a.tables.catalogue_sections = std::move(sections);
  a.facts.pack_edition = new_pack_edition;
  a.settings.can_show_do_not_call = new_can_show_do_not_call;
  a.settings.pin_required = new_pin_required;
  progress = 100;
  log_line("Installed version " + number_text(a.facts.pack_edition) +
           " of the maps: " + std::to_string(a.tables.catalogue.height()) + " maps");
  a.navigation().catalogue_changed();
  arm(fade_out_timer, 1);
  if (a.settings.pin_required == 1) app().navigation().show_pin_screen("Initial-Setup");
}

// Endings.

void PackUpdater::fail(const std::string& title, const std::string& text) {
  stop_update();
  show_dialog("message", title, text);
}

void PackUpdater::stop_update() {
  App& a = app();
  disarm(step_timer);
  if (replacing_) undo_maps_replacement(a.storage.save_location);
  replacing_ = false;
  files::remove_all(incoming_maps_folder(a.storage.save_location));
  remove_download();
  arm(fade_out_timer, 1);
}

// The cancel.

LayoutRect PackUpdater::Place::rect() const {
  return LayoutRect::around(x, y, 2 * half_w, 2 * half_h);
}

LayoutRect PackUpdater::Place::touch() const {
  return rect().grown_to(2 * half_w + 2 * half_h, 4 * half_h).grown_to(min_touch(), min_touch());
}

bool PackUpdater::Place::contains(double px, double py) const {
  LayoutRect t = touch();
  return in_bounds(px, py, t.x, t.y, t.right(), t.bottom());
}

void PackUpdater::report_layout(LayoutReport& report) const {
  if (!starting_update || !shows_cancel() || app().navigation().pin_screen_up()) return;
  Place c = cancel_place();
  report.add({"update-cancel", LayoutKind::button, "Cancel", c.rect(), c.touch()});
}

bool PackUpdater::shows_cancel() const {
  return starting_update && !fading_ && !cancel_requested_ && update_step < rebuild;
}

PackUpdater::Place PackUpdater::cancel_place() const {
  Renderer& r = app().r();
  return {layout_unit_w(50), layout_unit_h(86), r.text_width(text_font_, "Cancel") / 2.0,
          r.text_height(text_font_, "Cancel") / 2.0};
}

void PackUpdater::update_cancel_touch() {
  const Pointer& p = app().input.finger[0];
  if (!shows_cancel() || app().navigation().pin_screen_up()) {
    cancel_held_ = false;
    return;
  }
  if (app().input.back_pressed) return press_cancel();
  if (p.pressed && cancel_place().contains(p.x, p.y)) cancel_held_ = true;
  if (!p.released) return;
  bool cancel = cancel_held_ && cancel_place().contains(p.x, p.y);
  cancel_held_ = false;
  if (cancel) press_cancel();
}

// A running download stops at once; an unpack running on a worker ends first (its completion
// undoes it); between two steps of the sequence the next one does not come.
void PackUpdater::press_cancel() {
  log_line("Map update cancelled: the installed maps stay");
  cancel_requested_ = true;
  if (archive_request_) app().http().cancel(archive_request_);
  archive_request_ = 0;
  if (!unpack_job_) stop_update();
}

void PackUpdater::end_now() { app().world.destroy(this); }

void PackUpdater::remove_download() {
  if (!unpacked_path.empty() && files::exists(unpacked_path))
    log_line(app().background_work.remove(unpacked_path) ? "Deleted data.zip"
                                                         : "Could not delete data.zip");
}

void PackUpdater::fade_step() {
  App& a = app();
  fading_ = true;
  disarm(step_timer);
  overlay_alpha = step_down(overlay_alpha, 0.05);
  loader_alpha = step_down(loader_alpha, 0.1);
  if (loader_alpha > 0) return arm(fade_out_timer, 1);
  if (took_screen_ && !app().navigation().pin_screen_up() && !a.world.exists<Dialog>())
    a.input_gate.free = 1;
  a.world.destroy(this);
}

void PackUpdater::destroyed() {
  App& a = app();
  if (unpack_job_) a.background_work.cancel(unpack_job_);
  for (http::RequestId id : {validation_request_, descriptor_request_, archive_request_})
    if (id) a.http().cancel(id);
  // Whatever ends the updater (a restart, the app closing) leaves the old maps in place until the
  // new catalogue is saved.
  if (replacing_) undo_maps_replacement(a.storage.save_location);
  replacing_ = false;
  if (starting_update) files::remove_all(incoming_maps_folder(a.storage.save_location));
  remove_download();
}

// Frames.

void PackUpdater::timer(int n) {
  switch (n) {
    case fade_out_timer: fade_step(); break;
    case password_timer: check_password(); break;
    case step_timer: run_step(); break;
    case start_timer: start_update(); break;
    case ask_timer: ask(); break;
    default: break;
  }
}

void PackUpdater::update() {
  ++frames_;
  update_cancel_touch();
  if (fading_) return;
  overlay_alpha = step_up(overlay_alpha, 0.05, 0.6);
  loader_alpha = step_up(loader_alpha, 0.1, 1);
}

void PackUpdater::draw() {
  if (!starting_update) return;
  App& a = app();
  Renderer& r = a.r();
  float screen_w = static_cast<float>(a.screen.w), screen_h = static_cast<float>(a.screen.h);
  float la = static_cast<float>(loader_alpha);
  r.fill_rect(0, 0, screen_w, screen_h, c_black, static_cast<float>(overlay_alpha));
  int s = std::max(1, static_cast<int>(std::round(size_unit_w(12))));
  if (ImageRef spinner = a.icon("spinner", s, s)) {
    spinner->centre_origin();
    // Twelve spokes, one step of 30 degrees clockwise every five frames.
    float angle = -30.0f * static_cast<float>((frames_ / 5) % 12);
    r.draw_image(*spinner, screen_w / 2, screen_h / 2, 1, 1, angle, c_white, la);
  }
  float x1 = static_cast<float>(layout_unit_w(15)), x2 = static_cast<float>(layout_unit_w(85));
  float y1 = static_cast<float>(std::round(layout_unit_h(68)));
  r.fill_rect(x1, y1, x2, y1 + 6, c_white, la);
  float filled = (x2 - x1) * static_cast<float>(std::clamp(progress, 0, 100)) / 100.0f;
  if (filled > 0) r.fill_rect(x1, y1, x1 + filled, y1 + 6, theme::accent, la);
  r.draw_text("Downloading update: " + std::to_string(progress) + "%", screen_w / 2,
              static_cast<float>(layout_unit_h(75)), text_font_, HAlign::centre, VAlign::middle,
              c_white, la);
  if (!shows_cancel()) return;
  Place cp = cancel_place();
  r.draw_text("Cancel", static_cast<float>(cp.x), static_cast<float>(cp.y), text_font_,
              HAlign::centre, VAlign::middle, cancel_held_ ? theme::accent_pressed : c_white, la);
}
