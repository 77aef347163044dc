/*
 * Reads the command line, then backs up or restores the data folder, exports one map, or runs the
 * app frame by frame until it quits or its script ends. `launch` turns the options into a
 * `LaunchOptions`, and `run_frames` drives an `AppRun`, which owns one backend and the app on it.
 * A script can ask to be started again: `AppRun::finish` hands its line over in an `Outcome`, and
 * the run goes on from the next line, in a new process on the desktop and in the same one in the
 * browser. An empty optional as exit code means that the browser still drives the frames.
 */
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../core/app.h"
#include "../core/script_player.h"
#include "../platform/frame_loop.h"
#include "../platform/platform.h"
#include "../platform/real_chars.h"
#include "backup_restore.h"
#include "build_settings.h"
#include "map_export.h"
#include "subsystems.h"

namespace {

// Goes to stdout for --help, and to stderr after an unknown option or a missing value. The limits
// quoted for --density and --window-scale repeat the numbers that `launch` passes to
// `parse_decimal`, so the two have to change together.
const char* usage =
    "Usage: terravo [options]\n"
    "  --headless            draw off-screen, with no window; frames run as fast as possible\n"
    "  --script FILE         replay an input script (see docs/script-format.md); exits 0 at its "
    "end,\n"
    "                        2 on a line it cannot read, 3 when an expectation fails\n"
    "  --script-start LINE   begin the script at this line (how `relaunch` goes on)\n"
    "  --device KIND         desktop, android or ios: the platform behaviours to emulate\n"
    "  --size WxH            screen size in pixels (default 540x960); the app always draws at\n"
    "                        this size, and a window taller or wider than the display is shown\n"
    "                        scaled down to fit it (the scale is printed at start)\n"
    "  --density F           screen pixels in one point (iOS) or dp (Android), 0.5 to 8; default\n"
    "                        the device's own for its size (docs/script-format.md lists them)\n"
    "  --window-scale F      show the window at F times the screen size instead (0.1 to 4, for\n"
    "                        example 0.5); the app's screen size stays the same\n"
    "  --data-dir DIR        where the app keeps its store, maps and drawings\n"
    "                        (default $XDG_DATA_HOME/terravo or ~/.local/share/terravo)\n"
    "  --assets DIR          where the shipped images and icons are (default: beside the binary)\n"
    "  --no-network          start as if the device had no network\n"
    "  --service URL         base address of the app's web service (link validation, shortcuts,\n"
    "                        app info, help); default $TERRAVO_SERVICE, else the built-in one\n"
    "  --http-timeout S      seconds a request may wait or stall before it fails\n"
    "  --frames N            headless without a script: run N frames, then exit (--headless\n"
    "                        needs --script or --frames)\n"
    "  --backup FILE.zip     write the store, the maps, the drawings and a notes export of the\n"
    "                        data folder to FILE.zip, then exit (no window is needed)\n"
    "  --restore FILE.zip    put a backup made with --backup in place of the data folder's store,\n"
    "                        maps and drawings, then exit; anything else is refused unchanged\n"
    "  --tile-cache MB       memory for the tiles of zoomed-in maps (default 256)\n"
    "  --turned ROW|none     started again at once for a turned screen, unlocked: no PIN screen,\n"
    "                        and catalogue row ROW's map opens again (the browser edition)\n"
    "  --export-map ROW OUT.png\n"
    "                        write catalogue row ROW's map with its saved drawing, as the map\n"
    "                        screen shows it, and its title and last-opened date below, as a\n"
    "                        PNG; needs no window. With --size WxH the map is drawn for that\n"
    "                        screen, otherwise for the screen the drawing was made on\n"
    "  --version             print the app's version\n"
    "  --help                show this text\n"
    "Exit status: 0 done, 1 a failure while running, 2 a wrong command line (and a script line\n"
    "that cannot be read), 3 a script expectation that failed.\n";

// A whole number written as all of `text` (digits only: no sign, blank or trailing character)
// within [lo, hi].
bool parse_whole(std::string_view text, long lo, long hi, long& out) {
  // `from_chars` skips no blanks and takes no plus sign, but it does accept a minus, so the first
  // character is checked here. An empty text stops here too, before `front()` could read past it.
  if (text.empty() || text.front() < '0' || text.front() > '9') return false;
  long v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // A number too large for a long sets `ec`, and "12x" leaves `end` at the x; both fail. `out` is
  // written only on success, so a refused value leaves the caller's default in place.
  if (ec != std::errc() || end != text.data() + text.size() || v < lo || v > hi) return false;
  out = v;
  return true;
}

// Splits at the first x: "540x960" gives 540 and 960, while "540x960x2" fails because "960x2" is
// not a whole number. Both sides must lie within 100 to 8192, and neither `w` nor `h` changes
// unless both do.
bool parse_size(std::string_view s, int& w, int& h) {
  std::size_t x = s.find('x');
  long width = 0, height = 0;
  if (x == std::string_view::npos || !parse_whole(s.substr(0, x), 100, 8192, width) ||
      !parse_whole(s.substr(x + 1), 100, 8192, height))
    return false;
  w = static_cast<int>(width);
  h = static_cast<int>(height);
  return true;
}

std::string default_assets(const char* argv0) {
  std::error_code ec;
  // Resolving the link to the running binary finds the assets beside the real file, even when the
  // program was started through a symbolic link. Without /proc the path in `argv0` is used, taken
  // relative to the current folder.
  auto exe = std::filesystem::canonical("/proc/self/exe", ec);
  if (ec) exe = std::filesystem::absolute(argv0, ec);
  return (exe.parent_path() / "assets").string();
}

// Catalogue rows count from 0. The upper limit keeps the value within an int, so the cast cannot
// cut it short.
bool parse_row(const std::string& s, int& row) {
  long n = 0;
  if (!parse_whole(s, 0, 1'000'000'000, n)) return false;
  row = static_cast<int>(n);
  return true;
}

// Script lines count from 1, so 0 is refused here, unlike in `parse_row`.
bool parse_line_number(const std::string& s, int& line) {
  long n = 0;
  if (!parse_whole(s, 1, 1'000'000'000, n)) return false;
  line = static_cast<int>(n);
  return true;
}

// A decimal number written as all of `text` (digits and a point only) within [lo, hi].
bool parse_decimal(std::string_view text, double lo, double hi, double& out) {
  // The character check keeps out signs, exponents, "inf" and "nan", which a number parser may
  // otherwise accept.
  if (text.empty() || text.find_first_not_of("0123456789.") != std::string_view::npos) return false;
  double v = 0;
  auto [end, ec] = real_chars::from_chars(text.data(), text.data() + text.size(), v);
  // "1.2.3" passes the character check, but parsing stops at the second point, so `end` falls
  // short of the text's end and the value is refused. The range test is written as a negation so
  // that a value that compares false with both limits fails as well.
  if (ec != std::errc() || end != text.data() + text.size() || !(v >= lo && v <= hi)) return false;
  out = v;
  return true;
}

// What a finished run leaves behind once its app and backend are gone. `run_frames` shares one of
// these between its frame and done callbacks.
struct Outcome {
  int exit_code = 0;
  int relaunch_line = 0;  // the script's `relaunch`, 0 when it did not ask for one
};

// One run of the app, from its start until it quits or its script ends: the backend and the app
// on it.
class AppRun {
 public:
  // Null, with the exit code set, when the backend could not start.
  static std::unique_ptr<AppRun> start(const LaunchOptions& o, std::unique_ptr<ScriptPlayer> script,
                                       long frames, Outcome& failed) {
    std::string error;
    auto backend = make_backend(o, error);
    if (!backend) {
      std::fprintf(stderr, "terravo: %s\n", error.c_str());
      failed = {1, 0};
      return nullptr;
    }
    return std::unique_ptr<AppRun>(new AppRun(std::move(backend), o, std::move(script), frames));
  }

  // One frame; false once the run is over.
  bool step() {
    // A quit already asked for before the frame ends the run without drawing another one; the test
    // at the end catches a quit asked for during the frame.
    if (app_->quit_requested()) return false;
    app_->step_frame();
    ++frame_;
    // A scripted run ends with its script, whatever --frames says. The frame limit counts only for
    // a headless run without a script, and -1 means no limit. With --frames 3 the third call draws
    // its frame and then returns false.
    if (scripted_ && app_->script()->finished()) return false;
    if (!scripted_ && headless_ && frames_ >= 0 && frame_ >= frames_) return false;
    return !app_->quit_requested();
  }

  // Ends the app, so that everything is saved and closed as at a user's quit.
  Outcome finish() {
    // The exit code and the script's results are copied out first, because the script belongs to
    // the app and goes with it.
    Outcome out{app_->exit_code, 0};
    if (ScriptPlayer* p = app_->script()) {
      if (!p->failure().empty()) {
        std::fprintf(stderr, "terravo: %s\n", p->failure().c_str());
        if (!p->failure_shot().empty())
          std::fprintf(stderr, "terravo: the frame is saved as %s\n", p->failure_shot().c_str());
      }
      out.relaunch_line = p->relaunch_line();
    }
    // The app holds a reference to the backend, so it has to be destroyed before it.
    app_.reset();
    backend_.reset();
    return out;
  }

 private:
  // Members are initialised in the order they are declared, so `backend_` is ready when `app_` is
  // built on it. `scripted_` is taken while `script` still holds its pointer; the body then moves
  // it into the app, before the app starts.
  AppRun(std::unique_ptr<Backend> backend, const LaunchOptions& o,
         std::unique_ptr<ScriptPlayer> script, long frames)
      : backend_(std::move(backend)),
        app_(std::make_unique<App>(*backend_, o)),
        scripted_(script != nullptr),
        headless_(o.headless),
        frames_(frames) {
    if (script) app_->set_script(std::move(script));
    app_->start(make_subsystems());
  }

  // Must stay declared before `app_`: it is then built first and, if the run is dropped without
  // `finish`, destroyed last.
  std::unique_ptr<Backend> backend_;
  std::unique_ptr<App> app_;
  bool scripted_;
  bool headless_;
  long frames_;
  // Frames drawn so far in this run; a run started again in the browser counts from 0.
  long frame_ = 0;
};

// Starts this program again as a new process with the same options, its script going on from
// `line`. Returns only when that failed.
int relaunch(int argc, char** argv, int line) {
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--script-start") == 0 && i + 1 < argc) {
      ++i;
      continue;
    }
    args.emplace_back(argv[i]);
  }
  args.emplace_back("--script-start");
  args.push_back(std::to_string(line));
  std::vector<char*> cargs;
  // These pointers lead into the strings of `args`, which must not change or grow from here on.
  // `execv` needs the null pointer at the end of the list.
  for (auto& s : args) cargs.push_back(s.data());
  cargs.push_back(nullptr);
  // A successful `execv` replaces the process without flushing the stdio buffers, so output still
  // waiting in them would be lost.
  std::fflush(stdout);
  std::fflush(stderr);
  execv("/proc/self/exe", cargs.data());
  std::fprintf(stderr, "terravo: could not start again: %s\n", std::strerror(errno));
  return 1;
}

std::unique_ptr<ScriptPlayer> load_script(const LaunchOptions& o, int start_line,
                                          std::string& error) {
  auto script = std::make_unique<ScriptPlayer>();
  script->set_screen(o.width, o.height);
  if (const char* dir = std::getenv("TERRAVO_SHOT_DIR")) script->set_shot_dir(dir);
  if (!script->load_file(o.script, error)) return nullptr;
  if (start_line > 1) script->start_at_line(start_line);
  return script;
}

// Runs the app until it quits or its script ends, and again from the script's next line when it
// asks to be started again: as a new process on the desktop, in this one in the browser (where
// the data folder outlives it all the same). Returns the exit code, or nothing while the browser
// runs the frames.
std::optional<int> run_frames(const LaunchOptions& o, std::unique_ptr<ScriptPlayer> script,
                              long frames, int argc, char** argv) {
  // Shared, not local, because the two callbacks below still need it after this function has
  // returned in the browser.
  auto out = std::make_shared<Outcome>();
  std::shared_ptr<AppRun> current = AppRun::start(o, std::move(script), frames, *out);
  if (!current) return out->exit_code;
  // Returns true when a frame was drawn and false when nothing more is to run. The closure works
  // on its own copies of the options and pointers, which therefore outlive this function. It is a
  // loop because a relaunch in the browser replaces the finished run and draws the new run's first
  // frame within the same call.
  auto frame = [=]() mutable {
    while (!current->step()) {
      *out = current->finish();
      current.reset();
      // On the desktop the loop ends here even when a relaunch was asked for; `done` then starts
      // the new process.
      if (out->relaunch_line == 0 || !frame_loop::browser_driven()) return false;
      std::string error;
      auto next = load_script(o, out->relaunch_line + 1, error);
      if (!next) {
        std::fprintf(stderr, "terravo: %s\n", error.c_str());
        *out = {ScriptPlayer::exit_bad_line, 0};
        return false;
      }
      current = AppRun::start(o, std::move(next), frames, *out);
      // `start` has already put exit code 1 into `out`, which `done` then returns.
      if (!current) return false;
    }
    return true;
  };
  // Runs after the last frame. By then `finish` has closed the app, so its data is on disk before
  // a new process opens the same folder.
  auto done = [out, argc, argv] {
    if (out->relaunch_line > 0 && !frame_loop::browser_driven())
      return relaunch(argc, argv, out->relaunch_line + 1);
    return out->exit_code;
  };
  // Only a run with a window and no script is paced; scripts and headless runs take frames as fast
  // as they come.
  bool paced = !o.headless && o.script.empty();
  int code = frame_loop::run(paced, frame, done);
  if (frame_loop::browser_driven()) return std::nullopt;
  return code;
}

// Reads the command line and runs what it asks for. Returns the exit code, or nothing while the
// browser runs the app's frames.
std::optional<int> launch(int argc, char** argv) {
  LaunchOptions o;
  o.assets_dir = default_assets(argv[0]);
  // Set ahead of the option loop, so that --service overrides the environment.
  if (const char* env = std::getenv("TERRAVO_SERVICE")) o.service_base = env;
  long frames = -1;
  int script_start = 1;
  std::string backup_file, restore_file;
  int export_row = -1;
  std::string export_out;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the next argument as the option's value and moves `i` past it. Each call uses up one
    // argument, which is how --export-map reads both its row and its file by calling it twice.
    auto value = [&](const char* name) -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "terravo: %s needs a value\n%s", name, usage);
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--help" || a == "-h") {
      std::fputs(usage, stdout);
      return 0;
    } else if (a == "--version") {
      std::printf("terravo %s\n", app_version);
      return 0;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--script") {
      o.script = value("--script");
    } else if (a == "--script-start") {
      if (!parse_line_number(value("--script-start"), script_start)) {
        std::fprintf(stderr, "terravo: --script-start takes a line number\n");
        return 2;
      }
    } else if (a == "--device") {
      std::string d = value("--device");
      if (d == "desktop")
        o.device = DeviceKind::desktop;
      else if (d == "android")
        o.device = DeviceKind::android;
      else if (d == "ios")
        o.device = DeviceKind::ios;
      else {
        std::fprintf(stderr,
                     "terravo: unknown device '%s'; --device takes desktop, android or ios\n",
                     d.c_str());
        return 2;
      }
    } else if (a == "--size") {
      if (!parse_size(value("--size"), o.width, o.height)) {
        std::fprintf(stderr,
                     "terravo: --size takes WxH, each a whole number from 100 to 8192, for "
                     "example 1242x2208\n");
        return 2;
      }
      o.size_given = true;
    } else if (a == "--density") {
      double f = 0;
      if (!parse_decimal(value("--density"), 0.5, 8, f)) {
        std::fprintf(stderr, "terravo: --density takes a number from 0.5 to 8, for example 3\n");
        return 2;
      }
      o.density = f;
    } else if (a == "--window-scale") {
      double f = 0;
      if (!parse_decimal(value("--window-scale"), 0.1, 4, f)) {
        std::fprintf(stderr,
                     "terravo: --window-scale takes a number from 0.1 to 4, for example 0.5\n");
        return 2;
      }
      o.window_scale = f;
    } else if (a == "--data-dir") {
      o.data_dir = value("--data-dir");
    } else if (a == "--assets") {
      o.assets_dir = value("--assets");
    } else if (a == "--turned") {
      std::string row = value("--turned");
      // -1 stands for "none", since real rows start at 0.
      int n = -1;
      if (row != "none" && !parse_row(row, n)) {
        std::fprintf(stderr, "terravo: --turned takes a catalogue row (0, 1, 2, ...) or none\n");
        return 2;
      }
      o.turned_with_map = n;
    } else if (a == "--no-network") {
      o.network = false;
    } else if (a == "--service") {
      o.service_base = value("--service");
    } else if (a == "--http-timeout") {
      long seconds = 0;
      if (!parse_whole(value("--http-timeout"), 1, 86400, seconds)) {
        std::fprintf(stderr,
                     "terravo: --http-timeout takes a whole number of seconds, 1 to 86400\n");
        return 2;
      }
      o.http_timeout_s = static_cast<int>(seconds);
    } else if (a == "--backup") {
      backup_file = value("--backup");
    } else if (a == "--restore") {
      restore_file = value("--restore");
    } else if (a == "--export-map") {
      if (!parse_row(value("--export-map"), export_row)) {
        std::fprintf(stderr, "terravo: --export-map takes a catalogue row (0, 1, 2, ...)\n");
        return 2;
      }
      export_out = value("--export-map");
    } else if (a == "--frames") {
      if (!parse_whole(value("--frames"), 1, 1'000'000'000, frames)) {
        std::fprintf(stderr, "terravo: --frames takes a whole number from 1 to 1000000000\n");
        return 2;
      }
    } else if (a == "--tile-cache") {
      long mb = 0;
      if (!parse_whole(value("--tile-cache"), 1, 65536, mb)) {
        std::fprintf(stderr, "terravo: --tile-cache takes a size in MB, 1 to 65536\n");
        return 2;
      }
      o.tile_cache_bytes = static_cast<std::size_t>(mb) << 20;
    } else {
      std::fprintf(stderr, "terravo: unknown option '%s'\n%s", a.c_str(), usage);
      return 2;
    }
  }

  // Backup, restore and export come before the --headless check and return before a backend for
  // the frame loop is made, so they need neither --script nor --frames.
  if (!backup_file.empty() || !restore_file.empty()) {
    if (!backup_file.empty() && !restore_file.empty()) {
      std::fprintf(stderr, "terravo: --backup and --restore cannot be given together\n");
      return 2;
    }
    DataOutcome done = backup_file.empty() ? restore_app_data(o.data_dir, restore_file)
                                           : backup_app_data(o.data_dir, backup_file);
    std::fprintf(done.ok ? stdout : stderr, "%s%s\n",
                 done.ok ? "" : "terravo: ", done.message.c_str());
    return done.ok ? 0 : 1;
  }

  if (export_row >= 0) {
    if (!o.script.empty()) {
      std::fprintf(stderr, "terravo: --export-map runs no script\n");
      return 2;
    }
    return export_map(o, export_row, export_out);
  }

  // `frames` is still -1 when --frames was not given, as the parser accepts nothing below 1.
  if (o.headless && o.script.empty() && frames < 0) {
    std::fprintf(stderr,
                 "terravo: --headless needs --script FILE or --frames N; without either it would "
                 "run until it is killed\n");
    return 2;
  }

  std::unique_ptr<ScriptPlayer> script;
  if (!o.script.empty()) {
    std::string error;
    script = load_script(o, script_start, error);
    if (!script) {
      std::fprintf(stderr, "terravo: %s\n", error.c_str());
      return ScriptPlayer::exit_bad_line;
    }
  }
  return run_frames(o, std::move(script), frames, argc, argv);
}

}  // namespace

int app_main(int argc, char** argv) {
  std::optional<int> code = launch(argc, argv);
  // Without a code the browser goes on running frames, so the 0 returned here is no result of the
  // run. On the desktop the code is returned directly.
  if (!code || !frame_loop::browser_driven()) return code.value_or(0);
  // A run that ends before its first frame ends for the page as every other run does.
  return frame_loop::run(
      false, [] { return false; }, [c = *code] { return c; });
}
