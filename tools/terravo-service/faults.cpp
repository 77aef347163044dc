/*
 * Answers each fault question from the fixed options, where the first entry matching a path wins,
 * and keeps a locked count only for dropped bodies.
 */
#include "faults.h"

std::optional<int> Faults::status_for(const std::string& path) const {
  for (const auto& f : options_.status_for_path)
    if (f.path == path) return f.status;
  return std::nullopt;
}

std::optional<std::string> Faults::redirect_for(const std::string& path) const {
  for (const auto& f : options_.redirect_for_path)
    if (f.path == path) return f.location;
  return std::nullopt;
}

BodyFault Faults::body_fault_for(const std::string& file_key) {
  BodyFault fault{.bytes_per_second = options_.bytes_per_second};
  if (!options_.drop_after_bytes) return fault;
  std::lock_guard lock(mutex_);
  // With drop_times 2, a file's first two bodies get the drop and the third goes out whole.
  if (bodies_sent_[file_key]++ < options_.drop_times)
    fault.drop_after_bytes = options_.drop_after_bytes;
  return fault;
}
