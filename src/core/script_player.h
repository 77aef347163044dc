#pragma once
#include <string>
#include <vector>

#include "../platform/events.h"

class App;

// Replays a headless input script: one command a line, run in order; `wait N` lets N frames
// pass. Taps, drags and typing are spread over frames as a finger or a keyboard would be.
class ScriptPlayer {
 public:
  // Parses the whole script first; on a bad line returns false with a message naming it.
  bool load_file(const std::string& path, std::string& error);
  bool load_text(const std::string& text, std::string& error);
  // Runs the commands due this frame, pushing their events into the app's queue.
  void step(App& a);
  bool finished() const { return pc_ >= steps_.size() && wait_ == 0; }

 private:
  struct Step {
    enum Kind { wait, event, shot, clipboard, network, restart, quit } kind;
    Event ev;
    int frames = 0;
    std::string text;
    bool on = true;
    int line = 0;
  };
  bool parse_line(const std::string& line, int number, std::string& error);
  std::vector<Step> steps_;
  std::size_t pc_ = 0;
  int wait_ = 0;
  int width_ = 540, height_ = 960;

 public:
  void set_screen(int w, int h) { width_ = w, height_ = h; }
};
