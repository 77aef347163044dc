// terravo-service against Debian's nginx on loopback, in the same run, each server pinned to
// the same one CPU and the clients to two others: 100 clients downloading a 50 MB pack at once
// (throughput and time to the first byte), and ordinary requests while a thousand slow or idle
// connections are held open (time to the whole answer). TERRAVO_BENCH_ROUNDS=1 prints each
// round of downloads. Run it pinned to cores other work uses least: the last three it may use
// are taken (`taskset -c 12-14`).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <thread>

#include "download_crowd.h"
#include "nginx_server.h"
#include "service_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t pack_bytes = 50'000'000;
constexpr int downloaders = 100;

struct Cpus {
  int server = -1;
  std::vector<int> clients;
};

// The last allowed CPUs, which builds running beside the benchmark use least.
Cpus pick_cpus() {
  std::vector<int> all = allowed_cpus();
  Cpus c;
  if (all.size() < 3) return c;
  c.server = all[all.size() - 1];
  c.clients = {all[all.size() - 2], all[all.size() - 3]};
  return c;
}

// One service with a 50 MB pack (incompressible, as scans are) and a small descriptor.
ServiceFixture& service() {
  static std::unique_ptr<ServiceFixture> s = [] {
    auto f = std::make_unique<ServiceFixture>();
    std::string bytes(pack_bytes, '\0');
    std::mt19937_64 random(7);
    for (std::size_t k = 0; k + 8 <= bytes.size(); k += 8) {
      std::uint64_t v = random();
      std::memcpy(&bytes[k], &v, 8);
    }
    f->put_pack("pack.zip", bytes);
    f->put_pack("north.trvo", "descriptor");
    return f;
  }();
  return *s;
}

// CPU time a process has used so far (user and system, all its threads), in seconds.
double cpu_seconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  std::size_t at = text.rfind(')');
  if (at == std::string::npos) return 0;
  std::istringstream fields(text.substr(at + 2));
  std::string skip;
  for (int i = 0; i < 11; ++i) fields >> skip;  // state .. cmajflt
  double user = 0, system = 0;
  fields >> user >> system;
  return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A round of downloads, with the server's CPU time: on a busy machine the bytes a server moves
// per CPU second say more of its own cost than the wall clock, which other work shares.
struct Round {
  CrowdResult crowd;
  double server_cpu_seconds = 0;
  double gigabytes_per_cpu_second() const {
    return server_cpu_seconds > 0 ? crowd.body_bytes / server_cpu_seconds / 1e9 : 0;
  }
};

Round timed_round(int port, pid_t server, const std::vector<int>& client_cpus) {
  Round r;
  double before = cpu_seconds(server);
  r.crowd = download_crowd(port, "/packs/pack.zip", downloaders, client_cpus);
  r.server_cpu_seconds = cpu_seconds(server) - before;
  return r;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::ranges::sort(v);
  return v[v.size() / 2];
}

void raise_descriptor_limit() {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
}

void BM_DownloadsAgainstNginx(benchmark::State& state) {
  Cpus cpus = pick_cpus();
  if (cpus.server < 0) return state.SkipWithError("needs three CPUs");
  ServiceFixture& s = service();
  if (!s.running() && !s.start()) return state.SkipWithError("service did not start");
  pin_to_cpu(s.pid(), cpus.server);
  NginxServer nginx(s.packs_dir(), cpus.server);
  if (!nginx.running()) return state.SkipWithError("nginx did not start");
  std::vector<double> our_rates, their_rates, ratios, our_cpu_rates, their_cpu_rates, cpu_ratios;
  CrowdResult ours_all, theirs_all;
  int failures = 0;
  for (auto _ : state) {
    // Alternating rounds, so that a disturbance of the machine falls on both.
    Round their_round = timed_round(nginx.port(), nginx.pid(), cpus.clients);
    Round our_round = timed_round(s.port(), s.pid(), cpus.clients);
    const CrowdResult &theirs = their_round.crowd, &ours = our_round.crowd;
    our_rates.push_back(ours.gigabytes_per_second());
    their_rates.push_back(theirs.gigabytes_per_second());
    ratios.push_back(our_rates.back() / their_rates.back());
    our_cpu_rates.push_back(our_round.gigabytes_per_cpu_second());
    their_cpu_rates.push_back(their_round.gigabytes_per_cpu_second());
    cpu_ratios.push_back(our_cpu_rates.back() / their_cpu_rates.back());
    if (std::getenv("TERRAVO_BENCH_ROUNDS"))
      std::fprintf(
          stderr, "round: service %.2f GB/s %.2f GB/cpu-s, nginx %.2f GB/s %.2f GB/cpu-s\n",
          our_rates.back(), our_cpu_rates.back(), their_rates.back(), their_cpu_rates.back());
    failures += ours.failures + theirs.failures;
    ours_all.first_byte_ms.insert(ours_all.first_byte_ms.end(), ours.first_byte_ms.begin(),
                                  ours.first_byte_ms.end());
    theirs_all.first_byte_ms.insert(theirs_all.first_byte_ms.end(), theirs.first_byte_ms.begin(),
                                    theirs.first_byte_ms.end());
  }
  state.counters["service_GBps"] = median(our_rates);
  state.counters["nginx_GBps"] = median(their_rates);
  state.counters["ratio"] = median(ratios);
  state.counters["ratio_min"] = *std::ranges::min_element(ratios);
  state.counters["ratio_max"] = *std::ranges::max_element(ratios);
  state.counters["service_GB_per_cpu_s"] = median(our_cpu_rates);
  state.counters["nginx_GB_per_cpu_s"] = median(their_cpu_rates);
  state.counters["cpu_ratio"] = median(cpu_ratios);
  state.counters["service_first_byte_p99_ms"] = ours_all.first_byte_p99_ms();
  state.counters["nginx_first_byte_p99_ms"] = theirs_all.first_byte_p99_ms();
  state.counters["failures"] = failures;
}
BENCHMARK(BM_DownloadsAgainstNginx)->Iterations(11)->Unit(benchmark::kMillisecond)->UseRealTime();

int connect_to(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// One ordinary request on a new connection; its time in ms to the whole answer, -1 on failure.
double timed_get(int port, const std::string& path, const std::string& body) {
  auto began = Clock::now();
  int fd = connect_to(port);
  if (fd < 0) return -1;
  timeval timeout{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  std::string request = "GET " + path + " HTTP/1.1\r\nHost: bench\r\nConnection: close\r\n\r\n";
  send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string answer;
  char buffer[4096];
  for (ssize_t n; answer.find("\r\n\r\n" + body) == std::string::npos &&
                  (n = recv(fd, buffer, sizeof buffer, 0)) > 0;)
    answer.append(buffer, static_cast<std::size_t>(n));
  close(fd);
  if (answer.find("\r\n\r\n" + body) == std::string::npos) return -1;
  return std::chrono::duration<double, std::milli>(Clock::now() - began).count();
}

struct CrowdFigures {
  double p99_ms = 0, max_ms = 0;
  int failures = 0;
};

// 500 idle connections and 500 that send most of a head and then a byte every 100 ms, while
// 300 ordinary requests go one after another.
CrowdFigures requests_during_crowd(int port, int client_cpu) {
  std::vector<int> idle, slow;
  for (int i = 0; i < 500; ++i) {
    idle.push_back(connect_to(port));
    slow.push_back(connect_to(port));
    std::string start = "GET /packs/north.trvo HTTP/1.1\r\nHost: a\r\nX-Slow: ";
    send(slow.back(), start.data(), start.size(), MSG_NOSIGNAL);
  }
  std::atomic<bool> attacking = true;
  std::thread trickle([&] {
    pin_to_cpu(0, client_cpu);
    while (attacking) {
      for (int fd : slow) send(fd, "s", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  std::vector<double> took;
  CrowdFigures f;
  for (int i = 0; i < 300; ++i) {
    double ms = timed_get(port, "/packs/north.trvo", "descriptor");
    if (ms < 0) {
      ++f.failures;
    } else {
      took.push_back(ms);
    }
  }
  attacking = false;
  trickle.join();
  for (int fd : idle) close(fd);
  for (int fd : slow) close(fd);
  std::ranges::sort(took);
  if (!took.empty()) {
    f.p99_ms = took[std::min(took.size() - 1, took.size() * 99 / 100)];
    f.max_ms = took.back();
  }
  return f;
}

void BM_RequestsDuringCrowdAgainstNginx(benchmark::State& state) {
  Cpus cpus = pick_cpus();
  if (cpus.server < 0) return state.SkipWithError("needs three CPUs");
  raise_descriptor_limit();
  ServiceFixture& s = service();
  if (!s.running() && !s.start()) return state.SkipWithError("service did not start");
  pin_to_cpu(s.pid(), cpus.server);
  NginxServer nginx(s.packs_dir(), cpus.server);
  if (!nginx.running()) return state.SkipWithError("nginx did not start");
  pin_to_cpu(0, cpus.clients[0]);
  CrowdFigures ours, theirs;
  for (auto _ : state) {
    theirs = requests_during_crowd(nginx.port(), cpus.clients[1]);
    ours = requests_during_crowd(s.port(), cpus.clients[1]);
  }
  state.counters["service_p99_ms"] = ours.p99_ms;
  state.counters["nginx_p99_ms"] = theirs.p99_ms;
  state.counters["service_max_ms"] = ours.max_ms;
  state.counters["nginx_max_ms"] = theirs.max_ms;
  state.counters["failures"] = ours.failures + theirs.failures;
}
BENCHMARK(BM_RequestsDuringCrowdAgainstNginx)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
