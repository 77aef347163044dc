#include "pack_files.h"

#include <fcntl.h>
#include <httplib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

#include "platform/unique_fd.h"
#include "request_log.h"

namespace {

using Clock = std::chrono::steady_clock;

// Reads a whole number; a number too large to hold counts as the largest one.
bool read_number(std::string_view text, std::uint64_t& out) {
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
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
  return timegm(&tm);
}

struct Validators {
  std::string etag;
  std::time_t modified = 0;
};

Validators validators_of(const struct stat& st) {
  // Size and modification time only, so that copies of a pack on several machines (synced with
  // their times kept) answer with the same tag.
  auto modified_ns = static_cast<unsigned long long>(st.st_mtim.tv_sec) * 1'000'000'000ull +
                     static_cast<unsigned long long>(st.st_mtim.tv_nsec);
  char tag[64];
  std::snprintf(tag, sizeof tag, "\"%llx-%llx\"", static_cast<unsigned long long>(st.st_size),
                modified_ns);
  return {tag, st.st_mtim.tv_sec};
}

bool etag_listed(std::string_view list, const std::string& etag) {
  while (!list.empty()) {
    std::size_t comma = list.find(',');
    std::string_view item = trim(list.substr(0, comma));
    if (item.starts_with("W/")) item.remove_prefix(2);
    if (item == "*" || item == etag) return true;
    list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
  }
  return false;
}

bool not_modified(const httplib::Request& req, const Validators& v) {
  if (req.has_header("If-None-Match"))
    return etag_listed(req.get_header_value("If-None-Match"), v.etag);
  if (!req.has_header("If-Modified-Since")) return false;
  auto since = parse_http_date(req.get_header_value("If-Modified-Since"));
  return since && v.modified <= *since;
}

// A Range sent with If-Range counts only while the file is still the one the client had.
bool if_range_holds(const httplib::Request& req, const Validators& v) {
  if (!req.has_header("If-Range")) return true;
  std::string value = req.get_header_value("If-Range");
  if (value.starts_with('"')) return value == v.etag;
  if (value.starts_with("W/")) return false;
  auto date = parse_http_date(value);
  return date && *date == v.modified;
}

std::string content_type_of(const std::filesystem::path& file) {
  std::string ext = file.extension().string();
  if (ext == ".zip") return "application/zip";
  if (ext == ".trvo" || ext == ".txt") return "text/plain; charset=utf-8";
  if (ext == ".json") return "application/json";
  if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
  if (ext == ".png") return "image/png";
  return "application/octet-stream";
}

// Sends one answer's body from the open file, piece by piece, under the fault options. The
// library stops asking for pieces once the server is stopping, so a stop cuts a body within one
// piece.
class BodyStream {
 public:
  BodyStream(std::unique_ptr<UniqueFd> file, std::uint64_t start, BodyFault fault)
      : file_(std::move(file)), start_(start), fault_(fault) {}

  bool send(std::size_t offset, std::size_t length, httplib::DataSink& sink) {
    std::size_t n = std::min(length, buffer_.size());
    if (fault_.drop_after_bytes) {
      if (sent_ >= *fault_.drop_after_bytes) return false;
      n = std::min<std::uint64_t>(n, *fault_.drop_after_bytes - sent_);
    }
    if (fault_.bytes_per_second > 0) {
      n = std::min<std::uint64_t>(n, std::max<std::uint64_t>(1, fault_.bytes_per_second / 20));
      wait_for_turn();
    }
    ssize_t got = ::pread(file_->get(), buffer_.data(), n, static_cast<off_t>(start_ + offset));
    // A file that shrank under us cannot give what the headers promised.
    if (got <= 0 || !sink.write(buffer_.data(), static_cast<std::size_t>(got))) return false;
    sent_ += static_cast<std::uint64_t>(got);
    current_trace().streamed_bytes = sent_;
    return true;
  }

