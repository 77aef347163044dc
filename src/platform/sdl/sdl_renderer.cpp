/*
 * Draws images, shapes and text through one SDL_Renderer, on the screen or on a surface chosen
 * with set_target, and reads pixels back for PNG output. Pictures become textures once; a draw
 * then picks the plain or a tinted texture, sets its opacity and copies it, with separate paths
 * for software rendering. Text is split into lines, each rendered in white, cached, and coloured
 * when it is copied. The methods share SDL's target, clip and draw blend mode: those that change
 * the blend mode put it back to BLEND, which the others count on. Images and surfaces handed in
 * are cast unchecked, so they must come from this class.
 */
#include "sdl_renderer.h"

#include <SDL_image.h>
#include <utf8proc.h>

#include <algorithm>
#include <cmath>

namespace {

// 512 * 512 is 262144 pixels, or 1 MiB at four bytes each. An image at this limit can hold its
// kept pixels and eight tinted textures, about 9 MiB in all.
constexpr int tint_cache_pixels = 512 * 512;
constexpr std::size_t tint_cache_colours = 8;
// A see-through fill of the screen is blended as a band of an eighth of its height.
constexpr int band_strips = 8;

// Counted in rendered lines, not bytes. text_run drops the line unused for longest before it adds
// one beyond this.
constexpr std::size_t text_cache_limit = 600;

SDL_Color sdl_colour(Colour c, float alpha) {
  return SDL_Color{static_cast<Uint8>(colour_red(c)), static_cast<Uint8>(colour_green(c)),
                   static_cast<Uint8>(colour_blue(c)),
                   static_cast<Uint8>(std::clamp(alpha, 0.0f, 1.0f) * 255.0f + 0.5f)};
}

class SdlImage : public Image {
 public:
  SdlImage(TexturePtr t, int w, int h, int tw, int th)
      : tex(std::move(t)), w_(w), h_(h), tw_(tw), th_(th) {
    centre_origin();
  }
  int width() const override { return w_; }
  int height() const override { return h_; }
  // Texture pixels per logical pixel (below 1 for an image stored scaled down).
  float ratio_x() const { return static_cast<float>(tw_) / w_; }
  float ratio_y() const { return static_cast<float>(th_) / h_; }
  TexturePtr tex;
  // Its pixels are all opaque: the texture has no alpha channel, and a draw at full opacity needs
  // no blending (which software rendering does pixel by pixel).
  bool opaque = false;
  // Made for linear sampling (map pictures and their tiles, drawn edge to edge), whatever it is
  // sampled with at the moment.
  bool filtered = false;
  // Small images (icons, boxes) keep their pixels, so that a tinted copy can be made once and
  // drawn without per-pixel colour modulation, which software rendering does slowly.
  SurfacePtr pixels;
  // Tinted copies in the order they were made, oldest first. Mutable because texture_for adds to
  // them while drawing an image it only has as const.
  mutable std::vector<std::pair<Colour, TexturePtr>> tinted;

 private:
  int w_, h_, tw_, th_;
};

// Sets the opacity an image is drawn at on its texture.
void set_opacity(const SdlImage& img, SDL_Texture* tex, float alpha) {
  // The blend mode below depends on this rounded byte, not on alpha itself: 0.999 gives 255 and
  // counts as full opacity.
  auto a = static_cast<Uint8>(std::clamp(alpha, 0.0f, 1.0f) * 255 + 0.5f);
  SDL_SetTextureAlphaMod(tex, a);
  // An opaque picture at full opacity is copied; at any other it is blended by its opacity.
  if (img.opaque) SDL_SetTextureBlendMode(tex, a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
}

// A texture that can be drawn on. It stays allocated after targets_lost marks it, but valid() is
// then false for good, since nothing clears the mark; its owner has to create a new surface.
class SdlSurface : public Surface {
 public:
  SdlSurface(TexturePtr t, int w, int h) : tex(std::move(t)), w_(w), h_(h) {}
  int width() const override { return w_; }
  int height() const override { return h_; }
  bool valid() const override { return tex != nullptr && !lost; }
  TexturePtr tex;
  bool lost = false;

 private:
  int w_, h_;
};

}  // namespace

SdlRenderer::SdlRenderer(SDL_Renderer* r, int width, int height, float ui_scale,
                         std::vector<std::string> font_files, std::string emoji_font,
                         ImageDecoder& decoder)
    : r_(r),
      decoder_(decoder),
      width_(width),
      height_(height),
      ui_scale_(ui_scale),
      font_files_(std::move(font_files)),
      emoji_font_file_(std::move(emoji_font)) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(r_, &info) == 0) {
    // One limit serves both directions, so the smaller of the two is taken. When SDL reports 0 the
    // member keeps the value it already had.
    if (info.max_texture_width > 0)
      max_texture_ = std::min(info.max_texture_width, info.max_texture_height);
    software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  }
  // The resting state between calls. Whoever sets NONE or ADD for a fill or a shape has to return
  // to BLEND, or later translucent shapes would be drawn wrongly.
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
}

TexturePtr SdlRenderer::texture_of_surface(SDL_Surface* s) {
  TexturePtr t(SDL_CreateTextureFromSurface(r_, s));
  if (t) SDL_SetTextureBlendMode(t.get(), SDL_BLENDMODE_BLEND);
  return t;
}

ImageRef SdlRenderer::load_image(const std::string& fs_path) {
  const int limit = max_texture_;
  // Over the texture limit the image is decoded reduced until it fits.
  auto plan = [limit](const ImageInfo& info, DecodeRequest& r) {
    // Multiplied as long long because the product can pass the range of int: 50000 by 50000 is
    // 2500000000.
    if (static_cast<long long>(info.width) * info.height > image_pixel_budget)
      return DecodeStatus::too_large;
    while (reduced_size(info.width, r.reduction) > limit ||
           reduced_size(info.height, r.reduction) > limit)
      r.reduction *= 2;
    return DecodeStatus::ok;
  };
  PixelsSink sink;
  ImageInfo info;
  if (decoder_.decode(fs_path, plan, sink, info) != DecodeStatus::ok) return nullptr;
  // The logical size stays that of the file even when the pixels were decoded reduced. A picture
  // 8000 wide decoded to 2000 still counts as 8000 wide, with a ratio_x of 0.25, so callers need
  // not know about the reduction.
  ImageRef img = image_from_pixels(sink.pixels, info.width, info.height, Sampling::nearest);
  if (img && sink.pixels.width() * sink.pixels.height() <= tint_cache_pixels) {
    // Only a view of the sink's buffer, which is gone when this method returns. keep_pixels
    // converts it into a surface with memory of its own, so the image never points into the sink.
    SurfacePtr view(SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(sink.pixels.data()), sink.pixels.width(), sink.pixels.height(),
        32, static_cast<int>(sink.pixels.stride()), SDL_PIXELFORMAT_ARGB8888));
    if (view) keep_pixels(*img, std::move(view));
  }
  return img;
}

