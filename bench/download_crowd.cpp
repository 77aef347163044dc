#include "download_crowd.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sched.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint64_t wake_bytes = 1 << 20;

// One client's progress. `expected` means nothing until head_done is set; from then on `got`
// counts body bytes only.
struct Download {
  int fd = -1;
  Clock::time_point began;
  bool sent = false, head_done = false, first_byte = false;
  std::string head;
  std::uint64_t expected = 0, got = 0;
  double first_byte_ms = 0;
};

// The connection is usually still being made on return, so connect's result is not looked at;
// epoll reports the outcome later.
int connect_nonblocking(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  return fd;
}

// Takes what arrived; false when the download has ended (whole or not).
bool take(Download& d, const char* data, std::size_t n, Clock::time_point now) {
  if (!d.first_byte) {
    d.first_byte = true;
    d.first_byte_ms = std::chrono::duration<double, std::milli>(now - d.began).count();
  }
  if (!d.head_done) {
    d.head.append(data, n);
    std::size_t end = d.head.find("\r\n\r\n");
    if (end == std::string::npos) return true;
    d.head_done = true;
    // The leading line break keeps the match to the start of a header line. Those 17 characters
    // are skipped to reach the number; without the header `expected` is 0 and the download ends
    // with its head.
    const char* length = strcasestr(d.head.c_str(), "\r\nContent-Length:");
    d.expected = length ? std::strtoull(length + 17, nullptr, 10) : 0;
    // Body bytes that arrived with the head count too: a head whose blank line is found at 200 in
    // 1,000 bytes leaves 1000 - 204 = 796.
    d.got = d.head.size() - (end + 4);
  } else {
    d.got += n;
  }
  return d.got < d.expected;
}

// On loopback the server's CPU also does the clients' receiving, waking a client for every
// segment it waits for; a real phone's wakeups cost the server nothing. Each client is woken
// once a good part of its body has arrived (or its connection ends), as for both servers alike.
void wake_for_more(Download& d) {
  if (!d.head_done) return;
  // The inner min keeps the unsigned subtraction from wrapping round if more than the expected
  // body has come.
  int low = static_cast<int>(
      std::min<std::uint64_t>(wake_bytes, d.expected - std::min(d.got, d.expected)));
  setsockopt(d.fd, SOL_SOCKET, SO_RCVLOWAT, &low, sizeof low);
}

void run_group(int port, const std::string& path, int clients, int cpu, CrowdResult& out) {
  pin_to_cpu(0, cpu);
  int ep = epoll_create1(EPOLL_CLOEXEC);
  std::vector<Download> downloads(static_cast<std::size_t>(clients));
  const std::string request =
      "GET " + path + " HTTP/1.1\r\nHost: bench\r\nConnection: close\r\n\r\n";
  for (std::size_t i = 0; i < downloads.size(); ++i) {
    downloads[i].began = Clock::now();
    downloads[i].fd = connect_nonblocking(port);
    epoll_event e{.events = EPOLLIN | EPOLLOUT, .data = {.u64 = i}};
    epoll_ctl(ep, EPOLL_CTL_ADD, downloads[i].fd, &e);
  }
  std::vector<char> buffer(1 << 20);
  int open = clients;
  epoll_event events[64];
  while (open > 0) {
    // Ten seconds without an event on any connection ends the group; the downloads still open are
    // counted as failures after the loop.
    int n = epoll_wait(ep, events, 64, 10000);
    if (n <= 0) break;
    Clock::time_point now = Clock::now();
    for (int k = 0; k < n; ++k) {
      Download& d = downloads[events[k].data.u64];
      // Writable means the connect has settled. Interest then drops to EPOLLIN, since an idle
      // socket stays writable and would make epoll_wait return at once every time.
      if (!d.sent && (events[k].events & EPOLLOUT)) {
        d.sent = send(d.fd, request.data(), request.size(), MSG_NOSIGNAL) > 0;
        epoll_event e{.events = EPOLLIN, .data = events[k].data};
        epoll_ctl(ep, EPOLL_CTL_MOD, d.fd, &e);
        continue;
      }
      // Once the head is read, the kernel drops the body bytes without copying them out: the
      // clients then cost little beside the server, whose own cost is what is measured.
      int flags = d.head_done ? MSG_TRUNC : 0;
      ssize_t got = recv(d.fd, buffer.data(), buffer.size(), flags);
      if (got > 0) wake_for_more(d);
      if (got < 0 && errno == EAGAIN) continue;
      // A close by the server (0) or an error ends the download just as a whole body does; the
      // check below tells them apart.
      bool more = got > 0 && take(d, buffer.data(), static_cast<std::size_t>(got), now);
      if (more) continue;
      if (!d.head_done || d.got < d.expected) ++out.failures;
      out.body_bytes += d.got;
      out.first_byte_ms.push_back(d.first_byte_ms);
      close(d.fd);
      --open;
    }
  }
  out.failures += open;
  close(ep);
}

}  // namespace

double CrowdResult::first_byte_p99_ms() const {
  if (first_byte_ms.empty()) return 0;
  std::vector<double> sorted = first_byte_ms;
  std::ranges::sort(sorted);
  // With 200 samples the index is 200 * 99 / 100 = 198, the second largest.
  return sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
}

CrowdResult download_crowd(int port, const std::string& path, int clients,
                           const std::vector<int>& cpus) {
  std::vector<CrowdResult> parts(cpus.size());
  std::vector<std::thread> groups;
  auto began = Clock::now();
  for (std::size_t g = 0; g < cpus.size(); ++g) {
    // The remainder goes to the first groups, one each: 10 clients on 4 CPUs are shared 3, 3, 2,
    // 2.
    int share = clients / static_cast<int>(cpus.size()) +
                (static_cast<int>(g) < clients % static_cast<int>(cpus.size()) ? 1 : 0);
    // `parts` has its full size before the first thread starts and never grows, so these
    // references stay valid.
    groups.emplace_back(run_group, port, path, share, cpus[g], std::ref(parts[g]));
  }
  for (std::thread& t : groups) t.join();
  CrowdResult all;
  all.seconds = std::chrono::duration<double>(Clock::now() - began).count();
  for (CrowdResult& p : parts) {
    all.body_bytes += p.body_bytes;
    all.failures += p.failures;
    all.first_byte_ms.insert(all.first_byte_ms.end(), p.first_byte_ms.begin(),
                             p.first_byte_ms.end());
  }
  return all;
}

// Reads the caller's own affinity mask, so a thread already pinned gets back just its one CPU.
std::vector<int> allowed_cpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  sched_getaffinity(0, sizeof set, &set);
  std::vector<int> cpus;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &set)) cpus.push_back(c);
  return cpus;
}

void pin_to_cpu(int pid, int cpu) {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  sched_setaffinity(pid, sizeof set, &set);
}
