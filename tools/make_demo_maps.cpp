// make_demo_maps: draws three procedural town street maps and a blank sheet.
//
//   make_demo_maps <output-folder>
//
// Writes town-1.jpg, town-2.jpg, town-3.jpg and Blank.png into the folder.
// Everything is drawn by the small software rasteriser below (anti-aliased
// capsules, circles and scanline polygons) from a seeded RNG, so the output
// is identical on every run.

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr double pi = 3.14159265358979323846;

// ---------------------------------------------------------------- basics

struct V2 {
  // The zero defaults let centroid start its sum from a plain `V2 c`. Coordinates are pixels, with
  // y growing downwards.
  double x = 0, y = 0;
};
V2 operator+(V2 a, V2 b) { return {a.x + b.x, a.y + b.y}; }
V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }
V2 operator*(V2 a, double s) { return {a.x * s, a.y * s}; }
double dot(V2 a, V2 b) { return a.x * b.x + a.y * b.y; }
double len(V2 a) { return std::sqrt(dot(a, a)); }
// A vector of almost no length yields (1, 0), so callers get a unit vector without dividing by
// zero.
V2 norm(V2 a) {
  double l = len(a);
  return l > 1e-9 ? a * (1.0 / l) : V2{1, 0};
}
// A quarter turn: (1, 0) becomes (0, 1). Which side that is depends on the direction of `a`, so
// callers that need the inner side test it with dot and flip it.
V2 perp(V2 a) { return {-a.y, a.x}; }
V2 lerp(V2 a, V2 b, double t) { return a + (b - a) * t; }

// Projects p onto the line through a and b and clamps the result to the segment. For p = (5, 3), a
// = (0, 0), b = (4, 0), t is 20 / 16 = 1.25, clamped to 1, so the distance is measured to b: about
// 3.16. A segment of no length counts as the point a.
double seg_dist(V2 p, V2 a, V2 b) {
  V2 ab = b - a;
  double l2 = dot(ab, ab);
  double t = l2 > 1e-12 ? std::clamp(dot(p - a, ab) / l2, 0.0, 1.0) : 0.0;
  return len(p - (a + ab * t));
}

// With fewer than two points the result stays at 1e18, which callers read as "far away".
double polyline_dist(V2 p, const std::vector<V2>& line) {
  double best = 1e18;
  for (size_t i = 0; i + 1 < line.size(); ++i)
    best = std::min(best, seg_dist(p, line[i], line[i + 1]));
  return best;
}