ImageRef SdlRenderer::image_from_pixels(const Pixels& p, int logical_width, int logical_height,
                                        Sampling sampling, bool opaque) {
  // Nothing is reduced here: pixels wider or higher than the texture limit are refused, and the
  // caller gets null, as it does for an empty buffer.
  if (!p || p.width() > max_texture_ || p.height() > max_texture_) return nullptr;
  // The same bytes either way; without an alpha channel, blending at an opacity below 1 takes
  // the renderer's per-surface path, several times faster in software than per-pixel alpha.
  TexturePtr t(SDL_CreateTexture(r_, opaque ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_ARGB8888,
                                 SDL_TEXTUREACCESS_STATIC, p.width(), p.height()));
  if (!t) return nullptr;
  if (SDL_UpdateTexture(t.get(), nullptr, p.data(), static_cast<int>(p.stride())) != 0)
    return nullptr;
  SDL_SetTextureBlendMode(t.get(), SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(
      t.get(), sampling == Sampling::linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
  // The logical size is at least 1 because ratio_x and ratio_y divide by it. The texture size
  // comes from the pixels, so the two may differ.
  auto img = std::make_shared<SdlImage>(std::move(t), std::max(1, logical_width),
                                        std::max(1, logical_height), p.width(), p.height());
  img->opaque = opaque;
  img->filtered = sampling == Sampling::linear;
  return img;
}

ImageRef SdlRenderer::load_svg(const std::string& fs_path, int width, int height) {
  FileStreamPtr file(SDL_RWFromFile(fs_path.c_str(), "rb"));
  if (!file) return nullptr;
  SurfacePtr s(IMG_LoadSizedSVG_RW(file.get(), std::max(1, width), std::max(1, height)));
  // The picture is fully rasterised into the surface by now, so the file need not stay open during
  // the upload.
  file.reset();
  if (!s) return nullptr;
  int w = s->w, h = s->h;
  TexturePtr t = texture_of_surface(s.get());
  if (!t) return nullptr;
  auto img = std::make_shared<SdlImage>(std::move(t), w, h, w, h);
  keep_pixels(*img, std::move(s));
  return img;
}

// Stores a converted copy for tinting, if the picture is small enough. Larger ones, and those
// whose conversion fails, keep none, and texture_for then tints them by colour modulation.
void SdlRenderer::keep_pixels(Image& image, SurfacePtr s) {
  auto& img = static_cast<SdlImage&>(image);
  if (s->w * s->h <= tint_cache_pixels)
    img.pixels.reset(SDL_ConvertSurfaceFormat(s.get(), SDL_PIXELFORMAT_ARGB8888, 0));
}

// Returns the texture to draw for a tint; the image keeps ownership. A pointer to a tinted copy
// lasts only until that copy is pushed out by newer tints, so fetch it anew for each draw.
SDL_Texture* SdlRenderer::texture_for(const Image& image, Colour tint) {
  const auto& img = static_cast<const SdlImage&>(image);
  // The modulation is set for white too, because the texture is shared by all draws of the image
  // and would otherwise keep the tint of an earlier one.
  if (tint == c_white || !img.pixels) {
    SDL_SetTextureColorMod(img.tex.get(), colour_red(tint), colour_green(tint), colour_blue(tint));
    return img.tex.get();
  }
  for (auto& [colour, t] : img.tinted)
    if (colour == tint) return t.get();
  SurfacePtr copy(SDL_ConvertSurfaceFormat(img.pixels.get(), SDL_PIXELFORMAT_ARGB8888, 0));
  if (!copy) return img.tex.get();
  const Uint32 r = colour_red(tint), g = colour_green(tint), b = colour_blue(tint);
  for (int y = 0; y < copy->h; ++y) {
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(copy->pixels) + y * copy->pitch);
    for (int x = 0; x < copy->w; ++x) {
      Uint32 p = row[x];
      // Alpha is kept and each colour channel is multiplied by the tint over 255. A red of 128
      // under a tint red of 128 becomes 128 * 128 / 255 = 64. The products stay below 65026, so 32
      // bits are plenty.
      row[x] = (p & 0xff000000u) | ((((p >> 16) & 0xff) * r / 255) << 16) |
               ((((p >> 8) & 0xff) * g / 255) << 8) | ((p & 0xff) * b / 255);
    }
  }
  TexturePtr t = texture_of_surface(copy.get());
  copy.reset();
  if (!t) return img.tex.get();
  // The first entry is the oldest one made, not the one unused for longest: a hit in the search
  // above does not move an entry.
  if (img.tinted.size() >= tint_cache_colours) img.tinted.erase(img.tinted.begin());
  SDL_Texture* tinted = t.get();
  img.tinted.emplace_back(tint, std::move(t));
  // The tint is already in the pixels, so the copy is drawn with neutral modulation; anything else
  // would colour it twice.
  SDL_SetTextureColorMod(tinted, 255, 255, 255);
  return tinted;
}

// Copies a whole surface, or the screen when s is null, into a new ARGB surface. Gives null for a
// lost surface or a failed read. The render target is switched for the read and then put back, so
// target_ need not change.
SurfacePtr SdlRenderer::read_target(const Surface* s) {
  SDL_Texture* previous = SDL_GetRenderTarget(r_);
  int w = width_, h = height_;
  if (s) {
    auto* ss = static_cast<const SdlSurface*>(s);
    if (!ss->valid()) return nullptr;
    SDL_SetRenderTarget(r_, ss->tex.get());
    w = ss->width(), h = ss->height();
  } else {
    SDL_SetRenderTarget(r_, nullptr);
  }
  SurfacePtr out(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
  if (out) {
    SDL_RenderSetClipRect(r_, nullptr);
    if (SDL_RenderReadPixels(r_, nullptr, SDL_PIXELFORMAT_ARGB8888, out->pixels, out->pitch) != 0)
      out.reset();
  }
  SDL_SetRenderTarget(r_, previous);
  return out;
}

// Takes a snapshot: the pixels go through main memory into a separate texture, so later drawing on
// the surface, or its loss, leaves the image as it is. No pixels are kept, so tints use colour
// modulation.
ImageRef SdlRenderer::image_from_surface(const Surface& s) {
  SurfacePtr pixels = read_target(&s);
  if (!pixels) return nullptr;
  TexturePtr t = texture_of_surface(pixels.get());
  int w = pixels->w, h = pixels->h;
  pixels.reset();
  if (!t) return nullptr;
  return std::make_shared<SdlImage>(std::move(t), w, h, w, h);
}

void SdlRenderer::draw_image(const Image& img, float x, float y, float xscale, float yscale,
                             float angle, Colour tint, float alpha) {
  const auto& si = static_cast<const SdlImage&>(img);
  // Besides saving work, this keeps zero scales away from the divisions by xscale and yscale
  // further down.
  if (alpha <= 0 || xscale == 0 || yscale == 0) return;
  SDL_Texture* tex = texture_for(img, tint);
  set_opacity(si, tex, alpha);

  float w = static_cast<float>(img.width()), h = static_cast<float>(img.height());
  // Three units meet below: logical image pixels (w, the origin), texture pixels (logical times rx
  // or ry) and target pixels (logical times the scale). A mixed-up unit goes unnoticed until an
  // image is stored reduced.
  const float rx = si.ratio_x(), ry = si.ratio_y();
  const float tex_w = w * rx, tex_h = h * ry;
  // A scale that puts the texture on the target at its own size (within half a pixel) draws it
  // unscaled, at whole pixels when upright: sharper, and much faster in software rendering.
  if (std::fabs(w * xscale - tex_w) < 0.5f && std::fabs(h * yscale - tex_h) < 0.5f) {
    xscale = rx;
    yscale = ry;
    if (angle == 0) {
      // The left edge is rounded, not the position itself. With x = 10.3, an origin of 4 and rx =
      // 1 the edge is 6.3, which rounds to 6, and x becomes 10. Rounding x alone would leave the
      // edge between pixels whenever the origin is fractional.
      x = std::round(x - img.origin_x * rx) + img.origin_x * rx;
      y = std::round(y - img.origin_y * ry) + img.origin_y * ry;
    }
  }
  // Sizes use the magnitudes; the signs come back below, as flips and when target corners are
  // mapped into the image.
  float ax = std::fabs(xscale), ay = std::fabs(yscale);
  // The part of the image that can reach the target: map the target's corners back into image
  // space. Drawing only that part keeps a deeply zoomed map cheap; and software rendering scales
  // a picture that reaches past the target's edges into a temporary picture of its whole drawn
  // size first, so that there a tile at the screen's edge costs only what it shows.
  float sx0 = 0, sy0 = 0, sx1 = w, sy1 = h;
  float target_w = target_ ? static_cast<float>(target_->width()) : static_cast<float>(width_);
  float target_h = target_ ? static_cast<float>(target_->height()) : static_cast<float>(height_);
  // Compared with the ratio, not with 1: an image stored at half size is unscaled when drawn at
  // 0.5.
  const bool scaled = std::fabs(ax - rx) > 1e-4f || std::fabs(ay - ry) > 1e-4f;
  // The comparisons hold for an upright box only, so any turned image counts as reaching past the
  // edges and gets its visible part worked out.
  const bool past_edges = x - img.origin_x * ax < 0 || y - img.origin_y * ay < 0 ||
                          x + (w - img.origin_x) * ax > target_w ||
                          y + (h - img.origin_y) * ay > target_h || angle != 0;
  if (w * ax > 2 * target_w || h * ay > 2 * target_h || (software_ && scaled && past_edges)) {
    double rad = angle * M_PI / 180.0;
    double cs = std::cos(rad), sn = std::sin(rad);
    float minx = 1e30f, miny = 1e30f, maxx = -1e30f, maxy = -1e30f;
    const float cx[4] = {0, target_w, 0, target_w}, cy[4] = {0, 0, target_h, target_h};
    for (int i = 0; i < 4; ++i) {
      // Undoes the rotation about (x, y). At 90 degrees cs is 0 and sn is 1, so a point 10 pixels
      // above the position (dy = -10) gives lx = 10: the image's right side points up.
      double dx = cx[i] - x, dy = cy[i] - y;
      // Screen y grows downward, so a counter-clockwise angle turns by -angle in screen space.
      double lx = dx * cs - dy * sn, ly = dx * sn + dy * cs;
      // Dividing by the signed scale also undoes mirroring. A negative scale swaps left and right,
      // which is why the minimum and maximum are taken over all four corners instead of assuming
      // an order.
      float ix = static_cast<float>(lx / xscale + img.origin_x);
      float iy = static_cast<float>(ly / yscale + img.origin_y);
      minx = std::min(minx, ix), maxx = std::max(maxx, ix);
      miny = std::min(miny, iy), maxy = std::max(maxy, iy);
    }
    sx0 = std::max(0.0f, minx), sy0 = std::max(0.0f, miny);
    sx1 = std::min(w, maxx), sy1 = std::min(h, maxy);
    // The image lies wholly off the target.
    if (sx1 <= sx0 || sy1 <= sy0) return;
  }
  // Whole texture pixels, with a margin for linear sampling; the destination follows the texture
  // rectangle exactly, so that a scaled-down texture is not shifted by the rounding.
  int tx0 = std::max(0, static_cast<int>(std::floor(sx0 * rx)) - 2);
  int ty0 = std::max(0, static_cast<int>(std::floor(sy0 * ry)) - 2);
  // tex_w went through a float division and multiplication and may come out just under a whole
  // number. Rounding it, where a plain cast would cut down, keeps the last column of texels.
  int tx1 =
      std::min(static_cast<int>(std::lround(tex_w)), static_cast<int>(std::ceil(sx1 * rx)) + 2);
  int ty1 =
      std::min(static_cast<int>(std::lround(tex_h)), static_cast<int>(std::ceil(sy1 * ry)) + 2);
  if (tx1 <= tx0 || ty1 <= ty0) return;
  SDL_Rect src{tx0, ty0, tx1 - tx0, ty1 - ty0};
  // Back to logical pixels, from the widened whole-texel rectangle and not from sx0 to sx1, so
  // that the destination covers exactly the texels that are copied.
  float lx0 = tx0 / rx, ly0 = ty0 / ry, lx1 = tx1 / rx, ly1 = ty1 / ry;
  SDL_FRect dst{x + (lx0 - img.origin_x) * ax, y + (ly0 - img.origin_y) * ay, (lx1 - lx0) * ax,
                (ly1 - ly0) * ay};
  int flip = SDL_FLIP_NONE;
  // SDL flips within the destination, so the rectangle itself has to move to the mirrored side.
  // With x = 100, an origin of 3, a scale of -1 and the part from 0 to 10, it runs from 100 - 7 =
  // 93 to 103, and the origin still falls on 100.
  if (xscale < 0) {
    flip |= SDL_FLIP_HORIZONTAL;
    dst.x = x - (lx1 - img.origin_x) * ax;
  }
  if (yscale < 0) {
    flip |= SDL_FLIP_VERTICAL;
    dst.y = y - (ly1 - img.origin_y) * ay;
  }
  // Filtered images are often drawn edge to edge (the tiles of a map): whole-pixel edges, rounded
  // alike on both sides of a seam, leave no gap where the renderer would cut each rectangle
  // short.
  SDL_ScaleMode mode = SDL_ScaleModeNearest;
  SDL_GetTextureScaleMode(tex, &mode);
  if (si.filtered || mode != SDL_ScaleModeNearest) {
    // The size is the difference of two rounded edges, not a rounded size. Tiles 10.4 wide have
    // edges at 10.4 and 20.8, which become 10 and 21: the tile is 11 wide and meets the next one
    // at 21. A rounded width of 10 would leave a column empty.
    float x0 = std::round(dst.x), y0 = std::round(dst.y);
    dst = SDL_FRect{x0, y0, std::round(dst.x + dst.w) - x0, std::round(dst.y + dst.h) - y0};
  }
  // Taken after the rounding and relative to dst, which may hold only a part of the image, so the
  // turn is still about (x, y) and not about the middle of the part.
  SDL_FPoint centre{x - dst.x, y - dst.y};
  // Upright, unflipped draws take the plain copy. copy_inside is used only when software rendering
  // would scale a picture that crosses the target's edge.
  if (angle == 0 && flip == SDL_FLIP_NONE) {
    if (software_ && scaled &&
        (dst.x < 0 || dst.y < 0 || dst.x + dst.w > target_w || dst.y + dst.h > target_h))
      copy_inside(tex, src, dst, target_w, target_h);
    else
      SDL_RenderCopyF(r_, tex, &src, &dst);
    return;
  }
  // Software rendering turns a linear texture by interpolating every pixel of the turned box,
  // several times the cost of a frame; at angles off the right angles it samples nearest.
  bool plain_turn =
      software_ && std::fmod(std::fabs(angle), 90.0f) != 0 && mode != SDL_ScaleModeNearest;
  if (plain_turn) SDL_SetTextureScaleMode(tex, SDL_ScaleModeNearest);
  // SDL turns clockwise for positive angles, the angle here is counter-clockwise, hence the sign.
  SDL_RenderCopyExF(r_, tex, &src, &dst, -angle, &centre, static_cast<SDL_RendererFlip>(flip));
  // The texture is shared with later draws, which read its scale mode to decide on rounding, so
  // the mode from before is restored.
  if (plain_turn) SDL_SetTextureScaleMode(tex, mode);
}

// Draws a scaled picture that crosses the target's edge as up to five copies: a middle part that
// lies wholly inside, and bands round it that cross the edge. Together they cover src exactly
// once.
void SdlRenderer::copy_inside(SDL_Texture* tex, const SDL_Rect& src, const SDL_FRect& dst,
                              float target_w, float target_h) {
  // Target pixels per texel in each direction.
  const float kx = dst.w / static_cast<float>(src.w), ky = dst.h / static_cast<float>(src.h);
  // The texels whose whole destination lies on the target.
  auto first = [](float from, float k, int n) {
    // The first texel that starts at or after the edge. With from = -25 and k = 10, 2.5 rounds up
    // to 3, and texel 3 starts at 5. The small tolerance stops float noise such as 3.00001 from
    // being rounded up to 4.
    return std::clamp(static_cast<int>(std::ceil(-from / k - 1e-4f)), 0, n);
  };
  auto last = [](float from, float k, float size, int n) {
    // One past the last texel that ends on the target. With from = -25, k = 10 and size = 100,
    // 12.5 rounds down to 12: texel 11 ends at 95, while texel 12 would end at 105.
    return std::clamp(static_cast<int>(std::floor((size - from) / k + 1e-4f)), 0, n);
  };
  int ix0 = first(dst.x, kx, src.w), ix1 = last(dst.x, kx, target_w, src.w);
  int iy0 = first(dst.y, ky, src.h), iy1 = last(dst.y, ky, target_h, src.h);
  // No whole texel fits inside, as when a few huge texels cover the target, so there is no middle
  // part to split off.
  if (ix1 <= ix0 || iy1 <= iy0) {
    SDL_RenderCopyF(r_, tex, &src, &dst);
    return;
  }
  // Whole-pixel edges, shared by neighbouring parts, so that they meet without a seam.
  auto ex = [&](int i) { return std::round(dst.x + static_cast<float>(i) * kx); };
  auto ey = [&](int i) { return std::round(dst.y + static_cast<float>(i) * ky); };
  auto part = [&](int x0, int x1, int y0, int y1) {
    // A band is empty where the picture does not cross that edge, for instance when ix0 is 0.
    if (x1 <= x0 || y1 <= y0) return;
    SDL_Rect s{src.x + x0, src.y + y0, x1 - x0, y1 - y0};
    SDL_FRect d{ex(x0), ey(y0), ex(x1) - ex(x0), ey(y1) - ey(y0)};
    SDL_RenderCopyF(r_, tex, &s, &d);
  };
  part(ix0, ix1, iy0, iy1);
  // The bands at the edges: small copies, whose temporary pictures are small.
  part(0, ix0, 0, src.h);
  part(ix1, src.w, 0, src.h);
  // Only from ix0 to ix1, since the side bands run the full height and already hold the corners.
  // Drawing those again would blend a translucent picture twice there.
  part(ix0, ix1, 0, iy0);
  part(ix0, ix1, iy1, src.h);
}

void SdlRenderer::set_sampling(const Image& img, Sampling sampling) {
  // The setting stays on the texture until it is changed again. The image's filtered flag is left
  // alone, so draw_image goes on rounding the edges of a map picture even while it is sampled
  // nearest.
  SDL_SetTextureScaleMode(static_cast<const SdlImage&>(img).tex.get(), sampling == Sampling::linear
                                                                           ? SDL_ScaleModeLinear
                                                                           : SDL_ScaleModeNearest);
}

// Copies a rectangle of the image, given in logical pixels, to a rectangle of the target. The
// image's origin plays no part, and there is no turning or mirroring: an empty or negative
// destination size draws nothing.
void SdlRenderer::draw_image_part(const Image& img, float sx, float sy, float sw, float sh,
                                  float dx, float dy, float dw, float dh, Colour tint,
                                  float alpha) {
  const auto& si = static_cast<const SdlImage&>(img);
  if (alpha <= 0 || dw <= 0 || dh <= 0) return;
  SDL_Texture* tex = texture_for(img, tint);
  set_opacity(si, tex, alpha);
  // Converted to texels and cut down to whole ones, with at least one in each direction: 3 logical
  // pixels at a ratio of 0.25 would otherwise be a source 0 wide.
  SDL_Rect src{static_cast<int>(sx * si.ratio_x()), static_cast<int>(sy * si.ratio_y()),
               std::max(1, static_cast<int>(sw * si.ratio_x())),
               std::max(1, static_cast<int>(sh * si.ratio_y()))};
  SDL_FRect dst{dx, dy, dw, dh};
  SDL_RenderCopyF(r_, tex, &src, &dst);
}

void SdlRenderer::set_colour(Colour c, float alpha) {
  SDL_Color k = sdl_colour(c, alpha);
  SDL_SetRenderDrawColor(r_, k.r, k.g, k.b, k.a);
}

// The corners may come in any order. The draw colour is set before the strips are tried, so the
// ordinary fill can take over when they are refused.
void SdlRenderer::fill_rect(float x1, float y1, float x2, float y2, Colour c, float alpha) {
  if (alpha <= 0) return;
  set_colour(c, alpha);
  SDL_FRect rc{std::min(x1, x2), std::min(y1, y2), std::fabs(x2 - x1), std::fabs(y2 - y1)};
  if (alpha < 1 && blend_fill_by_strips(rc, c, alpha)) return;
  // An opaque fill needs no blending, which the software renderer does pixel by pixel.
  if (alpha >= 1) SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
  SDL_RenderFillRectF(r_, &rc);
  if (alpha >= 1) SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
}

// Blends a translucent fill as copies of a plain opaque band with an opacity of its own. True
// means that the fill is finished, which includes one that lies off the screen; false sends
// fill_rect on to SDL's own fill.
bool SdlRenderer::blend_fill_by_strips(const SDL_FRect& rc, Colour c, float alpha) {
  // Only for the screen: on a surface SDL's fill also raises the surface's own alpha, which a
  // picture without alpha does not.
  if (!software_ || target_) return false;
  // Whole pixels, as the software renderer takes a fill's rectangle.
  SDL_Rect asked{static_cast<int>(rc.x), static_cast<int>(rc.y), static_cast<int>(rc.w),
                 static_cast<int>(rc.h)};
  SDL_Rect screen{0, 0, width_, height_}, to;
  if (!SDL_IntersectRect(&asked, &screen, &to)) return true;
  // Rounded up, so that eight strips cover the whole height: a height of 1085 gives 1092 / 8 =
  // 136, where 135 would leave 5 rows for a ninth copy.
  const int band_h = (height_ + band_strips - 1) / band_strips;
  // A band depends only on its colour. The opacity is set at each use, so a fade in one colour
  // uses the same texture throughout.
  auto it = std::find_if(fill_bands_.begin(), fill_bands_.end(),
                         [c](const FillBand& b) { return b.colour == c; });
  if (it == fill_bands_.end()) {
    TexturePtr t(
        SDL_CreateTexture(r_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STATIC, width_, band_h));
    if (!t) return false;
    std::vector<Uint32> px(static_cast<std::size_t>(width_) * band_h,
                           0xff000000u | (static_cast<Uint32>(colour_red(c)) << 16) |
                               (static_cast<Uint32>(colour_green(c)) << 8) | colour_blue(c));
    if (SDL_UpdateTexture(t.get(), nullptr, px.data(), width_ * 4) != 0) return false;
    SDL_SetTextureBlendMode(t.get(), SDL_BLENDMODE_BLEND);
    // At most two bands are kept, and the older one goes first. Alternating between two colours
    // therefore makes no new textures; three in turn would make one at every fill.
    if (fill_bands_.size() >= 2) fill_bands_.erase(fill_bands_.begin());
    fill_bands_.push_back(FillBand{c, std::move(t)});
    it = fill_bands_.end() - 1;
  }
  SDL_Texture* tex = it->tex.get();
  SDL_SetTextureAlphaMod(tex, static_cast<Uint8>(std::clamp(alpha, 0.0f, 1.0f) * 255.0f + 0.5f));
  // Source and destination have the same size, so nothing is scaled. With bands 135 high, a fill
  // 300 high takes strips of 135, 135 and 30.
  for (int y = to.y; y < to.y + to.h; y += band_h) {
    SDL_Rect part{to.x, y, to.w, std::min(band_h, to.y + to.h - y)};
    SDL_Rect src{0, 0, part.w, part.h};
    SDL_RenderCopy(r_, tex, &src, &part);
  }
  return true;
}

void SdlRenderer::outline_rect(float x1, float y1, float x2, float y2, Colour c, float alpha) {
  if (alpha <= 0) return;
  set_colour(c, alpha);
  SDL_FRect rc{std::min(x1, x2), std::min(y1, y2), std::fabs(x2 - x1), std::fabs(y2 - y1)};
  SDL_RenderDrawRectF(r_, &rc);
}

void SdlRenderer::geometry(const std::vector<SDL_Vertex>& v, const std::vector<int>& idx) {
  SDL_RenderGeometry(r_, nullptr, v.data(), static_cast<int>(v.size()), idx.data(),
                     static_cast<int>(idx.size()));
}

void SdlRenderer::line(float x1, float y1, float x2, float y2, float width, Colour c, float alpha) {
  if (alpha <= 0) return;
  float dx = x2 - x1, dy = y2 - y1;
  float len = std::sqrt(dx * dx + dy * dy);
  // The length test also guards the division below: a line without length has no direction to
  // widen it across.
  if (width <= 1.0f || len == 0) {
    set_colour(c, alpha);
    SDL_RenderDrawLineF(r_, x1, y1, x2, y2);
    return;
  }
  // Half the width, at right angles to the line. From (0, 0) to (10, 0) with a width of 4, nx is 0
  // and ny is 2, so the corners lie 2 above and 2 below the line.
  float nx = -dy / len * width / 2, ny = dx / len * width / 2;
  SDL_Color k = sdl_colour(c, alpha);
  std::vector<SDL_Vertex> v = {{{x1 + nx, y1 + ny}, k, {0, 0}},
                               {{x2 + nx, y2 + ny}, k, {0, 0}},
                               {{x2 - nx, y2 - ny}, k, {0, 0}},
                               {{x1 - nx, y1 - ny}, k, {0, 0}}};
  geometry(v, {0, 1, 2, 0, 2, 3});
}

void SdlRenderer::fill_circle(float x, float y, float r, Colour c, float alpha) {
  if (alpha <= 0 || r <= 0) return;
  SDL_Color k = sdl_colour(c, alpha);
  // Rim segments grow with the radius, within limits: a radius of 20 gives 30, a radius of 4 is
  // raised to 12 and a radius of 100 is held at 96.
  int n = std::clamp(static_cast<int>(r * 1.5f), 12, 96);
  std::vector<SDL_Vertex> v{{{x, y}, k, {0, 0}}};
  std::vector<int> idx;
  // Vertex 0 is the centre, and rim point i becomes vertex i + 1. The loop includes n, so the last
  // point repeats the first one and closes the circle.
  for (int i = 0; i <= n; ++i) {
    float a = static_cast<float>(i) / n * 2 * static_cast<float>(M_PI);
    v.push_back({{x + r * std::cos(a), y + r * std::sin(a)}, k, {0, 0}});
    if (i > 0) idx.insert(idx.end(), {0, i, i + 1});
  }
  geometry(v, idx);
}

void SdlRenderer::round_line(float x1, float y1, float x2, float y2, float width, Colour c,
                             float alpha, Blend blend) {
  float r = width / 2;
  // Erasing ignores alpha: it writes fully transparent pixels whatever opacity is asked for.
  if (r <= 0 || (alpha <= 0 && blend != Blend::erase)) return;
  // One convex outline, the cap round the end point and then the cap round the start point, so
  // that no pixel is blended twice.
  float theta = std::atan2(y2 - y1, x2 - x1);
  // Segments for each half-circle cap: a radius of 20 gives 15.
  int steps = std::clamp(static_cast<int>(r * 0.75f), 6, 48);
  SDL_Color k = blend == Blend::erase ? SDL_Color{0, 0, 0, 0} : sdl_colour(c, alpha);
  std::vector<SDL_Vertex> v{{{(x1 + x2) / 2, (y1 + y2) / 2}, k, {0, 0}}};
  const float half = static_cast<float>(M_PI) / 2;
  for (int cap = 0; cap < 2; ++cap) {
    float cx = cap == 0 ? x2 : x1, cy = cap == 0 ? y2 : y1;
    // The end cap runs from 90 degrees before the line's direction to 90 after it, and the start
    // cap goes on from there through the other half turn. The long sides are simply the steps from
    // one cap to the next. For a line without length atan2 gives 0 and the caps form a round dot.
    float from = theta - half + cap * static_cast<float>(M_PI);
    for (int i = 0; i <= steps; ++i) {
      float a = from + static_cast<float>(M_PI) * i / steps;
      v.push_back({{cx + r * std::cos(a), cy + r * std::sin(a)}, k, {0, 0}});
    }
  }
  std::vector<int> idx;
  int n = static_cast<int>(v.size()) - 1;
  // The outline points are vertices 1 to n, none repeated, so the last triangle has to go back to
  // vertex 1.
  for (int i = 1; i <= n; ++i) idx.insert(idx.end(), {0, i, i == n ? 1 : i + 1});
  // Untextured geometry takes the renderer's draw blend mode: with none, the transparent colour
  // is written as it is.
  if (blend == Blend::erase) SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_NONE);
  if (blend == Blend::additive) SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_ADD);
  geometry(v, idx);
  // Back to the resting mode, whichever blend was used.
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
}

