#pragma once
#include <optional>
#include <string>
#include <vector>

#include "../core/background_work.h"
#include "../core/layout_report.h"
#include "../core/world.h"
#include "../platform/archive.h"
#include "../platform/http.h"
#include "../platform/renderer.h"
#include "../platform/table.h"

// The map pack updater. Once a start, for a pack installed from a descriptor link, it asks the
// validation service about the stored link, reads the served descriptor and, when its version
// differs from the installed one, asks "Update maps?" (and for the pack's password when it has
// one). On consent it dims the screen with a progress bar, downloads the new archive and unpacks
// it beside the maps; only then does the old "Maps" folder make room (moved aside, with a backup
// of the drawings and notes kept), the new catalogue is built with the notes carried over by file
// name and saved, and the old folder removed. Any failure on the way leaves the installed maps,
// catalogue and store as they were, and the update is offered again at the next start.
class PackUpdater : public Component, public LayoutSource {
 public:
  enum Timer {
    fade_out_timer = 1,  // fade out and end
    password_timer = 2,  // the password check after "Yes"
    step_timer = 3,      // the next step of the replacement sequence
    start_timer = 5,     // start of the update: the overlay and the download
    ask_timer = 6,       // "Update maps?" again once no PIN screen (and no map) is open
  };

  PackUpdater();
  void update() override;
  void draw() override;
  void timer(int n) override;
  void destroyed() override;
  bool modal_layer() const override { return holds_screen != 0; }
  void report_layout(LayoutReport& report) const override;

  // The check: ends at once unless a pack from a descriptor link is installed, else validates the
  // stored link and reads its descriptor. Start-up calls it right after creating the updater.
  void check();
  // The answers to "Update maps?" ("want_to_download_map_update") and to the password dialog
  // ("url_password_updating").
  void on_answer(const std::string& action_id, const std::string& value);

  // 1 while the updater's overlay holds the screen (from the start of the update to its end).
  int holds_screen = 0;
  std::string map_password_text;
  int received_correct_password = 0;
  // The new descriptor's "version", "displayDNCbutton" and "mandatory_pin", applied with the
  // catalogue at the end.
  double new_pack_edition = 0;
  int new_can_show_do_not_call = 0, new_pin_required = 0;
  std::string new_sections;
  Table new_catalogue;
  // The archive's size in units of 1000 bytes, 0 when the descriptor gives none.
  double size_of_download = 0;
  int progress = 0;
  int update_step = 0;
  const int step_frames;
  std::string unpacked_path;
  int unpacked_file_count = 0;
  int starting_update = 0;
  // The dim overlay's and the loader's opacity.
  double overlay_alpha = 0, loader_alpha = 0;

  // The overlay's Cancel (and BACK), until the new catalogue is being saved: it ends the updater
  // and keeps the installed edition (offered again at the next start).
  bool shows_cancel() const;
  struct Place {
    double x = 0, y = 0, half_w = 0, half_h = 0;
    LayoutRect rect() const;
    // Around the text, and at least a finger's size.
    LayoutRect touch() const;
    bool contains(double px, double py) const;
  };
  Place cancel_place() const;

  // The steps of the replacement sequence (update_step).
  enum Step {
    check_unpack = 0,  // the new edition unpacked? then the backup of drawings and notes
    move_aside = 1,    // the old maps moved aside
    move_in = 2,       // the new edition put in place
    count_maps = 3,    // the files now in "Maps"
    check_maps = 4,    // none: undone; the download removed
    rebuild = 5,       // the new catalogue built and saved
  };

 private:
  void send_validation();
  void fetch_descriptor();
  void on_validation(const http::Completion& c);
  void on_descriptor(const http::Completion& c);
  void on_archive(const http::Completion& c);
  // Whether the served descriptor can become the catalogue; logs why not.
  bool descriptor_usable(const KeyValueMap& d);
  void ask();
  void check_password();
  void start_update();
  void unpack_download();
  void unpacked(const archive::Result& r);
  void run_step();
  void rebuild_and_save();
  // Ends the update after a failure: the message, the replacement undone, the fade-out.
  void fail(const std::string& title, const std::string& text);
  // Undoes what the update did so far (the download, the unpacked edition, the maps moved aside)
  // and fades out.
  void stop_update();
  void update_cancel_touch();
  void press_cancel();
  void end_now();
  void remove_download();
  void fade_step();

  http::RequestId validation_request_ = 0, descriptor_request_ = 0, archive_request_ = 0;
  BackgroundWork::JobId unpack_job_ = 0;
  std::optional<KeyValueMap> descriptor_;
  // The maps are being replaced (the old ones moved aside) and the new catalogue is not saved yet.
  bool replacing_ = false;
  // The updater cleared `input_gate.free` (to ask for the password or to update) and gives it back.
  bool took_screen_ = false;
  bool fading_ = false;
  bool cancel_requested_ = false, cancel_held_ = false;
  // Why the new edition could not be unpacked when the cause lies with this device, else "".
  std::string device_failure_;
  // The downloaded archive holds no map image: refused before the maps are touched.
  bool no_maps_ = false;
  // The new catalogue's rows whose file the archive does not hold.
  std::vector<int> rows_without_file_;
  long frames_ = 0;
  Font text_font_;
};

// The overlay covers every screen; the settings panel, the PIN screen and dialogs are drawn above.
constexpr int updater_depth = depth::settings + 50;
