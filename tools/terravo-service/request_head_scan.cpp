/*
 * Walks the received bytes once, line by line, and keeps its offsets between calls. Each call must
 * therefore pass the same bytes again with the new ones appended, until reset.
 */
#include "request_head_scan.h"

RequestHeadScan::Verdict RequestHeadScan::line_ended(std::size_t content) {
  if (content == 0 && lines_ == 0) {
    head_start_ = line_start_ = scanned_ + 1;
    return Verdict::incomplete;
  }
  if (content == 0) {
    head_end_ = scanned_ + 1;
    return Verdict::complete;
  }
  if (content > limits_.max_line_bytes)
    return lines_ == 0 ? Verdict::target_too_long : Verdict::line_too_long;
  if (++lines_ > limits_.max_header_lines + 1) return Verdict::too_many_lines;
  line_start_ = scanned_ + 1;
  return Verdict::incomplete;
}

RequestHeadScan::Verdict RequestHeadScan::scan(std::string_view received) {
  for (; scanned_ < received.size(); ++scanned_) {
    if (received[scanned_] != '\n') continue;
    std::size_t content = scanned_ - line_start_;
    if (content > 0 && received[scanned_ - 1] == '\r') --content;
    if (Verdict v = line_ended(content); v != Verdict::incomplete) {
      ++scanned_;
      return v;
    }
  }
  // An unfinished line is held to the limit too, before its break arrives.
  if (received.size() - line_start_ > limits_.max_line_bytes)
    return lines_ == 0 ? Verdict::target_too_long : Verdict::line_too_long;
  if (received.size() - head_start_ > limits_.max_head_bytes) return Verdict::head_too_large;
  return Verdict::incomplete;
}