void SdlRenderer::fill_round_rect(float x1, float y1, float x2, float y2, float radius, Colour c,
                                  float alpha) {
  if (alpha <= 0) return;
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  // Held to half of the shorter side so that opposite corners cannot overlap: a box of 100 by 20
  // with a radius of 30 gets 10.
  radius = std::max(0.0f, std::min({radius, (x2 - x1) / 2, (y2 - y1) / 2}));
  // Opaque boxes: the straight parts are three rectangles, which the software renderer fills
  // fast, reaching a pixel into the corners so that no seam shows; only the corners are
  // triangle fans. Translucent boxes are one fan, so that nothing is blended twice.
  bool opaque = alpha >= 1;
  if (opaque) {
    fill_rect(x1, y1 + radius - 1, x2, y2 - radius + 1, c, alpha);
    fill_rect(x1 + radius - 1, y1, x2 - radius + 1, y1 + radius, c, alpha);
    fill_rect(x1 + radius - 1, y2 - radius, x2 - radius + 1, y2, c, alpha);
  }
  if (radius <= 0) return;
  SDL_Color k = sdl_colour(c, alpha);
  // Corner centres in the order top right, top left, bottom left, bottom right. The angles below
  // rely on it: quarter q covers q * 90 to q * 90 + 90 degrees.
  const float cx[4] = {x2 - radius, x1 + radius, x1 + radius, x2 - radius};
  const float cy[4] = {y1 + radius, y1 + radius, y2 - radius, y2 - radius};
  int steps = std::clamp(static_cast<int>(radius / 2), 4, 24);
  std::vector<SDL_Vertex> v;
  std::vector<int> idx;
  if (opaque) {
    for (int q = 0; q < 4; ++q) {
      int centre = static_cast<int>(v.size());
      v.push_back({{cx[q], cy[q]}, k, {0, 0}});
      for (int i = 0; i <= steps; ++i) {
        // Angles grow counter-clockwise as seen on the screen, hence the minus before the sine.
        // Halfway through quarter 1 the angle is 90 + 45 = 135 degrees, which points up and left,
        // as the top left corner needs.
        float a = (q * 90.0f + 90.0f * i / steps) * static_cast<float>(M_PI) / 180.0f;
        v.push_back({{cx[q] + radius * std::cos(a), cy[q] - radius * std::sin(a)}, k, {0, 0}});
        // Each corner has its own centre vertex, so the indices count from there and not from 0.
        if (i > 0) idx.insert(idx.end(), {centre, centre + i, centre + i + 1});
      }
    }
  } else {
    // One fan from the middle of the box. The straight sides need no points of their own: they are
    // the steps from one quarter's last point to the next quarter's first.
    v.push_back({{(x1 + x2) / 2, (y1 + y2) / 2}, k, {0, 0}});
    for (int q = 0; q < 4; ++q)
      for (int i = 0; i <= steps; ++i) {
        float a = (q * 90.0f + 90.0f * i / steps) * static_cast<float>(M_PI) / 180.0f;
        v.push_back({{cx[q] + radius * std::cos(a), cy[q] - radius * std::sin(a)}, k, {0, 0}});
      }
    int n = static_cast<int>(v.size()) - 1;
    for (int i = 1; i <= n; ++i) idx.insert(idx.end(), {0, i, i == n ? 1 : i + 1});
  }
  geometry(v, idx);
}