// Counts how often a ray from p to the right crosses the outline; an odd count means inside.
// Comparing with `>` at both ends makes a corner on the ray count for one of its edges only, and
// skips horizontal edges, so b.y - a.y is not zero in the division.
bool inside_poly(V2 p, const std::vector<V2>& poly) {
  bool in = false;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const V2 &a = poly[i], &b = poly[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

// The mean of the corners, not the centre of the area. The outline must have at least one point.
V2 centroid(const std::vector<V2>& poly) {
  V2 c;
  for (V2 p : poly) c = c + p;
  return c * (1.0 / poly.size());
}

// Shrinks a convex polygon toward its centroid by `d` pixels along each edge
// normal (approximate, good enough for near-rectangular blocks).
std::vector<V2> inset_quad(const std::vector<V2>& q, double d) {
  size_t n = q.size();
  std::vector<V2> out(n);
  V2 c = centroid(q);
  for (size_t i = 0; i < n; ++i) {
    V2 prev = q[(i + n - 1) % n], cur = q[i], next = q[(i + 1) % n];
    // The normals of the two edges that meet at this corner. They are turned towards the centroid
    // below, so the outline may run either way round.
    V2 n1 = perp(norm(cur - prev)), n2 = perp(norm(next - cur));
    if (dot(n1, c - cur) < 0) n1 = n1 * -1;
    if (dot(n2, c - cur) < 0) n2 = n2 * -1;
    V2 bis = norm(n1 + n2);
    // Moving the corner d / cos_half along the bisector shifts both edges by d. At a right angle
    // cos_half is 0.707, so d = 9 moves the corner about 12.7 diagonally, 9 in x and 9 in y. The
    // floor of 0.3 keeps a very sharp corner from shooting further than about 3.3 d.
    double cos_half = std::max(0.3, dot(bis, n1));
    out[i] = cur + bis * (d / cos_half);
  }
  return out;
}

// Small deterministic RNG (splitmix64).
struct Rng {
  // The whole state of the generator. One added, removed or reordered draw shifts the numbers of
  // those after it, and with them the rest of the map.
  uint64_t s;
  explicit Rng(uint64_t seed) : s(seed) {}
  uint64_t next() {
    uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Keeps the top 53 bits, as many as a double holds exactly, and scales them by 2^-53, so the
  // result is at least 0 and below 1.
  double uni() { return (next() >> 11) * (1.0 / 9007199254740992.0); }
  double range(double a, double b) { return a + (b - a) * uni(); }
  // Both ends are included: irange(1, 3) adds 0, 1 or 2 to 1. b must not be less than a.
  int irange(int a, int b) { return a + int(next() % uint64_t(b - a + 1)); }
  bool chance(double p) { return uni() < p; }
};

struct Color {
  uint8_t r, g, b;
};
constexpr Color rgb(uint32_t v) { return {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }

// ---------------------------------------------------------------- canvas

// 0x00RRGGBB pixels; matches SDL_PIXELFORMAT_RGB888 on little-endian hosts
// (the surface is created from a mask so endianness does not matter).
class Canvas {
 public:
  // The size is multiplied as size_t so that a large sheet cannot overflow int. Pixels are stored
  // row by row, with (x, y) at index y * w + x.
  Canvas(int w, int h, Color bg) : w_(w), h_(h), px_(size_t(w) * h, pack(bg)) {}
  int w() const { return w_; }
  int h() const { return h_; }
  // Points into the canvas's own storage, so it is valid only while the canvas lives.
  uint32_t* data() { return px_.data(); }

  void blend(int x, int y, Color c, double a) {
    // The drawing methods that come through here may therefore pass pixels off the sheet.
    if (x < 0 || y < 0 || x >= w_ || y >= h_ || a <= 0) return;
    uint32_t& d = px_[size_t(y) * w_ + x];
    if (a >= 1) {
      d = pack(c);
      return;
    }
    // Signed ints, because the new colour may be darker than the old one. A channel at 200 blended
    // towards 100 with a = 0.25 moves by -25 to 175. The result lies between the two colours, so
    // no clamping is needed.
    int dr = (d >> 16) & 255, dg = (d >> 8) & 255, db = d & 255;
    dr += int(std::lround((c.r - dr) * a));
    dg += int(std::lround((c.g - dg) * a));
    db += int(std::lround((c.b - db) * a));
    d = (uint32_t(dr) << 16) | (uint32_t(dg) << 8) | uint32_t(db);
  }

  // x1 and y1 are excluded: from 0 to 3 fills columns 0, 1 and 2. A rectangle wholly off the sheet
  // draws nothing.
  void fill_rectangle(int x0, int y0, int x1, int y1, Color c) {
    x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, w_), y1 = std::min(y1, h_);
    uint32_t v = pack(c);
    for (int y = y0; y < y1; ++y)
      std::fill(&px_[size_t(y) * w_ + x0], &px_[size_t(y) * w_ + x1], v);
  }

  // Anti-aliased thick segment with round caps; long segments are split so
  // the scanned bounding boxes stay tight.
  void line(V2 a, V2 b, double width, Color c) {
    // A segment 200 long becomes four pieces of 50, while one of 40 stays whole. The round caps
    // overlap where pieces meet, so no gap shows.
    double l = len(b - a);
    int pieces = std::max(1, int(l / 48.0));
    for (int i = 0; i < pieces; ++i)
      capsule(lerp(a, b, double(i) / pieces), lerp(a, b, double(i + 1) / pieces), width * 0.5, c);
  }

  void polyline(const std::vector<V2>& pts, double width, Color c) {
    for (size_t i = 0; i + 1 < pts.size(); ++i) line(pts[i], pts[i + 1], width, c);
  }

  void circle(V2 ctr, double r, Color c) {
    // The box is a pixel larger than the radius, to take in the soft rim.
    int x0 = int(std::floor(ctr.x - r - 1)), x1 = int(std::ceil(ctr.x + r + 1));
    int y0 = int(std::floor(ctr.y - r - 1)), y1 = int(std::ceil(ctr.y + r + 1));
    x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, w_ - 1),
    y1 = std::min(y1, h_ - 1);
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        // Measured from the pixel's centre. The coverage falls from 1 to 0 over one pixel around
        // the rim: for r = 10 it is 1 at distance 9.5, 0.5 at 10 and 0 at 10.5.
        double d = len(V2{x + 0.5, y + 0.5} - ctr);
        blend(x, y, c, std::clamp(r + 0.5 - d, 0.0, 1.0));
      }
  }

  // Even-odd scanline fill with 4 sub-rows per pixel and exact horizontal
  // span coverage, giving smooth edges.
  void polygon(const std::vector<V2>& pts, Color c) {
    if (pts.size() < 3) return;
    double minx = 1e18, maxx = -1e18, miny = 1e18, maxy = -1e18;
    for (V2 p : pts)
      minx = std::min(minx, p.x), maxx = std::max(maxx, p.x), miny = std::min(miny, p.y),
      maxy = std::max(maxy, p.y);
    int x0 = std::max(0, int(std::floor(minx))), x1 = std::min(w_ - 1, int(std::ceil(maxx)));
    int y0 = std::max(0, int(std::floor(miny))), y1 = std::min(h_ - 1, int(std::ceil(maxy)));
    if (x0 > x1 || y0 > y1) return;
    // Holds how much of each pixel in the current row the polygon covers, from 0 to 1. Slot 0
    // stands for column x0.
    std::vector<double> cov(size_t(x1 - x0 + 2));
    std::vector<double> xs;
    constexpr int sub_rows = 4;
    for (int y = y0; y <= y1; ++y) {
      std::fill(cov.begin(), cov.end(), 0.0);
      bool any = false;
      for (int s = 0; s < sub_rows; ++s) {
        // Samples the middle of each quarter row: y + 0.125, 0.375, 0.625 and 0.875.
        double sy = y + (s + 0.5) / sub_rows;
        xs.clear();
        for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
          V2 a = pts[j], b = pts[i];
          // A corner exactly on the sample height counts for just one of its edges, so a closed
          // outline gives an even number of crossings.
          if ((a.y > sy) != (b.y > sy)) xs.push_back(a.x + (sy - a.y) * (b.x - a.x) / (b.y - a.y));
        }
        std::sort(xs.begin(), xs.end());
        // Sorted crossings pair up as entry and exit, so the stretch between one pair and the next
        // is left empty.
        for (size_t k = 0; k + 1 < xs.size(); k += 2) {
          double xa = std::max(xs[k], double(x0)), xb = std::min(xs[k + 1], double(x1 + 1));
          if (xb <= xa) continue;
          any = true;
          // Shares the span out among its pixels. From 3.25 to 6.5, pixel 3 gets 0.75 / 4, pixels
          // 4 and 5 get 1 / 4 each and pixel 6 gets 0.5 / 4.
          int ia = int(std::floor(xa)), ib = int(std::floor(xb));
          if (ia == ib) {
            cov[ia - x0] += (xb - xa) / sub_rows;
            continue;
          }
          cov[ia - x0] += (ia + 1 - xa) / sub_rows;
          for (int x = ia + 1; x < ib; ++x) cov[x - x0] += 1.0 / sub_rows;
          // A span cut off at the right limit ends at x1 + 1, where there is nothing left to add.
          if (ib <= x1) cov[ib - x0] += (xb - ib) / sub_rows;
        }
      }
      if (!any) continue;
      for (int x = x0; x <= x1; ++x) blend(x, y, c, std::min(1.0, cov[x - x0]));
    }
  }

  // Dashed outline, dashes following the path's arc length.
  void dashed(const std::vector<V2>& poly, bool closed, double width, double on, double off,
              Color c) {
    double phase = 0;  // distance travelled inside the current on/off period
    // A closed outline has one more edge, from the last point back to the first, which the modulo
    // below reaches. An open path must hold at least one point, as size() - 1 is unsigned.
    size_t edges = closed ? poly.size() : poly.size() - 1;
    for (size_t i = 0; i < edges; ++i) {
      V2 a = poly[i], b = poly[(i + 1) % poly.size()];
      double l = len(b - a), t = 0;
      while (t < l) {
        double period = on + off;
        // phase runs on across corners, so the pattern does not restart at each edge. With 46 on
        // and 26 off, phase 100 is 28 into the second dash, leaving 18 to draw. A dash that meets
        // a corner is drawn in two steps, one on each edge.
        double in_period = std::fmod(phase, period);
        if (in_period < on) {
          double step = std::min(on - in_period, l - t);
          line(lerp(a, b, t / l), lerp(a, b, (t + step) / l), width, c);
          t += step, phase += step;
        } else {
          double step = std::min(period - in_period, l - t);
          t += step, phase += step;
        }
      }
    }
  }

 private:
  static uint32_t pack(Color c) { return (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b; }

  void capsule(V2 a, V2 b, double r, Color c) {
    int x0 = int(std::floor(std::min(a.x, b.x) - r - 1)),
        x1 = int(std::ceil(std::max(a.x, b.x) + r + 1));
    int y0 = int(std::floor(std::min(a.y, b.y) - r - 1)),
        y1 = int(std::ceil(std::max(a.y, b.y) + r + 1));
    x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, w_ - 1),
    y1 = std::min(y1, h_ - 1);
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        // The distance to a segment, not to an endless line, is what makes the ends round. r is
        // half the stroke's width.
        double d = seg_dist(V2{x + 0.5, y + 0.5}, a, b);
        double cov = r + 0.5 - d;
        if (cov > 0) blend(x, y, c, std::min(1.0, cov));
      }
  }

  int w_, h_;
  std::vector<uint32_t> px_;
};

