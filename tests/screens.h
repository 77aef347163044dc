#pragma once
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "harness.h"

// An emulated device and screen size, for tests that run on several.
struct Screen {
  const char* name;
  DeviceKind device;
  int width, height;

  HarnessOptions options() const {
    HarnessOptions o;
    o.device = device;
    o.width = width;
    o.height = height;
    return o;
  }
};

inline std::ostream& operator<<(std::ostream& o, const Screen& s) { return o << s.name; }

// A name generator for INSTANTIATE_TEST_SUITE_P over screens.
inline std::string screen_name(const ::testing::TestParamInfo<Screen>& p) { return p.param.name; }