 private:
  // Throttled bodies keep to the byte rate measured from the start of the body.
  void wait_for_turn() const {
    auto due =
        began_ + std::chrono::nanoseconds(sent_ * 1'000'000'000ull / fault_.bytes_per_second);
    std::this_thread::sleep_until(due);
  }

  std::unique_ptr<UniqueFd> file_;
  std::uint64_t start_;
  BodyFault fault_;
  std::vector<char> buffer_ = std::vector<char>(64 * 1024);
  std::uint64_t sent_ = 0;
  Clock::time_point began_ = Clock::now();
};

void answer_not_found(httplib::Response& res) {
  res.status = 404;
  res.set_content("Not found\n", "text/plain; charset=utf-8");
}

}  // namespace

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
    return {RangeRequest::Kind::part, size - std::min(last, size), size - 1};
  }
  if (!read_number(from, first)) return {};
  if (to.empty()) {
    last = UINT64_MAX;
  } else if (!read_number(to, last) || last < first) {
    return {};
  }
  if (first >= size) return {RangeRequest::Kind::unsatisfiable};
  return {RangeRequest::Kind::part, first, std::min(last, size - 1)};
}

std::optional<std::filesystem::path> PackFiles::find(std::string_view relative) const {
  if (relative.empty() || relative.find('\0') != std::string_view::npos) return std::nullopt;
  for (std::size_t at = 0; at <= relative.size();) {
    std::size_t slash = std::min(relative.find('/', at), relative.size());
    std::string_view part = relative.substr(at, slash - at);
    if (part.empty() || part == "." || part == "..") return std::nullopt;
    at = slash + 1;
  }
  std::error_code ec;
  std::filesystem::path real = std::filesystem::canonical(folder_ / relative, ec);
  if (ec) return std::nullopt;
  if (!real.native().starts_with(folder_.native() + '/')) return std::nullopt;
  if (!std::filesystem::is_regular_file(real, ec)) return std::nullopt;
  return real;
}

void PackFiles::serve(const httplib::Request& req, httplib::Response& res,
                      std::string_view relative) const {
  auto path = find(relative);
  if (!path) return answer_not_found(res);
  // The name is fully resolved, so a link put in its place since then is not followed.
  auto file = std::make_unique<UniqueFd>(::open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  struct stat st {};
  if (!file->ok() || ::fstat(file->get(), &st) != 0 || !S_ISREG(st.st_mode))
    return answer_not_found(res);

  const auto size = static_cast<std::uint64_t>(st.st_size);
  Validators v = validators_of(st);
  res.set_header("ETag", v.etag);
  res.set_header("Last-Modified", http_date(v.modified));
  if (!faults_.ignore_ranges()) res.set_header("Accept-Ranges", "bytes");
  if (not_modified(req, v)) {
    res.status = 304;
    // Left alone, the library would announce a length of 0, which a 304 may not claim.
    res.set_header("Content-Length", std::to_string(size));
    return;
  }

  RangeRequest range;
  if (!faults_.ignore_ranges() && req.has_header("Range") && if_range_holds(req, v))
    range = parse_range(req.get_header_value("Range"), size);
  if (range.kind == RangeRequest::Kind::unsatisfiable) {
    res.status = 416;
    res.set_header("Content-Range", "bytes */" + std::to_string(size));
    res.set_content("Range not satisfiable\n", "text/plain; charset=utf-8");
    return;
  }
  std::uint64_t first = 0, length = size;
  res.status = 200;
  if (range.kind == RangeRequest::Kind::part) {
    first = range.first;
    length = range.last - range.first + 1;
    res.status = 206;
    res.set_header("Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                        std::to_string(range.last) + "/" + std::to_string(size));
  }
  std::string type = content_type_of(*path);
  // The library announces no length for an empty streamed body, so an empty file is sent as an
  // ordinary empty body.
  if (length == 0) return res.set_content("", type);

  BodyFault fault = req.method == "GET" ? faults_.body_fault_for(path->string()) : BodyFault{};
  auto body = std::make_shared<BodyStream>(std::move(file), first, fault);
  current_trace().streamed = true;
  res.set_content_provider(length, type,
                           [body](std::size_t offset, std::size_t n, httplib::DataSink& sink) {
                             return body->send(offset, n, sink);
                           });
}
