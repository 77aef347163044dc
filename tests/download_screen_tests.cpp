// The download screen driven through the real app: touches on its drawn buttons, requests to the
// real terravo-service on a loopback port, packs made by the real terravo-pack.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "core/catalogue.h"
#include "core/store.h"
#include "dialogs/dialog.h"
#include "harness.h"
#include "online/download_link_field.h"
#include "online/online_addresses.h"
#include "online/pack_download_screen.h"
#include "platform/files.h"
#include "platform/key_file.h"
#include "service_fixture.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A test makes its packs, calls start(), opens the screen, pastes a link and presses the button,
// in that order. h_ is null until start() has run, so h(), a() and screen() must not be used
// before it.
class DownloadScreen : public ::testing::Test {
 protected:
  // Builds NAME.trvo and NAME.zip into the service's packs folder from the three town maps.
  void make_pack(const std::string& name, const std::string& options = "") {
    // The scans folder serves every pack of a test; skip_existing lets a second make_pack find the
    // images already there.
    fs::path scans = fs::path(service_.root()) / "scans";
    fs::create_directories(scans);
    for (const char* m : {"town-1.jpg", "town-2.jpg", "town-3.jpg"})
      fs::copy_file(fs::path(TERRAVO_ASSETS) / m, scans / m, fs::copy_options::skip_existing);
    // The paths are quoted for the shell, but the options are not, so that one string can carry
    // several flags. The name may hold a folder, as in "a%41/north".
    std::string cmd = std::string("'") + TERRAVO_PACK_BINARY + "' build '" + scans.string() +
                      "' --version 1 -o '" + service_.packs_dir() + "/" + name + "' " + options +
                      " > /dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }
  // Rewrites one key of a served descriptor.
  void set_descriptor_key(const std::string& name, const std::string& key, const Cell& value) {
    // The other keys are written back as they were read. The temporary stream closes at the end of
    // its statement, so the file is complete when this returns.
    fs::path p = fs::path(service_.packs_dir()) / (name + ".trvo");
    KeyValueMap d;
    ASSERT_TRUE(map_read(read_file(p), d));
    d[key] = value;
    std::ofstream(p, std::ios::binary | std::ios::trunc) << map_write(d);
  }

  void start(const std::vector<std::string>& service_args = {}) {
    // The service comes first because the app is given its address, which is known once it
    // listens.
    ASSERT_TRUE(service_.start(service_args)) << service_.error();
    h_ = std::make_unique<AppHarness>(
        HarnessOptions{.network = true, .service_base = service_.base_url()});
    h_->frames(5);
  }
  std::string link(const std::string& file) const { return service_.url("/packs/" + file); }

  AppHarness& h() { return *h_; }
  App& a() { return h_->app(); }
  // Looked up afresh on each call and null once the screen has closed, which many tests wait for
  // as the sign of an installed pack. A pointer kept across frames may outlive its screen.
  PackDownloadScreen* screen() { return a().world.find<PackDownloadScreen>(); }

  // Runs frames until `done` holds, for at most `limit`; true when it held.
  bool frames_until(const std::function<bool()>& done, std::chrono::seconds limit = 10s) {
    auto end = std::chrono::steady_clock::now() + limit;
    // The condition is tested before each frame, so one that already holds runs none. The limit is
    // real time, not a frame count, because the service answers in its own time.
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      h().frames(1);
    }
    return true;
  }
  // Searches all the text the log holds, so a message from an earlier attempt still matches. Tests
  // with two attempts therefore look for the attempt's number.
  bool logged(const std::string& s) { return a().log.text.find(s) != std::string::npos; }

