#pragma once
#include <string>
#include <vector>

#include "../platform/archive.h"
#include "../platform/table.h"

// Which files of a map pack's archive become maps, and whether an archive can become the maps at
// all. The download screen, the pack updater and `terravo-pack verify` judge archives with this
// one rule: an archive becomes the maps only when it holds at least one map image at its top
// level; a catalogue row whose file is none of those images is logged, and the rest of the
// pack goes on.

// The files an archive puts at its top level: map images (".jpg", ".jpeg", ".png", any letter
// case) in ascending order of name, and the rest, which never become maps.
struct ArchiveMaps {
  std::vector<std::string> images;
  std::vector<std::string> other_files;  // top-level files that are no images
  std::size_t files_in_folders = 0;      // files inside folders of the archive
};
ArchiveMaps archive_maps(const std::vector<archive::Entry>& entries);

// What matching a descriptor's rows to the archive's map images gave: the first row naming each
// image (column 8, exactly) gets it.
struct FileMatch {
  std::vector<std::pair<int, std::string>> attached;  // row, image
  std::vector<int> rows_without_file;                 // rows whose file is not in the archive
  std::vector<std::string> files_without_row;         // images that no row names
};
FileMatch match_map_files(const Table& catalogue, const std::vector<std::string>& images);

// An archive judged as a pack's maps, against the pack's catalogue (none for a plain archive).
struct PackArchive {
  ArchiveMaps maps;
  FileMatch match;
  // Whether the archive can become the maps: it holds a map image at its top level.
  bool usable() const { return !maps.images.empty(); }
  // The log lines for what becomes no map: files that are no images, files in folders, rows
  // without their file and images no row names.
  std::vector<std::string> notes(const Table* catalogue) const;
};
PackArchive judge_pack_archive(const std::vector<archive::Entry>& entries, const Table* catalogue);

// The download screen's words for an archive that is not usable.
inline constexpr const char* no_map_images_text = "Error opening .zip file. No files found";

// Checks a downloaded pack archive before anything is unpacked: `archive::check`, then the rule
// above; an archive that is not usable is refused with `no_map_images_text`. Path as for
// `archive::check`.
archive::Result check_pack_archive(const std::string& zip_path);
