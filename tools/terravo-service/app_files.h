#pragma once
#include <filesystem>
#include <string_view>

#include "http_answer.h"
#include "http_request.h"

// Serves a built web app (the browser edition) at /app/: the types a browser insists on
// (application/wasm above all), the cross-origin isolation headers that threads in the browser
// need on every answer, caching that lets a new build replace the old one at its next load,
// and the precompressed ".gz" copy of a file to clients that accept gzip.
class AppFiles {
 public:
  // `folder` must be canonical.
  explicit AppFiles(std::filesystem::path folder) : folder_(std::move(folder)) {}

  // Answers a GET or HEAD of "/app" or "/app/...".
  HttpAnswer serve(const HttpRequest& req) const;

 private:
  HttpAnswer answer(const HttpRequest& req, std::string_view relative) const;

  std::filesystem::path folder_;
};