  // "Load maps", then the fade-in and the shortcut list.
  void open_screen() {
    // A fixed point that fits the harness's default screen size. Waiting for full opacity matters,
    // as the screen ignores touches until then.
    h().tap(270, 768);
    ASSERT_NE(screen(), nullptr);
    ASSERT_TRUE(
        frames_until([&] { return screen()->alpha >= 1 && screen()->show_loading_gif == 0; }));
  }
  void tap_place(const PackDownloadScreen::Place& p) {
    h().tap(static_cast<float>(p.x), static_cast<float>(p.y));
  }
  // Goes through the clipboard and the drawn button, so it has no effect while the screen is still
  // fading in.
  void paste(const std::string& text) {
    a().sys().clipboard_set(text);
    tap_place(screen()->paste_place());
  }
  void press_download() { tap_place(screen()->download_place()); }
  // Waits for the password dialog and answers it.
  void answer_password(const std::string& typed, bool ok = true) {
    // A dialog exists before it can be pressed, so its existence alone is not enough to wait for.
    ASSERT_TRUE(frames_until([&] {
      Dialog* d = a().world.find<Dialog>();
      return d && d->can_press == 1 && d->field();
    }));
    Dialog* d = a().world.find<Dialog>();
    if (!typed.empty()) h().type(typed);
    // OK is the right half of the button row and Cancel the left. The place is worked out after
    // typing, because the dialog moves with the keyboard.
    h().tap(static_cast<float>(d->x + d->body_width * (ok ? 0.75 : 0.25)),
            static_cast<float>(d->y + d->body_height + d->button_height / 2));
  }
  // False as well when the screen has closed, so it can be polled without a separate check for
  // null.
  bool link_entry() { return screen() && screen()->can_download == 1; }
  // The service's log without the version check's request at start-up.
  std::vector<std::string> screen_requests(std::size_t count) {
    std::vector<std::string> out;
    auto end = std::chrono::steady_clock::now() + 2s;
    do {
      out.clear();
      for (const auto& line : service_.request_log())
        if (line.find("/0/assets/trInfoV3.json") == std::string::npos) out.push_back(line);
    } while (out.size() < count && std::chrono::steady_clock::now() < end);
    return out;
  }

  ServiceFixture service_;
  // Declared after the service and so destroyed before it: the app goes down while its server is
  // still there.
  std::unique_ptr<AppHarness> h_;
};

TEST_F(DownloadScreen, TouchesCountOnlyOnceFadedIn) {
  make_pack("north");
  start();
  // Tapped directly, as open_screen() would wait out the fade that this test needs.
  h().tap(270, 768);
  auto* s = screen();
  ASSERT_NE(s, nullptr);
  EXPECT_LT(s->alpha, 1);
  a().sys().clipboard_set(link("north.zip"));
  tap_place(s->paste_place());
  EXPECT_EQ(s->field()->text, "");
  tap_place(s->download_place());
  // Still 1 means that no attempt has begun; the missing log line confirms it.
  EXPECT_EQ(s->can_download, 1);
  EXPECT_FALSE(logged("Download attempt"));
  // Ten steps of a tenth.
  h().frames(8);
  EXPECT_EQ(s->alpha, 1);
  tap_place(s->paste_place());
  EXPECT_EQ(s->field()->text, link("north.zip"));
}

TEST_F(DownloadScreen, DrawsItsElementsOverTheLibrary) {
  start();
  open_screen();
  auto* s = screen();
  // The heading in its green somewhere on its line, the underline in grey.
  int green = 0;
  // The letters' places depend on the font, so the whole line is scanned and pixels near the green
  // are counted, each channel within 30 to allow for smoothed edges.
  for (int x = 0; x < a().screen.w; ++x) {
    Rgba p = h().pixel(x, static_cast<int>(a().screen.h * 0.22));
    if (std::abs(p.r - 76) < 30 && std::abs(p.g - 218) < 30 && std::abs(p.b - 100) < 30) ++green;
  }
  EXPECT_GT(green, 20);
  Rgba u = h().pixel(static_cast<int>(s->field_left + 10), static_cast<int>(s->underline_y));
  EXPECT_EQ(u.r, 192);
  // The demo boxes are covered: nothing of the library below the banner shows through.
  Rgba box = h().pixel(20, 260);
  EXPECT_EQ(box.r, 255);
  EXPECT_EQ(box.g, 255);
}

TEST_F(DownloadScreen, PasteDropsHashesAndLineFeedsAndLeavesTheField) {
  start();
  open_screen();
  auto* f = screen()->field();
  // Set by hand to stand for a field being typed in; pasting has to end that within a frame.
  f->active = 1;
  paste("http://a.example/n#or\nth.zip");
  EXPECT_EQ(f->text, "http://a.example/north.zip");
  h().frames(1);
  EXPECT_EQ(f->active, 0);
  // An empty clipboard must not wipe the link already there.
  paste("");
  EXPECT_EQ(f->text, "http://a.example/north.zip");
}

