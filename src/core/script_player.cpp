/*
 * Turns a text script into a flat list of steps and plays them against the running app, frame by
 * frame. A command may become several steps, and conditions are kept in a list of their own, which
 * steps refer to by index. `step` runs steps until one has to wait for a frame; `after_draw` then
 * writes the layout, finds named elements and judges the conditions on what was drawn. In each
 * frame `step` has to come first, since it leaves the work that `after_draw` picks up. The first
 * failure is kept and stops both.
 */
#include "script_player.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../platform/files.h"
#include "../platform/key_file.h"
#include "../platform/real_chars.h"
#include "../platform/table.h"
#include "../platform/text_units.h"
#include "app.h"
#include "layout_report.h"
#include "metrics.h"

namespace {

std::vector<std::string> split(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// The text after the first `words` words, without the blanks around it.
std::string rest_after(const std::string& s, std::size_t words) {
  // Cuts the text itself instead of joining split words, so blanks inside the rest survive: "cell
  // 8 0 a  b" without its first 3 words is "a  b".
  std::size_t p = 0;
  for (std::size_t i = 0; i < words; ++i) {
    p = s.find_first_not_of(" \t", p);
    if (p == std::string::npos) return "";
    p = s.find_first_of(" \t", p);
    // The text ends with the last word to skip, so nothing follows it.
    if (p == std::string::npos) return "";
  }
  std::size_t b = s.find_first_not_of(" \t", p);
  if (b == std::string::npos) return "";
  std::size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// The text before its last `words` words.
std::string without_last_words(const std::string& s, std::size_t words) {
  std::size_t end = s.size();
  for (std::size_t i = 0; i < words; ++i) {
    // `end` always stands just behind the text that is kept. For "wait until log ready max 30" and
    // 2 words it moves to the blank before "30", then to the one before "max", which leaves "wait
    // until log ready".
    end = s.find_last_not_of(" \t", end == 0 ? 0 : end - 1);
    if (end == std::string::npos) return "";
    end = s.find_last_of(" \t", end);
    if (end == std::string::npos) return "";
  }
  return s.substr(0, end);
}

// A value standing at the end of a line: `""` is the empty text.
std::string value_text(const std::string& s) { return s == "\"\"" ? std::string() : s; }

// A plain decimal number: an optional minus, digits and a fraction. No exponent, no hex, and
// never nan or infinity.
bool parse_real(const std::string& s, double& out) {
  if (s.empty()) return false;
  double v = 0;
  auto [end, ec] =
      real_chars::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::fixed);
  // The number has to reach the end of the text, so "12px" is refused and not read as 12; `out` is
  // written only on success.
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return false;
  out = v;
  return true;
}

// Reads a whole decimal number under the same rule as `parse_real`: nothing may follow it, and one
// too large for a long is refused. A leading plus is refused too, which is why the clock command
// cuts its own off first.
bool parse_int(const std::string& s, long& out) {
  if (s.empty()) return false;
  long v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return false;
  out = v;
  return true;
}

// The expected value with "{today}" standing for today's date as the app writes it.
std::string expected_value(const std::string& want) {
  const std::string token = "{today}", today = make_date_string(0);
  std::string out = want;
  // The search goes on behind the inserted date, so replaced text is not looked through again.
  for (std::size_t p = out.find(token); p != std::string::npos; p = out.find(token, p))
    out.replace(p, token.size(), today), p += today.size();
  return out;
}

// Equal as texts, or as numbers when both are numbers ("1" and "1.0").
bool same_value(const std::string& expected, const std::string& seen) {
  std::string want = expected_value(expected);
  if (want == seen) return true;
  double a, b;
  // The numbers are compared only once both texts have parsed, so neither is read unset; the
  // comparison is exact, with no tolerance.
  return parse_real(want, a) && parse_real(seen, b) && a == b;
}

std::string in_quotes(const std::string& s) { return "\"" + s + "\""; }

Event finger_event(EventKind k, int finger, float x, float y) {
  Event e{k};
  e.finger = finger;
  e.x = x, e.y = y;
  return e;
}

// The keys with names longer than one character; `key` takes a single character as it stands.
// "back" is listed here but becomes an event kind of its own.
const char* key_names[] = {"back", "return", "backspace", "delete", "left", "right", "home", "end"};

// Reads the numbers of one line; the first that cannot be used leaves its reason in `error`.
struct Numbers {
  int width, height;
  std::string error;

  // Returns false so that a reader can report and give up in one statement, and keeps an earlier
  // reason when there is one.
  bool fails(const std::string& why) {
    if (error.empty()) error = why;
    return false;
  }
  // A coordinate in pixels ("120") or in percent of the screen ("50%"), no further from the top
  // left corner, either way, than 4 times the screen's width or height.
  bool coord(const std::string& s, bool horizontal, float& out) {
    int extent = horizontal ? width : height;
    bool percent = !s.empty() && s.back() == '%';
    double v;
    if (!parse_real(percent ? s.substr(0, s.size() - 1) : s, v))
      return fails("not a coordinate: " + s);
    // On a screen 540 wide, "50%" becomes 270.
    if (percent) v = v * extent / 100.0;
    // The same screen allows -2160 to 2160 across, so a finger may start or end outside the
    // picture.
    if (std::abs(v) > 4.0 * extent)
      return fails("coordinate " + s + " lies beyond 4 times the screen's " +
                   (horizontal ? "width" : "height"));
    out = static_cast<float>(v);
    return true;
  }
  bool point(const std::string& sx, const std::string& sy, float& x, float& y) {
    return coord(sx, true, x) && coord(sy, false, y);
  }
  // A pixel of the screen.
  bool pixel(const std::string& sx, const std::string& sy, int& x, int& y) {
    float fx, fy;
    if (!point(sx, sy, fx, fy)) return false;
    // Rounds down, not towards zero: -0.5 becomes -1 and is refused below, where a plain cast
    // would make it pixel 0. "100%" is refused as well, since it gives the first column or row
    // beyond the screen.
    x = static_cast<int>(std::floor(fx)), y = static_cast<int>(std::floor(fy));
    if (x < 0 || y < 0 || x >= width || y >= height)
      return fails("pixel " + sx + " " + sy + " is outside the screen");
    return true;
  }
  bool integer(const std::string& s, long lo, long hi, const std::string& what, int& out) {
    long v;
    if (!parse_int(s, v)) return fails(what + " is not a whole number: " + s);
    // The range is tested while the value is still a long, so the cast to int below cannot change
    // it.
    if (v < lo || v > hi)
      return fails(what + " must be " + std::to_string(lo) + " to " + std::to_string(hi) + ": " +
                   s);
    out = static_cast<int>(v);
    return true;
  }
  bool frames(const std::string& s, int& out) {
    return integer(s, 1, ScriptPlayer::max_frames, "frame count", out);
  }
  bool finger(const std::string& s, int& out) {
    return integer(s, 0, InputState::finger_count - 1, "finger", out);
  }
};

// A path inside the data folder, written with "/" or "\".
bool relative_path(const std::string& p) {
  if (p.empty() || p[0] == '/' || p[0] == '\\' || p.find(':') != std::string::npos) return false;
  // Compares whole parts of the path, so a name such as "a..b" passes while "a/../b" does not.
  for (const auto& part : std::filesystem::path(files::to_fs(p)))
    if (part == "..") return false;
  return true;
}

// Reads a condition: "log TEXT", "store SECTION KEY VALUE", "cell COL ROW VALUE", "file PATH",
// "no-file PATH", "clipboard TEXT" or "pixel X Y R G B [TOLERANCE]".
bool parse_condition(const std::string& text, Numbers& n, ScriptPlayer::Condition& c) {
  using C = ScriptPlayer::Condition;
  // The words give the kind, the counts and the fixed fields; a free text is cut from `text` with
  // `rest_after`, which keeps the blanks inside it.
  auto words = split(text);
  if (words.empty()) return n.fails("expected a condition");
  const std::string& kind = words[0];
  if (kind == "log") {
    c.kind = C::log;
    c.text = rest_after(text, 1);
    if (c.text.empty()) return n.fails("expected log TEXT");
  } else if (kind == "store") {
    c.kind = C::store;
    // An empty value has to be written as `""`; a line that simply stops after the key is refused
    // as incomplete.
    if (words.size() < 4) return n.fails("expected store SECTION KEY VALUE (\"\" for empty)");
    // Section and key are single words, so neither can hold a blank; everything behind them is the
    // value.
    c.section = words[1], c.key = words[2];
    c.text = value_text(rest_after(text, 3));
  } else if (kind == "cell") {
    c.kind = C::cell;
    if (words.size() < 4) return n.fails("expected cell COL ROW VALUE (\"\" for empty)");
    if (!n.integer(words[1], 0, 1000000, "column", c.col) ||
        !n.integer(words[2], 0, 1000000, "row", c.row))
      return false;
    c.text = value_text(rest_after(text, 3));
  } else if (kind == "file" || kind == "no-file") {
    c.kind = kind == "file" ? C::file : C::no_file;
    c.text = rest_after(text, 1);
    // Also catches a missing path, because `relative_path` refuses the empty text.
    if (!relative_path(c.text)) return n.fails("expected " + kind + " PATH inside the data folder");
  } else if (kind == "clipboard") {
    c.kind = C::clipboard;
    if (words.size() < 2) return n.fails("expected clipboard TEXT (\"\" for empty)");
    c.text = value_text(rest_after(text, 1));
  } else if (kind == "pixel") {
    c.kind = C::pixel;
    if (words.size() != 6 && words.size() != 7)
      return n.fails("expected pixel X Y R G B [TOLERANCE]");
    if (!n.pixel(words[1], words[2], c.x, c.y) || !n.integer(words[3], 0, 255, "red", c.red) ||
        !n.integer(words[4], 0, 255, "green", c.green) ||
        !n.integer(words[5], 0, 255, "blue", c.blue))
      return false;
    // Without a seventh word the tolerance stays as the condition was made with.
    if (words.size() == 7 && !n.integer(words[6], 0, 255, "tolerance", c.tolerance)) return false;
  } else if (kind == "layout") {
    // Takes "clean" as its only argument and holds when the last recorded layout has no faults.
    c.kind = C::layout;
    if (words.size() != 2 || words[1] != "clean") return n.fails("expected layout clean");
  } else if (kind == "element") {
    c.kind = C::element;
    if (words.size() != 2) return n.fails("expected element NAME");
    c.text = words[1];
  } else {
    return n.fails("unknown condition " + kind);
  }
  return true;
}

// The names of a layout's named elements, for a message.
std::string element_names(const LayoutReport& r) {
  std::string names;
  // The blank before and the comma behind mark off whole names, so "map" is still added when
  // "bitmap" is already in the list.
  for (const auto& e : r.elements())
    if (!e.name.empty() && names.find(" " + e.name + ",") == std::string::npos)
      names += " " + e.name + ",";
  if (names.empty()) return "no named element";
  names.pop_back();
  return "the elements" + names;
}

// The catalogue as the store file keeps it.
bool stored_catalogue(const KeyFile& kf, Table& t) {
  return kf.exists("grids", "global.ds_mapData") &&
         table_read(kf.read_string("grids", "global.ds_mapData", ""), t);
}

// Whether the condition holds now; when it does not, `seen` tells what was there instead.
bool holds(App& a, const ScriptPlayer::Condition& c, std::string& seen) {
  using C = ScriptPlayer::Condition;
  switch (c.kind) {
    case C::log: {
      // Searches all the text the log holds, so a line written before the command ran satisfies it
      // too.
      if (a.log.text.find(c.text) != std::string::npos) return true;
      std::size_t nl = a.log.text.rfind('\n');
      std::string last = nl == std::string::npos ? a.log.text : a.log.text.substr(nl + 1);
      seen = "no such log line (the last one: " + in_quotes(last) + ")";
      return false;
    }
    case C::store:
    case C::cell: {
      // The file holds what the app saved once the writer is done with it.
      a.store_writer.wait();
      bool loaded = false;
      // Opens the file anew for each look, so the condition sees what was saved and not what the
      // app holds in memory.
      auto kf = key_file_open(a.store_path(), &loaded);
      if (!loaded) {
        seen = "no store file";
        return false;
      }
      std::string value;
      if (c.kind == C::store) {
        // A missing key is not an empty value: expecting `""` fails here unless the key exists.
        if (!kf->exists(c.section, c.key)) {
          seen = "no key " + c.key + " in section " + c.section;
          return false;
        }
        value = kf->read_string(c.section, c.key, "");
      } else {
        Table t;
        if (!stored_catalogue(*kf, t)) {
          seen = "no catalogue in the store";
          return false;
        }
        // The parser only limits column and row to 1000000; whether the cell exists can be known
        // only now, with the table at hand.
        if (c.col >= t.width() || c.row >= t.height()) {
          seen = "no such cell in a table of " + std::to_string(t.width()) + " columns and " +
                 std::to_string(t.height()) + " rows";
          return false;
        }
        value = t.text(c.col, c.row);
      }
      // Store and cell values are the ones that may use "{today}" and that compare as numbers.
      if (same_value(c.text, value)) return true;
      seen = in_quotes(value);
      return false;
    }
    case C::file:
    case C::no_file: {
      std::string path = a.storage.save_location + c.text;
      // A script may write either slash; from here on both spellings are the same path.
      std::replace(path.begin(), path.end(), '/', '\\');
      bool there = files::exists(path);
      if (there == (c.kind == C::file)) return true;
      seen = there ? "the file" : "no such file";
      return false;
    }
    case C::clipboard: {
      std::string text = a.sys().clipboard_get();
      // Compared letter for letter: "1" does not match "1.0" here, and "{today}" is not replaced.
      if (text == c.text) return true;
      seen = in_quotes(text);
      return false;
    }
    case C::layout: {
      auto faults = a.last_layout()->faults();
      if (faults.empty()) return true;
      seen = std::to_string(faults.size()) + (faults.size() == 1 ? " fault: " : " faults: ");
      // Lists four faults at most; six of them read "6 faults: ", the first four, and "; ...".
      for (std::size_t i = 0; i < faults.size() && i < 4; ++i) seen += (i ? "; " : "") + faults[i];
      if (faults.size() > 4) seen += "; ...";
      return false;
    }
    case C::element: {
      if (a.last_layout()->find(c.text)) return true;
      seen = element_names(*a.last_layout());
      return false;
    }
    case C::pixel: {
      Rgba p = a.r().read_pixel(nullptr, c.x, c.y);
      // The tolerance applies to each colour by itself: red 200 with tolerance 3 accepts 197 to
      // 203, whatever the other two do.
      if (std::abs(p.r - c.red) <= c.tolerance && std::abs(p.g - c.green) <= c.tolerance &&
          std::abs(p.b - c.blue) <= c.tolerance)
        return true;
      seen =
          "(" + std::to_string(p.r) + ", " + std::to_string(p.g) + ", " + std::to_string(p.b) + ")";
      return false;
    }
  }
  return false;
}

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

// Drops the former script and its play position, then parses line by line. On false, `error` names
// the bad line and the steps before it are already stored, so a caller must heed the result before
// playing.
bool ScriptPlayer::load_text(const std::string& text, std::string& error) {
  steps_.clear();
  checks_.clear();
  pc_ = 0;
  wait_ = 0;
  due_.clear();
  waiting_until_ = false;
  failure_.clear();
  failure_shot_.clear();
  relaunch_line_ = 0;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Counts blank lines and remarks too, so that messages and `start_at_line` use the line
    // numbers of the script's file.
    ++number;
    // `type` and `clipboard` take the rest of the line as it is, and the carriage return of a
    // Windows line ending would become part of their text.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    if (!parse_line(line.substr(start), number, error)) return false;
  }
  return true;
}

void ScriptPlayer::start_at_line(int line) {
  // Steps are stored in line order and all steps of a command carry its line, so play begins at
  // the first step of that line or of the next command after it. A line beyond the last command
  // leaves nothing to play.
  pc_ = 0;
  while (pc_ < steps_.size() && steps_[pc_].line < line) ++pc_;
}

bool ScriptPlayer::parse_line(const std::string& line, int number, std::string& error) {
  std::vector<std::string> words = split(line);
  // A line of other blanks (a vertical tab, a form feed) is blank too.
  if (words.empty()) return true;
  std::string cmd = words[0];
  std::vector<std::string> args(words.begin() + 1, words.end());
  std::string rest;
  // Keeps everything after the first space, further blanks included: "type  a" with two spaces
  // types " a".
  if (std::size_t sp = line.find(' '); sp != std::string::npos) rest = line.substr(sp + 1);
  Numbers n{width_, height_, ""};

  auto fail = [&](const std::string& why) {
    error = "script line " + std::to_string(number) + ": " +
            (n.error.empty() ? why : n.error + " (" + why + ")") + ": " + line;
    return false;
  };
  // Stamps the step with its script line, which failure messages and `start_at_line` rely on.
  auto add = [&](Step s) {
    s.line = number;
    steps_.push_back(std::move(s));
  };
  auto add_wait = [&](int frames) {
    Step s{Step::Kind::wait};
    s.frames = frames;
    add(s);
  };
  auto add_event = [&](Event e) {
    Step s{Step::Kind::event};
    s.ev = std::move(e);
    add(s);
  };
  // Finger `f` goes down at the first point, moves through the others over `frames` frames in
  // all (each stretch taking a share by its length and at least one frame) and is lifted.
  auto add_path = [&](int f, const std::vector<std::pair<float, float>>& pts, int frames) {
    std::size_t segments = pts.size() - 1;
    // Holds the length of the path from the first point up to each point.
    std::vector<double> along(pts.size(), 0);
    for (std::size_t i = 1; i < pts.size(); ++i)
      along[i] = along[i - 1] +
                 std::hypot(pts[i].first - pts[i - 1].first, pts[i].second - pts[i - 1].second);
    double total = along.back();
    add_event(finger_event(EventKind::finger_down, f, pts[0].first, pts[0].second));
    int done = 0;
    for (std::size_t k = 1; k <= segments; ++k) {
      // When all points lie on one spot there is no length to share by, so each stretch gets an
      // equal part.
      double share = total > 0 ? along[k] / total : static_cast<double>(k) / segments;
      int end = static_cast<int>(std::lround(share * frames));
      // Leaves at least one frame for this stretch and one for each that follows. Lengths 30 and
      // 70 over 10 frames end at 3 and 10; lengths 1 and 99 would round to 0 for the first, which
      // is lifted to 1. The bounds stay in order only if there are at least as many frames as
      // stretches.
      end = std::clamp(end, done + 1, frames - static_cast<int>(segments - k));
      auto [x0, y0] = pts[k - 1];
      auto [x1, y1] = pts[k];
      for (int i = done + 1; i <= end; ++i) {
        add_wait(1);
        // Runs up to exactly 1, so the last move of each stretch lands on its end point.
        float t = static_cast<float>(i - done) / static_cast<float>(end - done);
        add_event(finger_event(EventKind::finger_move, f, x0 + (x1 - x0) * t, y0 + (y1 - y0) * t));
      }
      done = end;
    }
    // The finger rests one frame on the last point, so it is lifted `frames` + 1 frames after it
    // went down.
    add_wait(1);
    add_event(finger_event(EventKind::finger_up, f, pts.back().first, pts.back().second));
  };

  if (cmd == "wait" && !args.empty() && args[0] == "until") {
    // wait until CONDITION max N
    if (args.size() < 4 || args[args.size() - 2] != "max")
      return fail("expected wait until CONDITION max N");
    Step s{Step::Kind::wait_until};
    // The whole line is kept with the condition for the failure message.
    Check c{{}, line};
    // Takes "max N" off the end, then "wait until" off the front: "wait until log ready max 30"
    // leaves "log ready".
    if (!parse_condition(rest_after(without_last_words(line, 2), 2), n, c.condition) ||
        !n.frames(args.back(), s.frames))
      return fail("expected wait until CONDITION max N");
    // The index is read before the check is added, so it is that check's place in the list.
    s.check = static_cast<int>(checks_.size());
    checks_.push_back(std::move(c));
    add(s);
  } else if (cmd == "wait") {
    int frames;
    if (args.size() != 1 || !n.frames(args[0], frames)) return fail("expected wait N");
    add_wait(frames);
  } else if (cmd == "expect") {
    Step s{Step::Kind::expect};
    Check c{{}, line};
    if (!parse_condition(rest_after(line, 1), n, c.condition)) return fail("expected expect ...");
    s.check = static_cast<int>(checks_.size());
    checks_.push_back(std::move(c));
    add(s);
  } else if (cmd == "down" || cmd == "move") {
    int f;
    float x, y;
    if (args.size() != 3 || !n.finger(args[0], f) || !n.point(args[1], args[2], x, y))
      return fail("expected " + cmd + " F X Y");
    add_event(
        finger_event(cmd == "down" ? EventKind::finger_down : EventKind::finger_move, f, x, y));
  } else if (cmd == "up") {
    int f;
    if (args.size() != 1 || !n.finger(args[0], f)) return fail("expected up F");
    // The command names no point, so the lift carries 0 0.
    add_event(finger_event(EventKind::finger_up, f, 0, 0));
  } else if (cmd == "tap" && args.size() == 1 && args[0].size() > 1 && args[0][0] == '@') {
    // tap @NAME: the middle of the named element's touch area on the frame before.
    Step s{Step::Kind::locate};
    s.text = args[0].substr(1);
    add(s);
    Step down{Step::Kind::event};
    down.ev = finger_event(EventKind::finger_down, 0, 0, 0);
    // The point is not known while parsing; the 0 0 above is replaced when the step is played.
    down.at_located = true;
    add(down);
    add_wait(1);
    // The copy keeps `at_located`, so the finger is lifted at the same point.
    Step up = down;
    up.ev = finger_event(EventKind::finger_up, 0, 0, 0);
    add(up);
  } else if (cmd == "tap") {
    float x, y;
    if (args.size() != 2 || !n.point(args[0], args[1], x, y)) return fail("expected tap X Y");
    add_event(finger_event(EventKind::finger_down, 0, x, y));
    add_wait(1);
    add_event(finger_event(EventKind::finger_up, 0, x, y));
  } else if (cmd == "drag") {
    // drag X1 Y1 X2 Y2 N moves finger 0; drag F X1 Y1 X2 Y2 N names the finger.
    int f = 0, frames;
    // Six arguments mean that the finger comes first, which moves the points and the frame count
    // along by one.
    std::size_t at = args.size() == 6 ? 1 : 0;
    float x1, y1, x2, y2;
    if ((args.size() != 5 && args.size() != 6) || (at == 1 && !n.finger(args[0], f)) ||
        !n.point(args[at], args[at + 1], x1, y1) || !n.point(args[at + 2], args[at + 3], x2, y2) ||
        !n.frames(args[at + 4], frames))
      return fail("expected drag [F] X1 Y1 X2 Y2 N");
    add_path(f, {{x1, y1}, {x2, y2}}, frames);
  } else if (cmd == "stroke") {
    int frames;
    std::vector<std::pair<float, float>> pts;
    // Two numbers for each point and the frame count make an odd total, and two points are the
    // least.
    bool ok = args.size() >= 5 && args.size() % 2 == 1;
    for (std::size_t i = 0; ok && i + 1 < args.size(); i += 2) {
      float x, y;
      ok = n.point(args[i], args[i + 1], x, y);
      pts.emplace_back(x, y);
    }
    if (!ok || !n.frames(args.back(), frames)) return fail("expected stroke X1 Y1 X2 Y2 ... N");
    // `add_path` needs this to give each stretch its frame; `drag` has one stretch and at least
    // one frame, so it needs no such test.
    if (static_cast<std::size_t>(frames) < pts.size() - 1)
      return fail("a stroke needs at least one frame for each stretch");
    add_path(0, pts, frames);
  } else if (cmd == "wheel") {
    int notches;
    if (args.size() != 1 || !n.integer(args[0], -100, 100, "notches", notches) || notches == 0)
      return fail("expected wheel N (notches, up when positive, not 0)");
    // Each notch is an event on a frame of its own: "wheel -3" sends -1 three times.
    for (int i = 0; i < std::abs(notches); ++i) {
      Event e{EventKind::wheel};
      e.value = notches > 0 ? 1 : -1;
      add_event(e);
      add_wait(1);
    }
  } else if (cmd == "right-click") {
    if (!args.empty()) return fail("expected right-click");
    add_event(Event{EventKind::right_button});
    add_wait(1);
  } else if (cmd == "type") {
    if (rest.empty()) return fail("expected type TEXT");
    auto b = text_units::boundaries(rest);
    // Cuts only at the boundaries given by `text_units`, and sends one piece per frame.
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
    // Takes the prefixes off in either order: "ctrl+shift+left" sets both flags and leaves "left",
    // and "ctrl++" leaves the key "+".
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
    // Counts bytes, so a character that takes more than one is not accepted as a key.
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
    Step s{Step::Kind::clipboard};
    // With nothing after the command this is the empty text, which empties the clipboard text.
    s.text = rest;
    add(s);
  } else if (cmd == "shot") {
    if (args.size() != 1) return fail("expected shot FILE.png");
    Step s{Step::Kind::shot};
    s.text = args[0];
    add(s);
  } else if (cmd == "layout") {
    if (args.size() != 1) return fail("expected layout FILE.json");
    Step s{Step::Kind::layout};
    s.text = args[0];
    add(s);
  } else if (cmd == "background" || cmd == "resume") {
    add_event(Event{cmd == "background" ? EventKind::background : EventKind::resume});
  } else if (cmd == "network") {
    if (args.size() != 1 || (args[0] != "on" && args[0] != "off"))
      return fail("expected network on|off");
    Step s{Step::Kind::network};
    s.on = args[0] == "on";
    add(s);
  } else if (cmd == "clock") {
    // clock +SECONDS: the app's clock runs that far ahead from now on.
    int seconds;
    if (args.size() != 1 || args[0].size() < 2 || args[0][0] != '+')
      return fail("expected clock +SECONDS");
    // Starts at 1, so a script can move the clock only forward.
    if (!n.integer(args[0].substr(1), 1, max_clock_step, "seconds", seconds))
      return fail("expected clock +SECONDS");
    Step s{Step::Kind::clock};
    s.seconds = seconds;
    add(s);
  } else if (cmd == "restart" || cmd == "relaunch" || cmd == "quit") {
    if (!args.empty()) return fail("expected " + cmd + " alone");
    add(Step{cmd == "restart"    ? Step::Kind::restart
             : cmd == "relaunch" ? Step::Kind::relaunch
                                 : Step::Kind::quit});
  } else {
    return fail("unknown command");
  }
  return true;
}

bool ScriptPlayer::reads_layout(const Step& s) const {
  // Tests the index first, because a step without a condition has no place in `checks_`.
  return s.check >= 0 && checks_[s.check].condition.reads_layout();
}

void ScriptPlayer::step(App& a) {
  if (!failure_.empty()) return;
  // Nothing new is played until `after_draw` has settled the condition; a condition on the layout
  // needs a fresh recording for each frame it is judged on.
  if (waiting_until_) {
    if (reads_layout(steps_[until_step_])) a.record_layout();
    return;
  }
  if (wait_ > 0) {
    // A wait of 3 set on frame 10 counts to 2 on frame 11, to 1 on frame 12 and to 0 on frame 13,
    // where the next step runs.
    --wait_;
    if (wait_ > 0) return;
  }
  while (pc_ < steps_.size()) {
    // The position has already moved on, so below `pc_ - 1` is the step being played.
    Step& s = steps_[pc_++];
    switch (s.kind) {
      case Step::Kind::wait:
        // The next command runs `frames` frames after this one.
        wait_ = s.frames;
        return;
      case Step::Kind::event: {
        Event e = s.ev;
        if (s.at_located) e.x = located_x_, e.y = located_y_;
        // The loop goes on after an event, so events with no wait between them are pushed on the
        // same frame.
        a.events.push(e);
        break;
      }
      case Step::Kind::layout:
        // Written once this frame is drawn; what follows runs on the next frame.
        a.record_layout();
        layout_file_ = s.text;
        wait_ = 1;
        return;
      case Step::Kind::locate:
        a.record_layout();
        // `after_draw` looks the element up at the end of this frame; the wait makes sure that the
        // point is there before the finger goes down.
        locate_step_ = static_cast<int>(pc_ - 1);
        wait_ = 1;
        return;
      case Step::Kind::shot:
        // The picture is taken once this frame is drawn; what follows runs on the next frame,
        // so that it cannot change the picture.
        a.shot_after_draw(shot_path(s.text));
        wait_ = 1;
        return;
      case Step::Kind::clipboard: a.sys().clipboard_set(s.text); break;
      case Step::Kind::network:
        a.set_network(s.on);
        log_line(std::string("Network ") + (s.on ? "on" : "off"));
        break;
      case Step::Kind::clock: {
        // Wraps the clock that was in use and keeps it by value, so moves add up: +60 and then +30
        // run 90 seconds ahead.
        auto before = a.sys().now;
        std::time_t ahead = s.seconds;
        a.sys().now = [before, ahead] { return before() + ahead; };
        log_line("Clock moved on by " + std::to_string(s.seconds) + " s");
        break;
      }
      // Unlike quit and relaunch, this does not end the frame's steps; the commands after it go on
      // at once.
      case Step::Kind::restart: a.request_restart(); break;
      case Step::Kind::quit: a.request_quit(); return;
      case Step::Kind::relaunch:
        // The line kept here tells a relaunch from a plain quit, which leaves it at 0.
        relaunch_line_ = s.line;
        a.request_quit();
        return;
      case Step::Kind::expect:
        // Expectations in a row stand on the same frame; what follows them runs on the next.
        due_.push_back(pc_ - 1);
        if (reads_layout(s)) a.record_layout();
        // Leaves the frame at the last expectation of a row, so that `after_draw` judges them all
        // before anything after them can change the app.
        if (pc_ == steps_.size() || steps_[pc_].kind != Step::Kind::expect) return;
        break;
      case Step::Kind::wait_until:
        waiting_until_ = true;
        until_step_ = pc_ - 1;
        until_frames_left_ = s.frames;
        if (reads_layout(s)) a.record_layout();
        return;
    }
  }
}

void ScriptPlayer::locate(App& a) {
  const Step& s = steps_[locate_step_];
  // Cleared first, so that a failed search is not repeated on a later frame.
  locate_step_ = -1;
  const LayoutElement* e = a.last_layout()->find(s.text);
  if (!e) {
    fail(a,
         "script line " + std::to_string(s.line) + ": tap @" + s.text +
             ": no such element on the screen; saw " + element_names(*a.last_layout()),
         s.line);
    return;
  }
  // Prefers the touch area over the drawn one, as they may differ; an area at 100, 40 of size 60
  // by 20 is tapped at 130, 50.
  const LayoutRect& r = e->touch ? *e->touch : e->rect;
  located_x_ = static_cast<float>(r.x + r.w / 2);
  located_y_ = static_cast<float>(r.y + r.h / 2);
}

void ScriptPlayer::after_draw(App& a) {
  if (!failure_.empty()) return;
  if (!layout_file_.empty()) {
    std::ofstream out(layout_file_, std::ios::binary);
    out << a.last_layout()->json();
    // The flush brings a write error to light here; it is only logged, and the script goes on.
    if (!out.flush()) log_line("Could not save the layout " + layout_file_);
    layout_file_.clear();
  }
  if (locate_step_ >= 0) locate(a);
  // A tap whose element was not found has just failed, and no condition may replace that message.
  if (!failure_.empty()) return;
  std::string seen;
  for (std::size_t i : due_) {
    const Step& s = steps_[i];
    const Check& c = checks_[s.check];
    if (!holds(a, c.condition, seen)) {
      // The remaining expectations of the row are dropped, so only the first that does not hold is
      // reported.
      due_.clear();
      fail(a, "script line " + std::to_string(s.line) + ": " + c.source + ": saw " + seen, s.line);
      return;
    }
  }
  due_.clear();
  if (!waiting_until_) return;
  const Step& s = steps_[until_step_];
  const Check& c = checks_[s.check];
  // The frame on which the command ran counts as the first look, so "max 1" looks once and "max
  // 30" thirty times. Once it holds, the next command runs on the following frame.
  if (holds(a, c.condition, seen)) {
    waiting_until_ = false;
  } else if (--until_frames_left_ <= 0) {
    waiting_until_ = false;
    fail(a,
         "script line " + std::to_string(s.line) + ": " + c.source + ": saw " + seen + " after " +
             std::to_string(s.frames) + (s.frames == 1 ? " frame" : " frames"),
         s.line);
  }
}

std::string ScriptPlayer::shot_path(const std::string& file) const {
  std::filesystem::path path = file;
  // A relative name goes into the shot folder when one is set; an absolute one is used as it is.
  if (!shot_dir_.empty() && path.is_relative()) path = std::filesystem::path(shot_dir_) / path;
  return path.string();
}

void ScriptPlayer::fail(App& a, const std::string& message, int line) {
  // Setting the message is what halts `step` and `after_draw` from now on.
  failure_ = message;
  std::filesystem::path shot = "failed-line-" + std::to_string(line) + ".png";
  if (!shot_dir_.empty()) shot = std::filesystem::path(shot_dir_) / shot;
  std::error_code ec;
  // Makes the path readable from any working folder; with an error code it reports trouble without
  // throwing.
  shot = std::filesystem::absolute(shot, ec);
  // The path is kept only if the picture was saved; a failed save changes neither the message nor
  // the exit code.
  if (a.r().save_png(nullptr, shot.string())) failure_shot_ = shot.string();
  a.exit_code = exit_failed;
  a.request_quit();
}
