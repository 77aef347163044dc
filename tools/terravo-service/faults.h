#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "options.h"

// How one file body is to go out under the fault options.
struct BodyFault {
  std::optional<std::uint64_t> drop_after_bytes;
  std::uint64_t bytes_per_second = 0;  // 0: no throttle
};

// The fault modes that tests ask for. Shared by all connections, so the per-file counts are
// guarded.
class Faults {
 public:
  explicit Faults(FaultOptions options) : options_(std::move(options)) {}
  Faults(const Faults&) = delete;
  Faults& operator=(const Faults&) = delete;

  // The status to answer instead of the real one for this request path.
  std::optional<int> status_for(const std::string& path) const;
  // Where to redirect this request path to instead of answering it.
  std::optional<std::string> redirect_for(const std::string& path) const;
  bool ignore_ranges() const { return options_.ignore_ranges; }
  bool ignore_if_range() const { return options_.ignore_if_range; }
  // Called once for each GET that is about to send a body of the file `file_key`.
  BodyFault body_fault_for(const std::string& file_key);

 private:
  const FaultOptions options_;
  std::mutex mutex_;
  std::map<std::string, unsigned> bodies_sent_;
};
