#pragma once
#include <array>
#include <memory>
#include <vector>

// Drawing depths, from the back to the front: the higher the depth, the earlier it is drawn.
// Each screen owns a range of depths, from its first constant down to the next screen's; every
// part of a screen (a field, a banner, a button) takes a depth inside its screen's range, so that
// a screen laid over another covers all of it.
namespace depth {
// The library screen, at the back, and its parts.
constexpr int library = 100;
constexpr int library_badges = 99;  // the last-used banner and the inbox icon
constexpr int search_bar = 95;
constexpr int search_field = 94;
// The map screen, laid over the library.
constexpr int map_view = 50;
constexpr int map_bar = 40;
constexpr int map_buttons = 30;
constexpr int map_panels = 25;  // notes editor and Do-Not-Call panel
constexpr int capture = 20;     // the picture of the map screen sliding away
// Full screens over the map screen: the download screen and its link field.
constexpr int screens = 10;
constexpr int screen_field = 9;
// The modal layers, from the back: the settings panel, the PIN screen, the dialog, its field.
constexpr int settings = -700;
// The log viewer and the debug panel lie over the settings panel and under the PIN screen, which
// hides them; the open panel lies over the log.
constexpr int log_viewer = -720;
constexpr int debug_panel = -740;
constexpr int pin = -800;
constexpr int dialog = -900;
constexpr int dialog_field = -1000;
// Above everything the app draws: the emulated phone's keyboard and the desktop's stand-in for
// the status bar.
constexpr int keyboard = -2000;
constexpr int status_bar = -3000;

}  // namespace depth

// The screens in drawing order, from the back.
enum class DrawLayer { library, map_screen, screens, settings, pin, dialog, dialog_field, system };

// The screen whose range of depths holds a depth.
constexpr DrawLayer draw_layer_of(int d) {
  if (d > depth::map_view) return DrawLayer::library;
  if (d > depth::screens) return DrawLayer::map_screen;
  if (d > depth::settings) return DrawLayer::screens;
  if (d > depth::pin) return DrawLayer::settings;
  if (d > depth::dialog) return DrawLayer::pin;
  if (d > depth::dialog_field) return DrawLayer::dialog;
  if (d > depth::keyboard) return DrawLayer::dialog_field;
  return DrawLayer::system;
}

class World;
class LayoutReport;

// A component's identity for references that outlive a frame: never reused, so a component that
// is gone is "not found" rather than a later component at the same address. 0 names nothing.
using ComponentId = long;

// A component: a record with an update, a draw and numbered frame timers. Creation code goes in
// `create`, which runs once the component is in the world (so it may look up others); `destroyed`
// runs when it is destroyed, at once, mid-frame or not.
class Component {
 public:
  static constexpr int timer_count = 12;

  virtual ~Component() = default;
  virtual void create() {}
  virtual void update() {}
  virtual void draw() {}
  virtual void timer(int /*n*/) {}
  virtual void destroyed() {}
  // Whether this component is, right now, a layer that takes every touch (a dialog, the PIN
  // screen, the open settings panel): everything drawn below it ignores touches.
  virtual bool modal_layer() const { return false; }
  // Whether this component, drawn over everything that asks `modal_layer_up`, keeps a touch at
  // (px, py) from what lies under it (the log viewer's page).
  virtual bool takes_touch_at(double px, double py) const {
    (void)px, (void)py;
    return false;
  }
  // Whether this component's drawing, right now, hides the whole screen: what lies behind it is
  // not drawn (it would not be seen).
  virtual bool covers_screen() const { return false; }

  // Arms timer n to fire after `frames` frames (1: on the next frame). 0 or less disarms it.
  void arm(int n, int frames) { timers_[n] = frames > 0 ? frames : -1; }
  void disarm(int n) { timers_[n] = -1; }
  bool armed(int n) const { return timers_[n] > 0; }
  int frames_left(int n) const { return timers_[n]; }

  bool alive() const { return alive_; }
  ComponentId id() const { return order_ + 1; }
  int depth = 0;
  bool visible = true;
  double x = 0, y = 0;

 private:
  friend class World;

  std::array<int, timer_count> timers_ = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  bool alive_ = true;
  long order_ = 0;
};

enum class Ease { linear, cubic_out, cubic_in_out, quad_out };

// Components of the running app, the frame loop's phases and the value-animation service.
class World {
 public:
  template <class T, class... Args>
  T* create(Args&&... args) {
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T* c = owned.get();
    c->order_ = next_order_++;
    list_.push_back(std::move(owned));
    c->create();
    return c;
  }

  // The first living component of a kind, or nullptr.
  template <class T>
  T* find() const {
    for (auto& c : list_)
      if (c->alive_)
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  // The living component with this id, if it is of kind T; nullptr when it is gone.
  template <class T = Component>
  T* get(ComponentId id) const {
    for (auto& c : list_)
      if (c->alive_ && c->id() == id) return dynamic_cast<T*>(c.get());
    return nullptr;
  }
  // Whether any living component satisfies `pred`.
  template <class Pred>
  bool any(Pred pred) const {
    for (auto& c : list_)
      if (c->alive_ && pred(static_cast<const Component&>(*c))) return true;
    return false;
  }
  template <class T>
  bool exists() const {
    return find<T>() != nullptr;
  }
  template <class T>
  std::vector<T*> all() const {
    std::vector<T*> out;
    for (auto& c : list_)
      if (c->alive_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  // Destroys a component: its `destroyed` runs now and every lookup stops finding it, while its
  // memory stays valid until the end of the frame.
  void destroy(Component* c);
  void destroy_all();

  // Moves a numeric field from its current value to `to` over `frames` frames. When it arrives,
  // `done_timer` (if not -1) of the component is armed for `done_delay` frames. A new animation
  // of the same field replaces the old one; a destroyed component's animations stop.
  void animate(Component* owner, double* field, double to, double frames, Ease ease,
               int done_timer = -1, int done_delay = 1);
  void stop_animation(double* field);
  bool animating(const double* field) const;

  // The phases of one frame, in order.
  void run_timers();
  void run_animations();
  void run_updates();
  void run_draws();
  // The report the next `run_draws` fills, one owner a component (nullptr: none).
  void record_layout_into(LayoutReport* report) { layout_ = report; }
  // Draws every visible component but one, in depth order: a picture of the screen without the
  // component taking it.
  void draw_all_except(const Component* skip);
  // A living, visible component covers the whole screen now.
  bool screen_covered() const;
  void sweep();

  std::size_t size() const { return list_.size(); }

 private:
  struct Animation {
    Component* owner;
    double* field;
    double from, to, frames, elapsed;
    Ease ease;
    int done_timer, done_delay;
  };
  std::vector<std::unique_ptr<Component>> list_;
  std::vector<std::unique_ptr<Component>> dead_;
  std::vector<Animation> animations_;
  long next_order_ = 0;
  LayoutReport* layout_ = nullptr;
};

double ease_value(Ease e, double t);

// Arms a component's timer: the completion callback of the value-animation service.
void arm_animation_timer(Component* c, int timer, int frames);
