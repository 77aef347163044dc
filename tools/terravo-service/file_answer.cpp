/*
 * Turns a request for a file into a status, header fields and, where there is a body, a stretch of
 * the open file. file_inside() resolves a request path to a regular file below a folder, and
 * answer_file() expects a path resolved that way. It takes size and time from the open descriptor,
 * so both describe the file that is sent. A matching condition ends in 304 before Range is looked
 * at; otherwise parse_range() chooses between the whole file, a part and 416. File bytes are not
 * read here: the answer carries the shared descriptor with an offset and a length.
 */
#include "file_answer.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <ctime>

namespace {

using Clock = std::chrono::steady_clock;

// Reads a whole number; a number too large to hold counts as the largest one.
bool read_number(std::string_view text, std::uint64_t& out) {
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // On overflow from_chars leaves out unchanged but still moves past all the digits, so the check
  // below accepts the number: "99999999999999999999" gives UINT64_MAX.
  if (ec == std::errc::result_out_of_range) out = UINT64_MAX;
  return end == text.data() + text.size() && ec != std::errc::invalid_argument;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string http_date(std::time_t t) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[40];
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &tm);
  return text;
}

std::optional<std::time_t> parse_http_date(const std::string& text) {
  std::tm tm{};
  const char* end = strptime(text.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &tm);
  if (end == nullptr || *end != '\0') return std::nullopt;
  // timegm reads the fields as UTC; mktime would shift them by the machine's time zone.
  return timegm(&tm);
}

struct Validators {
  std::string etag;
  std::time_t modified = 0;
};

Validators validators_of(const struct stat& st, const std::string& suffix) {
  // Size and modification time only, so that copies of a pack on several machines (synced with
  // their times kept) answer with the same tag.
  auto modified_ns = static_cast<unsigned long long>(st.st_mtim.tv_sec) * 1'000'000'000ull +
                     static_cast<unsigned long long>(st.st_mtim.tv_nsec);
  char tag[64];
  // The quotes belong to the tag, so it compares directly with header values. A size of 4096
  // modified one second after the epoch gives "1000-3b9aca00".
  std::snprintf(tag, sizeof tag, "\"%llx-%llx%s\"", static_cast<unsigned long long>(st.st_size),
                modified_ns, suffix.c_str());
  return {tag, st.st_mtim.tv_sec};
}

bool etag_listed(std::string_view list, const std::string& etag) {
  while (!list.empty()) {
    std::size_t comma = list.find(',');
    std::string_view item = trim(list.substr(0, comma));
    // If-None-Match compares weakly, so a tag marked W/ matches the same tag without the mark.
    if (item.starts_with("W/")) item.remove_prefix(2);
    if (item == "*" || item == etag) return true;
    list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
  }
  return false;
}

bool not_modified(const HttpRequest& req, const Validators& v) {
  // If-None-Match decides alone when present, even if If-Modified-Since would say otherwise.
  if (req.has("If-None-Match")) return etag_listed(req.header("If-None-Match"), v.etag);
  if (!req.has("If-Modified-Since")) return false;
  auto since = parse_http_date(std::string(req.header("If-Modified-Since")));
  return since && v.modified <= *since;
}

// A Range sent with If-Range counts only while the file is still the one the client had.
bool if_range_holds(const HttpRequest& req, const Validators& v) {
  if (!req.has("If-Range")) return true;
  std::string value(req.header("If-Range"));
  // Only an exact tag will do, since the client joins the part to bytes it already has; a weak tag
  // does not promise equal bytes.
  if (value.starts_with('"')) return value == v.etag;
  if (value.starts_with("W/")) return false;
  auto date = parse_http_date(value);
  return date && *date == v.modified;
}

// Sends one answer's body from the open file, piece by piece, under the fault options. The
// library stops asking for pieces once the server is stopping, so a stop cuts a body within one
// piece.
HttpAnswer text_answer(int status, std::string body) {
  return HttpAnswer::plain(status, std::move(body));
}

HttpAnswer not_modified_answer(std::uint64_t size) {
  HttpAnswer a;
  a.status = 304;
  // A 304 may announce the length a 200 would have.
  a.set("Content-Length", std::to_string(size));
  return a;
}

}  // namespace

HttpAnswer not_found() { return text_answer(404, "Not found\n"); }

