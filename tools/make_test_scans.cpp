// make_test_scans: photo-like map scans for the viewer's tests and benchmarks.
//
//   make_test_scans <output-folder>
//
// Writes scan-4000x3000.jpg, scan-8000x6000.jpg, scan-2000x1500-progressive.jpg,
// scan-2400x1600.png and declares-30000x30000.png into the folder. A scan looks like a photographed
// paper map: uneven paper, streets with casings, thin contour lines, hatched parks, small street
// names and house numbers, and scanner noise over everything, so that the JPEGs are as hard to
// compress and to decode as real scans (flat colour would make every decoder look fast). The clear
// patch at the centre holds the probes of test_scan_layout.h. A seeded generator makes the output
// identical on every run.
//
// The last file is a valid PNG header that declares 30000 x 30000 pixels over a few bytes of
// data: the decoded size would pass 2 GiB.

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <turbojpeg.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "test_scan_layout.h"

namespace {

// A 64-bit xorshift generator. The state must not be zero, because shifts and XORs of zero give
// zero for ever. Each draw depends on all earlier ones, so adding, removing or reordering a draw
// changes everything drawn after it in the same scan.
struct Rng {
  std::uint64_t s;
  std::uint64_t next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
  }
  // Both ends are included, so range(40, 70) has 31 outcomes. hi must not be below lo: with hi ==
  // lo - 1 the divisor is zero.
  int range(int lo, int hi) { return lo + static_cast<int>(next() % (hi - lo + 1)); }
  // Keeps the top 53 bits, which a double holds exactly, and scales them by 2^-53, so the result
  // is at least 0 and below 1.
  double unit() { return (next() >> 11) * (1.0 / 9007199254740992.0); }
};

struct Rgb {
  std::uint8_t r, g, b;
};

// An RGB image of three bytes per pixel with no padding between rows. noise() and both writers
// walk the raw bytes through data() and rely on that layout.
class Canvas {
 public:
  Canvas(int w, int h) : w_(w), h_(h), px_(static_cast<std::size_t>(w) * h * 3) {}
  int w() const { return w_; }
  int h() const { return h_; }
  std::uint8_t* data() { return px_.data(); }

  void set(int x, int y, Rgb c) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    std::uint8_t* p = &px_[(static_cast<std::size_t>(y) * w_ + x) * 3];
    p[0] = c.r, p[1] = c.g, p[2] = c.b;
  }
  // alpha runs from 0 (no change) to 255 (replace). For example, 100 over 200 at alpha 230 gives
  // (200 * 25 + 100 * 230) / 255 = 109, rounded down.
  void blend(int x, int y, Rgb c, int alpha) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_ || alpha <= 0) return;
    std::uint8_t* p = &px_[(static_cast<std::size_t>(y) * w_ + x) * 3];
    p[0] = static_cast<std::uint8_t>((p[0] * (255 - alpha) + c.r * alpha) / 255);
    p[1] = static_cast<std::uint8_t>((p[1] * (255 - alpha) + c.g * alpha) / 255);
    p[2] = static_cast<std::uint8_t>((p[2] * (255 - alpha) + c.b * alpha) / 255);
  }
  void rect(int x0, int y0, int x1, int y1, Rgb c) {
    // x1 and y1 are exclusive. Clipping first keeps the loops off pixels outside the canvas, and
    // an empty or inverted rectangle draws nothing.
    x0 = std::max(0, x0), y0 = std::max(0, y0), x1 = std::min(w_, x1), y1 = std::min(h_, y1);
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) set(x, y, c);
  }
  // A thick straight line with soft edges, by distance to the segment.
  void segment(double ax, double ay, double bx, double by, double width, Rgb c) {
    double half = width / 2;
    // The box reaches one pixel beyond half the width so that the soft edge fits in. A long
    // diagonal therefore visits far more pixels than it colours.
    int x0 = static_cast<int>(std::floor(std::min(ax, bx) - half - 1));
    int x1 = static_cast<int>(std::ceil(std::max(ax, bx) + half + 1));
    int y0 = static_cast<int>(std::floor(std::min(ay, by) - half - 1));
    int y1 = static_cast<int>(std::ceil(std::max(ay, by) + half + 1));
    double dx = bx - ax, dy = by - ay, l2 = dx * dx + dy * dy;
    for (int y = std::max(0, y0); y <= std::min(h_ - 1, y1); ++y)
      for (int x = std::max(0, x0); x <= std::min(w_ - 1, x1); ++x) {
        // t is the position of the nearest point along the segment. Clamping it to 0..1 gives
        // round ends, and a segment of zero length becomes a dot instead of a division by zero.
        double t = l2 > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / l2, 0.0, 1.0) : 0;
        double ex = x - (ax + t * dx), ey = y - (ay + t * dy);
        double d = std::sqrt(ex * ex + ey * ey);
        // The edge fades over one pixel. With width 10, half is 5: cover is full up to distance
        // 4.5, one half at 5 (alpha 127) and zero from 5.5.
        double cover = std::clamp(half + 0.5 - d, 0.0, 1.0);
        if (cover > 0) blend(x, y, c, static_cast<int>(cover * 255));
      }
  }
  // Glyphs rendered by SDL_ttf (alpha in the surface) in one colour.
  void stamp(SDL_Surface* s, int left, int top, Rgb c) {
    for (int y = 0; y < s->h; ++y) {
      auto* row =
          reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
      for (int x = 0; x < s->w; ++x) blend(left + x, top + y, c, static_cast<int>(row[x] >> 24));
    }
  }

 private:
  int w_, h_;
  std::vector<std::uint8_t> px_;
};

