// The SDL backend: a window with SDL's renderer, or (headless) a software renderer drawing into
// an off-screen surface with no display at all. Translates SDL's events into the app's own, in
// this one place.
//
// [x] mouse as finger 0; Ctrl + left button adds finger 1 mirrored through the screen centre,
//     so that pinch and turn can be tried with a mouse
// [x] real touch events (first three fingers), mouse wheel, right button, desktop keys, text input
// [x] clipboard, browser, message box through SDL
// [x] a window larger than the display is shown scaled down to fit it (window_scale.h); the app
//     keeps drawing at its own screen size
// [ ] a system integer prompt: SDL has none, so the app draws its own (core/integer_prompt.h)
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <sys/utsname.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <vector>

#include "../allocator.h"
#include "../input.h"
#include "../platform.h"
#include "sdl_handles.h"
#include "sdl_renderer.h"
#include "window_scale.h"

namespace {

// Room kept for the window manager's frame around the window: its title bar above, a border at
// each side and below.
constexpr int window_frame_top = 40, window_frame_side = 8;

std::vector<std::string> find_fonts() {
  const char* dirs[] = {"/usr/share/fonts/truetype/dejavu/", "/usr/share/fonts/dejavu/",
                        "/usr/share/fonts/TTF/"};
  const char* names[] = {"DejaVuSans-Bold.ttf", "DejaVuSans.ttf", "DejaVuSansMono.ttf"};
  std::vector<std::string> out;
  for (const char* n : names) {
    std::string found;
    for (const char* d : dirs)
      if (std::filesystem::exists(std::string(d) + n)) {
        found = std::string(d) + n;
        break;
      }
    out.push_back(found);
  }
  return out;
}

std::string find_emoji_font() {
  const char* candidates[] = {"/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf",
                              "/usr/share/fonts/noto/NotoColorEmoji.ttf"};
  for (const char* c : candidates)
    if (std::filesystem::exists(c)) return c;
  return "";
}

// Starts SDL, SDL_ttf and SDL_image, and shuts all three down when it goes. The shutdown runs
// after a failed start too, so that SDL undoes whatever it had started.
class SdlLibraries {
 public:
  explicit SdlLibraries(Uint32 flags) {
    if (SDL_Init(flags) != 0) {
      error_ = std::string("Could not start SDL: ") + SDL_GetError();
      return;
    }
    if (TTF_Init() != 0) {
      error_ = std::string("Could not start SDL_ttf: ") + TTF_GetError();
      return;
    }
    IMG_Init(IMG_INIT_PNG);
  }
  ~SdlLibraries() {
    TTF_Quit();
    IMG_Quit();
    SDL_Quit();
  }
  SdlLibraries(const SdlLibraries&) = delete;
  SdlLibraries& operator=(const SdlLibraries&) = delete;

  // Empty when all three started.
  const std::string& error() const { return error_; }

 private:
  std::string error_;
};

class SdlSystem : public SystemServices {
 public:
  SdlSystem(bool headless, bool network, int width, int height)
      : headless_(headless), network_(network), width_(width), height_(height) {}
  std::string clipboard_get() override {
    if (headless_) return clipboard_;
    char* t = SDL_GetClipboardText();
    std::string s = t ? t : "";
    SDL_free(t);
    return s;
  }
  void clipboard_set(const std::string& text) override {
    if (headless_)
      clipboard_ = text;
    else
      SDL_SetClipboardText(text.c_str());
  }
  bool clipboard_has_text() override { return !clipboard_get().empty(); }
  bool open_url(const std::string& url) override {
    // Only web links are handed to the system; headless runs have no browser and record it.
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) return false;
    if (headless_) {
      opened_.push_back(url);
      return true;
    }
    return SDL_OpenURL(url.c_str()) == 0;
  }
  void message_box(const std::string& title, const std::string& text) override {
    if (headless_) {
      // A long headless run keeps only the latest.
      if (shown_.size() >= 100) shown_.erase(shown_.begin());
      shown_.push_back(title + "\n" + text);
    }
    if (headless_ || SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title.c_str(),
                                              text.c_str(), nullptr) != 0)
      SDL_Log("%s: %s", title.c_str(), text.c_str());
  }
  std::vector<std::string> shown_messages() const override { return shown_; }
  // Headless, the emulated device's display is its screen.
  DisplaySize display_size() override {
    SDL_DisplayMode mode;
    if (!headless_ && SDL_GetCurrentDisplayMode(0, &mode) == 0) return {mode.w, mode.h};
    return {width_, height_};
  }
  std::string os_version() override {
    utsname u{};
    if (uname(&u) != 0) return "";
    return u.release;
  }
  // Whether a link works is found out by the online services; here the network counts as up
  // unless the emulated device has none.
  bool network_available() override { return network_; }
  void set_network_available(bool up) override { network_ = up; }

  std::vector<std::string> opened_urls() const override { return opened_; }

 private:
  std::vector<std::string> opened_, shown_;
  bool headless_;
  bool network_;
  int width_, height_;
  std::string clipboard_;
};

