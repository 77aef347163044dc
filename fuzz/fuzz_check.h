#pragma once
#include <sanitizer/common_interface_defs.h>

#include <cstdlib>
#include <string>

// What a fuzz target asserts about an input: when it does not hold, the target stops with the
// condition named, and libFuzzer keeps the input that broke it. The message goes where the
// sanitizers report, which stays open when the fuzzer closes the targets' own stderr.
#define FUZZ_CHECK(condition) \
  ((condition) ? (void)0 : fuzz_check_failed(#condition, __FILE__, __LINE__))

[[noreturn]] inline void fuzz_check_failed(const char* condition, const char* file, int line) {
  std::string what =
      std::string(file) + ":" + std::to_string(line) + ": does not hold: " + condition;
  __sanitizer_report_error_summary(what.c_str());
  std::abort();
}