// Uneven paper: a coarse grid of brightness offsets, bilinearly interpolated.
void paper(Canvas& c, Rng& rng) {
  const int cell = 256;
  // One extra node for the partial cell and one for its far side: a width of 4000 gives 15 + 2 =
  // 17 columns, and the last pixel, in cell 15, reads columns 15 and 16.
  int gw = c.w() / cell + 2, gh = c.h() / cell + 2;
  std::vector<double> g(static_cast<std::size_t>(gw) * gh);
  for (auto& v : g) v = rng.unit() * 16 - 8;
  for (int y = 0; y < c.h(); ++y) {
    int gy = y / cell;
    double fy = static_cast<double>(y % cell) / cell;
    for (int x = 0; x < c.w(); ++x) {
      int gx = x / cell;
      double fx = static_cast<double>(x % cell) / cell;
      double v = g[gy * gw + gx] * (1 - fx) * (1 - fy) + g[gy * gw + gx + 1] * fx * (1 - fy) +
                 g[(gy + 1) * gw + gx] * (1 - fx) * fy + g[(gy + 1) * gw + gx + 1] * fx * fy;
      // Offsets lie between -8 and 8. Red is raised by 4 and blue lowered by 10 for a warm tint,
      // and probes() paints its patch with the same channel offsets.
      int base = test_scan::paper + static_cast<int>(v);
      c.set(x, y,
            Rgb{static_cast<std::uint8_t>(std::clamp(base + 4, 0, 255)),
                static_cast<std::uint8_t>(std::clamp(base, 0, 255)),
                static_cast<std::uint8_t>(std::clamp(base - 10, 0, 255))});
    }
  }
}

struct Block {
  int x0, y0, x1, y1;
};

// True for any overlap with the patch, not just for a rectangle wholly inside it. Rectangles that
// merely share an edge do not count.
bool in_clear_patch(const Canvas& c, int x0, int y0, int x1, int y1) {
  int cx = c.w() / 2, cy = c.h() / 2;
  return x1 > cx - test_scan::clear_half_width && x0 < cx + test_scan::clear_half_width &&
         y1 > cy - test_scan::clear_half_height && y0 < cy + test_scan::clear_half_height;
}

