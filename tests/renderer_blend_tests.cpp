// Opacity on the real renderer: see-through fills of the screen and opaque pictures, which the
// software renderer draws by faster paths than SDL's own fill and per-pixel blend, give the same
// colours as those would, everywhere they reach and nowhere else.
#include <gtest/gtest.h>

#include "renderer_fixture.h"

namespace {

class RendererBlendTest : public RendererFixture {
 protected:
  // Within one step of 8-bit rounding of the exact mix.
  void expect_near(Rgba p, int red, int green, int blue, const char* where) {
    EXPECT_NEAR(p.r, red, 2) << where;
    EXPECT_NEAR(p.g, green, 2) << where;
    EXPECT_NEAR(p.b, blue, 2) << where;
  }
};

}  // namespace

// A fill from beyond the screen's left edge to beyond its right, over the lower half: blended over
// every pixel it covers, the corners and the last row and column too, and nothing above it.
TEST_F(RendererBlendTest, ASeeThroughFillBlendsEveryPixelItCovers) {
  r().set_target(nullptr);
  r().clear(make_colour(0, 0, 200), 1);
  r().fill_rect(-40, static_cast<float>(screen_h() / 2), static_cast<float>(screen_w() + 40),
                static_cast<float>(screen_h() + 40), make_colour(255, 255, 255), 0.25f);
  const float a = 64 / 255.0f;  // the opacity as 8 bits
  int white = static_cast<int>(255 * a), blue = static_cast<int>(255 * a + 200 * (1 - a));
  expect_near(r().read_pixel(nullptr, 0, screen_h() / 2), white, white, blue, "top left");
  expect_near(r().read_pixel(nullptr, screen_w() - 1, screen_h() - 1), white, white, blue,
              "bottom right");
  expect_near(r().read_pixel(nullptr, screen_w() / 2, screen_h() * 3 / 4), white, white, blue,
              "middle");
  Rgba above = r().read_pixel(nullptr, screen_w() / 2, screen_h() / 2 - 1);
  EXPECT_EQ(above.r, 0);
  EXPECT_EQ(above.b, 200);
}

// On a surface a see-through fill also makes the surface's own pixels as opaque as it is, as
// SDL's fill does: a transparent picture takes the fill's opacity.
TEST_F(RendererBlendTest, ASeeThroughFillOnASurfaceGivesItsOpacity) {
  SurfaceRef s = r().create_surface(60, 40);
  r().set_target(s.get());
  r().clear(make_colour(0, 0, 0), 0);
  r().fill_rect(0, 0, 60, 40, make_colour(255, 255, 255), 0.5f);
  r().set_target(nullptr);
  EXPECT_NEAR(r().read_pixel(s.get(), 30, 20).a, 128, 2);
}

// An opaque picture is copied as it is at full opacity and mixed with what lies under it below
// that, like a picture with an alpha channel of 255.
TEST_F(RendererBlendTest, AnOpaquePictureDrawsLikeOneWithFullAlpha) {
  Pixels px(40, 30);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      std::uint8_t* q = px.row(y) + x * 4;
      q[0] = 20, q[1] = 140, q[2] = 240, q[3] = 255;  // blue, green, red, alpha
    }
  ImageRef opaque = r().image_from_pixels(px, 40, 30, Sampling::linear, true);
  ImageRef plain = r().image_from_pixels(px, 40, 30, Sampling::linear, false);
  ASSERT_TRUE(opaque && plain);
  for (float alpha : {1.0f, 0.5f}) {
    r().set_target(nullptr);
    r().clear(make_colour(0, 0, 0), 1);
    r().draw_image(*opaque, 100, 100, 1, 1, 0, c_white, alpha);
    r().draw_image(*plain, 200, 100, 1, 1, 0, c_white, alpha);
    // Scaled up too, which takes another path through the renderer.
    r().draw_image(*opaque, 100, 300, 3, 3, 0, c_white, alpha);
    r().draw_image(*plain, 300, 300, 3, 3, 0, c_white, alpha);
    Rgba o = r().read_pixel(nullptr, 100, 100), p = r().read_pixel(nullptr, 200, 100);
    Rgba os = r().read_pixel(nullptr, 100, 300), ps = r().read_pixel(nullptr, 300, 300);
    const char* where = alpha == 1 ? "full opacity" : "half opacity";
    expect_near(o, p.r, p.g, p.b, where);
    expect_near(os, ps.r, ps.g, ps.b, where);
    expect_near(o, static_cast<int>(240 * alpha), static_cast<int>(140 * alpha),
                static_cast<int>(20 * alpha), where);
    // Nothing drawn beside it.
    EXPECT_EQ(r().read_pixel(nullptr, 100 - 21, 100).r, 0) << where;
  }
}