// ---------------------------------------------------------------- palette

constexpr Color land_colour = rgb(0xf1ede2);
constexpr Color residential_block_colour = rgb(0xebe5d6);
constexpr Color commercial_block_colour = rgb(0xeee0dc);
constexpr Color house_edge_colour = rgb(0xb5a893);
constexpr Color house_colour = rgb(0xd6cbb8);
constexpr Color big_building_colour = rgb(0xcdbfb0);
constexpr Color big_building_edge_colour = rgb(0xa89886);
constexpr Color street_edge_colour = rgb(0xb9b6ae);
constexpr Color street_colour = rgb(0xffffff);
constexpr Color main_road_edge_colour = rgb(0xc8a44e);
constexpr Color main_road_colour = rgb(0xf8dc86);
constexpr Color park_colour = rgb(0xc3e2a9);
constexpr Color park_edge_colour = rgb(0x9cc884);
constexpr Color tree_colour = rgb(0x8fc07a);
constexpr Color tree_shadow_colour = rgb(0x79ad66);
constexpr Color path_colour = rgb(0xeee4c8);
constexpr Color shore_colour = rgb(0x86b4d8);
constexpr Color water_colour = rgb(0xa9d0ee);
constexpr Color rail_colour = rgb(0x7c7c80);
constexpr Color boundary_colour = rgb(0xd6282e);

// ---------------------------------------------------------------- towns

enum class Water { river_vertical, river_horizontal, lake };

struct TownPlan {
  const char* file;
  int w, h;
  uint64_t seed;
  double rotation_deg;
  // Dividing a coordinate by bend_len gives the angle of the sine, so a full wave is 2 * pi *
  // bend_len long. With 900 that is about 5655 pixels, and a sheet 1800 high shows roughly a third
  // of a wave.
  double bend_amp, bend_len;  // sinusoidal warp of the street grid
  double block_w0, block_w1;  // block width range (grid spacing along x)
  double block_h0, block_h1;  // block height range (grid spacing along y)
  Water water;
  bool diagonal_avenue;
  bool railway;
};

// One stretch of street, between two grid nodes or between a node and the shore. For a stub, `a`
// is the end that stays joined to the grid.
struct Segment {
  V2 a, b;
  bool main;
  bool stub;  // dead end: only the first half is drawn, with a turning circle
};

// Holds the state of one sheet. The water and corridor outlines are built first, and later steps
// query them by distance to decide what may stand where. The build steps append to these vectors,
// so draw is meant to be called once per Town. `plan` is a reference and must outlive the object.
struct Town {
  const TownPlan& plan;
  Rng rng;
  Canvas canvas;
  std::vector<V2> river;        // centre line, empty if none
  std::vector<double> river_r;  // half width per river point
  std::vector<V2> lake;         // outline, empty if none
  std::vector<V2> avenue;       // diagonal main road, empty if none
  std::vector<V2> rail;         // railway centre line, empty if none

  Town(const TownPlan& s) : plan(s), rng(s.seed), canvas(s.w, s.h, land_colour) {}

