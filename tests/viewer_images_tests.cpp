// The map view's images: decoded off the frame thread at the size shown, filtered, tiled when
// zoomed in, and bad files shown as an empty page.
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "platform/key_file.h"
#include "process_memory.h"
#include "test_scan_layout.h"
#include "viewer_fixture.h"

namespace fs = std::filesystem;

namespace {

constexpr int d = 20;  // round(0.33 * S)

std::string scan_file(const std::string& name) {
  return std::string(TERRAVO_TEST_SCANS) + "/" + name;
}

int grey(const Rgba& p) { return (p.r + p.g + p.b) / 3; }

// A decoder that holds every decode at its start until released, then decodes with the
// platform's and keeps what came of it: a slow decoder whose slowness the test decides.
class HeldDecoder : public ImageDecoder {
 public:
  explicit HeldDecoder(ImageDecoder& real) : real_(real) {}
  DecodeStatus decode(const std::string& fs_path, const DecodePlan& plan, RowSink& sink,
                      ImageInfo& info) override {
    {
      std::unique_lock<std::mutex> lock(m_);
      ++started_;
      open_cv_.wait(lock, [&] { return open_; });
    }
    DecodeStatus s = real_.decode(fs_path, plan, sink, info);
    std::lock_guard<std::mutex> lock(m_);
    results_.push_back(s);
    return s;
  }
  void release() {
    {
      std::lock_guard<std::mutex> lock(m_);
      open_ = true;
    }
    open_cv_.notify_all();
  }
  int started() {
    std::lock_guard<std::mutex> lock(m_);
    return started_;
  }
  std::vector<DecodeStatus> results() {
    std::lock_guard<std::mutex> lock(m_);
    return results_;
  }

 private:
  ImageDecoder& real_;
  std::mutex m_;
  std::condition_variable open_cv_;
  bool open_ = false;
  int started_ = 0;
  std::vector<DecodeStatus> results_;
};

HarnessOptions phone() {
  HarnessOptions o;
  o.device = DeviceKind::android;
  o.width = 540, o.height = 960;
  return o;
}

}  // namespace

class ViewerImagesTest : public ViewerTest {
 protected:
  ViewerImagesTest() : ViewerTest(phone()) {}

  void TearDown() override {
    if (held) {
      held->release();
      h.frames_until([&] { return a().background_work.idle(); });
      a().decoder_override = nullptr;
    }
  }

  void hold_decodes() {
    held = std::make_unique<HeldDecoder>(a().backend().image_decoder());
    a().decoder_override = held.get();
  }

  // Taps a row's box and steps until the page is at rest; no wait for any decode.
  void tap_row(int row) {
    auto place = lib()->box_place(0, row);
    h.tap(static_cast<float>(place.cx), static_cast<float>(place.cy));
    ASSERT_TRUE(h.frames_until(
        [&] { return map() && bar() && bar()->page_offset == 0 && map()->can_pinch; }, 200));
    h.frames(2);
  }

  // Screen position of a pixel of the map on screen, drawn upright about its centre.
  double sx(double ix) {
    return map()->x + (ix - map()->open_map_image->width() / 2.0) * map()->image_xscale;
  }
  double sy(double iy) {
    return map()->y + (iy - map()->open_map_image->height() / 2.0) * map()->image_xscale;
  }

  // Zooms to 15 times the fit about the viewport's middle (a double tap, then a pinch to the
  // limit) and waits for the tiles of the view.
  void zoom_to_fifteen() {
    double_tap(cx(), cy(), cx(), cy());
    h.frames(2 * d + 4);
    pinch(60, 400, 6);
    release_pinch();
    h.frames(30);
    ASSERT_NEAR(map()->image_xscale, 15 * map()->correct_scale, 1e-9);
    ASSERT_TRUE(h.frames_until([&] {
      const MapPicture* p = map()->images().find(a().map_screen.row);
      return !map()->images().tiles().busy() && map()->images().tiles().covers(*p, map()->view());
    }));
  }

