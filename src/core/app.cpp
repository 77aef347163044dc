#include "app.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "../platform/files.h"
#include "metrics.h"
#include "script_player.h"
#include "start_up.h"

namespace {
App* g_app = nullptr;
}

App& app() { return *g_app; }

void set_app(App* a) { g_app = a; }

void log_line(const std::string& message) {
  if (!g_app) return;
  g_app->log.text += "\n" + message;
  bound_log(g_app->log.text, g_app->log.lines_dropped);
  std::fprintf(stderr, "%s\n", message.c_str());
}

void bound_log(std::string& log, long& dropped, std::size_t limit) {
  if (log.size() <= limit) return;
  // The first line of a log that lost lines already is the count; it is written anew below.
  std::size_t body = 0;
  if (dropped > 0) {
    std::size_t end = log.find('\n', 1);
    body = end == std::string::npos ? log.size() : end;
  }
  // Trimming well below the limit keeps a full log from being moved at every line. Room is kept
  // for the count's own line.
  constexpr std::size_t count_line_room = 48;
  std::size_t keep =
      std::max<std::size_t>(limit - limit / 16, 2 * count_line_room) - count_line_room;
  std::size_t cut = std::max(body, log.size() - keep);
  std::size_t line_start = log.find('\n', cut);
  std::string tail;
  if (line_start != std::string::npos) {
    cut = line_start;
    tail = log.substr(cut);
  } else {
    // One line longer than the bound: its start goes, cut at a character's first byte.
    while (cut < log.size() && (static_cast<unsigned char>(log[cut]) & 0xC0) == 0x80) ++cut;
    tail = "\n..." + log.substr(cut);
  }
  dropped += static_cast<long>(std::count(log.begin() + static_cast<long>(body),
                                          log.begin() + static_cast<long>(cut), '\n'));
  log = "\n[" + std::to_string(dropped) + " older lines dropped]" + tail;
}

App::App(Backend& backend, LaunchOptions options)
    : backend_(backend), options_(std::move(options)), turned_with_map_(options_.turned_with_map) {
  screen.w = backend_.renderer().screen_width();
  screen.h = backend_.renderer().screen_height();
  http::Limits limits;
  if (options_.http_timeout_s > 0)
    limits.connect_timeout_s = limits.low_speed_time_s = options_.http_timeout_s;
  http_ = http::make_client({.user_agent = "Terravo/" + facts.version_text, .limits = limits});
  http_->set_network_enabled(options_.network);
}

App::~App() {
  world.destroy_all();
  // What the components saved on their way out (a map screen's dates) is written now, and the
  // app ends once the file holds it.
  frame_end_save.flush();
  store_writer.finish();
  if (g_app == this) store_poll();
  if (g_app == this) log_line("Frame times of the run: " + frame_times.summary());
  http_.reset();
  if (g_app == this) g_app = nullptr;
}

void App::set_script(std::unique_ptr<ScriptPlayer> p) { script_ = std::move(p); }

void App::start(std::unique_ptr<Subsystems> subsystems) {
  set_app(this);
  if (subsystems) subsystems_ = std::move(subsystems);
  create_system_components();
  world.create<StartUp>();
}

void App::create_system_components() { subsystems_->create_system_components(*this); }

double App::density() const {
  return options_.density > 0 ? options_.density
                              : default_density(options_.device, screen.w, screen.h);
}

void App::draw_frame() {
  Renderer& rr = r();
  rr.set_target(nullptr);
  rr.clear_clip();
  if (layout_pending_) {
    layout_ = std::make_unique<LayoutReport>(screen.w, screen.h, density());
    renderer_.record_into(layout_.get());
    world.record_layout_into(layout_.get());
  }
  // Under a component that covers the whole screen the cleared screen would never be seen.
  if (!world.screen_covered()) rr.clear(c_white, 1);
  world.run_draws();
  if (layout_pending_) {
    renderer_.record_into(nullptr);
    world.record_layout_into(nullptr);
    layout_pending_ = false;
  }
}

