/*
 * Decides from the text of a link alone what the download screen does with it: refuse it, have it
 * validated, or download at once. check_link applies its rules in a fixed order and returns at the
 * first that settles the matter, handing back the link as rewritten so far.
 */
#include "link_check.h"

#include <algorithm>

#include "../platform/text_units.h"

namespace {

bool ends_with(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

void replace_first(std::string& s, const std::string& what, const std::string& with) {
  std::size_t at = s.find(what);
  if (at != std::string::npos) s.replace(at, what.size(), with);
}

// An empty part counts as not contained, since find would report it at position 0 of every link
// and an empty host name would then match everything.
bool contains(const std::string& s, const std::string& part) {
  return !part.empty() && s.find(part) != std::string::npos;
}

LinkVerdict refuse(std::string link, const char* message) {
  return {LinkVerdict::Next::refuse, std::move(link), "", message};
}

LinkVerdict download_now(std::string link) {
  return {LinkVerdict::Next::download_now, std::move(link), ".zip", ""};
}

// A share link names an archive when its first ".zip" ends it or is followed by one character
// more (the folder form "pack.zip/").
bool share_names_archive(const std::string& link) {
  // The characters after the first ".zip" are counted: none for "pack.zip", one for "pack.zip/",
  // five for "pack.zip?dl=1", which is therefore no archive.
  std::size_t at = link.find(".zip");
  return at != std::string::npos && link.size() - (at + 4) <= 1;
}

}  // namespace

LinkVerdict check_link(const std::string& typed, const FileSharingHosts& hosts,
                       const ShortcutList* shortcuts) {
  std::string link = typed;
  // Spaces go before the shortcut lookup, so a shortcut whose own name holds a space cannot be
  // matched.
  std::erase(link, ' ');

  bool by_shortcut = false;
  if (shortcuts) {
    const auto& names = shortcuts->shortcut_name;
    auto hit = std::find(names.begin(), names.end(), link);
    if (hit != names.end()) {
      link = shortcuts->shortcut_url[static_cast<std::size_t>(hit - names.begin())];
      by_shortcut = true;
    }
  }

  // A shortcut's link skips the host rules: it is neither rewritten nor downloaded without
  // validation, even when it names a file-sharing host.
  if (!by_shortcut) {
    if (contains(link, hosts.web)) {
      replace_first(link, hosts.web, hosts.download);
      replace_first(link, "?dl=0", "");
      if (share_names_archive(link)) return download_now(std::move(link));
      return refuse(std::move(link), "Can only import .zip folder from Dropbox");
    }
    if (contains(link, hosts.direct)) return download_now(std::move(link));
  }

  if (link.empty()) return refuse(std::move(link), "Please type in a URL");
  // Counted in characters, not bytes: "a.zip" has five and is refused, "ab.zip" has six and goes
  // on to the extension test.
  if (text_units::count(link) <= 5) return refuse(std::move(link), "Incorrect filetype");
  std::string file_type;
  // A link from a shortcut may have neither extension; it is validated with an empty file_type,
  // where a typed one is refused.
  if (is_descriptor_link(link))
    file_type = ".json";
  else if (ends_with(link, ".zip"))
    file_type = ".zip";
  else if (!by_shortcut)
    return refuse(std::move(link), "Can't check Invalid URL");
  return {LinkVerdict::Next::validate, std::move(link), file_type, ""};
}