// Parks get fine diagonal hatching, other blocks contour lines and house numbers.
void fill_block(Canvas& c, const Block& b, Rng& rng, const std::vector<SDL_Surface*>& numbers) {
  int kind = rng.range(0, 3);
  if (kind == 0) {
    for (int y = b.y0; y < b.y1; ++y)
      for (int x = b.x0; x < b.x1; ++x)
        c.blend(x, y, (x + y) % 9 < 1 ? Rgb{70, 130, 60} : Rgb{190, 220, 170},
                (x + y) % 9 < 1 ? 200 : 90);
    return;
  }
  // The steepest slope is about amp * freq = 40 * 0.014 = 0.56 rows per column, so one pixel per
  // column still makes an unbroken line.
  double freq = 0.004 + rng.unit() * 0.01, amp = 10 + rng.unit() * 30;
  for (int y = b.y0 + 30; y < b.y1 - 10; y += rng.range(40, 70)) {
    double phase = rng.unit() * 6.28;
    for (int x = b.x0; x < b.x1; ++x) {
      int yy = y + static_cast<int>(amp * std::sin(x * freq + phase));
      // The wave can swing out of the block. The test covers both rows painted below, so nothing
      // spills onto the streets.
      if (yy < b.y0 || yy + 1 >= b.y1) continue;
      c.blend(x, yy, Rgb{150, 100, 60}, 230);
      c.blend(x, yy + 1, Rgb{150, 100, 60}, 120);
    }
  }
  // The emptiness test protects the modulo below when there is no font. Those draws are then
  // skipped too, so later blocks also come out differently without text.
  for (int n = rng.range(4, 12); n > 0 && !numbers.empty(); --n) {
    SDL_Surface* s = numbers[rng.next() % numbers.size()];
    // The inner max keeps range() valid when a label is wider or taller than the block; the label
    // then starts at the block's edge and overhangs.
    int x = rng.range(b.x0, std::max(b.x0, b.x1 - s->w)),
        y = rng.range(b.y0, std::max(b.y0, b.y1 - s->h));
    c.stamp(s, x, y, Rgb{40, 40, 40});
  }
}

void streets(Canvas& c, Rng& rng, const std::vector<SDL_Surface*>& names,
             const std::vector<SDL_Surface*>& numbers) {
  // A width of 4000 gives 285 and steps of 214 to 356. The floor of 200 applies to the 2000 and
  // 2400 pixel scans.
  const int spacing = std::max(200, c.w() / 14);
  std::vector<int> xs, ys;
  for (int x = rng.range(40, spacing); x < c.w();
       x += spacing + rng.range(-spacing / 4, spacing / 4))
    xs.push_back(x);
  for (int y = rng.range(40, spacing); y < c.h();
       y += spacing + rng.range(-spacing / 4, spacing / 4))
    ys.push_back(y);
  // wx and wy run parallel to xs and ys. Widths are drawn before the blocks because a block's
  // edges depend on the streets around it.
  std::vector<int> wx, wy;
  for (std::size_t i = 0; i < xs.size(); ++i) wx.push_back(rng.range(6, 18));
  for (std::size_t i = 0; i < ys.size(); ++i) wy.push_back(rng.range(6, 18));
  // Blocks between the streets.
  for (std::size_t j = 0; j + 1 < ys.size(); ++j)
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
      // Half the street width plus 4 clears the casing, which extends 2 pixels beyond the fill,
      // and leaves 2 pixels of bare paper.
      Block b{xs[i] + wx[i] / 2 + 4, ys[j] + wy[j] / 2 + 4, xs[i + 1] - wx[i + 1] / 2 - 4,
              ys[j + 1] - wy[j + 1] / 2 - 4};
      // A block that touches the clear patch is left out whole and stays plain paper.
      if (b.x1 > b.x0 && b.y1 > b.y0 && !in_clear_patch(c, b.x0, b.y0, b.x1, b.y1))
        fill_block(c, b, rng, numbers);
    }
  const Rgb casing{120, 120, 120}, road{252, 250, 244}, major{250, 214, 120};
  auto vertical = [&](int x, int w, Rgb fill) {
    // Streets are laid in pieces of 64 pixels so that one crossing the clear patch loses just the
    // pieces near it, not its whole length.
    for (int y = 0; y < c.h(); y += 64) {
      int y1 = std::min(c.h(), y + 64);
      if (in_clear_patch(c, x - w, y, x + w, y1)) continue;
      c.rect(x - w / 2 - 2, y, x + w / 2 + 2, y1, casing);
      c.rect(x - w / 2, y, x + w / 2, y1, fill);
    }
  };
  auto horizontal = [&](int y, int w, Rgb fill) {
    for (int x = 0; x < c.w(); x += 64) {
      int x1 = std::min(c.w(), x + 64);
      if (in_clear_patch(c, x, y - w, x1, y + w)) continue;
      c.rect(x, y - w / 2 - 2, x1, y + w / 2 + 2, casing);
      c.rect(x, y - w / 2, x1, y + w / 2, fill);
    }
  };
  // Widths 16 to 18 become major roads. Horizontal streets are painted second, so their casing
  // crosses the vertical ones at junctions.
  for (std::size_t i = 0; i < xs.size(); ++i) vertical(xs[i], wx[i], wx[i] > 15 ? major : road);
  for (std::size_t j = 0; j < ys.size(); ++j) horizontal(ys[j], wy[j], wy[j] > 15 ? major : road);
  // Two diagonal avenues and a railway of thin lines.
  c.segment(0, c.h() * 0.1, c.w(), c.h() * 0.7, 14, casing);
  c.segment(0, c.h() * 0.1, c.w(), c.h() * 0.7, 10, major);
  c.segment(c.w() * 0.2, c.h(), c.w() * 0.9, 0, 3, Rgb{60, 60, 60});
  c.segment(c.w() * 0.2 + 8, c.h(), c.w() * 0.9 + 8, 0, 1, Rgb{60, 60, 60});
  // Street names along the horizontal streets.
  for (std::size_t j = 0; j < ys.size() && !names.empty(); ++j)
    for (int x = rng.range(20, spacing); x < c.w() - 200; x += spacing * 2) {
      SDL_Surface* s = names[rng.next() % names.size()];
      if (in_clear_patch(c, x, ys[j] - s->h, x + s->w, ys[j] + s->h)) continue;
      c.stamp(s, x, ys[j] - s->h / 2, Rgb{50, 50, 50});
    }
}