  // Grey levels of a rectangle of the scan, read from the file itself.
  std::vector<std::vector<int>> source_grey(const std::string& path, int x0, int y0, int x1,
                                            int y1) {
    PixelsSink sink;
    ImageInfo info;
    auto plan = [&](const ImageInfo&, DecodeRequest& r) {
      r.x = x0, r.y = y0, r.w = x1 - x0, r.h = y1 - y0;
      return DecodeStatus::ok;
    };
    EXPECT_EQ(a().backend().image_decoder().decode(path, plan, sink, info), DecodeStatus::ok);
    std::vector<std::vector<int>> g(sink.pixels.height(), std::vector<int>(sink.pixels.width()));
    for (int y = 0; y < sink.pixels.height(); ++y)
      for (int x = 0; x < sink.pixels.width(); ++x) {
        const std::uint8_t* p = sink.pixels.row(y) + x * 4;
        g[y][x] = (p[0] + p[1] + p[2]) / 3;
      }
    return g;
  }

  // The ink of a rectangle of the scan: how much darker than the paper around it (a margin of
  // `m` pixels) its pixels are, summed.
  double source_ink(const std::string& path, int x0, int y0, int x1, int y1, int m = 12) {
    auto g = source_grey(path, x0 - m, y0 - m, x1 + m, y1 + m);
    double paper = 0, ink = 0;
    int n = 0;
    for (int y = 0; y < static_cast<int>(g.size()); ++y)
      for (int x = 0; x < static_cast<int>(g[y].size()); ++x) {
        bool inside = x >= m && x < m + x1 - x0 && y >= m && y < m + y1 - y0;
        if (inside)
          ink -= g[y][x];
        else
          paper += g[y][x], ++n;
      }
    return ink + paper / n * (x1 - x0) * (y1 - y0);
  }

  // The same on the screen, over the screen pixels that cover the rectangle of the scan (and two
  // more around), against the paper in a ring around them; in full-size pixels.
  double screen_ink(int x0, int y0, int x1, int y1) {
    int left = static_cast<int>(std::floor(sx(x0))) - 2, right = static_cast<int>(sx(x1)) + 2;
    int top = static_cast<int>(std::floor(sy(y0))) - 2, bottom = static_cast<int>(sy(y1)) + 2;
    double paper = 0;
    int n = 0;
    for (int y = top - 4; y <= bottom + 4; ++y)
      for (int x = left - 4; x <= right + 4; ++x)
        if (x < left || x > right || y < top || y > bottom) paper += grey(h.pixel(x, y)), ++n;
    paper /= n;
    double ink = 0;
    for (int y = top; y <= bottom; ++y)
      for (int x = left; x <= right; ++x) ink += paper - grey(h.pixel(x, y));
    double s = map()->image_xscale;
    return ink / (s * s);
  }

  // Pixels darker than 110 in a rectangle: of the scan, and of the screen over it.
  int source_dark(const std::string& path, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (auto& row : source_grey(path, x0, y0, x1, y1))
      for (int g : row) n += g < 110;
    return n;
  }
  int screen_dark(int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = static_cast<int>(sy(y0)); y <= static_cast<int>(sy(y1)); ++y)
      for (int x = static_cast<int>(sx(x0)); x <= static_cast<int>(sx(x1)); ++x)
        n += grey(h.pixel(x, y)) < 110;
    return n;
  }

  std::unique_ptr<HeldDecoder> held;
};

