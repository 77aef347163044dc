// `terravo --export-map`: the built binary run from outside, as a user runs it, and its PNG
// read back: the map and the drawing exactly as the map screen showed them, the strip with the
// title and date below, the store untouched.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "paint_fixture.h"
#include "viewer/map_back_button.h"

namespace fs = std::filesystem;

namespace {

constexpr Colour magenta = make_colour(200, 0, 200);

// A fresh data folder holding a store with a pack of the demo maps installed, so that drawings
// outlive a restart.
class PackFolder {
 public:
  PackFolder() {
    std::string tmpl = (fs::temp_directory_path() / "terravo-export-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temporary folder");
    dir_ = tmpl;
    fs::copy_file(std::string(TERRAVO_TEST_INPUTS) + "/../e2e/paint_undo_relaunch.ini",
                  dir_ / "game-data.ini");
  }
  ~PackFolder() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  PackFolder(const PackFolder&) = delete;
  PackFolder& operator=(const PackFolder&) = delete;
  std::string path() const { return dir_.string(); }
  std::string file(const std::string& name) const { return (dir_ / name).string(); }

 private:
  fs::path dir_;
};

std::string shell_quoted(const std::string& s) { return "'" + s + "'"; }

// Runs the app's binary with these arguments in the folder of `log`, where its output and
// pictures stay; its exit code.
int run_terravo(const std::string& args, const std::string& log) {
  std::string dir = fs::path(log).parent_path().string();
  std::string cmd = "cd " + shell_quoted(dir) + " && TERRAVO_SHOT_DIR=" + shell_quoted(dir) + " " +
                    shell_quoted(TERRAVO_BINARY) + " " + args + " >" + shell_quoted(log) + " 2>&1";
  int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string read_all(const std::string& path) {
  std::string s;
  files::read_text(path, s);
  return s;
}

// A PNG read back through the app's own renderer, pixel by pixel.
class Picture {
 public:
  Picture(AppHarness& h, const std::string& path) : r_(h.app().r()) {
    img_ = r_.load_image(path);
    if (!img_) return;
    surface_ = r_.create_surface(img_->width(), img_->height());
    r_.set_target(surface_.get());
    r_.clear(c_black, 0);
    r_.draw_image(*img_, img_->origin_x, img_->origin_y, 1, 1, 0, c_white, 1);
    r_.set_target(nullptr);
  }
  bool ok() const { return img_ != nullptr; }
  int width() const { return img_->width(); }
  int height() const { return img_->height(); }
  Rgba at(int x, int y) { return r_.read_pixel(surface_.get(), x, y); }

 private:
  Renderer& r_;
  ImageRef img_;
  SurfaceRef surface_;
};

bool same(const Rgba& a, const Rgba& b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

TEST(MapExport, ShowsTheMapAndItsDrawingAsTheMapScreenDidWithTheTitleStripBelow) {
  PackFolder data;
  int screen_w = 0, screen_h = 0, top = 0;
  // What the map screen shows of the viewport, sampled on a grid, once painting has ended.
  std::vector<std::tuple<int, int, Rgba>> screen;
  {
    PaintFixture f(HarnessOptions{.data_dir = data.path()});
    f.open_row(1);
    f.start_painting();
    f.paint()->brush_colour = magenta;
    f.stroke(f.screen_w() * 0.2, 500, f.screen_w() * 0.8, 500, 16);
    f.stroke(f.screen_w() * 0.5, 300, f.screen_w() * 0.5, 800, 16);
    f.end_painting();
    f.h().frames(2);
    screen_w = static_cast<int>(f.screen_w());
    screen_h = static_cast<int>(f.screen_h());
    top = static_cast<int>(f.map()->banner_offset);
    // Leave out the rotate button and the date line, which the screen draws over the map.
    for (int y = top; y < screen_h - 60; y += 3)
      for (int x = 0; x < screen_w; x += 3) screen.emplace_back(x, y, f.h().pixel(x, y));
    auto* back = f.a().world.find<MapBackButton>();
    f.h().tap(static_cast<float>(back->x), static_cast<float>(back->y));
    f.h().frames(30);
  }
  std::string store_before = read_all(data.file("game-data.ini"));
  std::string card = data.file("card.png");
  ASSERT_EQ(run_terravo(
                "--export-map 1 " + shell_quoted(card) + " --data-dir " + shell_quoted(data.path()),
                data.file("export.log")),
            0)
      << read_all(data.file("export.log"));
  EXPECT_EQ(read_all(data.file("game-data.ini")), store_before);

  AppHarness h;
  Picture p(h, card);
  ASSERT_TRUE(p.ok());
  int strip = static_cast<int>(std::round(screen_h * 0.09));
  EXPECT_EQ(p.width(), screen_w);
  EXPECT_EQ(p.height(), screen_h - top + strip);
  int differing = 0;
  for (auto& [x, y, seen] : screen)
    if (!same(p.at(x, y - top), seen, 2)) ++differing;
  EXPECT_EQ(differing, 0) << "of " << screen.size() << " sampled pixels";
  // The strokes are there, the drawing's pixels in the drawing's colour.
  EXPECT_TRUE(same_colour(p.at(screen_w / 2, 500 - top), magenta));
  EXPECT_TRUE(same_colour(p.at(screen_w / 4, 500 - top), magenta));
  EXPECT_TRUE(same_colour(p.at(screen_w / 2, 700 - top), magenta));
  EXPECT_FALSE(same_colour(p.at(screen_w / 4, 520 - top), magenta, 30));
  // The strip: white, with dark text in its left part.
  int dark = 0;
  for (int y = screen_h - top; y < p.height(); ++y)
    for (int x = 0; x < screen_w / 2; ++x)
      if (p.at(x, y).r < 110) ++dark;
  EXPECT_GT(dark, 200);
  EXPECT_TRUE(same_colour(p.at(screen_w - 5, p.height() - 5), c_white));
}

TEST(MapExport, TheCardOfAnEndToEndRunHoldsTheStrokeThatWasKeptOnly) {
  PackFolder data;
  std::string script = std::string(TERRAVO_TEST_INPUTS) + "/../e2e/paint_undo_relaunch.script";
  ASSERT_EQ(run_terravo("--headless --data-dir " + shell_quoted(data.path()) + " --script " +
                            shell_quoted(script),
                        data.file("script.log")),
            0)
      << read_all(data.file("script.log"));
  std::string card = data.file("card.png");
  ASSERT_EQ(run_terravo(
                "--export-map 1 " + shell_quoted(card) + " --data-dir " + shell_quoted(data.path()),
                data.file("export.log")),
            0)
      << read_all(data.file("export.log"));
  AppHarness h;
  Picture p(h, card);
  ASSERT_TRUE(p.ok());
  int top = 95;  // the map screen's viewport top on the default desktop screen
  EXPECT_TRUE(same(p.at(270, 300 - top), Rgba{206, 30, 211, 255}, 8));
  EXPECT_TRUE(same(p.at(150, 300 - top), Rgba{206, 30, 211, 255}, 8));
  // The stroke that was undone is not: the road under it shows.
  EXPECT_TRUE(same(p.at(270, 600 - top), Rgba{244, 223, 132, 255}, 8));
}

TEST(MapExport, TakesTheScreenTheDrawingWasMadeOnOrTheSizeGiven) {
  PackFolder data;
  {
    PaintFixture f(HarnessOptions{
        .device = DeviceKind::ios, .width = 750, .height = 1334, .data_dir = data.path()});
    f.open_row(0);
    f.start_painting();
    f.paint()->brush_colour = magenta;
    f.stroke(100, 700, 650, 700, 16);
    f.end_painting();
  }
  std::string card = data.file("card.png"), sized = data.file("sized.png");
  std::string common = " --device ios --data-dir " + shell_quoted(data.path());
  ASSERT_EQ(run_terravo("--export-map 0 " + shell_quoted(card) + common, data.file("a.log")), 0)
      << read_all(data.file("a.log"));
  ASSERT_EQ(run_terravo("--export-map 0 " + shell_quoted(sized) + common + " --size 540x960",
                        data.file("b.log")),
            0)
      << read_all(data.file("b.log"));
  AppHarness h;
  Picture p(h, card);
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(p.width(), 750);
  // iOS on 750 x 1334: a 40-pixel status bar and a 101-pixel title bar above the viewport.
  int top = 40 + 101 + 2;
  EXPECT_TRUE(same_colour(p.at(375, 700 - top), magenta));
  Picture q(h, sized);
  ASSERT_TRUE(q.ok());
  EXPECT_EQ(q.width(), 540);
}

struct BadExport {
  const char* name;
  const char* args;
  int code;
  const char* message;
  friend void PrintTo(const BadExport& b, std::ostream* os) { *os << b.name; }
};

class MapExportRefuses : public ::testing::TestWithParam<BadExport> {};

TEST_P(MapExportRefuses, WithAMessageAndNoFile) {
  PackFolder data;
  std::string out = data.file("card.png");
  std::string args = std::string("--export-map ") + GetParam().args + " " + shell_quoted(out) +
                     " --data-dir " + shell_quoted(data.path());
  EXPECT_EQ(run_terravo(args, data.file("log")), GetParam().code);
  EXPECT_NE(read_all(data.file("log")).find(GetParam().message), std::string::npos)
      << read_all(data.file("log"));
  EXPECT_FALSE(fs::exists(out));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MapExportRefuses,
    ::testing::Values(BadExport{"RowBeyondTheCatalogue", "4", 1, "row 4 is not in the catalogue"},
                      BadExport{"RowNotANumber", "one", 2, "takes a catalogue row"},
                      BadExport{"NegativeRow", "-1", 2, "takes a catalogue row"}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace
