// terravo-service: hosts map packs and answers the app's service requests (link validation,
// shortcut list, app-info file, help page); optionally hosts the browser edition and proxies
// its pack downloads. It keeps no state of its own.
#include <sys/resource.h>

#include <csignal>
#include <cstdio>

#include "app_files.h"
#include "config.h"
#include "faults.h"
#include "http_server.h"
#include "options.h"
#include "pack_files.h"
#include "pack_proxy.h"
#include "request_log.h"
#include "service_answers.h"
#include "service_routes.h"
#include "trusted_proxies.h"

namespace {

// Each connection may hold a socket, a file and a connection to a proxy's target; the total
// is kept to what the descriptor limit allows, raised as far as it may go.
void fit_connections_to_descriptors(ServerLimits& limits) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
  getrlimit(RLIMIT_NOFILE, &limit);
  if (limit.rlim_cur == RLIM_INFINITY) return;
  auto fit = static_cast<std::size_t>(limit.rlim_cur > 128 ? (limit.rlim_cur - 64) / 2 : 32);
  limits.max_connections = std::min(limits.max_connections, fit);
}

std::string address_in_url(const std::string& address) {
  return address.find(':') == std::string::npos ? address : "[" + address + "]";
}

Link own_address(const ServiceOptions& o, int port) {
  if (!o.public_url.empty()) return *parse_link(o.public_url);
  return *parse_link("http://" + address_in_url(o.bind) + ":" + std::to_string(port) + "/");
}

// Exit statuses: 2 for a usage error (options, config, folders), 1 for a failure at run time.
int fail(const std::string& message, int status = 2) {
  std::fprintf(stderr, "terravo-service: %s\n", message.c_str());
  return status;
}

// Checks what the options name before anything is opened for serving.
std::string check_options(const ServiceOptions& o, std::filesystem::path& packs,
                          std::filesystem::path& app) {
  std::error_code ec;
  if (!o.app_dir.empty()) {
    app = std::filesystem::canonical(o.app_dir, ec);
    if (ec || !std::filesystem::is_directory(app)) return o.app_dir.string() + ": no such folder";
  }
  packs = std::filesystem::canonical(o.root / "packs", ec);
  if (ec || !std::filesystem::is_directory(packs))
    return (o.root / "packs").string() + ": no such folder";
  if (!o.public_url.empty()) {
    std::optional<Link> url = parse_link(o.public_url);
    if (!url || o.public_url.find("://") == std::string::npos ||
        o.public_url.find_first_of("?#") != std::string::npos)
      return "--public-url must look like https://host[:port][/path]";
  }
  return "";
}

// The config's limits, then the options' over them.
std::string apply_limits(const ServiceConfig& config, ServiceOptions& o) {
  for (const auto& [key, value] : config.limits)
    if (std::string error = apply_limit(key, value, o); !error.empty())
      return o.config_file.string() + ": limit \"" + key + "\" " + error;
  if (!config.proxy.empty()) o.proxy.enabled = config.proxy != "off";
  for (const auto& [key, value] : o.limit_options) {
    if (key == "proxy") {
      o.proxy.enabled = value != "off";
    } else {
      apply_limit(key, std::stoull(value), o);
    }
  }
  return "";
}

// The config's proxies and the options' together.
std::string read_trusted_proxies(const ServiceConfig& config, const ServiceOptions& o,
                                 TrustedProxies& out) {
  for (const std::string& address : config.trusted_proxies)
    if (!out.add(address))
      return o.config_file.string() + ": \"trusted_proxies\" holds \"" + address +
             "\", which is not an IP address";
  for (const std::string& address : o.trusted_proxies)
    if (!out.add(address)) return "--trusted-proxy takes an IP address, not \"" + address + "\"";
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  ParsedOptions parsed = parse_options({argv, static_cast<std::size_t>(argc)});
  if (parsed.version) {
    std::printf("terravo-service %s\n", TERRAVO_VERSION);
    return 0;
  }
  if (!parsed.options) {
    if (parsed.error.empty()) {
      std::fputs(usage_text(), stdout);
      return 0;
    }
    fail(parsed.error);
    std::fputs(usage_text(), stderr);
    return 2;
  }
  ServiceOptions o = *parsed.options;
  std::filesystem::path packs, app;
  if (std::string error = check_options(o, packs, app); !error.empty()) return fail(error);
  ServiceConfig config;
  std::string error;
  if (!o.config_file.empty() && !load_config(o.config_file, config, error)) return fail(error);
  if (error = apply_limits(config, o); !error.empty()) return fail(error);
  std::unique_ptr<RequestLog> log = RequestLog::open(o.log_file, o.log_user_agent, error);
  if (!log) return fail(error);

  TrustedProxies trusted;
  if (error = read_trusted_proxies(config, o, trusted); !error.empty()) return fail(error);

  std::signal(SIGPIPE, SIG_IGN);
  fit_connections_to_descriptors(o.limits);
  HttpServer server(o.limits, trusted, static_cast<std::size_t>(o.threads), *log);
  if (error = server.listen(o.bind, o.port); !error.empty())
    return fail("cannot listen on " + o.bind + ":" + std::to_string(o.port) + ": " + error, 1);
  int port = server.port();

  Faults faults(o.faults);
  PackFiles pack_files(packs, faults);
  ServiceAnswers answers(config, own_address(o, port), !o.public_url.empty(), pack_files);
  std::optional<AppFiles> app_files;
  if (!app.empty()) app_files.emplace(app);
  std::optional<PackProxy> proxy;
  if (o.proxy.enabled)
    proxy.emplace(server.io(), o.proxy, config.allow_hosts, answers, pack_files, o.faults.lookups);
  ServiceRoutes routes(faults, pack_files, answers, app_files ? &*app_files : nullptr,
                       proxy ? &*proxy : nullptr);
  server.set_route([&routes](const HttpRequest& req, Reply reply) { routes.answer(req, reply); });

  std::printf("listening on http://%s:%d\n", address_in_url(o.bind).c_str(), port);
  std::fflush(stdout);
  server.run();
  return 0;
}
