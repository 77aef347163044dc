/*
 * Builds a headless app over a data folder and lets a test drive it frame by frame. The input
 * helpers push events into the app's own queue, and most then step frames; `down`, `move` and `up`
 * only queue, so the caller must run `frames` afterwards. The constructor and `relaunch` share
 * `launch`, which replaces the app and its backend but keeps the data folder, so stored state
 * carries over.
 */
#include "harness.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "app/subsystems.h"
#include "platform/files.h"
#include "platform/text_units.h"

namespace fs = std::filesystem;

AppHarness::AppHarness(HarnessOptions o) : options_(std::move(o)) {
  data_dir_ = options_.data_dir;
  if (data_dir_.empty()) {
    std::string tmpl = (fs::temp_directory_path() / "terravo-test-XXXXXX").string();
    // mkdtemp writes the final name over the X characters in place, so it needs the string's own
    // writable buffer.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temporary folder");
    data_dir_ = tmpl;
    own_dir_ = true;
  }
  launch();
}

// The app goes before the backend it was built on, and the folder last. The error_code overload
// keeps a failed removal from throwing out of the destructor.
AppHarness::~AppHarness() {
  app_.reset();
  backend_.reset();
  if (own_dir_) {
    std::error_code ec;
    fs::remove_all(data_dir_, ec);
  }
}

void AppHarness::launch(std::optional<int> turned_with_map) {
  app_.reset();
  backend_.reset();
  LaunchOptions o;
  o.headless = true;
  o.device = options_.device;
  o.width = options_.width;
  o.height = options_.height;
  o.data_dir = data_dir_;
  o.assets_dir = TERRAVO_ASSETS;
  o.network = options_.network;
  o.service_base = options_.service_base;
  o.http_timeout_s = options_.http_timeout_s;
  o.turned_with_map = turned_with_map;
  std::string error;
  backend_ = make_backend(o, error);
  if (!backend_) throw std::runtime_error(error);
  app_ = std::make_unique<App>(*backend_, o);
  app_->start(make_subsystems());
  if (options_.settle_store) store_settle();
}

void AppHarness::relaunch(std::optional<int> turned_with_map) { launch(turned_with_map); }

std::string AppHarness::store_text() const {
  app_->store_writer.wait();
  std::string s;
  files::read_text(data_dir_ + "/game-data.ini", s);
  return s;
}

void AppHarness::frames(int n) {
  for (int i = 0; i < n; ++i) {
    app_->step_frame();
    if (options_.settle_store) store_settle();
  }
}

// `done` is checked before each frame, so a condition that already holds costs none, and once more
// at the end, so one that comes true on the last frame counts.
bool AppHarness::frames_until(const std::function<bool()>& done, int max_frames,
                              double max_seconds) {
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(max_seconds);
  for (int i = 0; i < max_frames && !done(); ++i) {
    if (std::chrono::steady_clock::now() > until) break;
    std::this_thread::sleep_for(std::chrono::microseconds(500));
    frames(1);
  }
  return done();
}

void AppHarness::push(Event e) { app_->events.push(std::move(e)); }

void AppHarness::down(int finger, float x, float y) {
  Event e{EventKind::finger_down};
  e.finger = finger, e.x = x, e.y = y;
  push(e);
}

void AppHarness::move(int finger, float x, float y) {
  Event e{EventKind::finger_move};
  e.finger = finger, e.x = x, e.y = y;
  push(e);
}

void AppHarness::up(int finger) {
  Event e{EventKind::finger_up};
  e.finger = finger;
  push(e);
}

void AppHarness::tap(float x, float y) {
  down(0, x, y);
  frames(1);
  up(0);
  frames(1);
}

void AppHarness::drag(float x1, float y1, float x2, float y2, int steps) {
  down(0, x1, y1);
  frames(1);
  for (int i = 1; i <= steps; ++i) {
    // t ends at exactly 1: from x 0 to 100 in 4 steps, the moves go to 25, 50, 75 and 100.
    float t = static_cast<float>(i) / steps;
    move(0, x1 + (x2 - x1) * t, y1 + (y2 - y1) * t);
    frames(1);
  }
  up(0);
  frames(1);
}

// Each adjacent pair of boundaries becomes one text event with its own frame: offsets 0, 1, 3 give
// one byte, then two. Comparing i + 1 with the size keeps an empty list from wrapping round.
void AppHarness::type(const std::string& text) {
  auto b = text_units::boundaries(text);
  for (std::size_t i = 0; i + 1 < b.size(); ++i) {
    Event e{EventKind::text};
    e.text = text.substr(b[i], b[i + 1] - b[i]);
    push(e);
    frames(1);
  }
}

void AppHarness::key(const std::string& name, bool ctrl, bool shift) {
  Event e{EventKind::key};
  e.name = name, e.ctrl = ctrl, e.shift = shift;
  push(e);
  frames(1);
}

void AppHarness::back() {
  push(Event{EventKind::back});
  frames(1);
}

void AppHarness::keyboard_put_away() {
  push(Event{EventKind::keyboard_hidden});
  frames(1);
}

void AppHarness::background() {
  push(Event{EventKind::background});
  frames(1);
}

void AppHarness::wheel(int notches) {
  Event e{EventKind::wheel};
  e.value = notches;
  push(e);
  frames(1);
}

void AppHarness::right_click() {
  push(Event{EventKind::right_button});
  frames(1);
}

Rgba AppHarness::pixel(int x, int y) { return app_->r().read_pixel(nullptr, x, y); }

bool AppHarness::shot(const std::string& fs_path) { return app_->r().save_png(nullptr, fs_path); }
