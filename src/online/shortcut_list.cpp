/*
 * Parses flat JSON and looks up numbered keys in order, filling two parallel lists.
 */
#include "shortcut_list.h"

#include "../platform/json_reader.h"

bool read_shortcut_list(const std::string& body, ShortcutList& out) {
  auto keys = json_read_flat_object(body);
  if (!keys) return false;
  ShortcutList list;
  // Beside other keys, "default" is ignored and the numbered names are read.
  if (!(keys->size() == 1 && keys->contains("default"))) {
    for (int i = 0; i < max_shortcuts; ++i) {
      std::string n = std::to_string(i);
      auto name = keys->find("name_" + n);
      if (name == keys->end() || name->second.empty()) break;
      auto url = keys->find("url_" + n);
      list.shortcut_name.push_back(name->second);
      // A missing url is stored as an empty string, so both vectors stay equally long.
      list.shortcut_url.push_back(url == keys->end() ? std::string() : url->second);
    }
  }
  out = std::move(list);
  return true;
}