std::optional<std::filesystem::path> file_inside(const std::filesystem::path& folder,
                                                 std::string_view relative) {
  // C file calls end a path at its first null byte, so the name opened would differ from the one
  // checked.
  if (relative.find('\0') != std::string_view::npos) return std::nullopt;
  // Running until at passes the size also checks an empty last part: "maps/" yields "maps" and
  // then "", and is refused, as is an empty path.
  for (std::size_t at = 0; at <= relative.size();) {
    std::size_t slash = std::min(relative.find('/', at), relative.size());
    std::string_view part = relative.substr(at, slash - at);
    if (part.empty() || part == "." || part == "..") return std::nullopt;
    at = slash + 1;
  }
  std::error_code ec;
  std::filesystem::path real = std::filesystem::canonical(folder / relative, ec);
  // The added slash keeps a sibling out: "/srv/packs2/a" starts with "/srv/packs" but not with
  // "/srv/packs/".
  if (ec || !real.native().starts_with(folder.native() + '/')) return std::nullopt;
  if (!std::filesystem::is_regular_file(real, ec)) return std::nullopt;
  return real;
}

RangeRequest parse_range(std::string_view header, std::uint64_t size) {
  header = trim(header);
  if (!header.starts_with("bytes=")) return {};
  std::string_view range_set = trim(header.substr(6));
  std::size_t dash = range_set.find('-');
  if (dash == std::string_view::npos || range_set.find(',') != std::string_view::npos) return {};
  std::string_view from = trim(range_set.substr(0, dash)), to = trim(range_set.substr(dash + 1));
  std::uint64_t first = 0, last = 0;
  if (from.empty()) {
    // A suffix: the last `to` bytes.
    if (!read_number(to, last)) return {};
    if (last == 0 || size == 0) return {RangeRequest::Kind::unsatisfiable};
    // For the last 500 of 1000 bytes this gives 500 to 999. With a size of 200 the minimum stops
    // the subtraction from wrapping, and the part is 0 to 199.
    return {RangeRequest::Kind::part, size - std::min(last, size), size - 1};
  }
  if (!read_number(from, first)) return {};
  if (to.empty()) {
    // An open end becomes the largest number and is cut to the file below: "bytes=900-" of 1000
    // bytes gives 900 to 999.
    last = UINT64_MAX;
  } else if (!read_number(to, last) || last < first) {
    return {};
  }
  // An empty file ends here whatever the start, so size - 1 below cannot wrap.
  if (first >= size) return {RangeRequest::Kind::unsatisfiable};
  return {RangeRequest::Kind::part, first, std::min(last, size - 1)};
}

HttpAnswer answer_file(const HttpRequest& req, const std::filesystem::path& path,
                       const FileAnswerRules& rules) {
  // The name is fully resolved, so a link put in its place since then is not followed.
  auto file = std::make_shared<UniqueFd>(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  struct stat st {};
  if (!file->ok() || ::fstat(file->get(), &st) != 0 || !S_ISREG(st.st_mode)) return not_found();

  const auto size = static_cast<std::uint64_t>(st.st_size);
  Validators v = validators_of(st, rules.etag_suffix);
  HttpAnswer a;
  if (not_modified(req, v)) {
    a = not_modified_answer(size);
  } else {
    RangeRequest range;
    if (rules.ranges && req.has("Range") && (!rules.check_if_range || if_range_holds(req, v)))
      range = parse_range(req.header("Range"), size);
    if (range.kind == RangeRequest::Kind::unsatisfiable) {
      a = text_answer(416, "Range not satisfiable\n");
      a.set("Content-Range", "bytes */" + std::to_string(size));
    } else {
      FileBody body{.file = file, .offset = 0, .length = size, .fault = rules.fault};
      if (range.kind == RangeRequest::Kind::part) {
        a.status = 206;
        body.offset = range.first;
        // Both ends are inclusive, so 0 to 499 is 500 bytes.
        body.length = range.last - range.first + 1;
        a.set("Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                   std::to_string(range.last) + "/" + std::to_string(size));
      }
      a.set("Content-Type", rules.content_type);
      // An empty file leaves the answer without a file body, so a FileBody set here has at least
      // one byte.
      if (body.length > 0) a.file = std::move(body);
    }
  }
  a.set("ETag", v.etag);
  a.set("Last-Modified", http_date(v.modified));
  if (rules.ranges) a.set("Accept-Ranges", "bytes");
  return a;
}
