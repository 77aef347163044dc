#include "script_player.h"

#include <fstream>
#include <sstream>

#include "../platform/text_units.h"
#include "app.h"

namespace {

bool parse_number(const std::string& s, int& out) {
  try {
    std::size_t used = 0;
    out = std::stoi(s, &used);
    return used == s.size();
  } catch (...) {
    return false;
  }
}

// A coordinate in pixels ("120") or in percent of the screen ("50%").
bool parse_coord(const std::string& s, int extent, float& out) {
  try {
    std::size_t used = 0;
    double v = std::stod(s, &used);
    if (used == s.size()) {
      out = static_cast<float>(v);
      return true;
    }
    if (used + 1 == s.size() && s.back() == '%') {
      out = static_cast<float>(v * extent / 100.0);
      return true;
    }
  } catch (...) {
  }
  return false;
}

Event finger_event(EventKind k, int finger, float x, float y) {
  Event e{k};
  e.finger = finger;
  e.x = x, e.y = y;
  return e;
}

const char* key_names[] = {"back", "return", "backspace", "delete", "left", "right", "home", "end"};

}  // namespace

bool ScriptPlayer::load_file(const std::string& path, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read script " + path;
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return load_text(ss.str(), error);
}

bool ScriptPlayer::load_text(const std::string& text, std::string& error) {
  steps_.clear();
  pc_ = 0;
  wait_ = 0;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    if (!parse_line(line.substr(start), number, error)) return false;
  }
  return true;
}

bool ScriptPlayer::parse_line(const std::string& line, int number, std::string& error) {
  std::istringstream in(line);
  std::string cmd;
  in >> cmd;
  std::vector<std::string> args;
  for (std::string a; in >> a;) args.push_back(a);
  std::string rest;
  if (std::size_t sp = line.find(' '); sp != std::string::npos) rest = line.substr(sp + 1);

  auto fail = [&](const std::string& why) {
    error = "script line " + std::to_string(number) + ": " + why + ": " + line;
    return false;
  };
  auto add = [&](Step s) {
    s.line = number;
    steps_.push_back(std::move(s));
  };
  auto add_wait = [&](int frames) {
    Step s{Step::wait};
    s.frames = frames;
    add(s);
  };
  auto add_event = [&](Event e) {
    Step s{Step::event};
    s.ev = std::move(e);
    add(s);
  };
  auto finger_arg = [&](const std::string& s, int& f) {
    return parse_number(s, f) && (f == 0 || f == 1);
  };

  if (cmd == "wait") {
    int n;
    if (args.size() != 1 || !parse_number(args[0], n) || n < 0) return fail("expected wait N");
    add_wait(n);
  } else if (cmd == "down" || cmd == "move") {
    int f;
    float x, y;
    if (args.size() != 3 || !finger_arg(args[0], f) || !parse_coord(args[1], width_, x) ||
        !parse_coord(args[2], height_, y))
      return fail("expected " + cmd + " F X Y");
    add_event(
        finger_event(cmd == "down" ? EventKind::finger_down : EventKind::finger_move, f, x, y));
  } else if (cmd == "up") {
    int f;
    if (args.size() != 1 || !finger_arg(args[0], f)) return fail("expected up F");
    add_event(finger_event(EventKind::finger_up, f, 0, 0));
  } else if (cmd == "tap") {
    float x, y;
    if (args.size() != 2 || !parse_coord(args[0], width_, x) || !parse_coord(args[1], height_, y))
      return fail("expected tap X Y");
    add_event(finger_event(EventKind::finger_down, 0, x, y));
    add_wait(1);
    add_event(finger_event(EventKind::finger_up, 0, x, y));
  } else if (cmd == "drag") {
    float x1, y1, x2, y2;
    int n;
    if (args.size() != 5 || !parse_coord(args[0], width_, x1) ||
        !parse_coord(args[1], height_, y1) || !parse_coord(args[2], width_, x2) ||
        !parse_coord(args[3], height_, y2) || !parse_number(args[4], n) || n < 1)
      return fail("expected drag X1 Y1 X2 Y2 N");
    add_event(finger_event(EventKind::finger_down, 0, x1, y1));
    for (int i = 1; i <= n; ++i) {
      add_wait(1);
      float t = static_cast<float>(i) / n;
      add_event(finger_event(EventKind::finger_move, 0, x1 + (x2 - x1) * t, y1 + (y2 - y1) * t));
    }
    add_wait(1);
    add_event(finger_event(EventKind::finger_up, 0, x2, y2));
  } else if (cmd == "type") {
    if (rest.empty()) return fail("expected type TEXT");
    auto b = text_units::boundaries(rest);
    for (std::size_t i = 0; i + 1 < b.size(); ++i) {
      Event e{EventKind::text};
      e.text = rest.substr(b[i], b[i + 1] - b[i]);
      add_event(e);
      add_wait(1);
    }
  } else if (cmd == "key") {
    if (args.size() != 1) return fail("expected key NAME");
    Event e{EventKind::key};
    std::string name = args[0];
    while (true) {
      if (name.rfind("ctrl+", 0) == 0) {
        e.ctrl = true;
        name = name.substr(5);
      } else if (name.rfind("shift+", 0) == 0) {
        e.shift = true;
        name = name.substr(6);
      } else {
        break;
      }
    }
    bool known = name.size() == 1;
    for (const char* k : key_names) known = known || name == k;
    if (!known) return fail("unknown key");
    if (name == "back")
      e = Event{EventKind::back};
    else
      e.name = name;
    add_event(e);
    add_wait(1);
  } else if (cmd == "clipboard") {
    Step s{Step::clipboard};
    s.text = rest;
    add(s);
  } else if (cmd == "shot") {
    if (args.size() != 1) return fail("expected shot FILE.png");
    Step s{Step::shot};
    s.text = args[0];
    add(s);
  } else if (cmd == "background" || cmd == "resume") {
    add_event(Event{cmd == "background" ? EventKind::background : EventKind::resume});
  } else if (cmd == "network") {
    if (args.size() != 1 || (args[0] != "on" && args[0] != "off"))
      return fail("expected network on|off");
    Step s{Step::network};
    s.on = args[0] == "on";
    add(s);
  } else if (cmd == "restart") {
    add(Step{Step::restart});
  } else if (cmd == "quit") {
    add(Step{Step::quit});
  } else {
    return fail("unknown command");
  }
  return true;
}

void ScriptPlayer::step(App& a) {
  if (wait_ > 0) {
    --wait_;
    if (wait_ > 0) return;
  }
  while (pc_ < steps_.size()) {
    Step& s = steps_[pc_++];
    switch (s.kind) {
      case Step::wait:
        if (s.frames > 0) {
          // The next command runs `frames` frames after this one.
          wait_ = s.frames;
          return;
        }
        break;
      case Step::event: a.events.push(s.ev); break;
      case Step::shot:
        // The picture is taken once this frame is drawn; what follows runs on the next frame,
        // so that it cannot change the picture.
        a.shot_after_draw(s.text);
        wait_ = 1;
        return;
      case Step::clipboard: a.sys().clipboard_set(s.text); break;
      case Step::network:
        a.set_network(s.on);
        DM(std::string("Network ") + (s.on ? "on" : "off"));
        break;
      case Step::restart: a.request_restart(); break;
      case Step::quit: a.request_quit(); return;
    }
  }
}