// Repaints the clear patch before drawing on it, which removes anything streets() left there.
// Positions are relative to the canvas centre, and the lines are drawn even when there is no font.
void probes(Canvas& c, TTF_Font* font) {
  int cx = c.w() / 2, cy = c.h() / 2;
  c.rect(cx - test_scan::clear_half_width, cy - test_scan::clear_half_height,
         cx + test_scan::clear_half_width, cy + test_scan::clear_half_height,
         Rgb{test_scan::paper + 4, test_scan::paper, test_scan::paper - 10});
  const auto ink = static_cast<std::uint8_t>(test_scan::line_ink);
  for (int k = 0; k < test_scan::line_count; ++k) {
    int x = test_scan::line_x(c.w(), k);
    c.rect(x, cy + test_scan::line_top, x + test_scan::line_width, cy + test_scan::line_bottom,
           Rgb{ink, ink, ink});
  }
  if (!font) return;
  SDL_Surface* s = TTF_RenderUTF8_Blended(font, test_scan::text, SDL_Color{255, 255, 255, 255});
  if (!s) return;
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(s);
  if (!argb) return;
  const auto text_ink = static_cast<std::uint8_t>(test_scan::text_ink);
  c.stamp(argb, cx - argb->w / 2, cy + test_scan::text_top, Rgb{text_ink, text_ink, text_ink});
  SDL_FreeSurface(argb);
}

// Scanner noise over everything, a little different in each channel.
void noise(Canvas& c, Rng& rng) {
  std::uint8_t* p = c.data();
  std::size_t n = static_cast<std::size_t>(c.w()) * c.h();
  for (std::size_t i = 0; i < n; ++i, p += 3) {
    std::uint64_t r = rng.next();
    // The sum of two 4-bit values minus 15 lies in -15..15 and favours small values. It shifts all
    // three channels together, as a change in brightness.
    int common = static_cast<int>(r & 15) + static_cast<int>((r >> 4) & 15) - 15;
    for (int k = 0; k < 3; ++k) {
      // Each channel takes its own three bits, adding -3..4. With the common part a channel moves
      // by -18..19, so it must be clamped before the cast, which would otherwise wrap around.
      int v = p[k] + common + static_cast<int>((r >> (8 + 4 * k)) & 7) - 3;
      p[k] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
    }
  }
}