void SdlRenderer::fill_triangle(float x1, float y1, float x2, float y2, float x3, float y3,
                                Colour c, float alpha) {
  if (alpha <= 0) return;
  SDL_Color k = sdl_colour(c, alpha);
  geometry({{{x1, y1}, k, {0, 0}}, {{x2, y2}, k, {0, 0}}, {{x3, y3}, k, {0, 0}}}, {0, 1, 2});
}

// A vertical gradient: the colours sit at the corners and SDL interpolates between them. Both are
// taken at full opacity. The top colour belongs to y1, even if y1 is the larger value.
void SdlRenderer::gradient_rect(float x1, float y1, float x2, float y2, Colour top, Colour bottom,
                                Blend blend) {
  SDL_Color a = sdl_colour(top, 1), b = sdl_colour(bottom, 1);
  std::vector<SDL_Vertex> v = {
      {{x1, y1}, a, {0, 0}}, {{x2, y1}, a, {0, 0}}, {{x2, y2}, b, {0, 0}}, {{x1, y2}, b, {0, 0}}};
  if (blend == Blend::additive) {
    // SDL_RenderGeometry takes the renderer's draw blend mode for untextured triangles.
    SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_ADD);
  }
  geometry(v, {0, 1, 2, 0, 2, 3});
  SDL_SetRenderDrawBlendMode(r_, SDL_BLENDMODE_BLEND);
}

