#include "pixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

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

namespace {
// Whole-number shares of `unit` for parts of sizes `parts` that sum to `total`, summing exactly
// to `unit`: each rounded down, and the units left over given to the parts that lost most.
void shares_of(const double* parts, int n, double total, int unit, std::uint16_t* out) {
  std::vector<std::pair<double, int>> lost(n);
  int sum = 0;
  for (int i = 0; i < n; ++i) {
    double exact = parts[i] / total * unit;
    out[i] = static_cast<std::uint16_t>(std::floor(exact));
    sum += out[i];
    lost[i] = {exact - out[i], i};
  }
  std::sort(lost.begin(), lost.end(), std::greater<>());
  for (int k = 0; sum < unit && n > 0; ++sum, k = (k + 1) % n) ++out[lost[k].second];
}
}  // namespace

void AreaResampler::begin(int width, int height) {
  in_w_ = width, in_h_ = height;
  out_w_ = std::clamp(out_w_, 1, width);
  out_h_ = std::clamp(out_h_, 1, height);
  next_out_ = 0;
  // Every output column takes `taps_` input columns from `first_[ox]` on, each with the share of
  // it that falls in the column. One output column takes the whole row and no more: the taps
  // never reach past the input.
  const double step = static_cast<double>(in_w_) / out_w_;
  taps_ = std::min(in_w_, static_cast<int>(std::ceil(step)) + 1);
  first_.assign(out_w_, 0);
  taps_weight_.assign(static_cast<std::size_t>(out_w_) * taps_, 0);
  std::vector<double> part(taps_);
  for (int ox = 0; ox < out_w_; ++ox) {
    double x0 = ox * step, x1 = std::min<double>(in_w_, (ox + 1) * step);
    int first = std::min(static_cast<int>(std::floor(x0)), in_w_ - taps_);
    first_[ox] = first;
    for (int j = 0; j < taps_; ++j)
      part[j] = std::max(0.0, std::min(x1, first + j + 1.0) - std::max(x0, first + j + 0.0));
    shares_of(part.data(), taps_, x1 - x0, column_unit,
              &taps_weight_[static_cast<std::size_t>(ox) * taps_]);
  }
  // Every input row falls in one output row or straddles two. The shares of each output row sum
  // to `row_unit`, whatever the rounding.
  const double rows_per_out = static_cast<double>(in_h_) / out_h_;
  rows_.assign(in_h_, RowShare{0, 0, 0});
  std::vector<double> overlap;
  std::vector<std::uint16_t> shares;
  for (int oy = 0; oy < out_h_; ++oy) {
    double y0 = oy * rows_per_out, y1 = std::min<double>(in_h_, (oy + 1) * rows_per_out);
    int iy0 = std::max(0, static_cast<int>(std::floor(y0)));
    overlap.clear();
    for (int iy = iy0; iy < in_h_ && iy < y1; ++iy)
      overlap.push_back(std::max(0.0, std::min(y1, iy + 1.0) - std::max(y0, iy + 0.0)));
    shares.resize(overlap.size());
    shares_of(overlap.data(), static_cast<int>(overlap.size()), y1 - y0, row_unit, shares.data());
    for (std::size_t i = 0; i < overlap.size(); ++i) {
      RowShare& r = rows_[iy0 + static_cast<int>(i)];
      // An input row that began in the output row before adds its second share here.
      if (iy0 + static_cast<int>(i) < y0 && oy > 0)
        r.second = shares[i];
      else
        r.out_row = oy, r.first = shares[i];
    }
  }
  // The column shares, scaled so that a weighted sum of row sums is the pixel's value.
  column_weight_.resize(taps_weight_.size());
  for (std::size_t i = 0; i < taps_weight_.size(); ++i)
    column_weight_[i] = static_cast<float>(taps_weight_[i]) / (row_unit * column_unit);
  for (auto& a : acc_) a.assign(static_cast<std::size_t>(in_w_) * 4, 0);
  packed_.resize(static_cast<std::size_t>(out_w_) * 4);
  out_.begin(out_w_, out_h_);
}

void AreaResampler::row(int y, const std::uint8_t* bgra) {
  // Vertically first, on the input's width: the input row's share of one or two output rows.
  const RowShare& s = rows_[y];
  const std::size_t n = static_cast<std::size_t>(in_w_) * 4;
  auto add = [&](int target, std::uint16_t share) {
    std::uint32_t* __restrict a = acc_[target % 2].data();
    const std::uint8_t* __restrict p = bgra;
    for (std::size_t i = 0; i < n; ++i)
      a[i] += static_cast<std::uint32_t>(share) * static_cast<std::uint16_t>(p[i]);
  };
  if (s.first) add(s.out_row, s.first);
  if (s.second) add(s.out_row + 1, s.second);
  // Output row k is complete once the next input row starts beyond it, or the input ends.
  int complete = y == in_h_ - 1 ? out_h_ - 1 : rows_[y + 1].out_row - 1;
  while (next_out_ <= complete) emit_row(next_out_++);
}

namespace {
// Four lanes, one a channel of a pixel: the compiler's vector types (SSE on x86, NEON on ARM).
typedef std::int32_t I32x4 __attribute__((vector_size(16)));
typedef float F32x4 __attribute__((vector_size(16)));

// One output row from the column sums `a`: each output pixel the weighted sum of `taps` summed
// input pixels. The sums are at most 255 * 4096 and the weights of a pixel sum to 1.
template <int fixed_taps>
void weigh_columns(const std::uint32_t* a, const int* first, const float* weight, int taps,
                   int out_w, std::uint8_t* out) {
  const int n = fixed_taps > 0 ? fixed_taps : taps;
  for (int ox = 0; ox < out_w; ++ox, weight += n, out += 4) {
    const std::uint32_t* p = a + static_cast<std::size_t>(first[ox]) * 4;
    F32x4 v = {0.5f, 0.5f, 0.5f, 0.5f};
    for (int j = 0; j < n; ++j, p += 4) {
      I32x4 s;
      std::memcpy(&s, p, sizeof s);
      v += __builtin_convertvector(s, F32x4) * weight[j];
    }
    I32x4 q = __builtin_convertvector(v, I32x4);
    out[0] = static_cast<std::uint8_t>(q[0]);
    out[1] = static_cast<std::uint8_t>(q[1]);
    out[2] = static_cast<std::uint8_t>(q[2]);
    out[3] = static_cast<std::uint8_t>(q[3]);
  }
}
}  // namespace

void AreaResampler::emit_row(int oy) {
  // Then horizontally, once an output row.
  std::uint32_t* a = acc_[oy % 2].data();
  const float* w = column_weight_.data();
  switch (taps_) {
    case 2: weigh_columns<2>(a, first_.data(), w, 2, out_w_, packed_.data()); break;
    case 3: weigh_columns<3>(a, first_.data(), w, 3, out_w_, packed_.data()); break;
    default: weigh_columns<0>(a, first_.data(), w, taps_, out_w_, packed_.data());
  }
  std::fill(acc_[oy % 2].begin(), acc_[oy % 2].end(), 0u);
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