// The caller owns the surfaces and must free them. Words that fail to render are dropped, so the
// result can be shorter than the input, and it is empty without a font.
std::vector<SDL_Surface*> render_words(TTF_Font* font, const std::vector<std::string>& words) {
  std::vector<SDL_Surface*> out;
  if (!font) return out;
  for (auto& w : words) {
    SDL_Surface* s = TTF_RenderUTF8_Blended(font, w.c_str(), SDL_Color{255, 255, 255, 255});
    if (!s) continue;
    // stamp() reads 32-bit pixels with alpha on top, so the format is fixed here whatever SDL_ttf
    // returned.
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(s);
    if (argb) out.push_back(argb);
  }
  return out;
}

std::string find_font() {
  const char* candidates[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                              "/usr/share/fonts/dejavu/DejaVuSans.ttf",
                              "/usr/share/fonts/TTF/DejaVuSans.ttf"};
  for (const char* f : candidates)
    if (std::filesystem::exists(f)) return f;
  return "";
}

// A null font means that its text is left out; render_words() and probes() both check for it.
// main() opens and closes the fonts.
struct Fonts {
  TTF_Font* names = nullptr;
  TTF_Font* numbers = nullptr;
  TTF_Font* probe = nullptr;
};

// The order matters: streets cover paper, probes cover streets, and noise comes last so that the
// probes are as grainy as the rest. One generator runs through all steps, so seed, size and
// available fonts decide the picture.
Canvas draw_scan(int w, int h, const Fonts& f, std::uint64_t seed) {
  Rng rng{seed};
  Canvas c(w, h);
  paper(c, rng);
  std::vector<std::string> street_names = {"Harbour Rd", "Mill Lane", "Church St", "Station Ave",
                                           "Oak Close",  "Bridge St", "Market Sq", "Hill View"};
  std::vector<std::string> house_numbers;
  for (int n = 1; n <= 60; ++n) house_numbers.push_back(std::to_string(n));
  auto names = render_words(f.names, street_names);
  auto numbers = render_words(f.numbers, house_numbers);
  streets(c, rng, names, numbers);
  probes(c, f.probe);
  noise(c, rng);
  for (auto* s : names) SDL_FreeSurface(s);
  for (auto* s : numbers) SDL_FreeSurface(s);
  return c;
}

bool write_jpeg(Canvas& c, const std::string& path, int flags) {
  tjhandle tj = tjInitCompress();
  if (!tj) return false;
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // A pitch of 0 tells TurboJPEG that rows are tightly packed, and the null buffer with size 0
  // makes it allocate the output itself.
  int rc = tjCompress2(tj, c.data(), c.w(), 0, c.h(), TJPF_RGB, &out, &size, TJSAMP_420, 88, flags);
  tjDestroy(tj);
  if (rc != 0) return false;
  std::FILE* fp = std::fopen(path.c_str(), "wb");
  bool ok = fp && std::fwrite(out, 1, size, fp) == size;
  // Buffered bytes may reach the disk only at close, so a failed fclose counts as a failed write.
  // It stands before ok so that the file is closed even after a short write.
  if (fp) ok = std::fclose(fp) == 0 && ok;
  tjFree(out);
  return ok;
}

bool write_png(Canvas& c, const std::string& path) {
  // The surface borrows the canvas pixels without copying them, so the canvas must outlive it, and
  // freeing the surface leaves them alone.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(c.data(), c.w(), c.h(), 24, c.w() * 3,
                                                      SDL_PIXELFORMAT_RGB24);
  if (!s) return false;
  bool ok = IMG_SavePNG(s, path.c_str()) == 0;
  SDL_FreeSurface(s);
  return ok;
}

// PNG stores integers with the highest byte first: 30000 is 0x7530 and becomes 00 00 75 30.
void put_u32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xff);
}

// The length counts the body alone, while the CRC covers the type and the body. type must have at
// least four characters.
void put_chunk(std::string& out, const char* type, const std::string& body) {
  put_u32(out, static_cast<std::uint32_t>(body.size()));
  std::string typed = std::string(type, 4) + body;
  out += typed;
  put_u32(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()),
                                                static_cast<uInt>(typed.size()))));
}

