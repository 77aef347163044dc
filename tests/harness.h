#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/app.h"
#include "platform/platform.h"

// Drives the real app headless for tests and benchmarks: real files in a fresh data folder, the
// real renderer drawing off-screen, input pushed into the same event queue the platform uses.
struct HarnessOptions {
  DeviceKind device = DeviceKind::desktop;
  int width = 540, height = 960;
  std::string data_dir;  // empty: a fresh temporary folder, removed afterwards
  bool network = false;
  std::string service_base;  // empty: the built-in address of the app's web service
  int http_timeout_s = 0;    // 0: the HTTP client's own limits
  // The start and `frames` return once the store's writer has written what the app saved and its
  // outcomes are taken (`store_settle`), so that a test reads the file as the app left it. Off
  // for the tests of the writer itself, which see a frame go on while its save is being written.
  bool settle_store = true;
};

class AppHarness {
 public:
  explicit AppHarness(HarnessOptions o = {});
  ~AppHarness();
  AppHarness(const AppHarness&) = delete;
  AppHarness& operator=(const AppHarness&) = delete;

  App& app() { return *app_; }
  const std::string& data_dir() const { return data_dir_; }
  std::string store_text() const;

  // Ends the app and starts it again on the same data folder, as a new launch would; with a map
  // row (-1: none), as the system's own start after the screen turned (--turned).
  void relaunch(std::optional<int> turned_with_map = std::nullopt);

  void frames(int n = 1);
  // Steps frames until `done` holds, for work that finishes off the frame thread (a decode):
  // at most `max_frames` frames and `max_seconds` of time, with a short sleep between frames so
  // that the workers get the processor. Whether it came true.
  bool frames_until(const std::function<bool()>& done, int max_frames = 3000,
                    double max_seconds = 20);
  void down(int finger, float x, float y);
  void move(int finger, float x, float y);
  void up(int finger);
  // Press, one frame, release, one frame.
  void tap(float x, float y);
  // Press at the start, move over `steps` frames, release.
  void drag(float x1, float y1, float x2, float y2, int steps);
  void type(const std::string& text);
  void key(const std::string& name, bool ctrl = false, bool shift = false);
  void back();
  // The user puts the device's own keyboard away (the browser on Android), then one frame.
  void keyboard_put_away();
  // The app goes to the background (the phone's home button, a hidden page), then one frame.
  void background();
  // Desktop mouse: one wheel notch (+1 up, -1 down) or a right button press, then one frame.
  void wheel(int notches);
  void right_click();

  Rgba pixel(int x, int y);
  bool shot(const std::string& fs_path);

 private:
  void launch(std::optional<int> turned_with_map = std::nullopt);
  void push(Event e);

  HarnessOptions options_;
  std::string data_dir_;
  bool own_dir_ = false;
  std::unique_ptr<Backend> backend_;
  std::unique_ptr<App> app_;
};
