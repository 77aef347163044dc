/*
 * Breaks the notes into lines and converts between cursor positions and places in those lines.
 * `layout_notes` cuts the text into characters, measures each and hands it to `LineBuilder`, which
 * wraps at spaces and splits only words wider than a line. No character is dropped or added:
 * breaks and wrapped spaces stay in the lines with width 0, so the line lengths add up to cursor
 * positions. The two cursor functions rely on that.
 */
#include "notes_layout.h"

#include <algorithm>

#include "../platform/text_units.h"

int NotesLayout::chars_per_line(int line) const {
  if (line < 0 || line >= number_of_lines()) return 0;
  return static_cast<int>(lines[line].size());
}

double NotesLayout::line_width(int line, int n) const {
  if (line < 0 || line >= number_of_lines()) return 0;
  double w = 0;
  int limit = std::min(n, chars_per_line(line));
  for (int i = 0; i < limit; ++i) w += lines[line][i].char_width;
  return w;
}

// The start of the last line plus its length; line breaks count as characters.
int NotesLayout::total_chars() const {
  if (lines.empty()) return 0;
  return chars_at_beginning_of_line.back() + chars_per_line(number_of_lines() - 1);
}

bool is_line_break(const std::string& unit) {
  return !unit.empty() && (unit[0] == '\n' || unit[0] == '\r');
}

namespace {

// Builds the lines one character at a time. `word_start_` is where the word being laid out
// begins on the current line; `width_` is the drawn width of the current line so far.
class LineBuilder {
 public:
  explicit LineBuilder(double width) : limit_(width) { lines_.emplace_back(); }

  // A break is the first character of the line it opens: "a", break, "b" gives the lines "a" and
  // break + "b".
  void add_break(NotesChar c) {
    c.char_width = 0;
    start_line({std::move(c)});
  }

  // A space that no longer fits opens the next line with width 0, so the text there still begins
  // at the left edge.
  void add_space(NotesChar c) {
    if (width_ > 0 && width_ + c.char_width > limit_) {
      c.char_width = 0;
      start_line({std::move(c)});
      return;
    }
    width_ += c.char_width;
    current().push_back(std::move(c));
    word_start_ = current().size();
  }

  // With a limit of 5 and characters 1 wide, "ab cdef" fills the line up to "d". At "e" the word
  // moves with its space, leaving "ab" and " cdef".
  void add_word_char(NotesChar c) {
    if (fits(c)) return append(std::move(c));
    if (word_can_move()) {
      move_word_to_next_line();
      if (fits(c)) return append(std::move(c));
    }
    // The word is wider than the line: it is broken here.
    start_line({});
    word_start_ = 0;
    append(std::move(c));
  }

  std::vector<NotesLine> take() { return std::move(lines_); }

 private:
  NotesLine& current() { return lines_.back(); }

  // A character always fits on a line that has nothing of width yet.
  bool fits(const NotesChar& c) const { return width_ == 0 || width_ + c.char_width <= limit_; }

  void append(NotesChar c) {
    width_ += c.char_width;
    current().push_back(std::move(c));
  }

  void start_line(NotesLine first) {
    width_ = 0;
    for (auto& c : first) width_ += c.char_width;
    word_start_ = first.size();
    lines_.push_back(std::move(first));
  }

  // Whether something of width stands on the line before the word, so that moving the word to
  // the next line gives it more room.
  bool word_can_move() {
    double before = 0;
    for (std::size_t i = 0; i < word_start_ && i < current().size(); ++i)
      before += current()[i].char_width;
    return word_start_ > 0 && before > 0;
  }

  // The word, with the space in front of it (which takes width 0), starts the next line.
  void move_word_to_next_line() {
    NotesLine& line = current();
    std::size_t from = word_start_;
    bool space_before = from > 0 && line[from - 1].character == " ";
    if (space_before) --from;
    NotesLine moved(std::make_move_iterator(line.begin() + static_cast<long>(from)),
                    std::make_move_iterator(line.end()));
    line.erase(line.begin() + static_cast<long>(from), line.end());
    if (space_before) moved.front().char_width = 0;
    std::size_t word_at = space_before ? 1 : 0;
    start_line(std::move(moved));
    // `start_line` set the word start behind all the moved characters; it goes back to the word's
    // first one, as the word is still growing.
    word_start_ = word_at;
  }

  double limit_;
  double width_ = 0;
  std::size_t word_start_ = 0;
  std::vector<NotesLine> lines_;
};

NotesChar measure(const std::string& unit, GlyphSource& glyphs) {
  NotesChar c;
  c.character = unit;
  if (is_line_break(unit)) return c;
  if (glyphs.is_emoji(unit)) {
    c.char_sprite = glyphs.emoji_image(unit);
    // Without an image the emoji is measured like a letter.
    if (c.char_sprite) {
      c.char_width = c.char_sprite->width() * glyphs.emoji_scale();
      return c;
    }
  }
  c.char_width = glyphs.width_of(unit);
  return c;
}

}  // namespace

NotesLayout layout_notes(const std::string& text, double width, GlyphSource& glyphs) {
  LineBuilder builder(width);
  auto b = text_units::boundaries(text);
  // Each pair of neighbouring boundaries encloses one character, which may be several bytes long.
  for (std::size_t i = 0; i + 1 < b.size(); ++i) {
    std::string unit = text.substr(b[i], b[i + 1] - b[i]);
    NotesChar c = measure(unit, glyphs);
    if (is_line_break(unit))
      builder.add_break(std::move(c));
    else if (unit == " ")
      builder.add_space(std::move(c));
    else
      builder.add_word_char(std::move(c));
  }
  NotesLayout out;
  out.lines = builder.take();
  int running = 0;
  // Lines of 2 and 5 characters start at positions 0 and 2.
  for (const NotesLine& line : out.lines) {
    out.chars_at_beginning_of_line.push_back(running);
    running += static_cast<int>(line.size());
  }
  return out;
}

CursorPlace cursor_place(const NotesLayout& layout, int cursor_position) {
  CursorPlace p;
  int n = layout.number_of_lines();
  for (int line = 0; line < n; ++line) {
    int end = layout.chars_at_beginning_of_line[line] + layout.chars_per_line(line);
    if (end >= cursor_position || line == n - 1) {
      p.line = line;
      p.column = std::clamp(cursor_position - layout.chars_at_beginning_of_line[line], 0,
                            layout.chars_per_line(line));
      return p;
    }
  }
  return p;
}

int cursor_for_touch(const NotesLayout& layout, int line, double x) {
  line = std::clamp(line, 0, std::max(0, layout.number_of_lines() - 1));
  if (layout.lines.empty()) return 0;
  const NotesLine& chars = layout.lines[line];
  int column = static_cast<int>(chars.size());
  double left = 0;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    // The cursor goes before the first character whose middle lies right of the touch: with widths
    // of 10, x = 4 gives column 0 and x = 6 gives column 1.
    if (left + chars[i].char_width / 2 > x) {
      column = static_cast<int>(i);
      break;
    }
    left += chars[i].char_width;
  }
  // Column 0 of a later line is the same position as the end of the line above, where
  // `cursor_place` would show it; column 1 keeps the cursor on the touched line.
  if (line > 0 && column == 0 && !chars.empty()) column = 1;
  return layout.chars_at_beginning_of_line[line] + column;
}