// Writes the colour and its alpha over the whole target without blending. An alpha of 0 is
// therefore not skipped as in the fills: it makes a surface transparent.
void SdlRenderer::clear(Colour c, float alpha) {
  SDL_Color k = sdl_colour(c, alpha);
  SDL_SetRenderDrawColor(r_, k.r, k.g, k.b, k.a);
  SDL_Rect clip;
  bool clipped = SDL_RenderIsClipEnabled(r_);
  if (clipped) SDL_RenderGetClipRect(r_, &clip);
  SDL_RenderSetClipRect(r_, nullptr);
  SDL_RenderClear(r_);
  // The clip set by the caller must still hold for the draws that follow.
  if (clipped) SDL_RenderSetClipRect(r_, &clip);
}

void SdlRenderer::set_font_sizes(const FontSizes& sizes) {
  // Equal sizes leave the caches alone, so calling this often costs little.
  if (sizes == font_sizes_) return;
  font_sizes_ = sizes;
  // The text cache's keys hold the size's index, not its pixels, so lines rendered at the old
  // sizes would still be found. The map and its order list refer to each other and must be emptied
  // together. The emoji font is opened at a fixed size and stays.
  text_cache_.clear();
  text_lru_.clear();
  fonts_.clear();
}

// Opens a font on first use and keeps it. A failed open is stored as null, so the file is not
// tried again at every draw; callers have to test for null. Out-of-range families and sizes are
// clamped before the table lookup.
TTF_Font* SdlRenderer::ttf(Font f) {
  int family = std::clamp(f.family, 0, 2), size = std::clamp(f.size, 0, 6);
  auto key = std::make_pair(family, size);
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return it->second.get();
  int reference = font_sizes_[family][size];
  // Sizes in the table are for a scale of 1: 16 at a ui_scale_ of 1.5 opens the font at 24.
  int px = std::max(1, static_cast<int>(std::lround(reference * ui_scale_)));
  FontPtr font;
  if (reference > 0 && family < static_cast<int>(font_files_.size()))
    font.reset(TTF_OpenFont(font_files_[family].c_str(), px));
  if (font) TTF_SetFontHinting(font.get(), TTF_HINTING_LIGHT);
  return (fonts_[key] = std::move(font)).get();
}

