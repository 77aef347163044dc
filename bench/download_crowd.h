#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Many HTTP clients at once against one server on 127.0.0.1, each fetching one path over its
// own connection with epoll, dropping the body in the kernel once its head is read: the load of a
// group's phones downloading a pack together, without a client library's costs in the figures.
struct CrowdResult {
  std::uint64_t body_bytes = 0;
  double seconds = 0;
  std::vector<double> first_byte_ms;  // per client, from its connect to its answer's first byte
  int failures = 0;                   // connections that ended before the whole body

  double gigabytes_per_second() const { return seconds > 0 ? body_bytes / seconds / 1e9 : 0; }
  double first_byte_p99_ms() const;
};

// Runs `clients` downloads of `path`, shared among `cpus.size()` threads, each pinned to its CPU.
CrowdResult download_crowd(int port, const std::string& path, int clients,
                           const std::vector<int>& cpus);

// The CPUs this process may use, in order.
std::vector<int> allowed_cpus();
// Pins the process (or thread) `pid` (0: the caller) to one CPU.
void pin_to_cpu(int pid, int cpu);