// On a phone, an 8000 x 6000 scan fits at about 0.07: its 2-pixel lines and its 14-pixel text are
// far thinner than a screen pixel. Filtered, each still darkens the pixels it crosses by its
// share; sampled nearest, most lines vanish and text turns to dots. The ink is compared with the
// scan's own, read from the file.
TEST_F(ViewerImagesTest, ThinLinesAndSmallTextKeepTheirInkAtTheFit) {
  std::string path = scan_file("scan-8000x6000.jpg");
  set_catalogue({"Scan"}, path);
  open_row(0);
  ASSERT_TRUE(map()->open_map_image);
  const double s = map()->correct_scale;
  ASSERT_LT(s, 0.07);
  const int cx = 4000, cy = 3000;
  const int top = cy + test_scan::line_top + 20, bottom = cy + test_scan::line_bottom - 20;
  for (int k = 0; k < test_scan::line_count; ++k) {
    int x0 = test_scan::line_x(8000, k), x1 = x0 + test_scan::line_width;
    // The line's ink in one of its rows, and what each screen row across it should hold: the
    // rows it covers (1 / s of them), each narrowed by s.
    double per_row = source_ink(path, x0, top, x1, bottom) / (bottom - top);
    int x = static_cast<int>(std::lround(sx(x0 + 1)));
    for (int y = static_cast<int>(sy(top)) + 1; y < static_cast<int>(sy(bottom)); ++y) {
      // The lines are ten screen pixels apart: the paper is read halfway between.
      double paper = 0, ink = 0;
      for (int dx = 4; dx <= 5; ++dx) paper += grey(h.pixel(x - dx, y)) + grey(h.pixel(x + dx, y));
      paper /= 4;
      for (int dx = -2; dx <= 2; ++dx) ink += paper - grey(h.pixel(x + dx, y));
      EXPECT_NEAR(ink / (per_row * s), 1.0, 0.4) << "line " << k << ", screen row " << y;
    }
  }
  int x0 = cx - 90, x1 = cx + 90, y0 = cy + test_scan::text_top - 2;
  int y1 = y0 + test_scan::text_pixel_height + 6;
  EXPECT_NEAR(screen_ink(x0, y0, x1, y1) / source_ink(path, x0, y0, x1, y1), 1.0, 0.4);
}

// At 15 times the fit the view is drawn from full-size tiles: the lines are dark and crisp, the
// text has as many dark pixels as the scan (magnified, the fitted picture would blur them away).
TEST_F(ViewerImagesTest, LinesAndTextAreSharpAtFifteenTimesTheFit) {
  std::string path = scan_file("scan-8000x6000.jpg");
  set_catalogue({"Scan"}, path);
  open_row(0);
  zoom_to_fifteen();
  EXPECT_GT(map()->images().tiles().drawable(), 0);
  const int cy = 3000;
  int checked = 0;
  for (int k = 0; k < test_scan::line_count; ++k) {
    double x = sx(test_scan::line_x(8000, k) + 1);
    if (x < 10 || x > screen_w() - 10) continue;
    ++checked;
    for (int iy = cy + test_scan::line_top + 30; iy < cy + test_scan::line_bottom - 30; iy += 50) {
      int y = static_cast<int>(sy(iy));
      int darkest = 255;
      for (int dx = -2; dx <= 2; ++dx)
        darkest = std::min(darkest, grey(h.pixel(static_cast<int>(x) + dx, y)));
      EXPECT_LT(darkest, 90) << "line " << k;
      EXPECT_GT(grey(h.pixel(static_cast<int>(x) - 6, y)), 190) << "line " << k;
      EXPECT_GT(grey(h.pixel(static_cast<int>(x) + 7, y)), 190) << "line " << k;
    }
  }
  EXPECT_GE(checked, 3);
  int x0 = 4000 - 90, x1 = 4000 + 90, y0 = cy + test_scan::text_top - 2;
  int y1 = y0 + test_scan::text_pixel_height + 6;
  int in_scan = source_dark(path, x0, y0, x1, y1);
  double s = map()->image_xscale;
  ASSERT_GT(in_scan, 50);
  EXPECT_NEAR(screen_dark(x0, y0, x1, y1) / (in_scan * s * s), 1.0, 0.5);
}