TTF_Font* SdlRenderer::emoji_ttf(int pixel_height) {
  if (emoji_font_file_.empty()) return nullptr;
  // The colour emoji font is a bitmap font with one strike; it is opened at that size and its
  // glyphs are scaled to the text's height.
  (void)pixel_height;
  // There is a single entry, under key 0. A failed open is remembered there as null too.
  auto it = emoji_fonts_.find(0);
  if (it != emoji_fonts_.end()) return it->second.get();
  return (emoji_fonts_[0] = FontPtr(TTF_OpenFont(emoji_font_file_.c_str(), 109))).get();
}

// Renders one line in white into up to two textures of equal size: tex for glyphs to be tinted and
// emoji for those that keep their own colours. The run comes back without textures when there is
// no font or nothing could be rendered.
SdlRenderer::TextRun SdlRenderer::render_run(Font f, const std::string& line) {
  TTF_Font* font = ttf(f);
  TextRun run;
  if (!font || line.empty()) return run;
  const SDL_Color white{255, 255, 255, 255};
  // Split the line into pieces the main font has glyphs for and pieces it lacks (emoji).
  struct Piece {
    std::string text;
    bool fallback;
  };
  std::vector<Piece> pieces;
  const auto* s = reinterpret_cast<const utf8proc_uint8_t*>(line.data());
  utf8proc_ssize_t len = static_cast<utf8proc_ssize_t>(line.size()), i = 0;
  while (i < len) {
    utf8proc_int32_t cp;
    utf8proc_ssize_t n = utf8proc_iterate(s + i, len - i, &cp);
    // An invalid byte gives a negative length. Stepping over one byte keeps the loop moving, and
    // '?' only serves to choose the font.
    if (n <= 0) n = 1, cp = '?';
    bool joiner =
        cp == 0x200D || (cp >= 0xFE00 && cp <= 0xFE0F) || (cp >= 0x1F3FB && cp <= 0x1F3FF);
    // Pictographs of the emoji blocks come from the colour font even where the main font has
    // a plain glyph of its own, as a phone shows them.
    bool pictograph = cp >= 0x1F000 && utf8proc_get_property(cp)->boundclass ==
                                           UTF8PROC_BOUNDCLASS_EXTENDED_PICTOGRAPHIC;
    bool fallback = pictograph || !TTF_GlyphIsProvided32(font, static_cast<Uint32>(cp));
    // Joiners, variation selectors and skin tones change the character before them. In a piece of
    // their own they could not combine with it, so they follow that piece's font.
    if (joiner && !pieces.empty()) fallback = pieces.back().fallback;
    // Neighbours that use the same font share a piece: some words, an emoji and a full stop make
    // three.
    if (pieces.empty() || pieces.back().fallback != fallback) pieces.push_back({"", fallback});
    pieces.back().text.append(line, static_cast<std::size_t>(i), static_cast<std::size_t>(n));
    i += n;
  }
  int height = TTF_FontHeight(font);
  std::vector<SurfacePtr> parts;
  std::vector<bool> colour_part;
  int total_w = 0;
  for (auto& p : pieces) {
    SurfacePtr part;
    TTF_Font* emoji = p.fallback ? emoji_ttf(height) : nullptr;
    if (emoji) {
      SurfacePtr big(TTF_RenderUTF8_Blended(emoji, p.text.c_str(), white));
      if (big && big->h > 0) {
        // Keeps the proportions at the text's height: a glyph picture 136 by 128 brought to a
        // height of 32 becomes 34 wide.
        int w = std::max(1, big->w * height / big->h);
        part.reset(SDL_CreateRGBSurfaceWithFormat(0, w, height, 32, SDL_PIXELFORMAT_ARGB8888));
        // Pixels are copied along with their alpha. Blending them onto the empty surface would
        // alter their soft edges.
        SDL_SetSurfaceBlendMode(big.get(), SDL_BLENDMODE_NONE);
        if (part) SDL_BlitScaled(big.get(), nullptr, part.get(), nullptr);
      }
    }
    // Without an emoji font, or when it fails, the main font draws whatever it has for the piece.
    if (!part) part.reset(TTF_RenderUTF8_Blended(font, p.text.c_str(), white));
    if (part) {
      total_w += part->w;
      parts.push_back(std::move(part));
      colour_part.push_back(p.fallback && emoji);
    }
  }
  if (parts.empty()) return run;
  SurfacePtr all(SDL_CreateRGBSurfaceWithFormat(0, std::max(1, total_w), height, 32,
                                                SDL_PIXELFORMAT_ARGB8888));
  bool any_colour = std::find(colour_part.begin(), colour_part.end(), true) != colour_part.end();
  SurfacePtr colour_all(any_colour ? SDL_CreateRGBSurfaceWithFormat(0, std::max(1, total_w), height,
                                                                    32, SDL_PIXELFORMAT_ARGB8888)
                                   : nullptr);
  int x = 0;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    SDL_Surface* p = parts[k].get();
    // Colour glyphs go to their own layer because draw_text tints the other one. Should that layer
    // be missing, they join the plain text.
    SDL_Surface* into = colour_part[k] && colour_all ? colour_all.get() : all.get();
    if (into) {
      SDL_SetSurfaceBlendMode(p, SDL_BLENDMODE_NONE);
      SDL_Rect dst{x, (height - p->h) / 2, p->w, p->h};
      SDL_BlitSurface(p, nullptr, into, &dst);
    }
    // Both layers share one x, so each leaves a gap where the other has its glyphs, and the two
    // line up when drawn at the same place.
    x += p->w;
    parts[k].reset();
  }
  if (colour_all) {
    run.emoji = texture_of_surface(colour_all.get());
    colour_all.reset();
  }
  if (!all) return run;
  run.tex = texture_of_surface(all.get());
  run.w = all->w;
  run.h = all->h;
  return run;
}

