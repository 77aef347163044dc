/*
 * A freed slot goes straight to the first waiter whose `go` returns true; `free_` rises only when
 * none does.
 */
#include "answer_slots.h"

void AnswerSlots::take(std::function<bool()> go) {
  if (free_ == 0) {
    waiting_.push_back(std::move(go));
    return;
  }
  --free_;
  if (!go()) give_back();
}

void AnswerSlots::give_back() {
  while (!waiting_.empty()) {
    std::function<bool()> next = std::move(waiting_.front());
    waiting_.pop_front();
    if (next()) return;
  }
  ++free_;
}
