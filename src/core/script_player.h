#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "../platform/events.h"

class App;

// Replays a headless input script: one command a line, run in order; `wait N` lets N frames
// pass. Taps, drags and typing are spread over frames as a finger or a keyboard would be.
// Expectations (`expect ...`, `wait until ...`) are checked on the frame where they stand, once
// it is drawn; the first that fails ends the run.
class ScriptPlayer {
 public:
  // Exit codes of a scripted run: a line that cannot be read, an expectation that failed.
  static constexpr int exit_bad_line = 2;
  static constexpr int exit_failed = 3;
  // The largest frame count a line may ask for.
  static constexpr int max_frames = 100000;
  // The furthest one `clock` line may move the app's clock on, in seconds (a month).
  static constexpr int max_clock_step = 31 * 24 * 3600;

  // The screen size that percentages and the bounds of coordinates refer to; set before loading.
  void set_screen(int w, int h) { width_ = w, height_ = h; }
  // Where the screenshots (`shot` with a relative name, and the picture of a failed expectation)
  // are saved; empty: the working folder.
  void set_shot_dir(std::string dir) { shot_dir_ = std::move(dir); }

  // Parses the whole script first; on a bad line returns false with a message naming it.
  bool load_file(const std::string& path, std::string& error);
  bool load_text(const std::string& text, std::string& error);
  // Starts at the first command on this line or later: the rest of a script after `relaunch`.
  void start_at_line(int line);

  // Runs the commands due this frame, pushing their events into the app's queue.
  void step(App& a);
  // Checks this frame's expectations on the drawn picture, before it is shown.
  void after_draw(App& a);

  bool finished() const { return pc_ >= steps_.size() && wait_ == 0 && !waiting_until_; }
  // The failed expectation ("script line 12: expect ...: saw ..."), empty while none failed.
  const std::string& failure() const { return failure_; }
  // The picture of the frame on which the expectation failed; empty when none could be saved.
  const std::string& failure_shot() const { return failure_shot_; }
  // The line of the `relaunch` that ended this process's run, 0 when none did.
  int relaunch_line() const { return relaunch_line_; }

  // A condition that expectations and `wait until` test.
  struct Condition {
    enum Kind { log, store, cell, file, no_file, clipboard, pixel, layout, element } kind = log;
    // Whether the condition reads the frame's layout, which is then recorded while it is drawn.
    bool reads_layout() const { return kind == layout || kind == element; }
    std::string section, key;  // store
    std::string text;          // the log text, the value, the path or the clipboard's text
    int col = 0, row = 0;      // cell
    int x = 0, y = 0;          // pixel
    int red = 0, green = 0, blue = 0, tolerance = 0;
  };

 private:
  struct Step {
    enum class Kind {
      wait,
      event,
      shot,
      clipboard,
      network,
      clock,
      restart,
      quit,
      expect,
      wait_until,
      relaunch,
      layout,
      locate
    } kind;
    Event ev;
    // An event at the element the last `locate` found, not at its own point.
    bool at_located = false;
    int frames = 0;
    int seconds = 0;  // clock
    std::string text;
    bool on = true;
    int line = 0;
    int check = -1;  // expect, wait_until: the index in `checks_`
  };
  // An expectation's condition and its line as written, for the message when it fails.
  struct Check {
    Condition condition;
    std::string source;
  };
  bool parse_line(const std::string& line, int number, std::string& error);
  bool check(App& a, const Step& s, const std::string& after);
  bool reads_layout(const Step& s) const;
  void locate(App& a);
  void fail(App& a, const std::string& message, int line);
  std::string shot_path(const std::string& file) const;

  std::vector<Step> steps_;
  std::vector<Check> checks_;
  std::size_t pc_ = 0;
  int wait_ = 0;
  int width_ = 540, height_ = 960;
  std::string shot_dir_;
  // Expectations standing on this frame, checked once it is drawn.
  std::vector<std::size_t> due_;
  // The `wait until` being waited for, and the frames it may still take.
  bool waiting_until_ = false;
  std::size_t until_step_ = 0;
  int until_frames_left_ = 0;
  std::string failure_, failure_shot_;
  // A `layout` file to write, and a `locate` to resolve, once this frame is drawn.
  std::string layout_file_;
  int locate_step_ = -1;
  float located_x_ = 0, located_y_ = 0;
  int relaunch_line_ = 0;
};