TEST_F(DownloadScreen, CancelClosesAndTheLibraryTakesTouchesAgain) {
  start();
  open_screen();
  auto* s = screen();
  auto cancel = s->cancel_place();
  // Press and release are sent apart to show that the button acts on the release: the screen is
  // still there while the finger is down.
  h().down(0, static_cast<float>(cancel.x), static_cast<float>(cancel.y));
  h().frames(1);
  EXPECT_NE(screen(), nullptr);
  h().up(0);
  h().frames(2);
  EXPECT_EQ(screen(), nullptr);
  // The link field is an object of its own in the world and has to go with the screen, or it would
  // go on taking input.
  EXPECT_FALSE(a().world.exists<DownloadLinkField>());
  h().frames(12);
  EXPECT_EQ(a().input_gate.free, 1);
  EXPECT_EQ(a().keyboard.text, "");
}

TEST_F(DownloadScreen, BackWithTheKeyboardUpIsTheKeyboards) {
  start();
  open_screen();
  // The keyboard takes this BACK for itself. Without it, the same key closes the screen, as
  // BackAtLinkEntryCloses shows.
  a().keyboard.show();
  h().back();
  h().frames(2);
  EXPECT_NE(screen(), nullptr);
}

// However slowly the server sends, the user can leave a running download: Cancel or BACK stops
// it, nothing of it stays on the disk, and the screen is back at link entry, from where Cancel
// closes it.
enum class Leave { cancel, back };
class DownloadLeft : public DownloadScreen, public ::testing::WithParamInterface<Leave> {};

TEST_P(DownloadLeft, ByTheUserStopsTheDownloadAndReturnsToLinkEntry) {
  make_pack("north");
  // At 200 bytes a second the archive cannot finish before the test leaves the download.
  start({"--slow-bytes-per-second", "200"});
  open_screen();
  paste(link("north.zip"));
  press_download();
  // The archive arrives under this name, so its appearance shows that the transfer itself is under
  // way and not just the validation.
  fs::path part = files::to_fs(a().storage.maps_folder + "data.zip.part");
  ASSERT_TRUE(frames_until([&] { return fs::exists(part); }));
  ASSERT_TRUE(screen()->shows_cancel());
  if (GetParam() == Leave::cancel)
    tap_place(screen()->cancel_place());
  else
    h().back();
  h().frames(2);
  ASSERT_NE(screen(), nullptr);
  EXPECT_TRUE(link_entry());
  EXPECT_EQ(screen()->button_text, "Download");
  EXPECT_EQ(screen()->show_loading_gif, 0);
  // No request may live on in the background, where it could write the file again after it was
  // removed.
  EXPECT_EQ(a().http().active(), 0u);
  EXPECT_FALSE(fs::exists(part));
  EXPECT_FALSE(fs::exists(files::to_fs(a().storage.maps_folder + "data.zip")));
  EXPECT_EQ(a().facts.maps_downloaded, 0);
  // The same button now closes the screen, since no download is left to stop.
  tap_place(screen()->cancel_place());
  h().frames(2);
  EXPECT_EQ(screen(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Table, DownloadLeft, ::testing::Values(Leave::cancel, Leave::back),
                         [](const auto& p) {
                           return std::string(p.param == Leave::cancel ? "Cancel" : "Back");
                         });

// A server that trickles the archive breaks the attempt off once the stall window and the
// client's resumes are spent (the window shortened here to a second).
TEST_F(DownloadScreen, ATricklingDownloadReturnsToLinkEntryWithTheReason) {
  make_pack("north");
  // Does by hand what start() does, because the harness also needs the shortened timeout.
  ASSERT_TRUE(service_.start({"--slow-bytes-per-second", "200"})) << service_.error();
  h_ = std::make_unique<AppHarness>(
      HarnessOptions{.network = true, .service_base = service_.base_url(), .http_timeout_s = 1});
  h_->frames(5);
  open_screen();
  paste(link("north.zip"));
  press_download();
  // Four stalls of at least a second each have to pass, hence the longer limit.
  ASSERT_TRUE(frames_until([&] { return logged("Error downloading .zip"); }, 20s));
  h().frames(2);
  EXPECT_TRUE(link_entry());
  EXPECT_EQ(screen()->failure_message, "The connection to the server broke off. Try again later.");
  EXPECT_FALSE(fs::exists(files::to_fs(a().storage.maps_folder + "data.zip.part")));
  std::size_t downloads = 0;
  // The log also holds requests other than the archive's, so matching lines are counted instead of
  // the log's length.
  for (const std::string& line : screen_requests(6))
    downloads += line.find("GET /packs/north.zip") != std::string::npos;
  EXPECT_EQ(downloads, 4u) << "the download and three resumes";
}

TEST_F(DownloadScreen, BackAtLinkEntryCloses) {
  start();
  open_screen();
  h().back();
  h().frames(2);
  EXPECT_EQ(screen(), nullptr);
}

TEST_F(DownloadScreen, HelpLinkOpensTheHelpPage) {
  start();
  open_screen();
  tap_place(screen()->help_place());
  auto opened = a().sys().opened_urls();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], service_.base_url() + "/");
}