// A PNG whose header declares a huge RGB image and whose data is the start of it: a few rows of
// zeros, deflated.
bool write_declared_huge_png(const std::string& path, std::uint32_t side) {
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string ihdr;
  put_u32(ihdr, side);
  put_u32(ihdr, side);
  // Eight bits per channel, colour type RGB, then the standard compression and filter methods and
  // no interlacing. The explicit length is needed because the zero bytes would end a C string
  // early.
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);
  put_chunk(png, "IHDR", ihdr);
  // Four rows, each a filter byte and three bytes per pixel: for side 30000 that is 4 * 90001 =
  // 360004 bytes. A zero filter byte means unfiltered, so all zeros form proper rows.
  std::vector<unsigned char> raw(static_cast<std::size_t>(side) * 3 * 4 + 4, 0);
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<unsigned char> packed(packed_size);
  // packed_size goes in as the buffer's capacity and comes back as the compressed length, which is
  // all that goes into IDAT.
  if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK)
    return false;
  put_chunk(png, "IDAT", std::string(reinterpret_cast<char*>(packed.data()), packed_size));
  put_chunk(png, "IEND", "");
  std::FILE* fp = std::fopen(path.c_str(), "wb");
  bool ok = fp && std::fwrite(png.data(), 1, png.size(), fp) == png.size();
  if (fp) ok = std::fclose(fp) == 0 && ok;
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_test_scans <output-folder>\n");
    return 2;
  }
  std::string dir = argv[1];
  std::error_code ec;
  // An error is not reported here; if the folder is missing, the writes below fail and are
  // counted.
  std::filesystem::create_directories(dir, ec);
  if (TTF_Init() != 0) {
    std::fprintf(stderr, "make_test_scans: %s\n", TTF_GetError());
    return 1;
  }
  std::string font_file = find_font();
  // A missing font is not fatal, unlike a failed TTF_Init: the scans are still written, with
  // streets and probe lines.
  if (font_file.empty())
    std::fprintf(stderr, "make_test_scans: no DejaVu font, scans get no text\n");
  Fonts f;
  if (!font_file.empty()) {
    f.names = TTF_OpenFont(font_file.c_str(), 22);
    f.numbers = TTF_OpenFont(font_file.c_str(), 12);
    f.probe = TTF_OpenFont(font_file.c_str(), test_scan::text_pixel_height);
  }
  enum class Kind { jpeg, progressive, png };
  struct Job {
    int w, h;
    const char* name;
    Kind kind;
  };
  const Job jobs[] = {{4000, 3000, "scan-4000x3000.jpg", Kind::jpeg},
                      {8000, 6000, "scan-8000x6000.jpg", Kind::jpeg},
                      {2000, 1500, "scan-2000x1500-progressive.jpg", Kind::progressive},
                      {2400, 1600, "scan-2400x1600.png", Kind::png}};
  int failures = 0;
  std::uint64_t seed = 0x7e77a70;
  for (const Job& j : jobs) {
    // Each scan takes the next seed, so inserting or reordering jobs changes the pictures after
    // that point. The canvas lives for one pass, so the 144 MB of the largest scan are released
    // before the next.
    Canvas c = draw_scan(j.w, j.h, f, seed++);
    std::string path = dir + "/" + j.name;
    bool ok = j.kind == Kind::png
                  ? write_png(c, path)
                  : write_jpeg(c, path, j.kind == Kind::progressive ? TJFLAG_PROGRESSIVE : 0);
    // A failed scan does not stop the others; the exit code reports it at the end.
    if (!ok) {
      std::fprintf(stderr, "make_test_scans: could not write %s\n", path.c_str());
      ++failures;
    }
  }
  // Decoded to RGB this would take 30000 * 30000 * 3 = 2,700,000,000 bytes, against 2,147,483,648
  // in 2 GiB.
  if (!write_declared_huge_png(dir + "/declares-30000x30000.png", 30000)) ++failures;
  // Fonts have to be closed before TTF_Quit shuts the library down.
  for (TTF_Font* font : {f.names, f.numbers, f.probe})
    if (font) TTF_CloseFont(font);
  TTF_Quit();
  return failures == 0 ? 0 : 1;
}
