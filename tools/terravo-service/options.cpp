/*
 * Turns the argument list into a ServiceOptions and stops at the first error. parse_options takes
 * names from an ArgReader and hands each to apply_option, which takes that option's values from
 * the same reader. Limit options go through limit_keys to apply_limit, the setter the config's
 * values also use, so both sources obey the same ranges. An accepted limit is set at once and also
 * recorded in limit_options, because main applies the config afterwards and then needs to put the
 * options back on top.
 */
#include "options.h"

#include <algorithm>
#include <boost/asio/ip/address.hpp>
#include <charconv>
#include <string_view>
#include <type_traits>

namespace {

// Accepts plain decimal digits and nothing else: from_chars takes no sign or leading space for an
// unsigned type, and the end check turns away "12x". A number beyond 64 bits fails through `ec`.
// After a failure `out` may still have been written, as it is with 12 for "12x", so callers must
// look at the result first.
bool parse_number(std::string_view text, std::uint64_t& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

// Both bounds are inclusive, and `high` must fit an int for the cast to keep the value. On failure
// `out` keeps what it had.
bool parse_in_range(std::string_view text, std::uint64_t low, std::uint64_t high, int& out) {
  std::uint64_t n = 0;
  if (!parse_number(text, n) || n < low || n > high) return false;
  out = static_cast<int>(n);
  return true;
}

// A location goes out as a header as it stands, so it must not be able to end the header.
bool is_header_value(std::string_view text) {
  // Leaves 0x21 to 0x7e: CR and LF would end the header line, and spaces, DEL and bytes from 0x80
  // up are refused with them.
  return !text.empty() &&
         std::ranges::all_of(text, [](unsigned char c) { return c > 0x20 && c < 0x7f; });
}

// Walks the argument list; each option takes a fixed number of values.
class ArgReader {
 public:
  // Keeps a view of the arguments rather than a copy, so the argument array must outlive the
  // reader and the views it hands out.
  explicit ArgReader(std::span<char* const> args) : args_(args) {}
  bool done() const { return next_ >= args_.size(); }
  // Has no bounds check of its own: done() or has_values() must have shown that an argument is
  // left.
  std::string_view take() { return args_[next_++]; }
  // Counts what is left without looking at it, so a value may itself start with "--": after
  // "--bind --port" the address is "--port".
  bool has_values(std::size_t n) const { return next_ + n <= args_.size(); }

 private:
  std::span<char* const> args_;
  // Starts past the program name. With an empty list done() is true at once, since 1 >= 0.
  std::size_t next_ = 1;
};

// Each limit's option and the config key it overrides.
constexpr std::pair<std::string_view, std::string_view> limit_keys[] = {
    {"--head-timeout", "head_timeout_seconds"},
    {"--idle-timeout", "idle_timeout_seconds"},
    {"--send-timeout", "send_timeout_seconds"},
    {"--max-connections", "max_connections"},
    {"--max-connections-per-client", "max_connections_per_client"},
    {"--max-body-bytes", "max_body_bytes"},
    {"--max-head-bytes", "max_head_bytes"},
    {"--max-line-bytes", "max_line_bytes"},
    {"--max-header-lines", "max_header_lines"},
    {"--proxy-per-client", "proxy_per_client"},
    {"--proxy-per-client-per-hour", "proxy_per_client_per_hour"},
    {"--proxy-at-once", "proxy_at_once"},
    {"--max-pack-bytes", "max_pack_bytes"}};

// Sets the limit that the option `name` stands for and returns why not on failure. Going through
// apply_limit now, although main applies the value again later, lets a bad range be reported under
// the option's own name.
std::string apply_limit_option(std::string_view name, std::string_view value, ServiceOptions& o) {
  for (auto [option, key] : limit_keys) {
    if (option != name) continue;
    std::uint64_t n = 0;
    if (!parse_number(value, n)) return std::string(name) + " takes a whole number";
    if (std::string error = apply_limit(key, n, o); !error.empty())
      return std::string(name) + ": " + error;
    // Recorded only once accepted, so main can convert the text with std::stoull without a further
    // check. Repeats are recorded in order, and the last one wins both here and when they are
    // applied again.
    o.limit_options.emplace_back(key, value);
    return "";
  }
  return "unknown option " + std::string(name);
}

// HOST and its answers, one lookup's addresses comma-separated, the lookups '/'-separated.
std::string add_fake_lookup(std::string_view host, std::string_view text, FaultOptions& f) {
  // Built aside and added to `f` only when all of it has parsed, so a bad address leaves the
  // earlier lookups as they were.
  FaultOptions::LookupForHost lookup{.host = std::string(host), .answers = {}};
  for (std::string_view rest = text; !rest.empty() || lookup.answers.empty();) {
    std::size_t slash = rest.find('/');
    std::string_view one = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    auto& addresses = lookup.answers.emplace_back();
    // The `<=` is what catches missing addresses: for an empty part, or after a trailing comma,
    // `at` equals the size and one more round tries to parse "". Hence no stored list is ever
    // empty. After the last address `comma` is the size, so `at` passes it and the loop ends.
    for (std::size_t at = 0; at <= one.size();) {
      std::size_t comma = std::min(one.find(',', at), one.size());
      boost::system::error_code ec;
      std::string address(one.substr(at, comma - at));
      boost::asio::ip::make_address(address, ec);
      if (ec) return "--fault-lookup takes a host and addresses such as 127.0.0.1,::1/127.0.0.1";
      // Stored as text, but known to parse: PackProxy::fake_lookup converts it again without an
      // error code and relies on this check.
      addresses.push_back(address);
      at = comma + 1;
    }
  }
  f.lookups.push_back(std::move(lookup));
  return "";
}

// Applies one option, taking its values from `in`; an empty result means success. Limit options
// are picked out by the shape of their name, the others by the table below.
std::string apply_option(std::string_view name, ArgReader& in, ServiceOptions& o) {
  // "--proxy" has no trailing dash and so passes on to the table, while "--proxy-at-once" is a
  // limit. A new option whose name fits one of these patterns has to be in limit_keys, or it is
  // reported as unknown.
  if (name.starts_with("--max-") || name.ends_with("-timeout") || name.starts_with("--proxy-")) {
    if (!in.has_values(1)) return std::string(name) + " needs a value";
    return apply_limit_option(name, in.take(), o);
  }
  // The counts must match the number of take() calls in the branches below, as the check against
  // this table is the only thing that keeps those calls inside the argument list.
  static constexpr std::pair<std::string_view, std::size_t> arity[] = {
      {"--root", 1},
      {"--port", 1},
      {"--bind", 1},
      {"--public-url", 1},
      {"--config", 1},
      {"--log", 1},
      {"--threads", 1},
      {"--fault-after-bytes", 1},
      {"--fault-times", 1},
      {"--fault-status", 2},
      {"--fault-redirect", 2},
      {"--log-user-agent", 0},
      {"--slow-bytes-per-second", 1},
      {"--ignore-ranges", 0},
      {"--fault-ignore-if-range", 0},
      {"--fault-lookup", 2},
      {"--app", 1},
      {"--proxy", 1},
      {"--trusted-proxy", 1}};
  // SIZE_MAX marks a name that was not found; 0 cannot, since it is the count of a plain switch
  // such as "--ignore-ranges".
  std::size_t needed = SIZE_MAX;
  for (auto [option, count] : arity)
    if (option == name) needed = count;
  if (needed == SIZE_MAX) return "unknown option " + std::string(name);
  if (!in.has_values(needed)) return std::string(name) + " needs a value";

  std::uint64_t n = 0;
  if (name == "--root") {
    o.root = in.take();
  } else if (name == "--port") {
    if (!parse_in_range(in.take(), 0, 65535, o.port)) return "--port takes 0 to 65535";
  } else if (name == "--bind") {
    o.bind = in.take();
  } else if (name == "--public-url") {
    o.public_url = in.take();
  } else if (name == "--config") {
    o.config_file = in.take();
  } else if (name == "--log") {
    o.log_file = in.take();
  } else if (name == "--threads") {
    // Each connection may hold a socket and a pack file open, and descriptors stay below 1024.
    if (!parse_in_range(in.take(), 1, max_threads, o.threads))
      return "--threads takes 1 to " + std::to_string(max_threads);
  } else if (name == "--fault-after-bytes") {
    // 0 is accepted, and the optional then holds 0, which is not the same as the option being left
    // out.
    if (!parse_number(in.take(), n)) return "--fault-after-bytes takes a byte count";
    o.faults.drop_after_bytes = n;
  } else if (name == "--fault-times") {
    int times = 0;
    if (!parse_in_range(in.take(), 1, 1000000, times)) return "--fault-times takes a count";
    o.faults.drop_times = static_cast<unsigned>(times);
  } else if (name == "--fault-status") {
    // Each use adds an entry, so the option can name several paths. The code is taken first and
    // the path second, the reverse of "--fault-redirect".
    FaultOptions::StatusForPath f;
    if (!parse_in_range(in.take(), 200, 599, f.status)) return "--fault-status takes 200 to 599";
    f.path = in.take();
    if (!f.path.starts_with('/')) return "--fault-status takes a path starting with /";
    o.faults.status_for_path.push_back(f);
  } else if (name == "--fault-redirect") {
    // Braced initializers are evaluated left to right, so the first take() is surely the path and
    // the second the location. As arguments of an ordinary function call their order would be
    // open.
    FaultOptions::RedirectForPath f{.path = std::string(in.take()),
                                    .location = std::string(in.take())};
    if (!f.path.starts_with('/')) return "--fault-redirect takes a path starting with /";
    if (!is_header_value(f.location))
      return "--fault-redirect takes a location without spaces or control characters";
    o.faults.redirect_for_path.push_back(f);
  } else if (name == "--log-user-agent") {
    o.log_user_agent = true;
  } else if (name == "--slow-bytes-per-second") {
    // 0 is refused because bytes_per_second uses it to mean full speed.
    if (!parse_number(in.take(), n) || n == 0)
      return "--slow-bytes-per-second takes a positive count";
    o.faults.bytes_per_second = n;
  } else if (name == "--ignore-ranges") {
    o.faults.ignore_ranges = true;
  } else if (name == "--fault-ignore-if-range") {
    o.faults.ignore_if_range = true;
  } else if (name == "--fault-lookup") {
    // The declarators are initialized in order, so the host is the first value taken.
    std::string_view host = in.take(), answers = in.take();
    if (std::string error = add_fake_lookup(host, answers, o.faults); !error.empty()) return error;
  } else if (name == "--app") {
    o.app_dir = in.take();
  } else if (name == "--proxy") {
    std::string_view mode = in.take();
    if (mode != "off" && mode != "allow_hosts") return "--proxy takes off or allow_hosts";
    o.proxy.enabled = mode == "allow_hosts";
    // Recorded beside the numeric limits so that it too overrides the config. Its value is a word,
    // so main has to handle the key "proxy" before it converts values to numbers.
    o.limit_options.emplace_back("proxy", mode);
  } else if (name == "--trusted-proxy") {
    // Only collected here; main's read_trusted_proxies finds out whether it is an IP address.
    o.trusted_proxies.emplace_back(in.take());
  }
  return "";
}

}  // namespace

// Range-checks `n` and stores it in the field for `key`; a refused value leaves the field
// unchanged. The range messages don't name the limit, because each caller puts its own name in
// front: the option, or the config file and key.
std::string apply_limit(std::string_view key, std::uint64_t n, ServiceOptions& o) {
  ServerLimits& l = o.limits;
  ProxyLimits& p = o.proxy;
  // Returns std::string explicitly on both paths, as a lambda with a deduced return type needs
  // them to agree.
  auto seconds = [&](std::chrono::seconds& out) {
    if (n < 1 || n > 3600) return std::string("takes 1 to 3600 seconds");
    out = std::chrono::seconds(n);
    return std::string();
  };
  // Generic because the limits differ in type; the value is cast to the type of the field. The
  // bounds are inclusive and go into the message: 100 for max_line_bytes gives "takes 256 to
  // 1048576".
  auto count = [&](auto& out, std::uint64_t low, std::uint64_t high) {
    if (n < low || n > high) return "takes " + std::to_string(low) + " to " + std::to_string(high);
    out = static_cast<std::remove_reference_t<decltype(out)>>(n);
    return std::string();
  };
  if (key == "head_timeout_seconds") return seconds(l.head_timeout);
  if (key == "idle_timeout_seconds") return seconds(l.idle_timeout);
  if (key == "send_timeout_seconds") return seconds(l.send_timeout);
  if (key == "max_connections") return count(l.max_connections, 1, 1000000);
  if (key == "max_connections_per_client") return count(l.max_connections_per_client, 1, 1000000);
  if (key == "max_body_bytes") return count(l.max_body_bytes, 1024, 64 * 1024 * 1024);
  if (key == "max_head_bytes") return count(l.max_head_bytes, 1024, 1024 * 1024);
  if (key == "max_line_bytes") return count(l.max_line_bytes, 256, 1024 * 1024);
  if (key == "max_header_lines") return count(l.max_header_lines, 1, 10000);
  if (key == "proxy_per_client") return count(p.per_client, 1, 10000);
  if (key == "proxy_per_client_per_hour") return count(p.per_client_per_hour, 1, 1000000);
  if (key == "proxy_at_once") return count(p.at_once, 1, 100000);
  // The upper bound is the whole range of the type, so 0 is the only number refused.
  if (key == "max_pack_bytes") return count(p.max_pack_bytes, 1, UINT64_MAX);
  return "unknown limit \"" + std::string(key) + "\"";
}

// Reads left to right, so an error before "--help" or "--version" is reported instead of them, and
// nothing after them is looked at.
ParsedOptions parse_options(std::span<char* const> args) {
  ServiceOptions o;
  ArgReader in(args);
  while (!in.done()) {
    std::string_view name = in.take();
    // Neither options nor an error: main takes this pair as a request for help, prints the usage
    // to stdout and exits with 0.
    if (name == "--help" || name == "-h") return {};
    if (name == "--version") return {.version = true};
    if (std::string error = apply_option(name, in, o); !error.empty()) return {{}, error};
  }
  // Checked after the loop so that the options may come in any order. An empty root and the
  // initial port of -1 mean "not given"; port 0 passes, being a valid choice.
  if (o.root.empty()) return {{}, "--root is required"};
  if (o.port < 0) return {{}, "--port is required"};
  return {o, ""};
}

// The defaults and ranges are written out by hand, so a change to options.h or to the range checks
// above has to be repeated here.
const char* usage_text() {
  return "usage: terravo-service --root DIR --port P [--bind ADDR] [--public-url URL]\n"
         "                       [--config FILE] [--log FILE] [--threads N] [--app DIR]\n"
         "                       [--proxy MODE] [--trusted-proxy ADDR] [limits]\n"
         "                       [test aids]\n"
         "  --root DIR        serve the files under DIR/packs/\n"
         "  --port P          TCP port; 0 picks a free one\n"
         "  --bind ADDR       address to listen on (default 127.0.0.1)\n"
         "  --public-url URL  the address clients use, e.g. https://maps.example.org;\n"
         "                    links to packs are validated against it\n"
         "  --config FILE     JSON: allow_hosts, shortcuts, app_info, limits, proxy,\n"
         "                    trusted_proxies\n"
         "  --log FILE        request lines go here (default stderr)\n"
         "  --threads N       answers in progress at once, 1 to 400 (default 400); further\n"
         "                    requests wait their turn\n"
         "  --app DIR         serve the built web app in DIR at /app/\n"
         "  --proxy MODE      the pack proxy /0/fetch: allow_hosts (default) or off\n"
         "  --trusted-proxy ADDR  a front proxy at ADDR whose X-Forwarded-For names the\n"
         "                    client (repeatable)\n"
         "  --version         print the version and exit\n"
         "limits (config \"limits\" keys in brackets; see docs/hosting.md):\n"
         "  --head-timeout S                 a request head must arrive within S seconds (10)\n"
         "  --idle-timeout S                 an idle kept-alive connection is closed (10)\n"
         "  --send-timeout S                 a client taking no bytes for S s is dropped (30)\n"
         "  --max-connections N              connections in total (10000)\n"
         "  --max-connections-per-client N   connections from one address (256)\n"
         "  --max-body-bytes N               request body, chunked or not (65536)\n"
         "  --max-head-bytes N               whole request head (32768)\n"
         "  --max-line-bytes N               request line and each header line (8192)\n"
         "  --max-header-lines N             header lines in one request (100)\n"
         "  --proxy-per-client N             proxied transfers at once per address (4)\n"
         "  --proxy-per-client-per-hour N    proxied transfers an hour per address (120)\n"
         "  --proxy-at-once N                proxied transfers at once in total (64)\n"
         "  --max-pack-bytes N               largest proxied pack (2 GiB)\n"
         "test aids, off unless given:\n"
         "  --fault-after-bytes N [--fault-times K]  cut the first K GETs of each file\n"
         "                                           after N body bytes (K default 1)\n"
         "  --fault-status CODE PATH                 answer CODE for PATH (repeatable)\n"
         "  --fault-redirect PATH LOCATION           answer 302 to LOCATION for PATH\n"
         "                                           (repeatable)\n"
         "  --slow-bytes-per-second N                throttle file bodies\n"
         "  --ignore-ranges                          answer range requests with the whole file\n"
         "  --fault-ignore-if-range                  honour Range even when If-Range no longer\n"
         "                                           matches the file\n"
         "  --log-user-agent                         end each request line with ua=\"...\"\n"
         "  --fault-lookup HOST A[,A...][/A...]      the pack proxy's lookups of HOST answer\n"
         "                                           these addresses, one '/' part per lookup\n";
}