TEST_F(DownloadScreen, ClosesAtOnceWhenAPackIsInstalled) {
  start();
  // Set before the screen is created, so it finds a pack installed on its first frame and closes
  // without reporting that it opened.
  a().facts.maps_downloaded = 1;
  a().world.create<PackDownloadScreen>();
  h().frames(2);
  EXPECT_EQ(screen(), nullptr);
  EXPECT_FALSE(a().world.exists<DownloadLinkField>());
  EXPECT_FALSE(logged("Download screen opened"));
}

// The percentage shown while the archive comes in, sampled on every frame of the download.
struct ProgressCase {
  const char* name;
  const char* file;      // the link's file
  double zip_file_size;  // the descriptor's "zipFileSize"; -1: as the pack tool wrote it
  std::vector<std::string> service_args;
  // What the samples must look like: 50 throughout for a bare archive link, 0 throughout for a
  // size of 0 or 1, and climbing when the descriptor gives a real size.
  enum Expect { fifty, rising, zero } expect;
};

class DownloadProgress : public DownloadScreen,
                         public ::testing::WithParamInterface<ProgressCase> {};

TEST_P(DownloadProgress, FollowsThePackKind) {
  const ProgressCase& c = GetParam();
  make_pack("north");
  if (c.zip_file_size >= 0) set_descriptor_key("north", "zipFileSize", c.zip_file_size);
  // Slow enough for the transfer to span several frames, which the sampling needs. The case's own
  // flags are added behind.
  std::vector<std::string> args = {"--slow-bytes-per-second", "4000000"};
  args.insert(args.end(), c.service_args.begin(), c.service_args.end());
  start(args);
  open_screen();
  paste(link(c.file));
  press_download();
  ASSERT_TRUE(frames_until([&] { return logged("Downloading "); }));
  std::vector<int> seen;
  // The condition runs once before each frame, so it doubles as the sampler. It ends when the
  // button's text changes or the screen has closed.
  ASSERT_TRUE(frames_until([&] {
    if (!screen()) return true;
    if (screen()->button_text == "Downloading...") seen.push_back(screen()->percentage);
    return screen()->button_text != "Downloading...";
  }));
  ASSERT_TRUE(frames_until([&] { return screen() == nullptr; }));
  EXPECT_EQ(a().facts.maps_downloaded, 1);
  // With fewer samples the check for order would prove little.
  ASSERT_GT(seen.size(), 3u);
  // This holds for the cut transfers too: even when the server ignores ranges and the bytes start
  // again from nothing, the shown figure must not drop.
  for (std::size_t i = 1; i < seen.size(); ++i)
    ASSERT_GE(seen[i], seen[i - 1]) << "the percentage went back at sample " << i;
  switch (c.expect) {
    case ProgressCase::fifty:
      for (int p : seen) EXPECT_EQ(p, 50);
      break;
    case ProgressCase::zero:
      for (int p : seen) EXPECT_EQ(p, 0);
      break;
    case ProgressCase::rising: {
      // A jump straight from 0 to 100 would pass the order check, so at least one value in between
      // is required.
      bool between = std::any_of(seen.begin(), seen.end(), [](int p) { return p > 0 && p < 100; });
      EXPECT_TRUE(between);
      EXPECT_GT(seen.back(), 80);
      break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DownloadProgress,
    ::testing::Values(
        ProgressCase{"archive_link", "north.zip", -1, {}, ProgressCase::fifty},
        ProgressCase{"descriptor_with_a_size", "north.trvo", -1, {}, ProgressCase::rising},
        ProgressCase{"descriptor_without_a_size", "north.trvo", 0, {}, ProgressCase::zero},
        ProgressCase{"descriptor_with_size_one", "north.trvo", 1, {}, ProgressCase::zero},
        ProgressCase{"resumed_after_a_cut",
                     "north.trvo",
                     -1,
                     {"--fault-after-bytes", "900000"},
                     ProgressCase::rising},
        ProgressCase{"started_again_where_ranges_are_ignored",
                     "north.trvo",
                     -1,
                     {"--fault-after-bytes", "900000", "--ignore-ranges"},
                     ProgressCase::rising}),
    [](const auto& p) { return std::string(p.param.name); });

// The link goes to the validation service form-encoded: a link whose folder holds a percent
// sign ("a%41", written "a%2541") is validated as it is, not decoded once more.
TEST_F(DownloadScreen, TheValidationFormCarriesTheLinkAsItIs) {
  // Decoding "a%2541" once gives the folder "a%41"; decoding it twice gives "aA", which does not
  // exist, so one decoding too many makes validation fail.
  make_pack("a%41/north");
  start();
  open_screen();
  paste(service_.url("/packs/a%2541/north.trvo"));
  press_download();
  // Waits for either outcome, so a refusal fails at the checks below instead of running out the
  // time limit.
  ASSERT_TRUE(
      frames_until([&] { return screen() == nullptr || logged("Could not validate URL"); }));
  EXPECT_FALSE(logged("Could not validate URL"));
  EXPECT_EQ(a().facts.maps_downloaded, 1);
  EXPECT_EQ(a().tables.catalogue.height(), 3);
  EXPECT_EQ(a().facts.descriptor_url, service_.url("/packs/a%2541/north.trvo"));
}

TEST_F(DownloadScreen, FileSharingLinksAreFetchedWithoutValidation) {
  make_pack("north");
  start();
  std::string host = "127.0.0.1:" + std::to_string(service_.port());
  // Both hosts point at the loopback service and differ in their folder alone, so the rewriting
  // from /share to /packs shows in the service's log.
  a().state<OnlineAddresses>().file_sharing_web_host = host + "/share";
  a().state<OnlineAddresses>().file_sharing_download_host = host + "/packs";
  open_screen();
  paste("http://" + host + "/share/north.zip?dl=0");
  press_download();
  ASSERT_TRUE(frames_until([&] { return screen() == nullptr; }));
  // The download host replaces the web host and "?dl=0" gives way to a query beginning with "v=".
  // What follows that is left open.
  EXPECT_TRUE(logged("Downloading http://" + host + "/packs/north.zip?v="));
  EXPECT_EQ(a().facts.maps_downloaded, 1);
  auto log = screen_requests(2);
  // The shortcut list and the archive are the whole traffic, which shows that no validation was
  // requested.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_NE(log[0].find("GET /0/assets/shortcuts.json"), std::string::npos);
  EXPECT_NE(log[1].find("GET /packs/north.zip?v="), std::string::npos);
}

TEST_F(DownloadScreen, DirectContentLinksAreFetchedAsTheyAre) {
  make_pack("north");
  start();
  std::string host = "127.0.0.1:" + std::to_string(service_.port());
  // A link on this host keeps its address, unlike one on the web host, and it skips validation as
  // well: again two requests.
  a().state<OnlineAddresses>().file_sharing_direct_host = host + "/packs";
  open_screen();
  paste("http://" + host + "/packs/north.zip");
  press_download();
  ASSERT_TRUE(frames_until([&] { return screen() == nullptr; }));
  EXPECT_EQ(a().facts.maps_downloaded, 1);
  auto log = screen_requests(2);
  EXPECT_EQ(log.size(), 2u);
  EXPECT_EQ(a().tables.catalogue.height(), 3);
}

TEST_F(DownloadScreen, TooLittleFreeSpaceIsToldBeforeTheDownload) {
  make_pack("north");
  // A pack that claims a size no disk has.
  set_descriptor_key("north", "zipFileSize", 1e12);
  start();
  open_screen();
  paste(link("north.trvo"));
  press_download();
  ASSERT_TRUE(frames_until([&] { return logged("Download screen: Not enough free space"); }));
  h().frames(2);
  EXPECT_TRUE(link_entry());
  // rfind with position 0 tests for a prefix, since the amount that follows varies.
  EXPECT_EQ(screen()->failure_message.rfind("Not enough free space: the pack needs ", 0), 0u);
  // Not one request may name the archive, so the refusal has to rest on the descriptor's figure.
  for (const auto& line : service_.request_log())
    EXPECT_EQ(line.find("north.zip"), std::string::npos) << line;
  EXPECT_EQ(a().facts.maps_downloaded, 0);
}

// The archive stays on the disk until the maps are unpacked beside it, so a pack needs room for
// both: with room for the archive and half of it again, nothing is downloaded, and the screen
// says how much the pack needs.
class DownloadRoom : public DownloadScreen, public ::testing::WithParamInterface<const char*> {
 protected:
  // The injected free space belongs to the file service, not to the app, so it is cleared here,
  // where it also happens after an assertion has ended the test early.
  void TearDown() override { files::clear_faults(); }
};

TEST_P(DownloadRoom, CountsTheArchiveAndTheUnpackedMaps) {
  make_pack("north");
  std::int64_t archive =
      static_cast<std::int64_t>(fs::file_size(fs::path(service_.packs_dir()) / "north.zip"));
  start();
  open_screen();
  // An archive of 1,000,000 bytes gets 1,500,000 free: enough to download it, too little to unpack
  // it beside itself.
  files::inject_free_space(archive * 3 / 2);
  paste(link(GetParam()));
  press_download();
  ASSERT_TRUE(frames_until([&] { return logged("Download screen: Not enough free space"); }));
  h().frames(2);
  EXPECT_TRUE(link_entry());
  const std::string& said = screen()->failure_message;
  const std::string lead = "Not enough free space: the pack needs ";
  ASSERT_EQ(said.rfind(lead, 0), 0u) << said;
  // The message gives millions of bytes, and stoll stops at the first character that is no digit.
  // For an archive of 1,000,000 bytes it has to say at least 2.
  EXPECT_GE(std::stoll(said.substr(lead.size())) * 1'000'000, 2 * archive) << said;
  EXPECT_FALSE(fs::exists(files::to_fs(a().storage.maps_folder + "data.zip")));
  EXPECT_FALSE(fs::exists(files::to_fs(a().storage.maps_folder + "data.zip.part")));
  EXPECT_EQ(a().facts.maps_downloaded, 0);
}

INSTANTIATE_TEST_SUITE_P(Links, DownloadRoom, ::testing::Values("north.trvo", "north.zip"),
                         [](const auto& p) {
                           // The file names cannot serve as test names because of their dots.
                           return std::string(p.param).find(".zip") != std::string::npos
                                      ? "Archive"
                                      : "Descriptor";
                         });

TEST_F(DownloadScreen, AReopenedPasswordDialogAsksNothingNewAndBlocksTheButton) {
  make_pack("locked", "--require-pin --password open-sesame");
  start({"--slow-bytes-per-second", "2000000"});
  open_screen();
  paste(link("locked.trvo"));
  press_download();
  answer_password("", false);
  // The cancelled dialog has to be gone first, or the next tap would meet it instead of the
  // button.
  ASSERT_TRUE(frames_until([&] { return link_entry() && !a().world.exists<Dialog>(); }));
  // Taken after the validation, so the count at the end shows whether anything was asked twice.
  std::size_t before = screen_requests(4).size();
  press_download();
  ASSERT_TRUE(frames_until([&] { return logged("Asking for the pack's password (attempt 1)"); }));
  // Reopening the dialog belongs to the first attempt, which is why the number stays at 1.
  EXPECT_FALSE(logged("Download attempt 2"));
  answer_password("open-sesame");
  h().frames(2);
  EXPECT_EQ(screen()->can_download, 0);
  EXPECT_EQ(screen()->button_text, "Downloading...");
  ASSERT_TRUE(frames_until([&] { return logged("Downloading "); }));
  // Pressed in the middle of the transfer, which the reduced speed keeps running; it must not
  // begin a second attempt.
  press_download();
  EXPECT_FALSE(logged("Download attempt 2"));
  ASSERT_TRUE(frames_until([&] { return screen() == nullptr; }));
  EXPECT_EQ(screen_requests(before + 1).size(), before + 1) << "only the archive was added";
  EXPECT_EQ(a().settings.pin_required, 1);
  EXPECT_TRUE(logged("PIN screen requested: Initial-Setup"));
}

TEST_F(DownloadScreen, ACorrectPasswordCountsForItsAttemptOnly) {
  make_pack("guarded", "--password open-sesame");
  // The fault hits the archive alone, so the descriptor and the password still go through and the
  // attempt fails at its last step.
  start({"--fault-status", "500", "/packs/guarded.zip"});
  open_screen();
  paste(link("guarded.trvo"));
  press_download();
  answer_password("open-sesame");
  ASSERT_TRUE(frames_until([&] { return logged("Error downloading .zip"); }));
  ASSERT_TRUE(frames_until([&] { return link_entry() && !a().world.exists<Dialog>(); }));
  EXPECT_EQ(screen()->failure_message, "Could not reach the server (HTTP 500). Try again later.");
  press_download();
  // Cancelling the dialog keeps an attempt open, but a failed download ends it. The next press is
  // attempt 2 and has to ask again, although the password was right before.
  EXPECT_TRUE(frames_until([&] { return logged("Asking for the pack's password (attempt 2)"); }));
}

TEST_F(DownloadScreen, AFailedAttemptLeavesTheCatalogueAndASecondOneInstalls) {
  // The flag would switch the do-not-call setting on, so finding it still 0 shows that a failed
  // pack's settings are not applied.
  make_pack("broken", "--dnc-button");
  make_pack("north");
  start({"--fault-status", "500", "/packs/broken.zip"});
  // Copies, to compare with the live tables after the failure. The stored text is kept as well,
  // because memory and disk could differ.
  Table demo = a().tables.catalogue, demo_sections = a().tables.catalogue_sections;
  std::string stored = store_open().read_string("grids", "global.ds_mapData", "");
  open_screen();
  paste(link("broken.trvo"));
  press_download();
  ASSERT_TRUE(frames_until([&] { return logged("Error downloading .zip"); }));
  h().frames(2);
  ASSERT_TRUE(link_entry());
  EXPECT_EQ(a().tables.catalogue, demo);
  EXPECT_EQ(a().tables.catalogue_sections, demo_sections);
  EXPECT_EQ(a().settings.can_show_do_not_call, 0);
  EXPECT_EQ(store_open().read_string("grids", "global.ds_mapData", ""), stored);
  EXPECT_EQ(store_open().read_real("data", "updateID", -1), 0);
  EXPECT_FALSE(files::exists(a().storage.maps_folder + "data.zip"));

  paste(link("north.trvo"));
  press_download();
  ASSERT_TRUE(frames_until([&] { return screen() == nullptr; }));
  // The second pack installs in the running app, with nothing left over from the first attempt in
  // its way.
  EXPECT_FALSE(logged("Restarting"));
  EXPECT_EQ(a().facts.maps_downloaded, 1);
  EXPECT_EQ(a().tables.catalogue.height(), 3);
  EXPECT_EQ(a().tables.catalogue.text(col::image, 0), a().storage.maps_folder + "town-1.jpg");
}

// The disk is full when the installed pack is saved: the screen says so, and the store keeps
// what it held, also once the disk has room again and the store's next save goes through.
TEST_F(DownloadScreen, AFailedSaveInstallsNothingLater) {
  make_pack("north");
  start();
  std::string stored = store_open().read_string("grids", "global.ds_mapData", "");
  open_screen();
  paste(link("north.trvo"));
  press_download();
  // The archive's download and its unpacking write past the file service; the store does not.
  ASSERT_TRUE(frames_until([&] { return logged("Downloading "); }));
  // ENOSPC is the system's error for a full disk. It is injected after the download has begun, so
  // that it meets the saving of the installed pack.
  files::inject_fault(files::Fault::write, ENOSPC, -1);
  bool told = frames_until(
      [&] { return logged("Download screen: The maps could not be saved on this device"); });
  // Cleared before the result is asserted, so a failure here cannot leave the fault behind for
  // later tests.
  files::clear_faults();
  ASSERT_TRUE(told) << a().log.text;
  h().frames(2);
  EXPECT_TRUE(link_entry());
  EXPECT_EQ(a().facts.maps_downloaded, 0);
  // A later save of the store (here a setting) reaches the disk.
  store_save_key("data", "box_number_width", 7.0);
  // Pending writes have to be finished before the file is read below.
  store_settle();
  ASSERT_TRUE(a().store.write_failure.empty()) << a().store.write_failure;
  // Opens the file itself and not the app's store, whose values in memory could hide what reached
  // the disk.
  auto disk = key_file_open(a().store_path());
  EXPECT_EQ(disk->read_real("data", "box_number_width", -1), 7);
  // The 7 above proves that this save was written; these values prove that it carried nothing of
  // the failed install with it.
  EXPECT_EQ(disk->read_real("data", "mapsDownloaded", -1), 0);
  EXPECT_EQ(disk->read_real("data", "updateID", -1), 0);
  EXPECT_EQ(disk->read_string("grids", "global.ds_mapData", ""), stored);
}

TEST_F(DownloadScreen, ValidationFailureKeepsTheDescriptorLink) {
  start();
  open_screen();
  // No pack of this name was made, so validation has to fail. The link is kept in memory and in
  // the store all the same.
  paste(link("missing.trvo"));
  press_download();
  ASSERT_TRUE(frames_until([&] { return logged("Download screen: Could not validate URL"); }));
  h().frames(2);
  EXPECT_TRUE(link_entry());
  EXPECT_EQ(a().facts.descriptor_url, link("missing.trvo"));
  EXPECT_EQ(store_open().read_string("data", "urlJSON", ""), link("missing.trvo"));
}

TEST_F(DownloadScreen, RowsAndFilesThatDoNotMatchAreReported) {
  make_pack("north");
  // The descriptor's second row names a file the archive does not hold.
  fs::path p = fs::path(service_.packs_dir()) / "north.trvo";
  KeyValueMap d;
  ASSERT_TRUE(map_read(read_file(p), d));
  Table grid;
  ASSERT_TRUE(table_read(cell_text(d["trvo_dsGridToRead"]), grid));
  // Differs from the archive's "town-2.jpg" in one capital letter, which shows that names are
  // matched by case.
  grid.set(col::file, 1, std::string("Town-2.jpg"));
  d["trvo_dsGridToRead"] = table_write(grid);
  std::ofstream(p, std::ios::binary | std::ios::trunc) << map_write(d);
  start();
  open_screen();
  paste(link("north.trvo"));
  press_download();
  ASSERT_TRUE(frames_until([&] { return screen() == nullptr; }));
  // The mismatch does not stop the install: that row is left without an image, and its neighbour
  // still gets its own file.
  EXPECT_EQ(a().tables.catalogue.text(col::image, 1), "");
  EXPECT_EQ(a().tables.catalogue.text(col::image, 2), a().storage.maps_folder + "town-3.jpg");
  // Reported from both sides, the row without a file and the file without a row. Rows count from
  // 0, so map 1 is the second.
  EXPECT_TRUE(logged("Map 1 names \"Town-2.jpg\", which the archive does not hold"));
  EXPECT_TRUE(logged("No map names the file town-2.jpg"));
}

}  // namespace

// A descriptor whose catalogue has no rows would install an empty library: it is refused, as
// one whose "maps" is below 1, before its archive is fetched.
TEST_F(DownloadScreen, ADescriptorWithoutRowsIsRefused) {
  make_pack("north");
  // Eleven columns and no rows: a readable table, so the refusal comes from its emptiness and not
  // from a parsing error.
  set_descriptor_key("north", "trvo_dsGridToRead", table_write(Table(11, 0)));
  start();
  Table demo = a().tables.catalogue;
  open_screen();
  paste(link("north.trvo"));
  press_download();
  ASSERT_TRUE(frames_until([&] { return logged("Download screen: No maps found in .trvo file"); }));
  h().frames(2);
  EXPECT_TRUE(link_entry());
  EXPECT_EQ(screen()->failure_message, "No maps found in .trvo file");
  EXPECT_EQ(a().facts.maps_downloaded, 0);
  EXPECT_EQ(a().tables.catalogue, demo);
  EXPECT_EQ(store_open().read_real("data", "mapsDownloaded", -1), 0);
  // The question mark narrows the match to the download itself, which asks for the archive with a
  // "?v=" query.
  for (const std::string& line : screen_requests(4))
    EXPECT_EQ(line.find("/packs/north.zip?"), std::string::npos) << line;
}

// The archive twin replaces the link's final ".trvo", also when a folder of the link has one.
TEST_F(DownloadScreen, TheArchiveTwinIsBesideTheDescriptor) {
  // Replacing the first ".trvo" in the link would give "a.zip/north.trvo", which does not exist.
  // The folder's name has to survive.
  make_pack("a.trvo/north");
  start();
  open_screen();
  paste(link("a.trvo/north.trvo"));
  press_download();
  ASSERT_TRUE(frames_until([&] { return screen() == nullptr; }));
  EXPECT_TRUE(logged("Installed 3 maps"));
  EXPECT_TRUE(logged("Validating archive " + link("a.trvo/north.zip")));
  std::vector<std::string> requests = screen_requests(5);
  // The log line above shows the address that was validated; this shows that the same one was
  // really fetched.
  EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [](const std::string& l) {
    return l.find("GET /packs/a.trvo/north.zip?v=") != std::string::npos;
  }));
}
