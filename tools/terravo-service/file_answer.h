#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "http_answer.h"
#include "http_request.h"

// A Range header judged against a file's size. Only single ranges are served; a list of ranges
// or a header that cannot be read gets the whole file, which a server may always send.
struct RangeRequest {
  enum class Kind { whole, part, unsatisfiable };
  Kind kind = Kind::whole;
  std::uint64_t first = 0, last = 0;  // inclusive, for a part
};
RangeRequest parse_range(std::string_view header, std::uint64_t size);

// How one regular file is answered.
struct FileAnswerRules {
  std::string content_type;
  bool ranges = true;          // false: Range is ignored and not announced
  bool check_if_range = true;  // false: a Range is honoured whatever If-Range says
  BodyFault fault;             // for the body of a GET
  std::string etag_suffix;     // tells a precompressed copy's tag from the file's own
};

// The regular file that `relative` (a decoded path below `folder`, which must be canonical)
// names, provided every part of it is a name and it resolves, symbolic links followed, to a
// place inside the folder.
std::optional<std::filesystem::path> file_inside(const std::filesystem::path& folder,
                                                 std::string_view relative);

// Answers a GET or HEAD of the file `path` (already found safe to serve): validators (ETag,
// Last-Modified), conditional requests (304), a single byte range (206, 416), and a body sent
// from the open file. A file that cannot be opened is a 404.
HttpAnswer answer_file(const HttpRequest& req, const std::filesystem::path& path,
                       const FileAnswerRules& rules);

HttpAnswer not_found();
