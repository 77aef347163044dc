#pragma once
#include <string>
#include <vector>

#include "../core/pack_link.h"
#include "shortcut_list.h"

// The links a user may give the download screen, and what becomes of each.

// Host names of the file-sharing service, as they appear in its links.
struct FileSharingHosts {
  std::string web;       // share links, rewritten to the download host
  std::string download;  // where a share link's file is fetched from
  std::string direct;    // direct-content links, fetched as they are
};

// What the link check decided.
struct LinkVerdict {
  enum class Next {
    refuse,        // show `message` and return to link entry
    validate,      // ask the validation service about `link` first
    download_now,  // a file-sharing link: fetch the archive at once
  };
  Next next = Next::refuse;
  std::string link;       // the link to work on (spaces removed, shortcut or host replaced)
  std::string file_type;  // ".json" (descriptor), ".zip" (archive) or "" (a shortcut's other link)
  std::string message;    // the status text of a refusal
};

// Checks a typed or pasted link, in this order: spaces removed; a shortcut name (only while the
// list is loaded, `shortcuts` not null) stands for its link; a share link must name a ".zip";
// a direct link is taken as it is; then the length and extension rules. Extensions are compared
// exactly, on the very end of the link.
LinkVerdict check_link(const std::string& typed, const FileSharingHosts& hosts,
                       const ShortcutList* shortcuts);
