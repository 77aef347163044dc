/*
 * Answers requests for pack files: find() confines the path to the packs folder, and serve() picks
 * the content type and hands the file to answer_file, with the fault settings deciding how ranges
 * are treated.
 */
#include "pack_files.h"

#include "file_answer.h"

namespace {

// Case counts: "a.ZIP" goes out as application/octet-stream.
std::string content_type_of(const std::filesystem::path& file) {
  std::string ext = file.extension().string();
  if (ext == ".zip") return "application/zip";
  if (ext == ".trvo" || ext == ".txt") return "text/plain; charset=utf-8";
  if (ext == ".json") return "application/json";
  if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
  if (ext == ".png") return "image/png";
  return "application/octet-stream";
}

}  // namespace

std::optional<std::filesystem::path> PackFiles::find(std::string_view relative) const {
  return file_inside(folder_, relative);
}

HttpAnswer PackFiles::serve(const HttpRequest& req, std::string_view relative) const {
  auto path = find(relative);
  if (!path) return not_found();
  FileAnswerRules rules{.content_type = content_type_of(*path),
                        .ranges = !faults_.ignore_ranges(),
                        .check_if_range = !faults_.ignore_if_range()};
  // `a.file` is unset when no body comes from the file.
  HttpAnswer a = answer_file(req, *path, rules);
  // Only GETs that send a body count for the fault modes.
  if (a.file && req.method() == "GET") a.file->fault = faults_.body_fault_for(path->string());
  return a;
}
