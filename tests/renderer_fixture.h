#pragma once
#include <gtest/gtest.h>

#include "harness.h"

// The app's real renderer, headless, and its screen's size.
class RendererFixture : public ::testing::Test {
 protected:
  AppHarness h;
  Renderer& r() { return h.app().r(); }
  int screen_w() { return h.app().screen.w; }
  int screen_h() { return h.app().screen.h; }
};