  // Distance from p to the nearest water edge; negative inside water.
  double water_dist(V2 p) const {
    double d = 1e18;
    // Subtracts the river's half width, so a point 60 from the centre line of a river with half
    // width 46 is 14 from the water, and one on the line is at -46. With no water the result stays
    // at 1e18.
    for (size_t i = 0; i + 1 < river.size(); ++i)
      d = std::min(d, seg_dist(p, river[i], river[i + 1]) - river_r[i]);
    if (!lake.empty()) {
      double e = polyline_dist(p, lake);
      if (inside_poly(p, lake)) e = -e;
      d = std::min(d, e);
      // the lake's outflow stream is stored as the river polyline
    }
    return d;
  }

  double corridor_dist(V2 p) const {
    double d = 1e18;
    // The amounts subtracted are a little more than half the drawn widths: 20 against 15.5 for the
    // avenue with its edge, and 6 against 4.5 for the railway.
    if (!avenue.empty()) d = std::min(d, polyline_dist(p, avenue) - 20);
    if (!rail.empty()) d = std::min(d, polyline_dist(p, rail) - 6);
    return d;
  }

  void build_water() {
    const double w = plan.w, h = plan.h;
    auto make_river = [&](bool vertical, double at, double amp, double half_width) {
      double p1 = rng.range(0, 2 * pi), p2 = rng.range(0, 2 * pi);
      // One slow wave of 1.2 to 1.8 turns over the sheet, plus a quicker one with 35% of its
      // height, so that the bends look irregular.
      double f1 = rng.range(1.2, 1.8) * 2 * pi, f2 = rng.range(3.0, 4.5) * 2 * pi;
      double span = vertical ? h : w;
      // Starts and ends 120 pixels beyond the sheet, so the river's round ends stay out of sight.
      for (double t = -120; t <= span + 120; t += 30) {
        double u = t / span;
        double off = at + amp * std::sin(u * f1 + p1) + amp * 0.35 * std::sin(u * f2 + p2);
        river.push_back(vertical ? V2{off, t} : V2{t, off});
        // Lets the width swell and shrink by 18%: a half width of 46 varies between about 38 and
        // 54.
        river_r.push_back(half_width * (1.0 + 0.18 * std::sin(u * 7.0 + p2)));
      }
    };
    switch (plan.water) {
      case Water::river_vertical: make_river(true, w * 0.68, w * 0.05, 46); break;
      case Water::river_horizontal: make_river(false, h * 0.30, h * 0.035, 40); break;
      case Water::lake: {
        V2 c{w * 0.20, h * 0.74};
        double lake_radius = std::min(w, h) * 0.17;
        double p1 = rng.range(0, 2 * pi), p2 = rng.range(0, 2 * pi);
        for (int i = 0; i < 96; ++i) {
          // The waves below use whole multiples of the angle, 2 and 5, so the outline meets itself
          // smoothly after a full turn.
          double a = 2 * pi * i / 96;
          double r =
              lake_radius * (1.0 + 0.16 * std::sin(2 * a + p1) + 0.08 * std::sin(5 * a + p2));
          lake.push_back(c + V2{std::cos(a) * r * 1.35, std::sin(a) * r});
        }
        // narrow stream from the lake to the bottom edge
        for (double t = 0; t <= 1.0001; t += 0.05) {
          V2 p{c.x + lake_radius * 0.9 + t * w * 0.16, c.y + lake_radius * 0.5 + t * (h - c.y)};
          p.x += 30 * std::sin(t * 9.0 + p1);
          river.push_back(p);
          river_r.push_back(16);
        }
        river.push_back(river.back() + V2{0, 120});
        river_r.push_back(16);
        break;
      }
    }
  }

  void build_corridors() {
    const double w = plan.w, h = plan.h;
    // x runs from -0.04 w to 1.04 w, so both ends leave the sheet. Before the sway is added, y
    // climbs from 1.025 h to 0.125 h, from the lower left to the upper right.
    if (plan.diagonal_avenue)
      for (double t = -0.1; t <= 1.1001; t += 0.05)
        avenue.push_back({w * (0.05 + 0.9 * t), h * (0.95 - 0.75 * t) + 60 * std::sin(t * 4.0)});
    if (plan.railway)
      for (double t = -0.1; t <= 1.1001; t += 0.05)
        rail.push_back({w * t, h * (0.22 + 0.1 * t) + 40 * std::sin(t * 3.0)});
  }

  // Water and corridors must be built first, because blocks, houses and streets ask for their
  // distance. After that the order is that of the paint: blocks and park, water over them, then
  // streets so that bridges lie on top of the water, then the railway and the boundary.
  void draw() {
    build_water();
    build_corridors();

    const double w = plan.w, h = plan.h;
    const double diag = std::sqrt(w * w + h * h);
    const V2 centre{w * 0.5, h * 0.5};
    const double rot = plan.rotation_deg * pi / 180.0;
    const double cr = std::cos(rot), sr = std::sin(rot);

    // grid lines in the unrotated local frame, covering the whole image
    std::vector<double> gx, gy;
    // Half the diagonal reaches the corners at whatever angle the grid is turned; 0.6 adds room
    // for the bend. On a sheet of 2400 by 1800 the diagonal is 3000, so the lines run from -1800
    // up to 1800.
    for (double x = -diag * 0.6; x < diag * 0.6; x += rng.range(plan.block_w0, plan.block_w1))
      gx.push_back(x);
    for (double y = -diag * 0.6; y < diag * 0.6; y += rng.range(plan.block_h0, plan.block_h1))
      gy.push_back(y);
    const int nx = int(gx.size()), ny = int(gy.size());

    // Turns the grid point, bends it and moves it to the middle of the sheet. y is bent with the x
    // that has just been changed, so swapping those two lines would move the nodes.
    auto place = [&](double lx, double ly) {
      V2 p{lx * cr - ly * sr, lx * sr + ly * cr};
      p.x += plan.bend_amp * std::sin(p.y / plan.bend_len);
      p.y += plan.bend_amp * 0.6 * std::sin(p.x / (plan.bend_len * 1.3));
      return centre + p;
    };
    // Stored row by row. Neighbouring blocks and the streets between them share these nodes, so
    // the jitter moves them together and opens no gaps.
    std::vector<V2> node(size_t(nx) * ny);
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) {
        // Drawn one after the other: the order of a call's arguments differs between compilers.
        double jitter_y = rng.range(-14, 14);
        double jitter_x = rng.range(-14, 14);
        node[size_t(j) * nx + i] = place(gx[i] + jitter_x, gy[j] + jitter_y);
      }
    auto node_at = [&](int i, int j) { return node[size_t(j) * nx + i]; };

    // m widens the sheet on each side; a negative value narrows it, so -250 asks for a point at
    // least 250 inside the edges.
    auto on_screen = [&](V2 p, double m) {
      return p.x > -m && p.y > -m && p.x < w + m && p.y < h + m;
    };
    constexpr int segment_samples = 24;
    auto wet_samples = [&](V2 a, V2 b, double clearance) {
      // Counts the wet ones among 25 evenly spaced points, both ends included: 0 is a dry street
      // and 25 one that is wet at every sample.
      int n = 0;
      for (int k = 0; k <= segment_samples; ++k)
        n += water_dist(lerp(a, b, double(k) / segment_samples)) < clearance;
      return n;
    };

    // A few grid lines near the middle become main roads, preferring lines
    // that cross water at most briefly (never ones running along a river).
    std::vector<bool> main_col(nx), main_row(ny);
    auto pick_main = [&](std::vector<bool>& v, bool columns, int count) {
      int n = int(v.size());
      std::vector<int> wet(n, 0);
      for (int k = 0; k < n; ++k) {
        int m = columns ? ny : nx;
        for (int t = 0; t + 1 < m; ++t) {
          V2 a = columns ? node_at(k, t) : node_at(t, k),
             b = columns ? node_at(k, t + 1) : node_at(t + 1, k);
          if (on_screen(lerp(a, b, 0.5), 0)) wet[k] += wet_samples(a, b, 0);
        }
      }
      for (int c = 0; c < count; ++c) {
        int best = -1;
        double best_score = 1e18;
        for (int k = 1; k + 1 < n; ++k) {
          // Keeps two main roads from being neighbours. The loop leaves out the first and last
          // line, so k - 1 and k + 1 exist.
          if (v[k] || v[k - 1] || v[k + 1]) continue;
          double score = std::abs(k - n / 2) + (wet[k] > 16 ? 1000 + wet[k] : 0) + rng.range(0, 4);
          if (score < best_score) best_score = score, best = k;
        }
        if (best >= 0) v[best] = true;
      }
    };
    // The two lowest bits of the seed set the numbers of main roads: a seed ending in binary 01
    // asks for two columns and one row, 10 for one column and two rows, and 11 for two of each.
    pick_main(main_col, true, 1 + int(plan.seed % 2));
    pick_main(main_row, false, 1 + int((plan.seed / 2) % 2));

    // ---- blocks, houses, big buildings, parks
    // the park covers two neighbouring blocks, away from water and corridors
    int park_i = -10, park_j = -10;
    {
      V2 target = centre + V2{w * rng.range(-0.2, 0.2), h * rng.range(-0.2, 0.2)};
      // Looks for the pair of blocks nearest the target. If none passes the tests, park_i and
      // park_j stay at -10, which matches no block or street below, and no park is drawn.
      double best = 1e18;
      for (int j = 0; j + 1 < ny; ++j)
        for (int i = 0; i + 2 < nx; ++i) {
          V2 c = centroid(
              {node_at(i, j), node_at(i + 2, j), node_at(i + 2, j + 1), node_at(i, j + 1)});
          if (!on_screen(c, -250) || water_dist(c) < 300 || corridor_dist(c) < 220) continue;
          double d = len(c - target);
          if (d < best) best = d, park_i = i, park_j = j;
        }
    }

    for (int j = 0; j + 1 < ny; ++j)
      for (int i = 0; i + 1 < nx; ++i) {
        // The corners go top-left, top-right, bottom-right, bottom-left in the grid's own frame.
        // houses and big_buildings depend on that order.
        std::vector<V2> q{node_at(i, j), node_at(i + 1, j), node_at(i + 1, j + 1),
                          node_at(i, j + 1)};
        V2 c = centroid(q);
        // The margin keeps blocks whose centre is off the sheet but whose edge may still reach
        // into it.
        if (!on_screen(c, 400)) continue;
        bool is_park = (i == park_i || i == park_i + 1) && j == park_j;
        if (is_park) continue;
        bool commercial = rng.chance(0.12);
        canvas.polygon(inset_quad(q, 9),
                       commercial ? commercial_block_colour : residential_block_colour);
        // A commercial block too near water or a corridor gets houses instead, because those are
        // checked one by one and can be left out singly.
        if (commercial && water_dist(c) > 120 && corridor_dist(c) > 90)
          big_buildings(q);
        else
          houses(q, main_col[i], main_col[i + 1], main_row[j], main_row[j + 1]);
      }

    // Passes six corners, clockwise from the top left: two blocks wide and one high. Corner 3,
    // which is n/2, is then the bottom-right one, as park requires.
    if (park_i >= 0)
      park({node_at(park_i, park_j), node_at(park_i + 1, park_j), node_at(park_i + 2, park_j),
            node_at(park_i + 2, park_j + 1), node_at(park_i + 1, park_j + 1),
            node_at(park_i, park_j + 1)});