// At rest, zoomed in, the view is drawn from one picture made for it at the screen's scale, whose
// lines stand where the view puts them; a pan lets it go while the view moves, and the view at its
// new rest gets its own, the lines moved with the finger.
TEST_F(ViewerImagesTest, AZoomedViewAtRestIsDrawnFromItsOwnPicture) {
  set_catalogue({"Scan"}, scan_file("scan-8000x6000.jpg"));
  open_row(0);
  zoom_to_fifteen();
  const MapTiles& tiles = map()->images().tiles();
  auto shown = [&] {
    const MapPicture* p = map()->images().find(a().map_screen.row);
    return p && tiles.still_shown(*p, map()->view());
  };
  ASSERT_TRUE(shown());
  // The darkest column near where the geometry puts a line, at the height of the lines.
  auto line_at = [&](int k) {
    int x = static_cast<int>(sx(test_scan::line_x(8000, k) + 1));
    int y = static_cast<int>(sy(3000 + (test_scan::line_top + test_scan::line_bottom) / 2));
    int best = x, darkest = 256;
    for (int dx = -4; dx <= 4; ++dx)
      if (int g = grey(h.pixel(x + dx, y)); g < darkest) darkest = g, best = x + dx;
    return std::pair<int, int>{best - x, darkest};
  };
  int k = 0;
  // One that stays on the screen when the view moves 97 pixels to the left.
  while (k < test_scan::line_count &&
         (sx(test_scan::line_x(8000, k)) < 160 || sx(test_scan::line_x(8000, k)) > screen_w() - 60))
    ++k;
  ASSERT_LT(k, test_scan::line_count);
  auto [off, dark] = line_at(k);
  EXPECT_LE(std::abs(off), 2);
  EXPECT_LT(dark, 90);
  h.down(0, cx(), cy());
  h.frames(1);
  h.move(0, cx() - 50, cy());
  h.frames(1);
  EXPECT_FALSE(shown());
  h.move(0, cx() - 97, cy());
  h.frames(1);
  h.up(0);
  ASSERT_TRUE(h.frames_until([&] { return !tiles.busy() && shown(); }));
  auto [moved_off, moved_dark] = line_at(k);
  EXPECT_LE(std::abs(moved_off), 2);
  EXPECT_LT(moved_dark, 90);
}

// A small cache holds the tiles nearest the middle of the view, never more than its bound, while
// the map is panned about.
TEST_F(ViewerImagesTest, TileCacheNeverPassesItsBound) {
  a().options().tile_cache_bytes = std::size_t{3} << 20;
  set_catalogue({"Scan"}, scan_file("scan-8000x6000.jpg"));
  open_row(0);
  double_tap(cx(), cy(), cx(), cy());
  h.frames(2 * d + 4);
  pinch(60, 400, 6);
  release_pinch();
  const MapTiles& tiles = map()->images().tiles();
  ASSERT_EQ(tiles.byte_limit(), std::size_t{3} << 20);
  std::size_t most = 0;
  auto watch = [&] {
    most = std::max(most, tiles.bytes());
    return !tiles.busy();
  };
  ASSERT_TRUE(h.frames_until(watch));
  const float moves[][2] = {{-300, 0}, {0, -300}, {300, 200}, {200, 300}};
  for (auto& m : moves) {
    h.down(0, cx(), cy());
    h.frames(1);
    for (int i = 1; i <= 6; ++i) {
      h.move(0, cx() + m[0] * i / 6, cy() + m[1] * i / 6);
      h.frames(1);
      watch();
    }
    h.up(0);
    ASSERT_TRUE(h.frames_until(watch));
  }
  EXPECT_GT(most, 0u);
  EXPECT_LE(most, tiles.byte_limit());
  EXPECT_GT(tiles.drawable(), 0);
}