// Finds or renders a line. The reference lasts only until the entry is evicted or set_font_sizes
// empties the cache, so use it before asking for another line.
const SdlRenderer::TextRun& SdlRenderer::text_run(Font f, const std::string& line) {
  std::string key;
  key.reserve(line.size() + 4);
  // Family and size take one character each, so the text always starts at the third and different
  // fonts cannot share a key: family 1, size 2 and "a" give "12a".
  key += static_cast<char>('0' + f.family);
  key += static_cast<char>('0' + f.size);
  key += line;
  auto it = text_cache_.find(key);
  if (it != text_cache_.end()) {
    // Moves the entry to the front as the most recently used. Splicing a list keeps its iterators
    // valid, so the stored one needs no update.
    text_lru_.splice(text_lru_.begin(), text_lru_, it->second.lru);
    return it->second.run;
  }
  if (text_cache_.size() >= text_cache_limit) {
    // The key is read from the list's last node, so the map entry has to go before the node does.
    text_cache_.erase(text_lru_.back());
    text_lru_.pop_back();
  }
  text_lru_.push_front(key);
  auto& entry = text_cache_[key];
  entry.run = render_run(f, line);
  // render_run does not touch the list, so its first node is still the key pushed above.
  entry.lru = text_lru_.begin();
  return entry.run;
}

float SdlRenderer::line_width(Font f, const std::string& line) {
  if (line.empty()) return 0;
  TTF_Font* font = ttf(f);
  if (!font) return 0;
  // Lines with glyphs outside the main font are measured as drawn.
  bool plain = true;
  for (unsigned char ch : line)
    if (ch >= 0x80) plain = false;
  if (plain) {
    // Plain ASCII is measured without rendering, so the trial lines of layout do not fill the
    // cache.
    int w = 0, h = 0;
    TTF_SizeUTF8(font, line.c_str(), &w, &h);
    return static_cast<float>(w);
  }
  // Emoji are scaled to the text's height, so only the rendered run knows its width. The run stays
  // in the cache for the draw that usually follows.
  return static_cast<float>(text_run(f, line).w);
}

// Splits text at each '#' and then wraps each paragraph to the width; a width of 0 or less means
// no wrapping. There is at least one line, and "a##b" gives three, the middle one empty.
std::vector<std::string> SdlRenderer::layout(Font f, const std::string& text, float wrap_width) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    std::size_t hash = text.find('#', start);
    std::string para =
        text.substr(start, hash == std::string::npos ? std::string::npos : hash - start);
    if (wrap_width <= 0 || line_width(f, para) <= wrap_width) {
      lines.push_back(para);
    } else {
      // Break at blanks; a single word wider than the width stands alone on its line.
      std::string current;
      std::size_t i = 0;
      // A trailing blank leaves i equal to the size, where substr still gives an empty word; the
      // search then finds no blank and the loop ends.
      while (i <= para.size()) {
        std::size_t sp = para.find(' ', i);
        std::string word = para.substr(i, sp == std::string::npos ? std::string::npos : sp - i);
        std::string trial = current.empty() ? word : current + " " + word;
        // With nothing on the line yet the word is taken whatever its width; otherwise a word that
        // is too wide would push out empty lines.
        if (!current.empty() && line_width(f, trial) > wrap_width) {
          lines.push_back(current);
          current = word;
        } else {
          current = trial;
        }
        if (sp == std::string::npos) break;
        i = sp + 1;
      }
      lines.push_back(current);
    }
    if (hash == std::string::npos) break;
    start = hash + 1;
  }
  return lines;
}

void SdlRenderer::draw_text(const std::string& text, float x, float y, Font f, HAlign h, VAlign v,
                            Colour c, float alpha, float wrap_width) {
  if (alpha <= 0 || text.empty()) return;
  TTF_Font* font = ttf(f);
  if (!font) return;
  auto lines = layout(f, text, wrap_width);
  float lh = static_cast<float>(TTF_FontLineSkip(font));
  float total = lh * lines.size();
  // y is the top, the middle or the bottom of the whole block. Three lines of 20 centred on y =
  // 100 start at 100 - 30 = 70.
  float top = v == VAlign::top ? y : v == VAlign::middle ? y - total / 2 : y - total;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // An empty line draws nothing but keeps its height, since each line's place comes from its
    // index.
    if (lines[i].empty()) continue;
    const TextRun& run = text_run(f, lines[i]);
    if (!run.tex) continue;
    float left = h == HAlign::left ? x : h == HAlign::centre ? x - run.w / 2.0f : x - run.w;
    // The cached texture is white and shared by all draws of the line, so colour and opacity are
    // set each time.
    SDL_SetTextureColorMod(run.tex.get(), colour_red(c), colour_green(c), colour_blue(c));
    SDL_SetTextureAlphaMod(run.tex.get(),
                           static_cast<Uint8>(std::clamp(alpha, 0.0f, 1.0f) * 255 + 0.5f));
    SDL_FRect dst{std::round(left), std::round(top + lh * i), static_cast<float>(run.w),
                  static_cast<float>(run.h)};
    SDL_RenderCopyF(r_, run.tex.get(), nullptr, &dst);
    // The same rectangle as the text, but only the opacity is set: a tint would spoil the emoji's
    // own colours.
    if (run.emoji) {
      SDL_SetTextureAlphaMod(run.emoji.get(),
                             static_cast<Uint8>(std::clamp(alpha, 0.0f, 1.0f) * 255 + 0.5f));
      SDL_RenderCopyF(r_, run.emoji.get(), nullptr, &dst);
    }
  }
}

