/*
 * Sorts an archive's entries into map images, other top-level files and files in folders, then
 * pairs the images with catalogue rows by exact file name. The judgement runs these two steps in
 * that order and leaves the pairing empty when no catalogue is given. The check of a zip on disk
 * judges without a catalogue, so rows never decide whether an archive is accepted.
 */
#include "pack_archive.h"

#include <algorithm>
#include <unordered_map>

#include "catalogue.h"

namespace {

bool is_map_image(const std::string& name) {
  std::size_t dot = name.rfind('.');
  // A name that is nothing but an extension, such as ".jpg", has its only dot at 0 and is no
  // image.
  if (dot == std::string::npos || dot == 0) return false;
  std::string ext = name.substr(dot);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".jpg" || ext == ".jpeg" || ext == ".png";
}

}  // namespace

ArchiveMaps archive_maps(const std::vector<archive::Entry>& entries) {
  ArchiveMaps out;
  for (const archive::Entry& e : entries) {
    if (e.is_dir) continue;
    if (e.name.find('/') != std::string::npos)
      ++out.files_in_folders;
    else if (is_map_image(e.name))
      out.images.push_back(e.name);
    else
      out.other_files.push_back(e.name);
  }
  std::sort(out.images.begin(), out.images.end());
  return out;
}

FileMatch match_map_files(const Table& catalogue, const std::vector<std::string>& images) {
  std::unordered_map<std::string, int> first_row;
  // Goes from the last row to the first, so that when two rows name one file the lower row is
  // written last and stays.
  for (int r = catalogue.height() - 1; r >= 0; --r) first_row[catalogue.text(col::file, r)] = r;
  std::vector<std::string> names = images;
  std::sort(names.begin(), names.end());
  FileMatch match;
  std::vector<bool> attached(static_cast<std::size_t>(catalogue.height()), false);
  for (const std::string& name : names) {
    auto it = first_row.find(name);
    // An archive may hold the same name twice; the second one finds its row taken and is listed as
    // without a row.
    if (it == first_row.end() || attached[static_cast<std::size_t>(it->second)]) {
      match.files_without_row.push_back(name);
      continue;
    }
    attached[static_cast<std::size_t>(it->second)] = true;
    match.attached.emplace_back(it->second, name);
  }
  for (int r = 0; r < catalogue.height(); ++r)
    if (!attached[static_cast<std::size_t>(r)]) match.rows_without_file.push_back(r);
  return match;
}

PackArchive judge_pack_archive(const std::vector<archive::Entry>& entries, const Table* catalogue) {
  PackArchive p;
  p.maps = archive_maps(entries);
  if (catalogue) p.match = match_map_files(*catalogue, p.maps.images);
  return p;
}

archive::Result check_pack_archive(const std::string& zip_path) {
  archive::Result checked = archive::check(zip_path);
  // An archive that `archive::check` refused keeps its own error; only a readable one is judged.
  if (checked.ok && !judge_pack_archive(checked.entries, nullptr).usable())
    return {.ok = false, .error = no_map_images_text};
  return checked;
}

std::vector<std::string> PackArchive::notes(const Table* catalogue) const {
  std::vector<std::string> lines;
  for (const std::string& f : maps.other_files) lines.push_back("Not a map image: " + f);
  if (maps.files_in_folders)
    lines.push_back(std::to_string(maps.files_in_folders) +
                    " files inside folders of the archive are no maps");
  if (!catalogue) return lines;
  for (int row : match.rows_without_file)
    lines.push_back("Map " + std::to_string(row) + " names \"" + catalogue->text(col::file, row) +
                    "\", which the archive does not hold");
  for (const std::string& f : match.files_without_row)
    lines.push_back("No map names the file " + f);
  return lines;
}