void App::step_frame() {
  set_app(this);
  auto start = std::chrono::steady_clock::now();
  ++frame_;
  keyboard.begin_frame();
  backend_.poll_events(events);
  // The script's own work (replaying input, reading pixels, saving screenshots) is the test's,
  // not the frame's: it is left out of the frame's time.
  auto script_work = std::chrono::steady_clock::duration::zero();
  auto script_step = [&](auto&& step) {
    auto t = std::chrono::steady_clock::now();
    step();
    script_work += std::chrono::steady_clock::now() - t;
  };
  if (script_) script_step([&] { script_->step(*this); });
  input.begin_frame(events, keyboard, options_.device == DeviceKind::desktop);
  if (input.quit) quit_pending_ = true;

  http_->poll();
  background_work.poll();
  store_poll();
  world.run_timers();
  world.run_animations();
  world.run_updates();
  backend_.follow_keyboard(keyboard);

  draw_frame();
  Renderer& rr = r();
  script_step([&] {
    if (script_) script_->after_draw(*this);
    if (!pending_shot_.empty()) {
      if (!rr.save_png(nullptr, pending_shot_))
        log_line("Could not save screenshot " + pending_shot_);
      pending_shot_.clear();
    }
  });
  auto shown = std::chrono::steady_clock::now();
  backend_.present();
  auto after_show = std::chrono::steady_clock::now();
  world.sweep();
  frame_end_save.flush();
  // The catalogue's changed rows are made ready for the next save in what the frame leaves of
  // its first 10 ms, 4 ms at most.
  using namespace std::chrono_literals;
  auto spent = std::chrono::steady_clock::now() - start - script_work;
  if (spent < 6ms)
    tables.catalogue.write_ahead(std::min<std::chrono::steady_clock::duration>(4ms, 10ms - spent));
  // The system may end an app in the background at any time.
  if (input.backgrounded || quit_pending_) store_finish();

  if (restart_pending_) restart();
  backend_.system().keep_resume_state({.unlocked = !navigation().pin_screen_up(),
                                       .map_row = map_screen.open ? facts.last_map_number : -1});
  // The frame's work, without the wait for the display's next refresh (on a window).
  using Milliseconds = std::chrono::duration<double, std::milli>;
  double worked = Milliseconds(shown - start - script_work).count() +
                  Milliseconds(std::chrono::steady_clock::now() - after_show).count();
  frame_times.add(worked);
  screen_frame_times.add(worked);
}

void App::restart() {
  restart_pending_ = false;
  turned_with_map_.reset();
  log_line("Restarting");
  world.destroy_all();
  frame_end_save.flush();
  store_finish();
  keyboard = KeyboardService{};
  static_cast<AppState&>(*this) = AppState{};
  store = StoreState{};
  screen.w = r().screen_width();
  screen.h = r().screen_height();
  create_system_components();
  world.create<StartUp>();
}

http::RequestId App::http_start(Component& owner, const http::Request& r,
                                http::Callback on_report) {
  ComponentId owner_id = owner.id();
  return http_->start(
      r, [this, owner_id, on_report = std::move(on_report)](const http::Completion& c) {
        if (!world.get(owner_id)) {
          http_->cancel(c.id);
          return;
        }
        on_report(c);
      });
}

void App::set_network(bool up) {
  sys().set_network_available(up);
  http_->set_network_enabled(up);
}

std::string App::asset(const std::string& name) const { return options_.assets_dir + "/" + name; }

std::string App::image_path(const std::string& app_path) const {
  if (app_path.empty()) return "";
  std::string fs = files::to_fs(app_path);
  if (std::filesystem::path(fs).is_absolute() || app_path.find('\\') != std::string::npos)
    return fs;
  // The catalogue's text may name a path the system refuses (too long, a symlink loop): that is
  // no such file, never an error that ends the app.
  std::error_code ec;
  if (std::filesystem::exists(fs, ec)) return fs;
  return asset(app_path);
}

std::string App::store_path() const {
  return files::to_fs(storage.save_location + "game-data.ini");
}

ImageRef App::icon(const std::string& name, int width, int height) {
  std::string key = name + "@" + std::to_string(width) + "x" + std::to_string(height);
  for (auto& [k, img] : icons_)
    if (k == key) return img;
  ImageRef img = r().load_svg(asset("icons/" + name + ".svg"), width, height);
  if (!img) log_line("Missing icon " + name);
  icons_.emplace_back(key, img);
  return img;
}
