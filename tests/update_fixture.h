#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/catalogue.h"
#include "dialogs/dialog.h"
#include "dialogs/dialog_field.h"
#include "harness.h"
#include "online/pack_updater.h"
#include "service_fixture.h"

// A pack served by the real terravo-service and made by the real terravo-pack, installed
// through the download screen, then served again in another edition: what a group does when it
// changes its territories.
//
// Edition 1 holds three maps in the sections "North" and "Centre". Edition 2 keeps town-1.jpg and
// town-3.jpg, renames town-2.jpg to town-2-west.jpg and adds town-4.jpg in a new section "River".
class UpdateFixture : public ::testing::Test {
 protected:
  static constexpr const char* edition1 =
      "file,title,label,section,search text\n"
      "town-1.jpg,North Hill,N1,North,\n"
      "town-2.jpg,North Hill South,N2,North,\n"
      "town-3.jpg,Old Town,E1,Centre,\n";
  static constexpr const char* edition2 =
      "file,title,label,section,search text\n"
      "town-1.jpg,North Hill,N1,North,\n"
      "town-2-west.jpg,North Hill West,N2,North,\n"
      "town-3.jpg,Old Town,E1,Centre,\n"
      "town-4.jpg,Riverside,R1,River,\n";

  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "terravo-scans-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    work_ = tmpl;
    scans_ = work_ + "/scans";
    std::filesystem::create_directories(scans_);
    std::string assets = TERRAVO_ASSETS;
    for (auto [to, from] :
         std::vector<std::pair<const char*, const char*>>{{"town-1.jpg", "town-1.jpg"},
                                                          {"town-2.jpg", "town-2.jpg"},
                                                          {"town-3.jpg", "town-3.jpg"},
                                                          {"town-2-west.jpg", "town-2.jpg"},
                                                          {"town-4.jpg", "town-1.jpg"}})
      std::filesystem::copy_file(assets + "/" + from, scans_ + "/" + to);
  }

  void TearDown() override {
    app_.reset();
    std::error_code ec;
    std::filesystem::remove_all(work_, ec);
  }

  // Writes packs/NAME.trvo and packs/NAME.zip with terravo-pack.
  void build_pack(const std::string& name, int version, const char* catalogue,
                  const std::vector<std::string>& options = {}) {
    std::string csv = work_ + "/" + name + "-" + std::to_string(version) + ".csv";
    std::ofstream(csv) << catalogue;
    std::vector<std::string> args = {
        TERRAVO_PACK_BINARY,     "build", scans_,
        "--catalogue",           csv,     "--version",
        std::to_string(version), "-o",    service.packs_dir() + "/" + name};
    args.insert(args.end(), options.begin(), options.end());
    ASSERT_EQ(run(args), 0) << "terravo-pack failed";
  }

  // Replaces a pack's archive with one of exactly these entries (make_test_zip NAME=FILE ...).
  void replace_archive(const std::string& name, const std::vector<std::string>& entries) {
    std::vector<std::string> args = {TERRAVO_MAKE_TEST_ZIP,
                                     service.packs_dir() + "/" + name + ".zip"};
    for (const std::string& e : entries) args.push_back(e);
    ASSERT_EQ(run(args), 0) << "make_test_zip failed";
  }

  std::string scan(const std::string& name) const { return scans_ + "/" + name; }
  std::string link(const std::string& name) const {
    return service.url("/packs/" + name + ".trvo");
  }

  // Starts the app with network against the service, on `data_dir` (a fresh folder when empty).
  void start_app(const std::string& data_dir = "") {
    HarnessOptions o;
    o.network = true;
    o.service_base = service.base_url();
    o.data_dir = data_dir;
    app_ = std::make_unique<AppHarness>(o);
    log_from_ = 0;
  }
  AppHarness& h() { return *app_; }
  App& a() { return app_->app(); }
  std::string data(const std::string& path) const { return app_->data_dir() + "/" + path; }
  bool exists(const std::string& path) const { return std::filesystem::exists(data(path)); }

  void relaunch() {
    app_->relaunch();
    log_from_ = 0;
  }

  // Runs frames until the log, since the launch or the last wait, holds `text`.
  bool wait_log(const std::string& text, int max_frames) {
    for (int i = 0; i <= max_frames; ++i) {
      std::size_t at = a().log.text.find(text, log_from_);
      if (at != std::string::npos) {
        log_from_ = at + text.size();
        return true;
      }
      if (i < max_frames) h().frames(1);
    }
    return false;
  }
  bool logged(const std::string& text) const {
    return app_->app().log.text.find(text) != std::string::npos;
  }

  // The first dialog with this title once it takes presses, or nullptr after `max_frames`.
  Dialog* wait_dialog(const std::string& title, int max_frames = 600) {
    for (int i = 0; i <= max_frames; ++i) {
      for (Dialog* d : a().world.all<Dialog>())
        if (d->body_title == title && d->can_press == 1) return d;
      if (i < max_frames) h().frames(1);
    }
    return nullptr;
  }
  void press(Dialog* d, bool right) {
    double row = d->y + d->body_height + d->button_height / 2;
    double x = d->style == "message" ? d->x + d->body_width / 2
               : right               ? d->x + d->body_width * 0.75
                                     : d->x + d->body_width * 0.25;
    h().tap(static_cast<float>(x), static_cast<float>(row));
  }
  // Types into an input dialog's field and presses "Ok".
  void answer(Dialog* d, const std::string& text) {
    ASSERT_NE(d->field(), nullptr);
    d->field()->text = text;
    press(d, true);
  }
  // Frames until the updater is gone.
  bool wait_updater_gone(int max_frames = 3000) {
    for (int i = 0; i < max_frames; ++i) {
      if (!a().world.exists<PackUpdater>()) return true;
      h().frames(1);
    }
    return false;
  }

  // Installs the pack through the download screen, as a user does: "Load maps", the link pasted,
  // "Download". Then quits, as a user does, and starts the app again.
  void install(const std::string& name, double version = 1, const std::string& password = "",
               const std::string& extension = ".trvo") {
    start_app();
    h().frames(5);
    h().tap(270, 768);
    ASSERT_TRUE(wait_log("Shortcuts loaded", 3000));
    h().frames(15);
    a().sys().clipboard_set(service.url("/packs/" + name + extension));
    h().tap(486, 403);
    h().tap(351, 509);
    if (!password.empty()) {
      Dialog* d = wait_dialog("Enter Password", 3000);
      ASSERT_NE(d, nullptr);
      answer(d, password);
    }
    ASSERT_TRUE(wait_log("Installed 3 maps", 20000));
    h().frames(20);
    ASSERT_EQ(a().facts.pack_edition, version);
  }

  // Notes as the notes editor saves them, and a drawing as the paint tool saves it.
  void write_note(int row, const std::string& text) { save_catalogue_cell(col::notes, row, text); }
  void write_drawing(int row) {
    std::string path = a().storage.drawings_folder + std::to_string(row) + ".png";
    std::filesystem::copy_file(TERRAVO_ASSETS "/Blank.png", files_path(path),
                               std::filesystem::copy_options::overwrite_existing);
    save_catalogue_cell(col::drawing, row, path);
  }
  static std::string files_path(std::string app_path) {
    for (char& c : app_path)
      if (c == '\\') c = '/';
    return app_path;
  }

  // The catalogue's file names in row order.
  std::vector<std::string> files_of_catalogue() {
    std::vector<std::string> out;
    for (int r = 0; r < a().tables.catalogue.height(); ++r)
      out.push_back(a().tables.catalogue.text(col::file, r));
    return out;
  }
  // Every image path of the catalogue names a file that exists.
  bool every_image_exists() {
    for (int r = 0; r < a().tables.catalogue.height(); ++r)
      if (!std::filesystem::exists(files_path(a().tables.catalogue.text(col::image, r))))
        return false;
    return true;
  }
  // Entries of a folder of the data folder (files and folders).
  std::vector<std::string> entries(const std::string& path) const {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto& e : std::filesystem::directory_iterator(data(path), ec))
      out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  const std::vector<std::string> v1_files = {"town-1.jpg", "town-2.jpg", "town-3.jpg"};
  const std::vector<std::string> v2_files = {"town-1.jpg", "town-2-west.jpg", "town-3.jpg",
                                             "town-4.jpg"};

  // Stops the service and starts it again on the same port (the installed link names it) with
  // these options.
  void restart_service(std::vector<std::string> options) {
    int port = service.port();
    service.stop();
    options.insert(options.begin(), {"--port", std::to_string(port)});
    ASSERT_TRUE(service.start(options)) << service.error();
  }

  ServiceFixture service;

 private:
  static int run(const std::vector<std::string>& args) {
    pid_t pid = fork();
    if (pid == 0) {
      std::vector<char*> argv;
      for (const std::string& s : args) argv.push_back(const_cast<char*>(s.c_str()));
      argv.push_back(nullptr);
      // The tools' chatter stays out of the test's output.
      if (std::freopen("/dev/null", "w", stdout) == nullptr) _exit(126);
      execv(argv[0], argv.data());
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string work_, scans_;
  std::unique_ptr<AppHarness> app_;
  std::size_t log_from_ = 0;
};