    // ---- water
    draw_water();

    // ---- streets
    std::vector<Segment> segs;
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) {
        for (int dir = 0; dir < 2; ++dir) {
          // dir 0 goes to the node on the right and dir 1 to the one below, so a street between
          // two nodes is visited once.
          int i2 = i + (dir == 0), j2 = j + (dir == 1);
          if (i2 >= nx || j2 >= ny) continue;
          V2 a = node_at(i, j), b = node_at(i2, j2);
          if (!on_screen(lerp(a, b, 0.5), 400)) continue;
          bool is_main = dir == 0 ? main_row[j] : main_col[i];
          // The street between the park's two blocks. It is dropped, unless it is a main road,
          // which may cut through.
          bool in_park = dir == 1 && i == park_i + 1 && j == park_j;
          if (in_park && !is_main) continue;
          // A main road counts as dry, so it crosses water in one piece and is not cut at the
          // shore.
          int wet = is_main ? 0 : wet_samples(a, b, 12);
          if (wet == 0) {
            Segment s{a, b, is_main, !is_main && rng.chance(0.06)};
            segs.push_back(s);
            continue;
          }
          // a short river crossing sometimes gets a bridge
          bool over_lake = false;
          for (int k = 0; k <= segment_samples && !lake.empty(); ++k)
            over_lake |= inside_poly(lerp(a, b, double(k) / segment_samples), lake);
          // A bridge needs at most 10 of the 25 samples wet, no lake below and a one in four
          // chance. The chance is drawn only when the first two hold, so changing them also shifts
          // the random numbers that follow.
          if (!over_lake && wet <= 10 && rng.chance(0.25)) {
            segs.push_back({a, b, false, false});
            continue;
          }
          // otherwise the street ends at the shore from each side
          int ta = 0, tb = segment_samples;
          while (ta <= segment_samples &&
                 water_dist(lerp(a, b, double(ta) / segment_samples)) >= 12)
            ++ta;
          while (tb >= 0 && water_dist(lerp(a, b, double(tb) / segment_samples)) >= 12) --tb;
          // ta is the first wet sample and tb the last. If samples 9 to 14 are wet, the street
          // keeps 0 to 8 and 15 to 24. When an end is itself wet, or dry for just one sample, no
          // piece is drawn on that side.
          if (ta >= 2)
            segs.push_back({a, lerp(a, b, double(ta - 1) / segment_samples), false, false});
          if (tb <= segment_samples - 2)
            segs.push_back({lerp(a, b, double(tb + 1) / segment_samples), b, false, false});
        }
      }

    auto draw_segs = [&](bool main_pass, bool edge_pass) {
      for (const Segment& s : segs) {
        if (s.main != main_pass) continue;
        double wdt = s.main ? 26 : 15;
        Color col = edge_pass ? (s.main ? main_road_edge_colour : street_edge_colour)
                              : (s.main ? main_road_colour : street_colour);
        // The edge pass is 5 wider, which leaves a 2.5 pixel rim on both sides once the fill is
        // drawn over it.
        if (edge_pass) wdt += 5;
        V2 b = s.stub ? lerp(s.a, s.b, 0.55) : s.b;
        canvas.line(s.a, b, wdt, col);
        if (s.stub) canvas.circle(b, wdt * 0.95, col);
      }
    };
    // Edges of one class are painted before its fills, so the fills run together at junctions
    // without a rim across them. The avenue is slotted in likewise: its edge before the main
    // roads' edges and its fill after them, so that they join openly.
    draw_segs(false, true);
    draw_segs(false, false);
    if (!avenue.empty()) {
      canvas.polyline(avenue, 31, main_road_edge_colour);
    }
    draw_segs(true, true);
    if (!avenue.empty()) canvas.polyline(avenue, 26, main_road_colour);
    draw_segs(true, false);

    if (!rail.empty()) {
      // Three layers make the striped line: a grey band, a light core 4 wide, and grey dashes over
      // the core, 18 on and 18 off.
      canvas.polyline(rail, 9, rail_colour);
      canvas.polyline(rail, 4, rgb(0xf4f4f4));
      canvas.dashed(rail, false, 4, 18, 18, rail_colour);
    }

    // ---- territory boundary
    std::vector<V2> border;
    int nb = 11;
    double a0 = rng.range(0, 2 * pi);
    for (int k = 0; k < nb; ++k) {
      // The jitter is at most a fifth of a step either way, so neighbouring angles stay at least
      // 0.6 of a step apart and the corners keep their order.
      double a = a0 + 2 * pi * (k + rng.range(-0.2, 0.2)) / nb;
      double rx = w * rng.range(0.38, 0.45), ry = h * rng.range(0.38, 0.45);
      // squarer than an ellipse so the boundary covers most of the sheet
      double ca = std::cos(a), sa = std::sin(a);
      // Pushes the corners out on the diagonals: the factor is 1 at 0 degrees and about 1.12 at
      // 45. Neither ca * sq nor sa * sq exceeds 1 in size, so the boundary stays within 0.45 of
      // the width and height from the centre.
      double sq = 1.0 / std::pow(std::pow(std::fabs(ca), 3) + std::pow(std::fabs(sa), 3), 1.0 / 3);
      border.push_back(centre + V2{ca * rx * sq, sa * ry * sq});
    }
    canvas.dashed(border, true, 11, 46, 26, boundary_colour);
  }

  void houses(const std::vector<V2>& q, bool left_main, bool right_main, bool top_main,
              bool bottom_main) {
    V2 c = centroid(q);
    // street half width + kerb per side: top, right, bottom, left
    const bool main_side[4] = {top_main, right_main, bottom_main, left_main};
    for (int e = 0; e < 4; ++e) {
      // Side e runs from corner e to the next, which matches main_side: top, right, bottom, left.
      // The parameters come in another order.
      V2 a = q[e], b = q[(e + 1) % 4];
      V2 d = norm(b - a);
      V2 n = perp(d);
      if (dot(n, c - a) < 0) n = n * -1;
      // About half the drawn width of the street with its edge, 31 for a main road and 20 for
      // others.
      double street_half = main_side[e] ? 16 : 10;
      double l = len(b - a);
      double setback = street_half + rng.range(5, 9);
      double depth_max = 30;
      // Leaves the corner free for the houses of the adjoining side. With a setback of 15 the
      // first house starts 15 + 18 = 33 pixels from the node, and the loop keeps the same distance
      // at the far end.
      double t = setback + depth_max * 0.6;
      while (t < l - setback - depth_max * 0.6) {
        double hw = rng.range(15, 26), hd = rng.range(17, depth_max);
        if (t + hw > l - setback - depth_max * 0.6) break;
        if (rng.chance(0.9)) {
          double sb = setback + rng.range(0, 4);
          V2 p0 = a + d * t + n * sb;
          V2 ctr = p0 + d * (hw * 0.5) + n * (hd * 0.5);
          // A house too close to water or a corridor is left out, but t still moves on by its
          // width, so a gap stays in the row.
          if (water_dist(ctr) > 24 && corridor_dist(ctr) > 22) {
            // slight rotation for a hand-drawn feel
            double tw = rng.range(-0.05, 0.05);
            V2 dd = norm(d + n * tw), nn = perp(dd);
            // Tilting may not turn the normal round, as the house has to grow away from its
            // street.
            if (dot(nn, n) < 0) nn = nn * -1;
            std::vector<V2> house{p0, p0 + dd * hw, p0 + dd * hw + nn * hd, p0 + nn * hd};
            canvas.polygon(house, house_edge_colour);
            canvas.polygon(inset_quad(house, 1.4), house_colour);
            // occasional garage / shed behind the house
            if (rng.chance(0.25)) {
              V2 g0 = p0 + nn * (hd + 4) + dd * (hw * 0.2);
              std::vector<V2> shed{g0, g0 + dd * (hw * 0.45), g0 + dd * (hw * 0.45) + nn * 9,
                                   g0 + nn * 9};
              canvas.polygon(shed, house_edge_colour);
            }
          }
        }
        t += hw + rng.range(5, 12);
      }
    }
  }

  void big_buildings(const std::vector<V2>& q) {
    std::vector<V2> in = inset_quad(q, 22);
    int count = rng.irange(1, 3);
    for (int k = 0; k < count; ++k) {
      double u0 = rng.range(0.0, 0.35), u1 = rng.range(0.6, 1.0);
      // Divides the block into `count` strips with a gap between them: for two buildings, 0.04 to
      // 0.46 and 0.54 to 0.96.
      double v0 = double(k) / count + 0.04, v1 = double(k + 1) / count - 0.04;
      // Maps u, from left to right, and v, from top to bottom, onto the slanted block, so the
      // buildings follow its shape.
      auto at = [&](double u, double v) {
        return lerp(lerp(in[0], in[1], u), lerp(in[3], in[2], u), v);
      };
      std::vector<V2> b{at(u0, v0), at(u1, v0), at(u1, v1), at(u0, v1)};
      canvas.polygon(b, big_building_edge_colour);
      canvas.polygon(inset_quad(b, 2), big_building_colour);
    }
  }

  // Park over a (roughly convex) outline whose vertex 0 is the top-left
  // corner and vertex n/2 the bottom-right one.
  void park(const std::vector<V2>& outline) {
    std::vector<V2> in = inset_quad(outline, 12);
    const size_t n = in.size();
    canvas.polygon(in, park_edge_colour);
    canvas.polygon(inset_quad(in, 3), park_colour);

    // winding footpath from the left side to the right side
    V2 from = lerp(in[n - 1], in[0], 0.5), to = lerp(in[n / 2 - 1], in[n / 2], 0.5);
    V2 side = perp(norm(to - from));
    std::vector<V2> path;
    double ph = rng.range(0, 2 * pi);
    for (int k = 0; k <= 24; ++k) {
      // The sway is multiplied by sin(pi * t), which is 0 at both ends, so the path meets the
      // middle of the left and right sides however the random phase falls.
      double t = k / 24.0;
      path.push_back(lerp(from, to, t) +
                     side * (22 * std::sin(t * pi * 2 + ph) * std::sin(t * pi)));
    }
    canvas.polyline(path, 7, path_colour);

    // pond beside the path
    V2 pond_c = lerp(centroid(in), in[1], 0.45);
    double pond_r = 28;
    std::vector<V2> pond;
    for (int i = 0; i < 40; ++i) {
      double a = 2 * pi * i / 40;
      double rr = pond_r * (1 + 0.2 * std::sin(3 * a + ph));
      pond.push_back(pond_c + V2{std::cos(a) * rr * 1.4, std::sin(a) * rr});
    }
    canvas.polygon(pond, shore_colour);
    canvas.polygon(inset_quad(pond, 2.5), water_colour);

    // trees, kept off the path and the pond
    std::vector<V2> area = inset_quad(in, 8);
    double minx = 1e18, maxx = -1e18, miny = 1e18, maxy = -1e18;
    for (V2 p : area)
      minx = std::min(minx, p.x), maxx = std::max(maxx, p.x), miny = std::min(miny, p.y),
      maxy = std::max(maxy, p.y);
    const int count = 40;
    // Tries at most 320 spots for 40 trees, so a small park ends up with fewer trees instead of
    // looping for ever.
    for (int k = 0, placed = 0; k < count * 8 && placed < count; ++k) {
      // The draws inside the braces are made from left to right, x before y, whichever compiler is
      // used.
      V2 p{rng.range(minx, maxx), rng.range(miny, maxy)};
      double r = rng.range(7, 14);
      if (!inside_poly(p, area) || polyline_dist(p, path) < r + 6 ||
          len(p - pond_c) < pond_r * 1.4 + r + 4)
        continue;
      // The shadow is 1.5 larger and the crown is shifted up and to the left, so the shadow shows
      // mainly at the lower right.
      canvas.circle(p, r + 1.5, tree_shadow_colour);
      canvas.circle(p + V2{-1.5, -1.5}, r, tree_colour);
      ++placed;
    }
  }

  void draw_water() {
    if (!lake.empty()) {
      std::vector<V2> shore;
      V2 c = centroid(lake);
      for (V2 p : lake) shore.push_back(c + (p - c) * 1.0 + norm(p - c) * 4.0);
      canvas.polygon(shore, shore_colour);
      canvas.polygon(lake, water_colour);
    }
    // The shore of the whole river is laid down before its water. Drawn segment by segment, the
    // shore of one would cut across the water of the one before.
    for (size_t i = 0; i + 1 < river.size(); ++i)
      canvas.line(river[i], river[i + 1], river_r[i] * 2 + 8, shore_colour);
    for (size_t i = 0; i + 1 < river.size(); ++i)
      canvas.line(river[i], river[i + 1], river_r[i] * 2, water_colour);
    if (!lake.empty())
      canvas.polygon(lake, water_colour);  // hide the stream's edge inside the lake
  }
};

