#pragma once
#include <string>
#include <vector>

#include "../platform/renderer.h"

// The multi-line layout of the notes editor: a text split into lines of characters (one per text
// unit, an emoji counts as one) for a width, wrapped at word boundaries, with each character's
// drawn width. Line breaks (codes 10 and 13) and the space at which a line wraps begin the next
// line with width 0, so every line after the first starts with the character that ended the
// previous one.

// What the layout needs to know of a character: its drawn width, or, for an emoji, the image it
// is drawn as (its width is the image's, times `emoji_scale`).
class GlyphSource {
 public:
  virtual ~GlyphSource() = default;
  virtual double width_of(const std::string& unit) = 0;
  virtual bool is_emoji(const std::string& unit) = 0;
  virtual ImageRef emoji_image(const std::string& unit) = 0;
  virtual double emoji_scale() const { return 1; }
};

struct NotesChar {
  std::string character;
  double char_width = 0;
  ImageRef char_sprite;  // set for an emoji
};
using NotesLine = std::vector<NotesChar>;

struct NotesLayout {
  std::vector<NotesLine> lines;  // never empty: an empty text is one empty line
  // Characters on all the lines before each line.
  std::vector<int> chars_at_beginning_of_line;

  int number_of_lines() const { return static_cast<int>(lines.size()); }
  int chars_per_line(int line) const;
  // The sum of the widths of a line's first n characters.
  double line_width(int line, int n) const;
  int total_chars() const;
};

bool is_line_break(const std::string& unit);

NotesLayout layout_notes(const std::string& text, double width, GlyphSource& glyphs);

// The cursor's line is the first line at whose end the running character count reaches the
// position; its column is the position less the characters of the earlier lines.
struct CursorPlace {
  int line = 0, column = 0;
};
CursorPlace cursor_place(const NotesLayout& layout, int cursor_position);

// The cursor position for a touch at `x` (from the text's left edge) on a line: in front of the
// first character whose middle lies right of `x`, or at the line's end. On every line but the
// first, a touch in front of the first character's middle lands after it: the position at a
// line's very start belongs to the end of the line before, and the first character is mostly
// the zero-width break or wrapping space anyway.
int cursor_for_touch(const NotesLayout& layout, int line, double x);
