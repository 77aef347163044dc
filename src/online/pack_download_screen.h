#pragma once
#include <optional>
#include <string>

#include "../core/background_work.h"
#include "../core/layout_report.h"
#include "../core/world.h"
#include "../platform/archive.h"
#include "../platform/http.h"
#include "../platform/renderer.h"
#include "../platform/table.h"
#include "link_check.h"

class DownloadLinkField;

// The map download screen: takes a typed, pasted or shortcut link, checks it, validates it with
// the service, reads the pack's descriptor (asking for its password when it has one), downloads
// and unpacks the archive, builds the catalogue, saves it and closes over the library.
//
// Nothing of an attempt reaches the catalogue, the maps folder or the store until its archive is
// unpacked; only the descriptor link ("usedJSON", "urlJSON") is kept as soon as it passes the
// link check. Each attempt reads its descriptor into a store of its own.
class PackDownloadScreen : public Component, public LayoutSource {
 public:
  enum Timer {
    link_check_timer = 0,
    download_timer = 1,
    network_retry_timer = 2,
    close_timer = 3,
    link_entry_timer = 4,
    apply_descriptor_timer = 5,
    fade_in_timer = 6,
    unpack_timer = 7,
  };

  void create() override;
  void update() override;
  void draw() override;
  void timer(int n) override;
  void destroyed() override;
  // The password dialog's answer ("url_password_1").
  void on_answer(const std::string& action_id, const std::string& value);

  std::string download_url;
  // ".json" for a descriptor link, ".zip" for an archive link, "" for a shortcut's other link.
  std::string file_type;
  int can_download = 1;
  std::string button_text = "Download";
  std::string failure_message;
  int show_loading_gif = 0;
  int can_show_progress = 0;
  // The archive's size in units of 1000 bytes; 1 until the first report of a download of
  // unknown size, then 0.
  double size_of_download = 0;
  int percentage = 0;
  std::string map_password_text;
  int received_correct_password = 0;
  ShortcutList shortcuts;
  int shortcut_number = 0;
  int have_got_shortcut = 0;
  // The PIN demand of the pack under work, as its descriptor states it. It becomes the app's
  // `settings.pin_required` only once the pack is installed.
  int pack_mandatory_pin = 0;
  // The screen's fade-in, 0 to 1; touches count once it is 1.
  double alpha = 0;

  // The link field, while the screen lives.
  DownloadLinkField* field() const;

  // Where things are drawn and touched (screen pixels), for the screen and its tests.
  struct Place {
    double x = 0, y = 0, half_w = 0, half_h = 0;
    // Where a press takes it: around its drawing by half its height, at least a finger's size.
    LayoutRect touch() const;
    LayoutRect rect() const { return LayoutRect::around(x, y, 2 * half_w, 2 * half_h); }
    bool contains(double px, double py) const;
  };
  void report_layout(LayoutReport& report) const override;
  bool under_keyboard(double bottom) const;
  // The Download button's text as drawn: "Downloading..." carries the percentage.
  std::string button_label() const;
  Place download_place() const;
  // Cancel closes the screen at link entry and stops a running attempt until its archive is in.
  Place cancel_place() const;
  bool shows_cancel() const;
  Place paste_place() const;
  Place help_place() const;
  double field_left = 0, field_top = 0, field_width = 0, field_height = 0, underline_y = 0;

 private:
  // What an applied descriptor gives the catalogue once the archive is in.
  struct PendingPack {
    Table catalogue;
    Table sections;
    double pack_edition = 0;
    int can_show_do_not_call = 0;
  };

  void layout();
  void update_touches();
  void update_attempt_touches();
  bool attempt_cancellable() const;
  // Stops the requests of the running attempt; its ".part" file goes with them.
  void cancel_attempt();
  void press_download();
  void paste_clipboard();
  void paste_text(std::string text);
  void ask_password();

  void request_shortcuts();
  void send_validation(const std::string& link, http::RequestId& id, bool twin);
  void fetch_descriptor();
  void start_download();
  void cancel_requests();

  void run_link_check();
  void apply_descriptor();
  void unpack();
  void unpacked(const archive::Result& r);
  void install(const std::vector<archive::Entry>& entries);
  void back_to_link_entry();
  void close_screen();
  // An attempt ends with a status text.
  void refuse(const std::string& message);
  // The status line's text, also written to the log.
  void show_status(const std::string& message);

  void on_shortcuts(const http::Completion& c);
  void on_validation(const http::Completion& c);
  void on_twin_validation(const http::Completion& c);
  void on_descriptor(const http::Completion& c);
  void on_archive(const http::Completion& c);

  void draw_progress(float a);
  void draw_buttons();
  void draw_status(float a);

  ComponentId field_id_ = 0;
  http::RequestId shortcut_request_ = 0, validation_request_ = 0, twin_request_ = 0,
                  descriptor_request_ = 0, archive_request_ = 0;
  std::optional<KeyValueMap> descriptor_;
  PendingPack pending_;
  BackgroundWork::JobId unpack_job_ = 0;
  bool installed_ = false;
  int attempt_ = 0;
  bool download_held_ = false, cancel_held_ = false, paste_held_ = false;
  long spinner_frames_ = 0;

  double top_ = 0;
  Font heading_font_, info_font_, button_font_, status_font_, link_font_;
  double info_top_ = 0, button_y_ = 0, cancel_below_y_ = 0, status_y_ = 0, help_y_ = 0;
  // The heading's middle, the wrap width of the info text and of the status, the paste icon's
  // and the spinner's heights.
  double heading_y_ = 0, info_wrap_ = 0, status_wrap_ = 0, paste_y_ = 0, spinner_y_ = 0;
  void flow_layout();
  // While the keyboard would cover the buttons (a landscape phone), the subtitle is hidden and
  // the field, the paste icon, Cancel and Download stand side by side under the heading.
  void typing_layout();
  bool buttons_under_keyboard() const;
  // Lays the screen out again when the keyboard comes, goes or changes its height.
  void follow_keyboard();
  bool typing_ = false;
  double laid_out_keyboard_ = 0;
  double paste_size_ = 0, spinner_size_ = 0;
};

bool downloader_exists();
