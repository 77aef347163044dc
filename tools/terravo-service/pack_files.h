#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "faults.h"
#include "http_answer.h"
#include "http_request.h"

// Serves the files under the packs folder: validators (ETag, Last-Modified), conditional
// requests, single byte ranges, and bodies sent from the file.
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
  HttpAnswer serve(const HttpRequest& req, std::string_view relative) const;

 private:
  std::filesystem::path folder_;
  Faults& faults_;
};
