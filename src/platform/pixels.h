#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Pixels as textures take them: 4 bytes a pixel, in memory order blue, green, red, alpha (32-bit
// ARGB on a little-endian machine), rows without padding. The memory is not initialised: whoever
// fills it writes every pixel.
class Pixels {
 public:
  Pixels() = default;
  Pixels(int width, int height)
      : data_(new std::uint8_t[static_cast<std::size_t>(width) * height * 4]),
        width_(width),
        height_(height) {}
  int width() const { return width_; }
  int height() const { return height_; }
  std::size_t stride() const { return static_cast<std::size_t>(width_) * 4; }
  std::size_t bytes() const { return stride() * height_; }
  std::uint8_t* row(int y) { return data_.get() + stride() * y; }
  const std::uint8_t* row(int y) const { return data_.get() + stride() * y; }
  const std::uint8_t* data() const { return data_.get(); }
  explicit operator bool() const { return data_ != nullptr; }

 private:
  std::unique_ptr<std::uint8_t[]> data_;
  int width_ = 0, height_ = 0;
};

// Where decoded rows go, one at a time from the top: `begin` tells the size of what follows, then
// `row` gets each row of `width` pixels in the layout above.
class RowSink {
 public:
  virtual ~RowSink() = default;
  virtual void begin(int width, int height) = 0;
  virtual void row(int y, const std::uint8_t* bgra) = 0;
  // Where row y may be decoded straight into, for a sink that keeps its rows whole (nullptr
  // otherwise); `row` then gets that same memory.
  virtual std::uint8_t* row_memory(int /*y*/) { return nullptr; }
};

// Collects the rows into one picture, decoded into it in place where the decoder can.
class PixelsSink : public RowSink {
 public:
  void begin(int width, int height) override { pixels = Pixels(width, height); }
  void row(int y, const std::uint8_t* bgra) override;
  std::uint8_t* row_memory(int y) override { return pixels.row(y); }
  Pixels pixels;
};

// Averages blocks of factor x factor pixels into one and passes the rows on; blocks cut by the
// right or bottom edge average the pixels they have.
class BoxReducer : public RowSink {
 public:
  BoxReducer(int factor, RowSink& out) : factor_(factor), out_(out) {}
  void begin(int width, int height) override;
  void row(int y, const std::uint8_t* bgra) override;

 private:
  void emit();
  int factor_;
  RowSink& out_;
  int in_w_ = 0, in_h_ = 0, out_w_ = 0, rows_in_ = 0, out_y_ = 0;
  std::vector<std::uint32_t> sums_;
  std::vector<std::uint8_t> line_;
};

// Resamples to a smaller size by area: every output pixel is the mean of the input it covers, so
// that a line thinner than an output pixel still darkens it by its share. Streams: holds the sums
// of two output rows. Whole numbers throughout (each input row's share of an output row in 1/4096,
// each input column's share of an output column in 1/256, both summing exactly to the whole), in
// loops the compiler turns into vector code.
class AreaResampler : public RowSink {
 public:
  AreaResampler(int out_width, int out_height, RowSink& out)
      : out_w_(out_width), out_h_(out_height), out_(out) {}
  void begin(int width, int height) override;
  void row(int y, const std::uint8_t* bgra) override;

  static constexpr int row_unit = 4096, column_unit = 256;

 private:
  void emit_row(int oy);
  int out_w_, out_h_;
  RowSink& out_;
  int in_w_ = 0, in_h_ = 0, next_out_ = 0;
  int taps_ = 1;
  std::vector<int> first_;
  std::vector<std::uint16_t> taps_weight_;
  std::vector<float> column_weight_;
  // Per input row: the output row it starts in, and its shares of that row and of the next.
  struct RowShare {
    int out_row;
    std::uint16_t first, second;
  };
  std::vector<RowShare> rows_;
  // Two output rows' sums, at the input's width.
  std::vector<std::uint32_t> acc_[2];
  std::vector<std::uint8_t> packed_;
};

// The picture at half the size (rounded up), each pixel the mean of the two-by-two block.
Pixels half_size(const Pixels& p);
