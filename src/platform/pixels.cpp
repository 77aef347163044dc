#include "pixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

void PixelsSink::row(int y, const std::uint8_t* bgra) {
  if (bgra != pixels.row(y)) std::memcpy(pixels.row(y), bgra, pixels.stride());
}

void BoxReducer::begin(int width, int height) {
  in_w_ = width, in_h_ = height;
  out_w_ = (width + factor_ - 1) / factor_;
  rows_in_ = 0, out_y_ = 0;
  sums_.assign(static_cast<std::size_t>(out_w_) * 4, 0);
  line_.resize(static_cast<std::size_t>(out_w_) * 4);
  out_.begin(out_w_, (height + factor_ - 1) / factor_);
}

void BoxReducer::row(int y, const std::uint8_t* bgra) {
  for (int ox = 0; ox < out_w_; ++ox) {
    const std::uint8_t* p = bgra + static_cast<std::size_t>(ox) * factor_ * 4;
    int n = std::min(factor_, in_w_ - ox * factor_);
    std::uint32_t* s = &sums_[static_cast<std::size_t>(ox) * 4];
    for (int i = 0; i < n; ++i, p += 4) s[0] += p[0], s[1] += p[1], s[2] += p[2], s[3] += p[3];
  }
  ++rows_in_;
  if (rows_in_ == factor_ || y == in_h_ - 1) emit();
}

void BoxReducer::emit() {
  for (int ox = 0; ox < out_w_; ++ox) {
    int n = std::min(factor_, in_w_ - ox * factor_) * rows_in_;
    std::uint32_t* s = &sums_[static_cast<std::size_t>(ox) * 4];
    std::uint8_t* d = &line_[static_cast<std::size_t>(ox) * 4];
    for (int c = 0; c < 4; ++c) d[c] = static_cast<std::uint8_t>((s[c] + n / 2) / n), s[c] = 0;
  }
  out_.row(out_y_++, line_.data());
  rows_in_ = 0;
}

void AreaResampler::begin(int width, int height) {
  in_w_ = width, in_h_ = height;
  out_w_ = std::clamp(out_w_, 1, width);
  out_h_ = std::clamp(out_h_, 1, height);
  next_out_ = 0;
  // Every output column takes `taps_` input columns from `first_[ox]` on, each with the share of
  // it that falls in the column, normalised to a sum of 1. One output column takes the whole row
  // and no more: the taps never reach past the input.
  const double step = static_cast<double>(in_w_) / out_w_;
  taps_ = std::min(in_w_, static_cast<int>(std::ceil(step)) + 1);
  first_.assign(out_w_, 0);
  taps_weight_.assign(static_cast<std::size_t>(out_w_) * taps_, 0.0f);
  for (int ox = 0; ox < out_w_; ++ox) {
    double x0 = ox * step, x1 = std::min<double>(in_w_, (ox + 1) * step);
    int first = std::min(in_w_ - 1, static_cast<int>(std::floor(x0)));
    first = std::min(first, in_w_ - taps_);
    first_[ox] = first;
    for (int j = 0; j < taps_ && first + j < in_w_; ++j) {
      double a = std::max(x0, static_cast<double>(first + j));
      double b = std::min(x1, static_cast<double>(first + j + 1));
      if (b > a)
        taps_weight_[static_cast<std::size_t>(ox) * taps_ + j] =
            static_cast<float>((b - a) / (x1 - x0));
    }
  }
  for (auto& a : acc_) a.assign(static_cast<std::size_t>(in_w_) * 4, 0);
  acc_weight_[0] = acc_weight_[1] = 0;
  packed_.resize(static_cast<std::size_t>(out_w_) * 4);
  out_.begin(out_w_, out_h_);
}

void AreaResampler::row(int y, const std::uint8_t* bgra) {
  // Vertically first, on the input's width: the input row's share of one or two output rows.
  const double sy = static_cast<double>(out_h_) / in_h_;
  double start = y * sy, end = (y + 1) * sy;
  int oy = std::min(out_h_ - 1, static_cast<int>(std::floor(start)));
  float w = static_cast<float>(end <= oy + 1 || oy + 1 >= out_h_ ? 1.0 : (oy + 1 - start) / sy);
  const std::size_t n = static_cast<std::size_t>(in_w_) * 4;
  auto add = [&](int target, float share) {
    // Unaliased, and four lanes a pixel written out, so that the compiler adds whole pixels as
    // vectors.
    float* __restrict a = acc_[target % 2].data();
    const std::uint8_t* __restrict p = bgra;
    for (std::size_t i = 0; i < n; i += 4) {
      a[i] += share * p[i];
      a[i + 1] += share * p[i + 1];
      a[i + 2] += share * p[i + 2];
      a[i + 3] += share * p[i + 3];
    }
    acc_weight_[target % 2] += share;
  };
  add(oy, w);
  if (w < 1.0f) add(oy + 1, 1.0f - w);
  // Output row k is complete once an input row has reached its end, k + 1.
  int complete = y == in_h_ - 1 ? out_h_ - 1 : static_cast<int>(std::floor(end + 1e-9)) - 1;
  while (next_out_ <= complete) emit_row(next_out_++);
}

void AreaResampler::emit_row(int oy) {
  // Then horizontally, once an output row: each output pixel is the weighted sum of the few
  // summed input pixels it covers.
  float* a = acc_[oy % 2].data();
  const float k = acc_weight_[oy % 2] > 0 ? 1.0f / acc_weight_[oy % 2] : 0.0f;
  const float* weight = taps_weight_.data();
  for (int ox = 0; ox < out_w_; ++ox, weight += taps_) {
    const float* p = a + static_cast<std::size_t>(first_[ox]) * 4;
    float b = 0, g = 0, r = 0, al = 0;
    for (int j = 0; j < taps_; ++j, p += 4) {
      float wj = weight[j];
      b += wj * p[0], g += wj * p[1], r += wj * p[2], al += wj * p[3];
    }
    std::uint8_t* d = &packed_[static_cast<std::size_t>(ox) * 4];
    const float v[4] = {b, g, r, al};
    for (int c = 0; c < 4; ++c)
      d[c] = static_cast<std::uint8_t>(std::min(255.0f, std::max(0.0f, v[c] * k + 0.5f)));
  }
  std::fill(acc_[oy % 2].begin(), acc_[oy % 2].end(), 0.0f);
  acc_weight_[oy % 2] = 0;
  out_.row(oy, packed_.data());
}

Pixels half_size(const Pixels& p) {
  int w = (p.width() + 1) / 2, h = (p.height() + 1) / 2;
  Pixels out(w, h);
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* r0 = p.row(2 * y);
    const std::uint8_t* r1 = p.row(std::min(2 * y + 1, p.height() - 1));
    std::uint8_t* d = out.row(y);
    for (int x = 0; x < w; ++x) {
      int x0 = 2 * x * 4, x1 = std::min(2 * x + 1, p.width() - 1) * 4;
      for (int c = 0; c < 4; ++c)
        d[x * 4 + c] =
            static_cast<std::uint8_t>((r0[x0 + c] + r0[x1 + c] + r1[x0 + c] + r1[x1 + c] + 2) / 4);
    }
  }
  return out;
}
