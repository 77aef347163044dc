/*
 * Turns a request path under /app into a file of the built app and answers it with the headers a
 * browser needs. `serve` redirects the bare "/app" and hands the rest of other paths to `answer`,
 * which finds the file, picks the plain or the ".gz" copy and sets the caching headers. `serve`
 * then adds the isolation headers to whatever came back, so redirects and not-found answers carry
 * them too.
 */
#include "app_files.h"

#include <boost/beast/http/rfc7230.hpp>
#include <regex>

#include "file_answer.h"

namespace {

std::string content_type_of(const std::filesystem::path& file) {
  static const std::pair<std::string_view, std::string_view> types[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".wasm", "application/wasm"},
      {".json", "application/json"},
      {".webmanifest", "application/manifest+json"},
      {".data", "application/octet-stream"},
      {".css", "text/css; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".ico", "image/x-icon"},
      {".txt", "text/plain; charset=utf-8"},
      {".woff2", "font/woff2"},
      {".map", "application/json"}};
  std::string ext = file.extension().string();
  for (auto [known, type] : types)
    if (ext == known) return std::string(type);
  return "application/octet-stream";
}

// A name that carries its content's hash ("main.3f9a2c1d.js") never changes its content, so it
// may be kept for good. Everything else is asked again at each load (a 304 costs little), so
// that index.html, the service worker, the manifest and unhashed .wasm/.data files of a new
// build replace the old ones together.
std::string cache_control_of(const std::filesystem::path& file) {
  // At least eight lower-case hex digits must fill the part before the extension:
  // "app-0123abcd.wasm" matches, "app-0123abc.wasm" does not.
  static const std::regex hashed(R"(.*[.-][0-9a-f]{8,}\.[a-z0-9]+)");
  if (std::regex_match(file.filename().string(), hashed))
    return "public, max-age=31536000, immutable";
  return "no-cache";
}

bool accepts_gzip(const HttpRequest& req) {
  for (const auto& item : boost::beast::http::ext_list(req.header("Accept-Encoding"))) {
    if (!boost::beast::iequals(item.first, "gzip")) continue;
    // A weight made up of zeros and dots, such as "q=0" or "q=0.000", refuses gzip; "q=0.5" holds
    // a 5 and accepts it.
    for (const auto& param : item.second)
      if (boost::beast::iequals(param.first, "q") &&
          param.second.find_first_not_of("0.") == std::string_view::npos)
        return false;
    return true;
  }
  return false;
}

void isolate(HttpAnswer& a) {
  a.set("Cross-Origin-Opener-Policy", "same-origin");
  a.set("Cross-Origin-Embedder-Policy", "require-corp");
  a.set("Cross-Origin-Resource-Policy", "same-origin");
  a.set("X-Content-Type-Options", "nosniff");
}

}  // namespace

HttpAnswer AppFiles::answer(const HttpRequest& req, std::string_view relative) const {
  std::string name(relative);
  if (name.empty() || name.ends_with('/')) name += "index.html";
  std::optional<std::filesystem::path> path = file_inside(folder_, name);
  if (!path) return not_found();
  // The type comes from the plain name, since the ".gz" name would give application/octet-stream.
  FileAnswerRules rules{.content_type = content_type_of(*path)};
  std::optional<std::filesystem::path> packed = file_inside(folder_, name + ".gz");
  HttpAnswer a;
  if (packed && accepts_gzip(req)) {
    rules.etag_suffix = "-gz";
    a = answer_file(req, *packed, rules);
    a.set("Content-Encoding", "gzip");
  } else {
    a = answer_file(req, *path, rules);
  }
  // Set on the plain answer too, so that a shared cache keeps the two encodings apart.
  if (packed) a.set("Vary", "Accept-Encoding");
  a.set("Cache-Control", cache_control_of(*path));
  return a;
}

HttpAnswer AppFiles::serve(const HttpRequest& req) const {
  HttpAnswer a;
  if (req.path == "/app") {
    a.status = 301;
    a.set("Location", req.query.empty() ? "/app/" : "/app/?" + req.query);
  } else {
    // Skips the five characters of "/app/": "/app/js/main.js" becomes "js/main.js".
    a = answer(req, std::string_view(req.path).substr(5));
  }
  isolate(a);
  return a;
}