bool save_jpg(Canvas& cv, const std::string& path) {
  // The surface uses the canvas's pixels without copying them, so the canvas must outlive it, and
  // freeing the surface leaves them in place. A row is w * 4 bytes long, and the last mask, 0,
  // means that there is no alpha.
  SDL_Surface* s = SDL_CreateRGBSurfaceFrom(cv.data(), cv.w(), cv.h(), 32, cv.w() * 4, 0x00ff0000,
                                            0x0000ff00, 0x000000ff, 0);
  if (!s) {
    std::fprintf(stderr, "make_demo_maps: cannot create surface: %s\n", SDL_GetError());
    return false;
  }
  int rc = IMG_SaveJPG(s, path.c_str(), 85);
  SDL_FreeSurface(s);
  if (rc != 0) {
    std::fprintf(stderr, "make_demo_maps: cannot write %s: %s\n", path.c_str(), IMG_GetError());
    return false;
  }
  return true;
}

bool save_blank(const std::string& path) {
  Canvas cv(1600, 1200, rgb(0xffffff));
  const Color border = rgb(0xd4d4d4);
  // Four strips make a grey frame 3 pixels thick. The far ends are excluded, so 1597 to 1600
  // covers the last three columns.
  cv.fill_rectangle(0, 0, 1600, 3, border);
  cv.fill_rectangle(0, 1197, 1600, 1200, border);
  cv.fill_rectangle(0, 0, 3, 1200, border);
  cv.fill_rectangle(1597, 0, 1600, 1200, border);
  SDL_Surface* s = SDL_CreateRGBSurfaceFrom(cv.data(), cv.w(), cv.h(), 32, cv.w() * 4, 0x00ff0000,
                                            0x0000ff00, 0x000000ff, 0);
  if (!s) {
    std::fprintf(stderr, "make_demo_maps: cannot create surface: %s\n", SDL_GetError());
    return false;
  }
  int rc = IMG_SavePNG(s, path.c_str());
  SDL_FreeSurface(s);
  if (rc != 0) {
    std::fprintf(stderr, "make_demo_maps: cannot write %s: %s\n", path.c_str(), IMG_GetError());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_demo_maps <output-folder>\n");
    return 2;
  }
  std::filesystem::path out = argv[1];
  std::error_code ec;
  // The error code keeps this call from throwing. Its value is not looked at: the test below
  // decides, and accepts a folder that was already there.
  std::filesystem::create_directories(out, ec);
  if (!std::filesystem::is_directory(out)) {
    std::fprintf(stderr, "make_demo_maps: %s is not a usable folder\n", argv[1]);
    return 1;
  }
  if ((IMG_Init(IMG_INIT_JPG) & IMG_INIT_JPG) == 0) {
    // Not fatal by itself: builds with a built-in JPEG writer report no flag.
    std::fprintf(stderr, "make_demo_maps: note: IMG_Init(JPG): %s\n", IMG_GetError());
  }

  static const TownPlan towns[] = {
      {"town-1.jpg", 2400, 1800, 0x7e11a001ull, 8.0, 40, 900, 230, 320, 160, 220,
       Water::river_vertical, false, false},
      {"town-2.jpg", 1800, 2400, 0x7e11a002ull, -14.0, 90, 700, 150, 200, 230, 300,
       Water::river_horizontal, true, false},
      {"town-3.jpg", 2400, 1700, 0x7e11a003ull, 27.0, 25, 1200, 180, 240, 150, 190, Water::lake,
       false, true},
  };
  // A sheet that cannot be saved does not stop the others; the failure shows in the exit code, 1.
  // Wrong usage ends with 2.
  int status = 0;
  for (const TownPlan& plan : towns) {
    // Each plan gets a Town with its own generator and canvas, so changing one plan leaves the
    // other sheets as they were.
    Town town(plan);
    town.draw();
    if (!save_jpg(town.canvas, (out / plan.file).string())) status = 1;
  }
  if (!save_blank((out / "Blank.png").string())) status = 1;
  IMG_Quit();
  return status;
}
