#include "map_picture.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "../core/metrics.h"

namespace {
// Halves are made down to this size; below it a map is a speck.
constexpr int smallest_level = 16;
// Drawings are viewport-sized layers; anything much larger is not one of ours.
constexpr long long max_drawing_pixels = 4096LL * 4096;

struct LevelPlan {
  int width, height, reduction;
};

// The fitted size, and the largest power-of-two reduction whose image still covers it.
LevelPlan plan_level(const ImageInfo& info, FitBox box) {
  double s = std::min(1.0, fitted_scale(info.width, info.height, box));
  int w = std::clamp(static_cast<int>(std::lround(info.width * s)), 1, info.width);
  int h = std::clamp(static_cast<int>(std::lround(info.height * s)), 1, info.height);
  int r = 1;
  while (reduced_size(info.width, 2 * r) >= w && reduced_size(info.height, 2 * r) >= h) r *= 2;
  return LevelPlan{w, h, r};
}

void decode_drawing(ImageDecoder& decoder, const std::string& path, DecodedPicture& out) {
  auto plan = [](const ImageInfo& info, DecodeRequest&) {
    return static_cast<long long>(info.width) * info.height > max_drawing_pixels
               ? DecodeStatus::too_large
               : DecodeStatus::ok;
  };
  PixelsSink sink;
  out.drawing_status = decoder.decode(path, plan, sink, out.drawing_info);
  if (out.drawing_status == DecodeStatus::ok) out.drawing = std::move(sink.pixels);
}
}  // namespace

double fitted_scale(int width, int height, FitBox box) {
  if (width <= 0 || height <= 0) return 1;
  auto across = [&] { return scale_up_to_grid(width, box.width, 0.0001); };
  auto down = [&] { return scale_up_to_grid(height, box.height, 0.0001); };
  double s = width > height ? across() : down();
  if (width * s > box.width) s = across();
  // A wide map on a wide screen would reach below the viewport; fit its height instead.
  if (height * s > box.height + 1) s = down();
  return s;
}

std::size_t MapPicture::bytes() const {
  std::size_t n = 0;
  for (auto& l : levels) n += static_cast<std::size_t>(l.width) * l.height * 4;
  return n;
}

double MapPicture::resolution() const {
  return levels.empty() || info.width <= 0 ? 1.0
                                           : static_cast<double>(levels[0].width) / info.width;
}

const ImageRef& MapPicture::level_for(double scale) const {
  static const ImageRef none;
  if (levels.empty()) return none;
  std::size_t k = 0;
  // Level k+1 has half the pixels of level k across; it is drawn at twice the scale.
  double drawn = scale / resolution();
  while (k + 1 < levels.size() && drawn < 0.5) drawn *= 2, ++k;
  return levels[k].image;
}

DecodedPicture decode_map_picture(ImageDecoder& decoder, const std::string& fs_path,
                                  const std::string& drawing_path, FitBox box,
                                  const std::atomic<bool>& cancelled, const FittedLevel& fitted) {
  DecodedPicture out;
  LevelPlan level{1, 1, 1};
  auto plan = [&](const ImageInfo& info, DecodeRequest& r) {
    if (static_cast<long long>(info.width) * info.height > image_pixel_budget)
      return DecodeStatus::too_large;
    level = plan_level(info, box);
    r.reduction = level.reduction;
    r.cancel = &cancelled;
    return DecodeStatus::ok;
  };
  // The resampler learns its output size from the plan, which runs before the first row.
  PixelsSink sink;
  struct Fitting : RowSink {
    const LevelPlan& plan;
    RowSink& out;
    std::unique_ptr<AreaResampler> resampler;
    Fitting(const LevelPlan& p, RowSink& o) : plan(p), out(o) {}
    void begin(int w, int h) override {
      resampler = std::make_unique<AreaResampler>(plan.width, plan.height, out);
      resampler->begin(w, h);
    }
    void row(int y, const std::uint8_t* bgra) override { resampler->row(y, bgra); }
  } fitting(level, sink);
  out.status = decoder.decode(fs_path, plan, fitting, out.info);
  if (out.status != DecodeStatus::ok) return out;
  auto shown = std::make_shared<const Pixels>(std::move(sink.pixels));
  if (fitted) fitted(out.info, shown);
  // The frame thread may be uploading the same pixels meanwhile: both only read them.
  const Pixels* from = shown.get();
  while (std::max(from->width(), from->height()) > smallest_level && !cancelled.load()) {
    out.halves.push_back(half_size(*from));
    from = &out.halves.back();
  }
  if (!drawing_path.empty() && !cancelled.load()) decode_drawing(decoder, drawing_path, out);
  if (cancelled.load()) out.status = DecodeStatus::cancelled;
  return out;
}
