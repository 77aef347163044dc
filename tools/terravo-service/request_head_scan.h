#pragma once
#include <cstddef>
#include <string_view>

#include "options.h"

// Finds the end of a request head in the bytes received so far, holding it to the limits on
// the way: each line, the number of header lines and the whole head. It resumes where it
// stopped, so a head that arrives a byte at a time costs no more than one that arrives at once.
// Empty lines before the request line are skipped, as clients may send them after a body.
class RequestHeadScan {
 public:
  enum class Verdict {
    incomplete,
    complete,
    target_too_long,  // the request line: 414
    line_too_long,    // a header line: 400
    too_many_lines,   // 431
    head_too_large,   // 431
  };

  explicit RequestHeadScan(const ServerLimits& limits) : limits_(limits) {}

  Verdict scan(std::string_view received);
  // Where the head starts (after skipped empty lines) and its size with the blank line.
  std::size_t head_start() const { return head_start_; }
  std::size_t head_size() const { return head_end_ - head_start_; }
  // Nothing of this head has been looked at yet.
  bool fresh() const { return scanned_ == 0; }
  void reset() { scanned_ = line_start_ = head_start_ = head_end_ = lines_ = 0; }

 private:
  // Judges the line ending at `scanned_`, `content` bytes long without its line break.
  Verdict line_ended(std::size_t content);

  const ServerLimits& limits_;
  std::size_t scanned_ = 0, line_start_ = 0, head_start_ = 0, head_end_ = 0, lines_ = 0;
};
