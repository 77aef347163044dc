#pragma once
#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

// The app's one value of each type asked for, made on first use: the state a subsystem keeps for
// itself, which the core holds without naming it.
class StateHolder {
 public:
  StateHolder() = default;
  StateHolder(const StateHolder&) = delete;
  StateHolder& operator=(const StateHolder&) = delete;
  StateHolder(StateHolder&&) = default;
  StateHolder& operator=(StateHolder&&) = default;

  template <class T>
  T& get() {
    std::size_t i = slot<T>();
    if (i >= states_.size() || !states_[i]) {
      auto made = std::make_shared<T>();
      if (i >= states_.size()) states_.resize(i + 1);
      states_[i] = std::move(made);
    }
    return *static_cast<T*>(states_[i].get());
  }

 private:
  static std::size_t next_slot() {
    static std::atomic<std::size_t> count{0};
    return count++;
  }
  template <class T>
  static std::size_t slot() {
    static const std::size_t s = next_slot();
    return s;
  }

  std::vector<std::shared_ptr<void>> states_;
};
