#include "pixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

void PixelsSink::row(int y, const std::uint8_t* bgra) {
  std::memcpy(pixels.row(y), bgra, pixels.stride());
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
  const double sx = static_cast<double>(out_w_) / in_w_;
  col_.resize(in_w_);
  col_weight_.resize(in_w_);
  for (int x = 0; x < in_w_; ++x) {
    double start = x * sx, end = (x + 1) * sx;
    int ox = std::min(out_w_ - 1, static_cast<int>(std::floor(start)));
    col_[x] = ox;
    // The share of this input column that falls in output column ox, as a fraction of it.
    col_weight_[x] = static_cast<float>(end <= ox + 1 ? 1.0 : (ox + 1 - start) / sx);
  }
  line_.assign(static_cast<std::size_t>(out_w_) * 4, 0);
  wsum_.assign(out_w_, 0);
  for (auto& a : acc_) a.assign(static_cast<std::size_t>(out_w_) * 5, 0);
  packed_.resize(static_cast<std::size_t>(out_w_) * 4);
  out_.begin(out_w_, out_h_);
}

void AreaResampler::row(int y, const std::uint8_t* bgra) {
  // Horizontally: each input pixel adds its value, weighted by its share, to one or two output
  // pixels; the fifth lane of each output pixel sums the weights.
  std::fill(line_.begin(), line_.end(), 0.0f);
  std::fill(wsum_.begin(), wsum_.end(), 0.0f);
  for (int x = 0; x < in_w_; ++x) {
    const std::uint8_t* p = bgra + static_cast<std::size_t>(x) * 4;
    int ox = col_[x];
    float w = col_weight_[x];
    float* d = &line_[static_cast<std::size_t>(ox) * 4];
    for (int c = 0; c < 4; ++c) d[c] += w * p[c];
    wsum_[ox] += w;
    if (w < 1.0f && ox + 1 < out_w_) {
      float r = 1.0f - w;
      float* e = d + 4;
      for (int c = 0; c < 4; ++c) e[c] += r * p[c];
      wsum_[ox + 1] += r;
    }
  }
  // Vertically, the same with the input row's share of one or two output rows.
  const double sy = static_cast<double>(out_h_) / in_h_;
  double start = y * sy, end = (y + 1) * sy;
  int oy = std::min(out_h_ - 1, static_cast<int>(std::floor(start)));
  float w = static_cast<float>(end <= oy + 1 ? 1.0 : (oy + 1 - start) / sy);
  auto add = [&](int target, float weight) {
    float* a = acc_[target % 2].data();
    for (int ox = 0; ox < out_w_; ++ox) {
      float* s = a + static_cast<std::size_t>(ox) * 5;
      const float* l = &line_[static_cast<std::size_t>(ox) * 4];
      for (int c = 0; c < 4; ++c) s[c] += weight * l[c];
      s[4] += weight * wsum_[ox];
    }
  };
  add(oy, w);
  if (w < 1.0f && oy + 1 < out_h_) add(oy + 1, 1.0f - w);
  // Output row k is complete once an input row has reached its end, k + 1.
  int complete = y == in_h_ - 1 ? out_h_ - 1 : static_cast<int>(std::floor(end + 1e-9)) - 1;
  while (next_out_ <= complete) emit_row(next_out_++);
}

void AreaResampler::emit_row(int oy) {
  float* a = acc_[oy % 2].data();
  for (int ox = 0; ox < out_w_; ++ox) {
    float* s = a + static_cast<std::size_t>(ox) * 5;
    float inv = s[4] > 0 ? 1.0f / s[4] : 0.0f;
    std::uint8_t* d = &packed_[static_cast<std::size_t>(ox) * 4];
    for (int c = 0; c < 4; ++c)
      d[c] = static_cast<std::uint8_t>(std::clamp(s[c] * inv + 0.5f, 0.0f, 255.0f));
    for (int c = 0; c < 5; ++c) s[c] = 0;
  }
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