// While the decode is held, every frame runs: the page slides in, the title bar comes to rest,
// the map takes gestures, and the page is empty. The map appears, fitted, once its pixels are
// there.
TEST_F(ViewerImagesTest, SlowDecodeKeepsFramesRunningAndShowsTheMapWhenReady) {
  hold_decodes();
  tap_row(1);
  long frame = a().frame_number();
  h.frames(30);
  EXPECT_EQ(a().frame_number(), frame + 30);
  EXPECT_GE(held->started(), 1);
  EXPECT_FALSE(map()->open_map_image);
  EXPECT_EQ(bar()->page_offset, 0);
  EXPECT_EQ(map()->can_pinch, 1);
  EXPECT_EQ(grey(h.pixel(static_cast<int>(cx()), 380)), 255);
  held->release();
  ASSERT_TRUE(h.frames_until([&] { return map()->image_settled(); }));
  ASSERT_TRUE(map()->open_map_image);
  EXPECT_NEAR(map()->correct_scale, map()->fit_scale(*map()->open_map_image), 1e-12);
  EXPECT_EQ(map()->image_xscale, map()->correct_scale);
  h.frames(1);
  for (int y : {300, 500, 700}) EXPECT_LT(grey(h.pixel(static_cast<int>(cx()), y)), 250);
}

// The map's decode starts on the frame the finger lifts off its box, a frame before the map view
// exists; the view takes that decode over instead of starting another.
TEST_F(ViewerImagesTest, TheDecodeStartsOnTheTapAndTheMapViewTakesItOver) {
  hold_decodes();
  auto place = lib()->box_place(0, 1);
  h.tap(static_cast<float>(place.cx), static_cast<float>(place.cy));
  EXPECT_FALSE(map());
  // The worker picks the decode up in its own time: waited for, no frame stepped meanwhile.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (held->started() < 1 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(held->started(), 1);
  EXPECT_FALSE(map());
  h.frames(5);
  ASSERT_TRUE(map());
  EXPECT_EQ(held->started(), 1);
  held->release();
  ASSERT_TRUE(h.frames_until([&] { return map()->image_settled(); }));
  EXPECT_TRUE(map()->open_map_image);
  EXPECT_EQ(held->results().front(), DecodeStatus::ok);
}

// Closing the map screen while its decode runs cancels it: the decode stops before its first
// row, nothing of it reaches the screen or stays in memory.
TEST_F(ViewerImagesTest, ClosingWhileDecodingFreesEverything) {
  hold_decodes();
  set_catalogue({"A", "B", "C"}, scan_file("scan-8000x6000.jpg"));
  tap_row(1);
  h.back();
  h.frames(45);
  EXPECT_FALSE(map());
  held->release();
  ASSERT_TRUE(h.frames_until([&] { return a().background_work.idle(); }));
  EXPECT_FALSE(map());
  auto results = held->results();
  ASSERT_FALSE(results.empty());
  for (DecodeStatus s : results) EXPECT_EQ(s, DecodeStatus::cancelled);
}

struct BadFileCase {
  const char* name;
  // Makes the bad file in `dir` and returns the catalogue path that names it.
  std::string (*make)(const std::string& dir);
};

