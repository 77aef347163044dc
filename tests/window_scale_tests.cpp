/*
 * Checks the window scale option from outside, through exit codes, printed text and the size of a
 * saved screenshot. run() starts the binary through the shell and gathers what it prints, and
 * TempDir holds the script and data folder a test passes to it. Those scripts end in quit, so that
 * the process finishes and run() can return.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

// The desktop window may be shown scaled; the app's own screen keeps its size. These run the
// built binary as a user would.

namespace {

namespace fs = std::filesystem;

// exit_code stays -1 when the command cannot be started or does not exit normally. output holds
// standard output and standard error together.
struct RunResult {
  int exit_code;
  std::string output;
};

// Runs the app with `args`, with `env` (assignments for `env`) before it; takes its output.
RunResult run(const std::string& args, const std::string& env = "") {
  std::string command =
      (env.empty() ? "" : "env " + env + " ") + TERRAVO_BINARY + " " + args + " 2>&1";
  RunResult r{-1, ""};
  FILE* p = popen(command.c_str(), "r");
  if (!p) return r;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) r.output += buf;
  // The loop above reads to the end of the output first, so the child cannot block on a full pipe
  // while pclose waits for it.
  int status = pclose(p);
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// Owns a fresh folder and deletes it with its contents at the end of the scope. path is empty if
// the folder could not be made.
struct TempDir {
  fs::path path;
  TempDir() {
    // mkdtemp writes the final name over the X characters, so it needs this writable string.
    std::string tmpl = (fs::temp_directory_path() / "terravo-scale-XXXXXX").string();
    path = mkdtemp(tmpl.data()) ? fs::path(tmpl) : fs::path();
  }
  ~TempDir() {
    // Taking an error code keeps remove_all from reporting a failure by throwing out of the
    // destructor.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// Width and height from a PNG file's header.
std::pair<int, int> png_size(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  unsigned char h[24] = {};
  in.read(reinterpret_cast<char*>(h), sizeof h);
  // PNG stores numbers with the high byte first, width at byte 16 and height at 20. The bytes 0,
  // 0, 4, 218 give 4 * 256 + 218 = 1242.
  auto be = [&](int at) {
    return (h[at] << 24) | (h[at + 1] << 16) | (h[at + 2] << 8) | h[at + 3];
  };
  return {be(16), be(20)};
}

TEST(WindowScaleOption, HelpSaysTheWindowFitsTheDisplayAndHowToSetIt) {
  RunResult r = run("--help");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.output.find("--window-scale F"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("scaled down to fit"), std::string::npos) << r.output;
}

TEST(WindowScaleOption, TheAppKeepsItsScreenSize) {
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  fs::path script = dir.path / "shot.script", shot = dir.path / "screen.png";
  // The unnamed stream closes at the end of the statement, so the script is complete on disk
  // before the binary starts.
  std::ofstream(script) << "wait 3\nshot " << shot.string() << "\nquit\n";
  RunResult r = run("--headless --device ios --size 1242x2208 --window-scale 0.4 --data-dir " +
                    (dir.path / "data").string() + " --script " + script.string());
  ASSERT_EQ(r.exit_code, 0) << r.output;
  ASSERT_TRUE(fs::exists(shot)) << r.output;
  EXPECT_EQ(png_size(shot), std::make_pair(1242, 2208));
}

TEST(WindowScaleOption, RefusesAScaleOutsideItsRange) {
  // Below the range, not a number, above the range, a number with trailing text, and negative.
  for (const char* bad : {"0", "abc", "5", "0.5x", "-1"}) {
    RunResult r = run(std::string("--headless --frames 1 --window-scale ") + bad);
    EXPECT_EQ(r.exit_code, 2) << bad;
    EXPECT_NE(r.output.find("--window-scale takes a number from 0.1 to 4"), std::string::npos)
        << bad << ": " << r.output;
  }
}

// A real window on SDL's display-less "offscreen" video driver, whose one display is 1024 x 768.
struct WindowCase {
  const char* name;
  const char* args;
  int width, height;  // the window's
  const char* says;
};

// Lets GoogleTest print a failing case by its name instead of as raw bytes.
std::ostream& operator<<(std::ostream& o, const WindowCase& c) { return o << c.name; }

struct OffscreenWindow : ::testing::TestWithParam<WindowCase> {};

TEST_P(OffscreenWindow, IsScaledToFitTheDisplay) {
  const WindowCase& c = GetParam();
  TempDir dir;
  fs::path script = dir.path / "quit.script";
  std::ofstream(script) << "wait 2\nquit\n";
  RunResult r = run(std::string(c.args) + " --data-dir " + (dir.path / "data").string() +
                        " --script " + script.string(),
                    "-u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen");
  // Skips only if the run failed and said "Could not"; a failure with other output still fails the
  // test.
  if (r.exit_code != 0 && r.output.find("Could not") != std::string::npos)
    GTEST_SKIP() << "no offscreen video driver: " << r.output;
  ASSERT_EQ(r.exit_code, 0) << r.output;
  std::string window = std::to_string(c.width) + " x " + std::to_string(c.height) + " window";
  // An empty says means that the window is not scaled, so no line about a window size may appear.
  if (c.says[0] == '\0') {
    EXPECT_EQ(r.output.find(" window ("), std::string::npos) << r.output;
  } else {
    EXPECT_NE(r.output.find(window), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
  }
}

// Sizes round to whole pixels: 1242 x 2208 at 0.30 is 372.6 x 662.4, so 373 x 662, and at 0.25 it
// is 310.5 x 552, so 311 x 552. 960 x 540 already fits the 1024 x 768 display.
INSTANTIATE_TEST_SUITE_P(
    Sizes, OffscreenWindow,
    ::testing::Values(
        WindowCase{"iphone_plus_shrunk", "--device ios --size 1242x2208", 373, 662,
                   "scale 0.30 to fit the display"},
        WindowCase{"desktop_phone_shrunk", "", 405, 720, "scale 0.75 to fit the display"},
        WindowCase{"landscape_tablet_fits", "--device android --size 960x540", 960, 540, ""},
        WindowCase{"asked_for", "--size 1242x2208 --window-scale 0.25", 311, 552,
                   "scale 0.25, as asked"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
