/*
 * Writes one line per request to a file or stderr. The text values of a request go through
 * printable first, and the finished line is put out under a lock, so requests on several threads
 * cannot mix their lines.
 */
#include "request_log.h"

#include <ctime>
#include <string_view>

namespace {

std::string utc_timestamp() {
  auto now = std::chrono::system_clock::now();
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // The part below a second: 1700000000123 ms leaves 123.
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) % 1000;
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char text[40];
  std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &tm);
  std::snprintf(text + n, sizeof text - n, ".%03dZ", static_cast<int>(ms.count()));
  return text;
}

std::string duration_text(const std::optional<std::chrono::steady_clock::duration>& t) {
  if (!t) return "-";
  std::chrono::duration<double, std::milli> took = *t;
  char text[32];
  std::snprintf(text, sizeof text, "%.1fms", took.count());
  return text;
}

// Bytes outside printable ASCII, spaces and `also_escaped` become %pan_x.
std::string printable(std::string_view text, std::string_view also_escaped) {
  std::string out;
  for (unsigned char c : text) {
    if (c > 0x20 && c < 0x7f && also_escaped.find(static_cast<char>(c)) == std::string_view::npos) {
      out += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  // An empty value becomes a dash, so that the number of fields in a line stays the same.
  return out.empty() ? "-" : out;
}

}  // namespace

std::string printable_target(std::string_view target) { return printable(target, ""); }

std::unique_ptr<RequestLog> RequestLog::open(const std::filesystem::path& file, bool user_agent,
                                             std::string& error) {
  // stderr is not the log's to close, so its deleter does nothing.
  if (file.empty())
    return std::unique_ptr<RequestLog>(
        new RequestLog(File(stderr, [](std::FILE*) { return 0; }), user_agent));
  // Append mode keeps the lines of earlier runs; error is set only when the open fails.
  File f(std::fopen(file.c_str(), "a"), &std::fclose);
  if (!f) {
    error = file.string() + ": cannot open for writing";
    return nullptr;
  }
  return std::unique_ptr<RequestLog>(new RequestLog(std::move(f), user_agent));
}

void RequestLog::write(const LoggedRequest& e) {
  std::string line = utc_timestamp() + ' ' + printable_target(e.client) + ' ' +
                     printable_target(e.method) + ' ' + printable_target(e.target) + ' ' +
                     std::to_string(e.status) + ' ' + std::to_string(e.bytes) + ' ' +
                     duration_text(e.took) + (e.cut ? " cut" : "");
  // Within the quotes a '"' is escaped too, so that the value cannot end early.
  if (user_agent_) line += " ua=\"" + printable(e.user_agent, "\"") + '"';
  line += '\n';
  // The line is built before the lock is taken, which is then held only for the output. The flush
  // puts each line out at once instead of leaving it in the buffer.
  std::lock_guard lock(mutex_);
  std::fputs(line.c_str(), file_.get());
  std::fflush(file_.get());
}
