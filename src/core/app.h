#pragma once
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "../platform/events.h"
#include "../platform/http.h"
#include "../platform/input.h"
#include "../platform/key_file.h"
#include "../platform/keyboard_service.h"
#include "../platform/platform.h"
#include "app_state.h"
#include "background_work.h"
#include "dialog_route.h"
#include "frame_end_save.h"
#include "frame_times.h"
#include "layout_recording_renderer.h"
#include "layout_report.h"
#include "navigation.h"
#include "store.h"
#include "store_writer.h"
#include "world.h"

class ScriptPlayer;
class App;

// What the subsystems add to a start, so that the core names none of them. The app's composition
// root (app/subsystems.h) provides the one the app is made of; a test of the core alone may run
// without any.
class Subsystems {
 public:
  virtual ~Subsystems() = default;
  // Components that stand outside start-up (the drawn phone keyboard): made at every start.
  virtual void create_system_components(App&) {}
  // The standing screens start-up creates once the store is read (the library and the panels).
  virtual void create_standing_screens(App&) {}
  // The notices of a later launch (launch counts), once the store is adopted.
  virtual void queue_launch_notices(App&) {}
  // The first run's welcome notice.
  virtual void welcome(App&) {}
  // A notice for the user's inbox (what start-up did with a damaged store).
  virtual void notify(App&, const std::string& /*id*/, const std::string& /*title*/,
                      const std::string& /*text*/) {}
  // With network: the version check and the pack updater.
  virtual void create_online_checks(App&) {}
  // How the subsystems open each other's screens and ask which are up.
  virtual Navigation& navigation() { return no_navigation_; }
  // Where each action id's dialogs report to the component that raised them.
  virtual std::span<const DialogRoute> dialog_routes() const { return {}; }

 private:
  Navigation no_navigation_;
};

// The text drawing state that `reset_draw_state` puts back.
struct DrawState {
  HAlign halign = HAlign::left;
  VAlign valign = VAlign::top;
  Colour colour = c_black;
  float alpha = 1;
};

// The running app: its shared state and the subsystems' own, the components, the input of the frame
// and the platform.
class App : public AppState {
 public:
  static constexpr int frames_per_second = 60;  // frames in one second

  App(Backend& backend, LaunchOptions options);
  ~App();

  Renderer& r() { return renderer_; }
  SystemServices& sys() { return backend_.system(); }
  Backend& backend() { return backend_; }
  const LaunchOptions& options() const { return options_; }
  LaunchOptions& options() { return options_; }
  DeviceKind device() const { return options_.device; }
  // The decoder of image files: the platform's, unless a test has put another in its place.
  ImageDecoder& image_decoder() {
    return decoder_override ? *decoder_override : backend_.image_decoder();
  }
  ImageDecoder* decoder_override = nullptr;
  bool is_phone() const { return options_.device != DeviceKind::desktop; }
  // Screen pixels in one point (iOS) or dp (Android): --density, else the device's own.
  double density() const;

  // Runs start-up (creates the start-up controller) with the subsystems given.
  void start(std::unique_ptr<Subsystems> subsystems);
  Subsystems& subsystems() { return *subsystems_; }
  Navigation& navigation() { return subsystems_->navigation(); }
  // The app's one T: the state a subsystem keeps for itself, made on first use after start-up.
  template <class T>
  T& state() {
    return states.get<T>();
  }
  // One whole frame: events, the script, the reports of the network, of the background work and
  // of the store's writer, timers, animations, updates, drawing, showing, and the frame's store
  // save handed to the writer (waited for when the app goes to the background or quits).
  void step_frame();
  // Start-up runs again from scratch at the end of the frame.
  void request_restart() { restart_pending_ = true; }
  // This start is the system's own after a turn of the screen (LaunchOptions::turned_with_map):
  // the map row to open again (-1: none). Empty after an in-app restart.
  std::optional<int> turned_with_map() const { return turned_with_map_; }
  bool quit_requested() const { return quit_pending_; }
  void request_quit() { quit_pending_ = true; }
  long frame_number() const { return frame_; }
  void set_script(std::unique_ptr<ScriptPlayer> p);
  ScriptPlayer* script() { return script_.get(); }
  // A screenshot taken after this frame's drawing.
  void shot_after_draw(const std::string& fs_path) { pending_shot_ = fs_path; }
  // The layout of this frame is recorded while it is drawn; `last_layout` holds it afterwards
  // (and until the next recorded frame). nullptr before any was recorded.
  void record_layout() { layout_pending_ = true; }
  const LayoutReport* last_layout() const { return layout_.get(); }

  // File-system path of a file that ships with the app ("town-1.jpg", "icons/box.svg").
  std::string asset(const std::string& name) const;
  // File-system path of an image named in the catalogue: an app path, or a shipped file's name.
  std::string image_path(const std::string& app_path) const;
  // File-system path of the settings store.
  std::string store_path() const;

  // Starts a request whose reports go to `owner` in the frame's poll step. Once the owner is gone,
  // its next report cancels the request instead, and nothing is delivered.
  http::RequestId http_start(Component& owner, const http::Request& r, http::Callback on_report);
  http::Client& http() { return *http_; }
  // The emulated device's network (--no-network, a script's network lines): the system services
  // and the HTTP client follow it.
  void set_network(bool up);

  // Images of the app's own art, loaded once per size.
  ImageRef icon(const std::string& name, int width, int height);

  // Decoding and other slow work off the frame thread; its completions arrive in each frame's
  // poll step, before the timers.
  BackgroundWork background_work;
  // Store writes of the frame, saved together once the frame is drawn.
  FrameEndSave frame_end_save;
  // How long the frames took (their work, not the wait for the display): over the whole run,
  // summarised in the log at the end, and since a screen cleared `screen_frame_times` (the map
  // screen summarises its own frames when it closes).
  FrameTimes frame_times, screen_frame_times;
  EventQueue events;
  InputState input;
  KeyboardService keyboard;
  World world;
  DrawState draw_state;
  int exit_code = 0;
  // The settings store as the app holds it, and the thread that writes its file.
  StoreState store;
  StoreWriter store_writer;

 private:
  void restart();
  void create_system_components();

  void draw_frame();

  Backend& backend_;
  LayoutRecordingRenderer renderer_{backend_.renderer()};
  LaunchOptions options_;
  std::unique_ptr<ScriptPlayer> script_;
  std::unique_ptr<Subsystems> subsystems_ = std::make_unique<Subsystems>();
  std::unique_ptr<http::Client> http_;
  std::string pending_shot_;
  bool layout_pending_ = false;
  std::unique_ptr<LayoutReport> layout_;
  bool restart_pending_ = false;
  bool quit_pending_ = false;
  std::optional<int> turned_with_map_;
  long frame_ = 0;
  std::vector<std::pair<std::string, ImageRef>> icons_;
};

// The running app. Exactly one exists while the app (or a test of it) runs.
App& app();
void set_app(App* a);

// Logs a line: appends a line break and the message to the in-memory log and writes it to the
// platform's debug output. The log keeps its newest `log_limit` bytes at most.
void log_line(const std::string& message);

constexpr std::size_t log_limit = 1 << 20;
// Keeps a log text within `limit` bytes: once it is longer, its oldest lines are dropped until it
// is a sixteenth below the limit, and its first line says how many lines were dropped so far
// (counted in `dropped`). A single line longer than that keeps its end.
void bound_log(std::string& log, long& dropped, std::size_t limit = log_limit);