namespace {
std::string write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
// The head of a real JPEG scan whose frame header is made to declare `width` x `height` pixels.
std::string jpeg_declaring(int width, int height) {
  std::string jpeg = read_file(scan_file("scan-4000x3000.jpg")).substr(0, 64 * 1024);
  std::size_t sof = jpeg.find("\xFF\xC0");
  if (sof == std::string::npos || sof + 9 > jpeg.size()) return "";
  jpeg[sof + 5] = static_cast<char>(height >> 8), jpeg[sof + 6] = static_cast<char>(height);
  jpeg[sof + 7] = static_cast<char>(width >> 8), jpeg[sof + 8] = static_cast<char>(width);
  return jpeg;
}
// A catalogue path relative to the working folder, as a pack's relative paths are.
std::string relative(const std::string& path) {
  return fs::path(path).lexically_relative(fs::current_path()).string();
}

const BadFileCase bad_files[] = {
    {"TruncatedJpeg",
     [](const std::string& dir) {
       std::string jpeg = read_file(scan_file("scan-4000x3000.jpg"));
       return write_file(dir + "/truncated.jpg", jpeg.substr(0, jpeg.size() * 2 / 5));
     }},
    {"CorruptJpeg",
     [](const std::string& dir) {
       std::string jpeg = read_file(scan_file("scan-4000x3000.jpg"));
       for (std::size_t i = jpeg.size() / 2; i < jpeg.size() / 2 + 4096; ++i)
         jpeg[i] = static_cast<char>((i * 7919) & 0xff);
       return write_file(dir + "/corrupt.jpg", jpeg);
     }},
    {"PngDeclaring30000Squared",
     [](const std::string&) { return scan_file("declares-30000x30000.png"); }},
    {"JpegDeclaring30000Squared",
     [](const std::string& dir) {
       return write_file(dir + "/declares.jpg", jpeg_declaring(30000, 30000));
     }},
    {"ZeroBytes", [](const std::string& dir) { return write_file(dir + "/empty.jpg", ""); }},
    {"TextNamedJpg",
     [](const std::string& dir) { return write_file(dir + "/notes.jpg", "Street list\n"); }},
    {"Fifo",
     [](const std::string& dir) {
       std::string p = dir + "/pipe.jpg";
       mkfifo(p.c_str(), 0600);
       return p;
     }},
    {"RelativePathOver255", [](const std::string&) { return std::string(300, 'm') + ".jpg"; }},
    {"SymlinkLoop",
     [](const std::string& dir) {
       fs::create_symlink(dir + "/loop", dir + "/loop");
       return relative(dir + "/loop/map.jpg");
     }},
};
}  // namespace

class ViewerBadFile : public ViewerImagesTest, public ::testing::WithParamInterface<BadFileCase> {};

// The page stays empty, nothing is held for the file, the app goes on: the next row opens by a
// swipe as usual.
TEST_P(ViewerBadFile, LeavesThePageEmpty) {
  std::string dir = h.data_dir() + "/bad";
  fs::create_directories(dir);
  std::string path = GetParam().make(dir);
  set_catalogue({"Bad", "Good"});
  a().tables.catalogue.set(col::image, 0, path);
  long before = status_kb("VmRSS:");
  std::ofstream("/proc/self/clear_refs") << "5";
  open_row(0);
  EXPECT_FALSE(map()->open_map_image);
  const MapPicture* p = map()->images().find(0);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->state, MapPicture::State::failed);
  EXPECT_EQ(p->bytes(), 0u);
  EXPECT_LT(status_kb("VmHWM:") - before, 64 * 1024);
  EXPECT_EQ(grey(h.pixel(static_cast<int>(cx()), static_cast<int>(cy()))), 255);
  h.drag(static_cast<float>(layout_unit_w(85)), cy(), static_cast<float>(layout_unit_w(20)), cy(),
         8);
  h.frames(d + 2);
  EXPECT_EQ(a().map_screen.row, 1);
  EXPECT_TRUE(map()->open_map_image);
}

INSTANTIATE_TEST_SUITE_P(Files, ViewerBadFile, ::testing::ValuesIn(bad_files),
                         [](const auto& i) { return std::string(i.param.name); });

