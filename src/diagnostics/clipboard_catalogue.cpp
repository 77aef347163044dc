/*
 * Parses the text first, then refuses tables of the wrong shape.
 */
#include "clipboard_catalogue.h"

std::optional<Table> catalogue_from_clipboard(const std::string& text, int width) {
  Table t;
  if (!table_read(text, t) || t.width() != width || t.height() < 1) return std::nullopt;
  return t;
}
