// The surface operations the drawing layer is made of, on the real renderer: a round brush that
// paints or erases, and a surface encoded as PNG bytes and read back.
#include <gtest/gtest.h>

#include <filesystem>

#include "harness.h"
#include "platform/files.h"

namespace {

class BrushSurfaceTest : public ::testing::Test {
 protected:
  AppHarness h;
  Renderer& r() { return h.app().r(); }

  SurfaceRef filled(Colour c) {
    SurfaceRef s = r().create_surface(120, 80);
    r().set_target(s.get());
    r().clear(c, 1);
    r().set_target(nullptr);
    return s;
  }
  void brush(Surface& s, float x1, float y1, float x2, float y2, float width, Colour c,
             Blend blend) {
    r().set_target(&s);
    r().round_line(x1, y1, x2, y2, width, c, 1, blend);
    r().set_target(nullptr);
  }
};

TEST_F(BrushSurfaceTest, PaintsALineWithRoundEndsAndNothingBeyondThem) {
  SurfaceRef s = r().create_surface(120, 80);
  brush(*s, 30, 40, 90, 40, 20, make_colour(200, 10, 10), Blend::normal);
  auto at = [&](int x, int y) { return r().read_pixel(s.get(), x, y); };
  // Along the line and inside both round ends.
  for (int x : {30, 60, 90}) EXPECT_EQ(at(x, 40).r, 200) << x;
  EXPECT_EQ(at(60, 31).a, 255);
  EXPECT_EQ(at(23, 40).a, 255);  // the start cap reaches 10 pixels before the start point
  EXPECT_EQ(at(97, 40).a, 255);
  // The caps are round: a square end would cover the corners.
  EXPECT_EQ(at(21, 31).a, 0);
  EXPECT_EQ(at(99, 49).a, 0);
  EXPECT_EQ(at(60, 52).a, 0);
  EXPECT_EQ(at(17, 40).a, 0);
}

TEST_F(BrushSurfaceTest, AStrokeToItsOwnStartIsADisc) {
  SurfaceRef s = r().create_surface(120, 80);
  brush(*s, 60, 40, 60, 40, 16, c_black, Blend::normal);
  EXPECT_EQ(r().read_pixel(s.get(), 60, 40).a, 255);
  EXPECT_EQ(r().read_pixel(s.get(), 60, 33).a, 255);
  EXPECT_EQ(r().read_pixel(s.get(), 66, 46).a, 0);
}

TEST_F(BrushSurfaceTest, EraseMakesTheCoveredPixelsFullyTransparent) {
  SurfaceRef s = filled(make_colour(10, 200, 10));
  brush(*s, 20, 40, 100, 40, 12, c_white, Blend::erase);
  Rgba gone = r().read_pixel(s.get(), 60, 40);
  EXPECT_EQ(gone.a, 0);
  Rgba kept = r().read_pixel(s.get(), 60, 60);
  EXPECT_EQ(kept.a, 255);
  EXPECT_EQ(kept.g, 200);
}

TEST_F(BrushSurfaceTest, EncodedPngReadsBackWithItsPixelsAndTransparency) {
  SurfaceRef s = r().create_surface(120, 80);
  brush(*s, 10, 10, 50, 10, 8, make_colour(20, 40, 250), Blend::normal);
  std::string png;
  ASSERT_TRUE(r().encode_png(s.get(), png));
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  std::string path = h.data_dir() + "/encoded.png";
  ASSERT_TRUE(files::write_atomic(path, png));
  ImageRef img = r().load_image(path);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->width(), 120);
  EXPECT_EQ(img->height(), 80);
  SurfaceRef back = r().create_surface(120, 80);
  r().set_target(back.get());
  r().draw_image(*img, 60, 40, 1, 1, 0, c_white, 1);
  r().set_target(nullptr);
  Rgba p = r().read_pixel(back.get(), 30, 10);
  EXPECT_EQ(p.b, 250);
  EXPECT_EQ(p.a, 255);
  EXPECT_EQ(r().read_pixel(back.get(), 30, 50).a, 0);
}

}  // namespace