// Neighbours that name a path the system refuses are decoded, fail quietly, and are swiped to as
// empty pages.
TEST_F(ViewerImagesTest, RefusedPathsAsNeighboursAreEmptyPages) {
  std::string dir = h.data_dir() + "/bad";
  fs::create_directories(dir);
  fs::create_symlink(dir + "/loop", dir + "/loop");
  set_catalogue({"Long", "Good", "Loop"});
  a().tables.catalogue.set(col::image, 0, std::string(300, 'm') + ".jpg");
  a().tables.catalogue.set(col::image, 2, relative(dir + "/loop/map.jpg"));
  open_row(1);
  ASSERT_TRUE(map()->open_map_image);
  for (int row : {0, 2}) EXPECT_EQ(map()->images().find(row)->state, MapPicture::State::failed);
  h.drag(static_cast<float>(layout_unit_w(20)), cy(), static_cast<float>(layout_unit_w(80)), cy(),
         8);
  h.frames(d + 2);
  EXPECT_EQ(a().map_screen.row, 0);
  EXPECT_FALSE(map()->open_map_image);
}

// The swipe-direction neighbour is there on the frame the swipe leaves its dead zone, decoded
// while the map was at rest; the map just left stays as the neighbour behind, not decoded again.
TEST_F(ViewerImagesTest, NeighboursArePrefetchedAndTheMapLeftIsKept) {
  open_row(1);
  const MapPicture* before = map()->images().find(1);
  ASSERT_TRUE(before && before->ready());
  ImageRef shown = before->levels[0].image;
  h.down(0, 400, cy());
  h.frames(1);
  h.move(0, 300, cy());
  h.frames(1);
  EXPECT_EQ(map()->swiped_past_deadzone, 1);
  EXPECT_TRUE(map()->right_map_image);
  for (float x = 260; x >= 60; x -= 40) {
    h.move(0, x, cy());
    h.frames(1);
  }
  h.up(0);
  h.frames(d + 2);
  ASSERT_EQ(a().map_screen.row, 2);
  const MapPicture* left = map()->images().find(1);
  ASSERT_TRUE(left && left->ready());
  EXPECT_EQ(left->levels[0].image, shown);
  EXPECT_FALSE(map()->images().find(0));
}

// Watches the store file for the renames that the atomic save ends with.
class StoreWrites {
 public:
  explicit StoreWrites(const std::string& folder) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // Closes of the temporary file come between the renames, so that the kernel, which merges
    // identical events in a row, reports every rename.
    if (fd_ >= 0) inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
  }
  ~StoreWrites() {
    if (fd_ >= 0) close(fd_);
  }
  // Saves of the store since the last call.
  int count() {
    int n = 0;
    alignas(inotify_event) char buf[4096];
    for (ssize_t got; (got = read(fd_, buf, sizeof buf)) > 0;)
      for (char* p = buf; p < buf + got;) {
        auto* e = reinterpret_cast<inotify_event*>(p);
        if ((e->mask & IN_MOVED_TO) && e->len && std::string(e->name) == "game-data.ini") ++n;
        p += sizeof(inotify_event) + e->len;
      }
    return n;
  }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Opening a map and a swipe each save the store once, after the frame that changed it, with all
// that changed in it.
TEST_F(ViewerImagesTest, OpeningAndSwipingSaveTheStoreOnce) {
  StoreWrites writes(h.data_dir());
  ASSERT_TRUE(writes.ok());
  writes.count();
  open_row(1);
  EXPECT_EQ(writes.count(), 1);
  auto stored = [&](const char* section, const char* key) {
    return key_file_open(a().store_path())->read_string(section, key, "");
  };
  EXPECT_EQ(stored("data", "last_map_number"), "1");
  h.drag(static_cast<float>(layout_unit_w(80)), cy(), static_cast<float>(layout_unit_w(20)), cy(),
         8);
  h.frames(d + 2);
  ASSERT_EQ(a().map_screen.row, 2);
  EXPECT_EQ(writes.count(), 1);
  EXPECT_EQ(stored("data", "last_map_number"), "2");
  EXPECT_EQ(stored("msg", "last_map_used_name"), "Town 3");
  Table catalogue;
  ASSERT_TRUE(table_read(stored("grids", "global.ds_mapData"), catalogue));
  EXPECT_EQ(catalogue.text(col::date, 2), today());
}
