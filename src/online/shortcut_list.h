#pragma once
#include <string>
#include <vector>

// The shortcut list: short names that users may type, and the pack links they stand for, in the
// list's order.
struct ShortcutList {
  std::vector<std::string> shortcut_name;
  std::vector<std::string> shortcut_url;
};

// The most shortcuts read from one list.
constexpr int max_shortcuts = 5000;

// Reads the shortcut list's JSON: "name_0" and "url_0", "name_1" and "url_1", ... up to the first
// missing or empty name, at most `max_shortcuts`. A list of the single key "default" holds no
// shortcuts. False, with `out` untouched, when the text is no JSON object.
bool read_shortcut_list(const std::string& body, ShortcutList& out);
