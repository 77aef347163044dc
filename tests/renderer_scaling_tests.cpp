// Scaled pictures on the real renderer: an enlarged picture that reaches past the screen's edges
// covers every pixel it reaches with the texel under it, and a worker's linear enlargement gives
// the pixels the renderer's own linear copy gives.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/pixel_scaling.h"
#include "renderer_fixture.h"

namespace {

// A picture whose every texel has a colour of its own.
Pixels numbered(int w, int h) {
  Pixels px(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = px.row(y) + x * 4;
      p[0] = 77, p[1] = static_cast<std::uint8_t>(y * 5), p[2] = static_cast<std::uint8_t>(x * 4);
      p[3] = 255;
    }
  return px;
}

using RendererScalingTest = RendererFixture;

}  // namespace

// Enlarged 3.3 times, over the top left corner at fractional offsets and past the right and bottom
// edges, sampled nearest or linear: every pixel shows the texel under its centre (or, within a
// pixel of a texel's edge, its neighbour or a mix of the two), none is left uncovered, none shows
// a texel shifted further.
TEST_F(RendererScalingTest, AnEnlargedPictureOverTheEdgesShowsTheTexelUnderEachPixel) {
  const int tw = 64, th = 48;
  Pixels px = numbered(tw, th);
  const float k = 3.3f;
  struct Case {
    const char* name;
    float left, top;
  };
  const Case cases[] = {
      {"over the top left", -17.4f, -23.6f},
      {"over the bottom right", screen_w() - tw * k + 31.3f, screen_h() - th * k + 12.7f}};
  for (Sampling sampling : {Sampling::nearest, Sampling::linear})
    for (bool opaque : {true, false})
      for (const Case& c : cases) {
        ImageRef img = r().image_from_pixels(px, tw, th, Sampling::linear, opaque);
        ASSERT_TRUE(img);
        r().set_sampling(*img, sampling);
        r().set_target(nullptr);
        r().clear(make_colour(1, 2, 250), 1);
        r().draw_image(*img, c.left + img->origin_x * k, c.top + img->origin_y * k, k, k, 0,
                       c_white, 1);
        auto check = [&](int x, int y) {
          double u = (x + 0.5 - c.left) / k, v = (y + 0.5 - c.top) / k;
          if (u < 0 || v < 0 || u >= tw || v >= th) return;
          Rgba p = r().read_pixel(nullptr, x, y);
          ASSERT_NE(p.b, 250) << c.name << ": uncovered at " << x << "," << y;
          double tx = p.r / 4.0, ty = p.g / 5.0;
          EXPECT_LE(std::fabs(tx + 0.5 - u), 0.5 + 1.0 / k) << c.name << " at " << x << "," << y;
          EXPECT_LE(std::fabs(ty + 0.5 - v), 0.5 + 1.0 / k) << c.name << " at " << x << "," << y;
        };
        // The bands along every edge of the screen and of the picture, and lines through it.
        for (int y = 0; y < screen_h(); y += (y < 40 || y > screen_h() - 40) ? 1 : 13)
          for (int x = 0; x < screen_w(); x += (x < 40 || x > screen_w() - 40) ? 1 : 11)
            check(x, y);
      }
}

// The same enlargement, by a worker and by the renderer's linear copy to whole pixels inside the
// screen: the same pixels, so that a picture made at the screen's scale looks as the renderer
// would draw it.
TEST_F(RendererScalingTest, AWorkersLinearEnlargementMatchesTheRenderers) {
  const int tw = 50, th = 40, ow = 123, oh = 97;
  Pixels px = numbered(tw, th);
  Pixels big = scale_linear(px, 0, 0, tw, th, ow, oh);
  ASSERT_TRUE(big);
  ASSERT_EQ(big.width(), ow);
  ASSERT_EQ(big.height(), oh);
  ImageRef img = r().image_from_pixels(px, tw, th, Sampling::linear, true);
  ASSERT_TRUE(img);
  r().set_target(nullptr);
  r().clear(make_colour(1, 2, 250), 1);
  const float sx = static_cast<float>(ow) / tw, sy = static_cast<float>(oh) / th;
  r().draw_image(*img, 20 + img->origin_x * sx, 30 + img->origin_y * sy, sx, sy, 0, c_white, 1);
  int differ = 0;
  for (int y = 0; y < oh; ++y)
    for (int x = 0; x < ow; ++x) {
      Rgba p = r().read_pixel(nullptr, 20 + x, 30 + y);
      const std::uint8_t* q = big.row(y) + x * 4;
      if (std::abs(p.r - q[2]) > 1 || std::abs(p.g - q[1]) > 1 || std::abs(p.b - q[0]) > 1)
        ++differ;
    }
  EXPECT_EQ(differ, 0);
  // A part of the picture, and sizes it cannot make.
  Pixels part = scale_linear(px, 10, 5, 20, 10, 40, 20);
  ASSERT_TRUE(part);
  // Its corners are the corner texels of the part, (10, 5) and (29, 14).
  EXPECT_NEAR(part.row(0)[2], 10 * 4, 1);
  EXPECT_NEAR(part.row(0)[1], 5 * 5, 1);
  EXPECT_NEAR(part.row(19)[39 * 4 + 2], 29 * 4, 1);
  EXPECT_NEAR(part.row(19)[39 * 4 + 1], 14 * 5, 1);
  EXPECT_FALSE(scale_linear(px, 40, 0, 20, 10, 40, 20));
  EXPECT_FALSE(scale_linear(px, 0, 0, tw, th, 0, 20));
  EXPECT_FALSE(scale_linear(Pixels(), 0, 0, 1, 1, 4, 4));
}
