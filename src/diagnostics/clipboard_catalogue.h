#pragma once
#include <optional>
#include <string>

#include "../platform/table.h"

// The catalogue a clipboard text holds: a table in the app's text form with `width` columns and
// at least one row. Nothing for any other text: empty, not a table, a table of another width or
// without rows.
std::optional<Table> catalogue_from_clipboard(const std::string& text, int width);
