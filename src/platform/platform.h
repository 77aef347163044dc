#pragma once
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "events.h"
#include "image_decoder.h"
#include "keyboard_service.h"
#include "renderer.h"
#include "services.h"

// How the app is to be run, from the command line.
struct LaunchOptions {
  bool headless = false;
  std::string script;  // headless input script
  DeviceKind device = DeviceKind::desktop;
  int width = 540, height = 960;
  bool size_given = false;
  // Screen pixels in one point (iOS) or density-independent pixel (Android); 0: the device's
  // own for its size (`default_density`).
  double density = 0;
  // How much the desktop window is scaled from the screen size; 0: to fit the display.
  double window_scale = 0;
  std::string data_dir;    // overrides the per-user data folder
  std::string assets_dir;  // where the shipped images, icons and fonts are
  bool network = true;
  std::string service_base;  // overrides the built-in base address of the app's web service
  // Seconds a request may wait for a connection, or stall, before it fails; 0 keeps the HTTP
  // client's own limits.
  int http_timeout_s = 0;
  bool verbose = false;  // log lines also go to stderr
  // The system started the app again at once for a new screen size (the browser does when the
  // phone turns) while it was unlocked: no PIN screen on entry, and this catalogue row's map
  // (-1: none) opens again. Empty for any other start.
  std::optional<int> turned_with_map;
  // What the zoomed-in tiles of a map may hold, in bytes: in the browser, what a phone's browser
  // lets a page keep besides the decoded map.
#ifdef __EMSCRIPTEN__
  std::size_t tile_cache_bytes = std::size_t{64} << 20;
#else
  std::size_t tile_cache_bytes = std::size_t{256} << 20;
#endif
};

// A backend: the window (or off-screen target), its renderer, the event source and the system
// services. The app core owns exactly one.
class Backend {
 public:
  virtual ~Backend() = default;
  virtual Renderer& renderer() = 0;
  virtual SystemServices& system() = 0;
  // Decodes image files; safe to call from any thread.
  virtual ImageDecoder& image_decoder() = 0;
  // Moves the platform's pending events into the queue; the keyboard service is fed from the
  // text and key events on the way.
  virtual void poll_events(EventQueue& q) = 0;
  // Once a frame, after the components have shown or hidden the keyboard: a platform with a
  // keyboard of the device's own (the browser on a phone) raises or lowers it to match and
  // reports the height it covers.
  virtual void follow_keyboard(KeyboardService&) {}
  // Shows the drawn frame and, with a window, waits for the frame's time slot.
  virtual void present() = 0;
  virtual bool headless() const = 0;
};

// The platform's backend: SDL's on the desktop, SDL's with the page's events and services in the
// browser (platform/emscripten/). Returns nullptr with a message when it could not start (for
// example no display for a window).
std::unique_ptr<Backend> make_backend(const LaunchOptions& o, std::string& error);
// SDL's backend, which the browser's wraps.
std::unique_ptr<Backend> make_sdl_backend(const LaunchOptions& o, std::string& error);

// The app's single entry point, called by the platform's main.
int app_main(int argc, char** argv);
