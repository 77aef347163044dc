#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "../platform/platform.h"
#include "../core/app.h"
#include "../core/script_player.h"
#include "subsystems.h"

namespace {

const char* usage =
    "Usage: terravo [options]\n"
    "  --headless            draw off-screen, with no window; frames run as fast as possible\n"
    "  --script FILE         replay an input script (see docs/script-format.md); exits 0 at its "
    "end\n"
    "  --device KIND         desktop, android or ios: the platform behaviours to emulate\n"
    "  --size WxH            screen size in pixels (default 540x960)\n"
    "  --data-dir DIR        where the app keeps its store, maps and drawings\n"
    "                        (default $XDG_DATA_HOME/terravo or ~/.local/share/terravo)\n"
    "  --assets DIR          where the shipped images and icons are (default: beside the binary)\n"
    "  --no-network          start as if the device had no network\n"
    "  --service URL         base address of the app's web service (link validation, shortcuts,\n"
    "                        app info, help); default $TERRAVO_SERVICE, else the built-in one\n"
    "  --frames N            headless without a script: run N frames, then exit\n"
    "  --help                show this text\n";

bool parse_size(const std::string& s, int& w, int& h) {
  return std::sscanf(s.c_str(), "%dx%d", &w, &h) == 2 && w >= 100 && h >= 100 && w <= 8192 &&
         h <= 8192;
}

std::string default_assets(const char* argv0) {
  std::error_code ec;
  auto exe = std::filesystem::canonical("/proc/self/exe", ec);
  if (ec) exe = std::filesystem::absolute(argv0, ec);
  return (exe.parent_path() / "assets").string();
}

}  // namespace

int app_main(int argc, char** argv) {
  LaunchOptions o;
  o.assets_dir = default_assets(argv[0]);
  if (const char* env = std::getenv("TERRAVO_SERVICE")) o.service_base = env;
  long frames = -1;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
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
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--script") {
      o.script = value("--script");
    } else if (a == "--device") {
      std::string d = value("--device");
      if (d == "desktop")
        o.device = DeviceKind::desktop;
      else if (d == "android")
        o.device = DeviceKind::android;
      else if (d == "ios")
        o.device = DeviceKind::ios;
      else {
        std::fprintf(stderr, "terravo: unknown device '%s'\n", d.c_str());
        return 2;
      }
    } else if (a == "--size") {
      if (!parse_size(value("--size"), o.width, o.height)) {
        std::fprintf(stderr, "terravo: --size takes WxH, for example 1242x2208\n");
        return 2;
      }
      o.size_given = true;
    } else if (a == "--data-dir") {
      o.data_dir = value("--data-dir");
    } else if (a == "--assets") {
      o.assets_dir = value("--assets");
    } else if (a == "--no-network") {
      o.network = false;
    } else if (a == "--service") {
      o.service_base = value("--service");
    } else if (a == "--frames") {
      frames = std::atol(value("--frames").c_str());
    } else {
      std::fprintf(stderr, "terravo: unknown option '%s'\n%s", a.c_str(), usage);
      return 2;
    }
  }

  std::unique_ptr<ScriptPlayer> script;
  if (!o.script.empty()) {
    script = std::make_unique<ScriptPlayer>();
    script->set_screen(o.width, o.height);
    std::string error;
    if (!script->load_file(o.script, error)) {
      std::fprintf(stderr, "terravo: %s\n", error.c_str());
      return 2;
    }
  }

  std::string error;
  auto backend = make_backend(o, error);
  if (!backend) {
    std::fprintf(stderr, "terravo: %s\n", error.c_str());
    return 1;
  }
  App a(*backend, o);
  bool scripted = script != nullptr;
  if (script) a.set_script(std::move(script));
  a.start(make_subsystems());
  for (long n = 0; !a.quit_requested(); ++n) {
    a.step_frame();
    if (scripted && a.script()->finished()) break;
    if (!scripted && o.headless && frames >= 0 && n + 1 >= frames) break;
  }
  return a.exit_code;
}