class SdlBackend : public Backend {
 public:
  bool start(const LaunchOptions& o, std::string& error) {
    // Before SDL and the fonts allocate anything, so that none of their frees sets the policy.
    give_large_blocks_back();
    headless_ = o.headless;
    width_ = o.width, height_ = o.height;
    // A video driver named in the environment (SDL's own "offscreen" one, say) needs no display.
    // A page always has its canvas.
    bool display_needed = !headless_;
#ifdef __EMSCRIPTEN__
    display_needed = false;
#endif
    if (display_needed && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") &&
        !std::getenv("SDL_VIDEODRIVER")) {
      error =
          "No display found. Run with --headless (and --script FILE) to use the app "
          "without a window.";
      return false;
    }
    if (headless_) SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    Uint32 flags = headless_ ? 0 : SDL_INIT_VIDEO | SDL_INIT_EVENTS;
    libraries_.emplace(flags);
    if (!libraries_->error().empty()) {
      error = libraries_->error();
      return false;
    }

    if (headless_) {
      // The layout of the opaque pictures (the maps), as a window's surface has, so that the
      // software renderer scales them straight into the screen, without a converted copy first.
      target_.reset(SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_RGB888));
      if (target_) sdl_renderer_.reset(SDL_CreateSoftwareRenderer(target_.get()));
    } else {
      if (!open_window(o, error)) return false;
      sdl_renderer_.reset(SDL_CreateRenderer(
          window_.get(), -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE));
      if (!sdl_renderer_)
        sdl_renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_SOFTWARE));
      if (sdl_renderer_) SDL_RenderSetLogicalSize(sdl_renderer_.get(), width_, height_);
      SDL_StartTextInput();
    }
    if (!sdl_renderer_) {
      error = std::string("Could not create a renderer: ") + SDL_GetError();
      return false;
    }
    // Fonts follow the screen turned upright, so that a landscape screen has its portrait sizes.
    float ui = std::min(std::min(width_, height_) / 540.0f, std::max(width_, height_) / 960.0f);
    auto fonts = find_fonts();
    for (auto& f : fonts)
      if (f.empty()) {
        error = "The DejaVu fonts are missing (install fonts-dejavu-core).";
        return false;
      }
    renderer_ = std::make_unique<SdlRenderer>(sdl_renderer_.get(), width_, height_, ui, fonts,
                                              find_emoji_font(), *decoder_);
    system_ = std::make_unique<SdlSystem>(headless_, o.network, width_, height_);
    last_tick_ = SDL_GetPerformanceCounter();
    return true;
  }

  Renderer& renderer() override { return *renderer_; }
  SystemServices& system() override { return *system_; }
  ImageDecoder& image_decoder() override { return *decoder_; }
  bool headless() const override { return headless_; }

  void poll_events(EventQueue& q) override {
    if (headless_) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) translate(e, q);
  }

  void present() override {
    if (headless_) return;
    SDL_RenderPresent(sdl_renderer_.get());
#ifndef __EMSCRIPTEN__
    // Pace at 60 frames per second. (The browser paces the page by its animation frames.)
    Uint64 freq = SDL_GetPerformanceFrequency();
    Uint64 slot = freq / 60;
    Uint64 now = SDL_GetPerformanceCounter();
    if (now - last_tick_ < slot)
      SDL_Delay(static_cast<Uint32>((slot - (now - last_tick_)) * 1000 / freq));
    last_tick_ = SDL_GetPerformanceCounter();
#endif
  }

 private:
  // Opens the window at the app's screen size, or scaled to fit the display (or as asked). The
  // renderer then maps the app's screen onto the window, and pointer positions back.
  bool open_window(const LaunchOptions& o, std::string& error) {
    SDL_Rect usable{0, 0, 0, 0};
    bool known = SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0;
    int room_w = known ? usable.w - 2 * window_frame_side : 0;
    int room_h = known ? usable.h - window_frame_top - window_frame_side : 0;
    double s = window_scale(room_w, room_h, width_, height_, o.window_scale);
    int w = std::max(1, static_cast<int>(std::lround(width_ * s)));
    int h = std::max(1, static_cast<int>(std::lround(height_ * s)));
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    if (known && w <= room_w && h <= room_h) {
      x = usable.x + (usable.w - w) / 2;
      y = usable.y + window_frame_top + (room_h - h) / 2;
    }
    // A scaled window samples the drawn screen smoothly, so that text stays legible; at 1:1
    // every pixel is copied as it is.
    if (s != 1) SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI;
#ifdef __EMSCRIPTEN__
    // The page's screen is already in device pixels: one canvas pixel for each.
    flags = SDL_WINDOW_SHOWN;
#endif
    window_.reset(SDL_CreateWindow("Terravo", x, y, w, h, flags));
    if (!window_) {
      error = std::string("Could not open a window: ") + SDL_GetError() +
              ". Run with --headless to use the app without a window.";
      return false;
    }
    if (s != 1)
      std::fprintf(
          stderr, "terravo: the %d x %d screen is shown in a %d x %d window (scale %.2f%s)\n",
          width_, height_, w, h, s,
          o.window_scale > 0 ? ", as asked" : " to fit the display; --window-scale sets it");
    return true;
  }

  void translate(const SDL_Event& e, EventQueue& q) {
    switch (e.type) {
      case SDL_QUIT: q.push({EventKind::quit}); break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.which == SDL_TOUCH_MOUSEID) break;
        if (e.button.button == SDL_BUTTON_LEFT) {
          mouse_down_ = true;
          push_finger(q, EventKind::finger_down, 0, e.button.x, e.button.y);
          if (SDL_GetModState() & KMOD_CTRL) {
            second_finger_ = true;
            push_finger(q, EventKind::finger_down, 1, width_ - e.button.x, height_ - e.button.y);
          }
        } else if (e.button.button == SDL_BUTTON_RIGHT) {
          q.push({EventKind::right_button});
        }
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        push_finger(q, EventKind::finger_move, 0, e.motion.x, e.motion.y);
        if (second_finger_)
          push_finger(q, EventKind::finger_move, 1, width_ - e.motion.x, height_ - e.motion.y);
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
        mouse_down_ = false;
        if (second_finger_) push_finger(q, EventKind::finger_up, 1, 0, 0);
        second_finger_ = false;
        push_finger(q, EventKind::finger_up, 0, e.button.x, e.button.y);
        break;
      case SDL_MOUSEWHEEL: q.push({EventKind::wheel, 0, 0, 0, e.wheel.y > 0 ? 1 : -1}); break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: translate_touch(e, q); break;
      case SDL_TEXTINPUT: {
        Event t{EventKind::text};
        t.text = e.text.text;
        q.push(t);
        break;
      }
      case SDL_KEYDOWN: translate_key(e, q); break;
      case SDL_APP_WILLENTERBACKGROUND: q.push({EventKind::background}); break;
      case SDL_APP_DIDENTERFOREGROUND: q.push({EventKind::resume}); break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) q.push({EventKind::background});
        if (e.window.event == SDL_WINDOWEVENT_RESTORED) q.push({EventKind::resume});
        break;
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET: renderer_->targets_lost(); break;
      default: break;
    }
  }

  void push_finger(EventQueue& q, EventKind k, int finger, float x, float y) {
    Event ev{k};
    ev.finger = finger;
    ev.x = x, ev.y = y;
    q.push(ev);
  }

  void translate_touch(const SDL_Event& e, EventQueue& q) {
    SDL_FingerID id = e.tfinger.fingerId;
    int slot = -1;
    auto it = touch_slots_.find(id);
    if (it != touch_slots_.end()) slot = it->second;
    if (e.type == SDL_FINGERDOWN && slot < 0) {
      bool used[InputState::finger_count] = {};
      for (auto& [k, s] : touch_slots_) used[s] = true;
      for (int i = InputState::finger_count - 1; i >= 0; --i)
        if (!used[i]) slot = i;
      if (slot < 0) return;
      touch_slots_[id] = slot;
    }
    if (slot < 0) return;
    float x = e.tfinger.x * width_, y = e.tfinger.y * height_;
    EventKind k = e.type == SDL_FINGERDOWN ? EventKind::finger_down
                  : e.type == SDL_FINGERUP ? EventKind::finger_up
                                           : EventKind::finger_move;
    push_finger(q, k, slot, x, y);
    if (e.type == SDL_FINGERUP) touch_slots_.erase(id);
  }

  void translate_key(const SDL_Event& e, EventQueue& q) {
    SDL_Keycode k = e.key.keysym.sym;
    Event ev{EventKind::key};
    ev.ctrl = (e.key.keysym.mod & KMOD_CTRL) != 0;
    ev.shift = (e.key.keysym.mod & KMOD_SHIFT) != 0;
    switch (k) {
      case SDLK_AC_BACK: q.push({EventKind::back}); return;
      case SDLK_BACKSPACE: ev.name = "backspace"; break;
      case SDLK_RETURN:
      case SDLK_KP_ENTER: ev.name = "return"; break;
      case SDLK_DELETE: ev.name = "delete"; break;
      case SDLK_LEFT: ev.name = "left"; break;
      case SDLK_RIGHT: ev.name = "right"; break;
      case SDLK_HOME: ev.name = "home"; break;
      case SDLK_END: ev.name = "end"; break;
      default:
        if (k >= SDLK_a && k <= SDLK_z)
          ev.name = std::string(1, static_cast<char>(k));
        else if (k < 128 && k >= 32)
          ev.name = std::string(1, static_cast<char>(k));
        else
          return;
    }
    q.push(ev);
  }

  std::unique_ptr<ImageDecoder> decoder_ = make_image_decoder();
  bool headless_ = false;
  int width_ = 540, height_ = 960;
  std::unique_ptr<SdlSystem> system_;
  // Declared in the order they are made, so that each goes before what it was made from: the
  // app's renderer, SDL's renderer, the window or off-screen target, then the libraries.
  std::optional<SdlLibraries> libraries_;
  SurfacePtr target_;
  WindowPtr window_;
  RendererPtr sdl_renderer_;
  std::unique_ptr<SdlRenderer> renderer_;
  std::map<SDL_FingerID, int> touch_slots_;
  bool mouse_down_ = false, second_finger_ = false;
  Uint64 last_tick_ = 0;
};

}  // namespace

std::unique_ptr<Backend> make_sdl_backend(const LaunchOptions& o, std::string& error) {
  auto b = std::make_unique<SdlBackend>();
  if (!b->start(o, error)) return nullptr;
  return b;
}

#ifndef __EMSCRIPTEN__
std::unique_ptr<Backend> make_backend(const LaunchOptions& o, std::string& error) {
  return make_sdl_backend(o, error);
}
#endif
