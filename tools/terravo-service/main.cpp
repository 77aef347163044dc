// terravo-service: hosts map packs and answers the app's service requests (link validation,
// shortcut list, app-info file, help page). It keeps no state of its own.
#include <httplib.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/select.h>
#include <sys/socket.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <semaphore>
#include <thread>

#include "config.h"
#include "faults.h"
#include "options.h"
#include "pack_files.h"
#include "request_log.h"
#include "service_answers.h"

namespace {

constexpr std::size_t max_request_body = 64 * 1024;
constexpr int listen_backlog = 1024;

// Serves at most `n` connections at once. The accepting thread waits for a free worker, so
// further connections wait in the kernel's listen queue instead of piling up in memory.
class ConnectionQueue : public httplib::TaskQueue {
 public:
  explicit ConnectionQueue(int n) : pool_(static_cast<std::size_t>(n)), free_(n) {}

  void enqueue(std::function<void()> fn) override {
    free_.acquire();
    pool_.enqueue([this, fn = std::move(fn)] {
      fn();
      free_.release();
    });
  }
  void shutdown() override { pool_.shutdown(); }

 private:
  httplib::ThreadPool pool_;
  std::counting_semaphore<> free_;
};

// The library waits on sockets with select(), which cannot watch descriptors at or above
// FD_SETSIZE; keeping the limit below it makes accept() wait instead.
void keep_descriptors_selectable() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, FD_SETSIZE);
  setrlimit(RLIMIT_NOFILE, &limit);
}

sigset_t stop_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  return set;
}

void set_limits(httplib::Server& server, int threads, int& listen_socket) {
  // An idle kept-alive connection or a request still arriving holds a stop back until these
  // times run out, so they stay short.
  server.set_read_timeout(5, 0);
  server.set_write_timeout(30, 0);
  server.set_keep_alive_timeout(2);
  server.set_keep_alive_max_count(1000);
  server.set_payload_max_length(max_request_body);
  server.set_tcp_nodelay(true);
  server.new_task_queue = [threads] { return new ConnectionQueue(threads); };
  // Address reuse lets a restart bind at once; unlike the library's default, a second service
  // cannot share the port. Accepted connections inherit a small send buffer: in a burst of
  // clients the first ones would otherwise fill megabytes of kernel buffers each before the last
  // ones get their first byte.
  server.set_socket_options([&listen_socket](int sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    int send_buffer = 256 * 1024;
    setsockopt(sock, SOL_SOCKET, SO_SNDBUF, &send_buffer, sizeof send_buffer);
    listen_socket = sock;
  });
}

int bind_server(httplib::Server& server, const ServiceOptions& o, const int& listen_socket) {
  int port = o.port;
  if (port == 0) {
    port = server.bind_to_any_port(o.bind);
  } else if (!server.bind_to_port(o.bind, port)) {
    port = -1;
  }
  // The library listens with a backlog of five, too short for a burst of clients.
  if (port > 0) ::listen(listen_socket, listen_backlog);
  return port;
}

std::string address_in_url(const std::string& address) {
  return address.find(':') == std::string::npos ? address : "[" + address + "]";
}

Link own_address(const ServiceOptions& o, int port) {
  if (!o.public_url.empty()) return *parse_link(o.public_url);
  return *parse_link("http://" + address_in_url(o.bind) + ":" + std::to_string(port) + "/");
}

void add_routes(httplib::Server& server, Faults& faults, const PackFiles& packs,
                const ServiceAnswers& answers, RequestLog& log) {
  server.set_pre_routing_handler([&faults](const httplib::Request& req, httplib::Response& res) {
    begin_trace();
    // Ranges are answered by PackFiles alone. The library would otherwise cut every body to the
    // requested range a second time, without checking it against the body's size.
    const_cast<httplib::Request&>(req).ranges.clear();
    if (std::optional<std::string> location = faults.redirect_for(req.path)) {
      res.set_redirect(*location, 302);
      return httplib::Server::HandlerResponse::Handled;
    }
    std::optional<int> status = faults.status_for(req.path);
    if (!status) return httplib::Server::HandlerResponse::Unhandled;
    res.status = *status;
    if (*status != 204 && *status != 304) res.set_content("fault\n", "text/plain");
    return httplib::Server::HandlerResponse::Handled;
  });
  server.Get("/packs/(.+)", [&packs](const httplib::Request& req, httplib::Response& res) {
    packs.serve(req, res, req.matches[1].str());
  });
  server.Post("/0/assets/validateURL.php",
              [&answers](const httplib::Request& req, httplib::Response& res) {
                answers.validate(req, res);
              });
  server.Get(
      "/0/assets/shortcuts.json",
      [&answers](const httplib::Request&, httplib::Response& res) { answers.shortcuts(res); });
  server.Get(
      "/0/assets/trInfoV3.json",
      [&answers](const httplib::Request&, httplib::Response& res) { answers.app_info(res); });
  server.Get("/",
             [&answers](const httplib::Request&, httplib::Response& res) { answers.help(res); });
  server.set_logger(
      [&log](const httplib::Request& req, const httplib::Response& res) { log.write(req, res); });
}

int fail(const std::string& message) {
  std::fprintf(stderr, "terravo-service: %s\n", message.c_str());
  return 2;
}

// Checks what the options name before anything is opened for serving.
std::string check_options(const ServiceOptions& o, std::filesystem::path& packs) {
  std::error_code ec;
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

}  // namespace

int main(int argc, char** argv) {
  ParsedOptions parsed = parse_options({argv, static_cast<std::size_t>(argc)});
  if (!parsed.options) {
    if (parsed.error.empty()) {
      std::fputs(usage_text(), stdout);
      return 0;
    }
    fail(parsed.error);
    std::fputs(usage_text(), stderr);
    return 2;
  }
  const ServiceOptions& o = *parsed.options;
  std::filesystem::path packs;
  if (std::string error = check_options(o, packs); !error.empty()) return fail(error);
  ServiceConfig config;
  std::string error;
  if (!o.config_file.empty() && !load_config(o.config_file, config, error)) return fail(error);
  std::unique_ptr<RequestLog> log = RequestLog::open(o.log_file, o.log_user_agent, error);
  if (!log) return fail(error);

  // Every thread started from here on inherits the blocked stop signals; one thread waits for
  // them.
  sigset_t signals = stop_signals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
  keep_descriptors_selectable();

  httplib::Server server;
  int listen_socket = -1;
  set_limits(server, o.threads, listen_socket);
  int port = bind_server(server, o, listen_socket);
  if (port <= 0) return fail("cannot listen on " + o.bind + ":" + std::to_string(o.port));

  Faults faults(o.faults);
  PackFiles pack_files(packs, faults);
  ServiceAnswers answers(config, own_address(o, port), pack_files);
  add_routes(server, faults, pack_files, answers, *log);

  std::atomic<bool> stopping = false, ended = false;
  std::thread stopper([&] {
    int signal = 0;
    sigwait(&signals, &signal);
    stopping = true;
    // The library ignores a stop that comes before its accept loop runs, so it is repeated
    // until the loop has ended.
    while (!ended) {
      server.stop();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  std::printf("listening on http://%s:%d\n", address_in_url(o.bind).c_str(), port);
  std::fflush(stdout);
  bool listened = server.listen_after_bind();
  ended = true;
  bool asked_to_stop = stopping;
  // An accept loop that failed by itself wakes the waiting thread.
  if (!asked_to_stop) pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
  return listened || asked_to_stop ? 0 : 1;
}
