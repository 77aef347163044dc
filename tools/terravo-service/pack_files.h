#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "faults.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

// A Range header judged against a file's size. Only single ranges are served; a list of ranges
// or a header that cannot be read gets the whole file, which a server may always send.
struct RangeRequest {
  enum class Kind { whole, part, unsatisfiable };
  Kind kind = Kind::whole;
  std::uint64_t first = 0, last = 0;  // inclusive, for a part
};
RangeRequest parse_range(std::string_view header, std::uint64_t size);

// Serves the files under the packs folder: validators (ETag, Last-Modified), conditional
// requests, single byte ranges, and bodies streamed from the file in small pieces.
class PackFiles {
 public:
  // `folder` must be canonical.
  PackFiles(std::filesystem::path folder, Faults& faults)
      : folder_(std::move(folder)), faults_(faults) {}
  PackFiles(const PackFiles&) = delete;
  PackFiles& operator=(const PackFiles&) = delete;

  // The regular file that `relative` (a decoded path below the packs folder) names, provided it
  // resolves, symbolic links followed, to a place inside the folder.
  std::optional<std::filesystem::path> find(std::string_view relative) const;

  // Answers a GET or HEAD of "/packs/<relative>".
  void serve(const httplib::Request& req, httplib::Response& res, std::string_view relative) const;

 private:
  std::filesystem::path folder_;
  Faults& faults_;
};
