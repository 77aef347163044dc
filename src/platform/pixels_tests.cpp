#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "pixels.h"

namespace {

// A picture of one grey level with a one-pixel dark column at `line_x`.
Pixels with_line(int w, int h, int line_x, std::uint8_t paper, std::uint8_t ink) {
  Pixels p(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t v = x == line_x ? ink : paper;
      std::uint8_t* q = p.row(y) + x * 4;
      q[0] = q[1] = q[2] = v;
      q[3] = 255;
    }
  return p;
}

Pixels run(RowSink& sink, PixelsSink& out, const Pixels& in) {
  sink.begin(in.width(), in.height());
  for (int y = 0; y < in.height(); ++y) sink.row(y, in.row(y));
  return std::move(out.pixels);
}

double darkness(const Pixels& p, std::uint8_t paper) {
  double sum = 0;
  for (int y = 0; y < p.height(); ++y)
    for (int x = 0; x < p.width(); ++x) sum += paper - p.row(y)[x * 4];
  return sum;
}

}  // namespace

class AreaResamplerLine : public ::testing::TestWithParam<int> {};

// A line one input pixel wide keeps its ink at any position: it darkens the output pixels it
// falls in by their share of it, never vanishing between samples.
TEST_P(AreaResamplerLine, KeepsTheInkOfAThinLine) {
  const int line_x = GetParam();
  Pixels in = with_line(1000, 20, line_x, 230, 30);
  PixelsSink out;
  AreaResampler r(540, 10, out);
  Pixels small = run(r, out, in);
  ASSERT_EQ(small.width(), 540);
  ASSERT_EQ(small.height(), 10);
  // 200 levels over one column of 20 rows, narrowed to 0.54 of a column of 10 rows.
  EXPECT_NEAR(darkness(small, 230), 200.0 * 20 * 0.54 * 0.5, 12.0);
  int darkest = 255;
  for (int x = 0; x < small.width(); ++x) darkest = std::min<int>(darkest, small.row(5)[x * 4]);
  EXPECT_LT(darkest, 230 - 40);
}

INSTANTIATE_TEST_SUITE_P(Offsets, AreaResamplerLine, ::testing::Values(0, 1, 2, 3, 500, 501, 999),
                         [](const auto& i) { return "Column" + std::to_string(i.param); });

struct FlatCase {
  int in_w, in_h, out_w, out_h;
};
class AreaResamplerFlat : public ::testing::TestWithParam<FlatCase> {};

// The shares of every output pixel sum exactly to the whole, whatever the ratio: a flat picture
// stays exactly flat, in every channel, up to the last row and column.
TEST_P(AreaResamplerFlat, KeepsAFlatPictureExactly) {
  const FlatCase c = GetParam();
  Pixels in(c.in_w, c.in_h);
  for (int y = 0; y < c.in_h; ++y)
    for (int x = 0; x < c.in_w; ++x) {
      std::uint8_t* q = in.row(y) + x * 4;
      q[0] = 0, q[1] = 77, q[2] = 201, q[3] = 255;
    }
  PixelsSink out;
  AreaResampler r(c.out_w, c.out_h, out);
  Pixels small = run(r, out, in);
  ASSERT_EQ(small.width(), c.out_w);
  ASSERT_EQ(small.height(), c.out_h);
  for (int y = 0; y < c.out_h; ++y)
    for (int x = 0; x < c.out_w; ++x) {
      const std::uint8_t* q = small.row(y) + x * 4;
      ASSERT_EQ(q[0], 0) << x << "," << y;
      ASSERT_EQ(q[1], 77) << x << "," << y;
      ASSERT_EQ(q[2], 201) << x << "," << y;
      ASSERT_EQ(q[3], 255) << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Ratios, AreaResamplerFlat,
                         ::testing::Values(FlatCase{1000, 750, 540, 405},
                                           FlatCase{1000, 750, 541, 406}, FlatCase{37, 29, 5, 3},
                                           FlatCase{4000, 3, 13, 1}, FlatCase{2, 2000, 1, 7},
                                           FlatCase{9, 9, 8, 8}),
                         [](const auto& i) {
                           const FlatCase& c = i.param;
                           return std::to_string(c.in_w) + "x" + std::to_string(c.in_h) + "To" +
                                  std::to_string(c.out_w) + "x" + std::to_string(c.out_h);
                         });

TEST(AreaResampler, SameSizeIsACopy) {
  Pixels in = with_line(7, 5, 3, 200, 10);
  PixelsSink out;
  AreaResampler r(7, 5, out);
  Pixels same = run(r, out, in);
  ASSERT_EQ(same.bytes(), in.bytes());
  EXPECT_TRUE(std::equal(in.data(), in.data() + in.bytes(), same.data()));
}

// A map so tall and narrow that it fits the screen one pixel wide: each output pixel is the mean
// of its whole input row, read within the row (the sanitized build sees a read past its end).
class AreaResamplerOneColumn : public ::testing::TestWithParam<int> {};

TEST_P(AreaResamplerOneColumn, IsTheMeanOfEveryColumn) {
  const int w = GetParam();
  Pixels in(w, 6);
  double sum = 0;
  for (int y = 0; y < in.height(); ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t v = static_cast<std::uint8_t>((x * 37 + 11) % 256);
      std::uint8_t* q = in.row(y) + x * 4;
      q[0] = q[1] = q[2] = v;
      q[3] = 255;
      if (y == 0) sum += v;
    }
  PixelsSink out;
  AreaResampler r(1, 3, out);
  Pixels one = run(r, out, in);
  ASSERT_EQ(one.width(), 1);
  ASSERT_EQ(one.height(), 3);
  for (int y = 0; y < one.height(); ++y) {
    EXPECT_NEAR(one.row(y)[0], sum / w, 1.0) << "row " << y;
    EXPECT_EQ(one.row(y)[3], 255);
  }
}

INSTANTIATE_TEST_SUITE_P(Widths, AreaResamplerOneColumn, ::testing::Values(1, 2, 3, 8, 1001),
                         [](const auto& i) { return "From" + std::to_string(i.param); });

// Blocks cut by the edges average only the pixels they have.
TEST(BoxReducer, AveragesWholeAndCutBlocks) {
  Pixels in(5, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) {
      std::uint8_t* q = in.row(y) + x * 4;
      q[0] = q[1] = q[2] = static_cast<std::uint8_t>(10 * (y * 5 + x));
      q[3] = 255;
    }
  PixelsSink out;
  BoxReducer r(2, out);
  Pixels small = run(r, out, in);
  ASSERT_EQ(small.width(), 3);
  ASSERT_EQ(small.height(), 2);
  EXPECT_EQ(small.row(0)[0], (0 + 10 + 50 + 60) / 4);
  EXPECT_EQ(small.row(0)[2 * 4], (40 + 90) / 2);
  EXPECT_EQ(small.row(1)[0], (100 + 110) / 2);
  EXPECT_EQ(small.row(1)[2 * 4], 140);
  EXPECT_EQ(small.row(1)[2 * 4 + 3], 255);
}

TEST(HalfSize, RoundsOddSizesUp) {
  Pixels in = with_line(9, 5, 8, 100, 0);
  Pixels half = half_size(in);
  EXPECT_EQ(half.width(), 5);
  EXPECT_EQ(half.height(), 3);
  EXPECT_EQ(half.row(2)[4 * 4], 0);
  EXPECT_EQ(half.row(0)[0], 100);
}
