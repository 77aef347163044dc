#pragma once
#include <cstddef>
#include <deque>
#include <functional>

// Limits how many answers are in progress at once (--threads). A request that finds no free
// slot waits its turn; its connection stays open and its client waits too.
class AnswerSlots {
 public:
  explicit AnswerSlots(std::size_t count) : free_(count) {}
  AnswerSlots(const AnswerSlots&) = delete;
  AnswerSlots& operator=(const AnswerSlots&) = delete;

  // Runs `go` now when a slot is free, otherwise when one is given back. `go` returns false
  // when its request is gone, and the slot passes to the next in line.
  void take(std::function<bool()> go);
  void give_back();

 private:
  std::size_t free_;
  std::deque<std::function<bool()>> waiting_;
};