float SdlRenderer::text_width(Font f, const std::string& text, float wrap_width) {
  float w = 0;
  for (auto& l : layout(f, text, wrap_width)) w = std::max(w, line_width(f, l));
  return w;
}

float SdlRenderer::text_height(Font f, const std::string& text, float wrap_width) {
  TTF_Font* font = ttf(f);
  if (!font) return 0;
  // Empty text counts as one line high, although draw_text draws nothing for it.
  std::size_t n = text.empty() ? 1 : layout(f, text, wrap_width).size();
  return static_cast<float>(TTF_FontLineSkip(font)) * n;
}

SurfaceRef SdlRenderer::create_surface(int width, int height) {
  TexturePtr t(SDL_CreateTexture(r_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                 std::max(1, width), std::max(1, height)));
  if (!t) return nullptr;
  SDL_SetTextureBlendMode(t.get(), SDL_BLENDMODE_BLEND);
  auto s = std::make_shared<SdlSurface>(std::move(t), width, height);
  // A new target texture has undefined contents, so it is cleared to transparent. The target in
  // use is put back afterwards, which lets this be called in the middle of drawing.
  SDL_Texture* previous = SDL_GetRenderTarget(r_);
  SDL_SetRenderTarget(r_, s->tex.get());
  SDL_SetRenderDrawColor(r_, 0, 0, 0, 0);
  SDL_RenderClear(r_);
  SDL_SetRenderTarget(r_, previous);
  // Held weakly, only so that targets_lost can reach every living surface. Expired entries are
  // dropped at each creation, which keeps the list from growing.
  surfaces_.push_back(s);
  std::erase_if(surfaces_, [](const std::weak_ptr<Surface>& w) { return w.expired(); });
  return s;
}

void SdlRenderer::set_target(Surface* s) {
  auto* ss = static_cast<SdlSurface*>(s);
  // A lost surface is treated like null, so drawing goes to the screen. target_ only points at the
  // surface: the caller has to keep it alive until another target is set. draw_image takes its
  // size from it, and the fill strips are used only without one.
  if (ss && !ss->valid()) ss = nullptr;
  target_ = ss;
  SDL_SetRenderTarget(r_, ss ? ss->tex.get() : nullptr);
}

void SdlRenderer::draw_surface(const Surface& s, float x, float y, float alpha) {
  const auto& ss = static_cast<const SdlSurface&>(s);
  if (!ss.valid() || alpha <= 0) return;
  SDL_SetTextureAlphaMod(ss.tex.get(),
                         static_cast<Uint8>(std::clamp(alpha, 0.0f, 1.0f) * 255 + 0.5f));
  SDL_FRect dst{x, y, static_cast<float>(ss.width()), static_cast<float>(ss.height())};
  SDL_RenderCopyF(r_, ss.tex.get(), nullptr, &dst);
}

Rgba SdlRenderer::read_pixel(const Surface* s, int x, int y) {
  SDL_Texture* previous = SDL_GetRenderTarget(r_);
  if (s) {
    auto* ss = static_cast<const SdlSurface*>(s);
    if (!ss->valid()) return {};
    SDL_SetRenderTarget(r_, ss->tex.get());
  } else {
    SDL_SetRenderTarget(r_, nullptr);
  }
  // Stays 0 when the read fails, for instance outside the target, so the result is then
  // transparent black.
  Uint32 px = 0;
  SDL_Rect rc{x, y, 1, 1};
  SDL_Rect clip;
  // Asked after the switch, so this is the clip that applies to the target being read, and it is
  // restored before switching back.
  bool clipped = SDL_RenderIsClipEnabled(r_);
  if (clipped) SDL_RenderGetClipRect(r_, &clip);
  SDL_RenderSetClipRect(r_, nullptr);
  SDL_RenderReadPixels(r_, &rc, SDL_PIXELFORMAT_ARGB8888, &px, 4);
  if (clipped) SDL_RenderSetClipRect(r_, &clip);
  SDL_SetRenderTarget(r_, previous);
  // Split from ARGB into red, green, blue and alpha: 0x80ff4020 gives 255, 64, 32 and 128.
  return Rgba{static_cast<int>((px >> 16) & 0xff), static_cast<int>((px >> 8) & 0xff),
              static_cast<int>(px & 0xff), static_cast<int>(px >> 24)};
}

bool SdlRenderer::save_png(const Surface* s, const std::string& fs_path) {
  SurfacePtr pixels = read_target(s);
  if (!pixels) return false;
  return IMG_SavePNG(pixels.get(), fs_path.c_str()) == 0;
}

namespace {

// An SDL stream that appends everything written to it to a string.
size_t append_to_string(SDL_RWops* rw, const void* data, size_t size, size_t count) {
  static_cast<std::string*>(rw->hidden.unknown.data1)
      ->append(static_cast<const char*>(data), size * count);
  return count;
}

Sint64 string_stream_size(SDL_RWops* rw) {
  return static_cast<Sint64>(static_cast<std::string*>(rw->hidden.unknown.data1)->size());
}

// Only asking where the end is can be answered: the stream is written front to back.
Sint64 string_stream_seek(SDL_RWops* rw, Sint64 offset, int whence) {
  // Everything written is appended, so the current position is always the end. An offset of 0 from
  // either gives the size; other requests get -1, SDL's sign of failure.
  if (offset != 0 || whence == RW_SEEK_SET) return -1;
  return string_stream_size(rw);
}

}  // namespace

bool SdlRenderer::encode_png(const Surface* s, std::string& out) {
  SurfacePtr pixels = read_target(s);
  if (!pixels) return false;
  std::string bytes;
  // Declared after bytes and so destroyed before it, since the stream holds a pointer to that
  // string. It is freed, not closed, as it has no close function.
  OwnStreamPtr rw(SDL_AllocRW());
  if (!rw) return false;
  rw->type = SDL_RWOPS_UNKNOWN;
  rw->hidden.unknown.data1 = &bytes;
  rw->size = string_stream_size;
  rw->seek = string_stream_seek;
  rw->write = append_to_string;
  rw->read = nullptr;
  rw->close = nullptr;
  // The 0 tells SDL_image not to close the stream, which stays with rw.
  if (IMG_SavePNG_RW(pixels.get(), rw.get(), 0) != 0) return false;
  // Reached only on success, so a failed call leaves out as it was.
  out = std::move(bytes);
  return true;
}

void SdlRenderer::set_clip(int x, int y, int w, int h) {
  SDL_Rect rc{x, y, std::max(0, w), std::max(0, h)};
  SDL_RenderSetClipRect(r_, &rc);
}

void SdlRenderer::clear_clip() { SDL_RenderSetClipRect(r_, nullptr); }

void SdlRenderer::targets_lost() {
  // Surfaces that are already gone fail to lock and are skipped. The others are only marked: their
  // textures are freed when their owners let go of them.
  for (auto& w : surfaces_)
    if (auto s = w.lock()) static_cast<SdlSurface*>(s.get())->lost = true;
}
