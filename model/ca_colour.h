// Packed colours, clamping helpers and the colour accumulator.
//
// A packed colour is an int laid out 0x00RRGGBB whatever the screen depth;
// conversion to the graphics library's own pixel values happens only where
// pixels are drawn.
#pragma once

#include <cstdint>

int clamp_int(int lo, int v, int hi);
double clamp_double(double lo, double v, double hi);

// Each component is clamped to 0..255 first.
int pack_rgb(int r, int g, int b);
inline int colour_r(int v) { return (v >> 16) & 255; }
inline int colour_g(int v) { return (v >> 8) & 255; }
inline int colour_b(int v) { return v & 255; }

// Sum of the attractors' contributions at one pixel, in colour units.
// Components may leave 0..255 while contributions are added; only
// to_colour() limits them.
struct CA_ACCUM {
  double r = 0.0;
  double g = 0.0;
  double b = 0.0;

  void clear() { r = g = b = 0.0; }
  void set_from_colour(int v);
  void add_r(double v) { r += v; }
  void add_g(double v) { g += v; }
  void add_b(double v) { b += v; }
  // Truncates each component toward zero and limits it to 0..255; a
  // component that is not a number gives 0. Inline: it runs once per pixel.
  int to_colour() const {
    return (colour_channel(r) << 16) | (colour_channel(g) << 8) | colour_channel(b);
  }

 private:
  // One component as a channel value. NaN fails the first comparison; the
  // two comparisons are the min/max instructions' own, so this costs no
  // branch, and the cast only ever sees 0..255.
  static int colour_channel(double v) {
    const double above_zero = v > 0.0 ? v : 0.0;
    return static_cast<int>(above_zero < 255.0 ? above_zero : 255.0);
  }
};

// A pixel at 16 bits a channel, for pictures that keep more than 8 bits:
// 0x0000RRRRGGGGBBBB.
typedef uint64_t CA_DEEP_COLOUR;

inline int deep_r(CA_DEEP_COLOUR v) { return static_cast<int>((v >> 32) & 0xFFFF); }
inline int deep_g(CA_DEEP_COLOUR v) { return static_cast<int>((v >> 16) & 0xFFFF); }
inline int deep_b(CA_DEEP_COLOUR v) { return static_cast<int>(v & 0xFFFF); }
// Each component must lie in 0..65535.
inline CA_DEEP_COLOUR pack_deep(int r, int g, int b) {
  return (static_cast<CA_DEEP_COLOUR>(r) << 32) | (static_cast<CA_DEEP_COLOUR>(g) << 16) |
         static_cast<CA_DEEP_COLOUR>(b);
}
// A packed colour at 16 bits a channel: each channel times 257, so that
// 255 gives 65535 and the 8-bit value is the deep one's top byte.
inline CA_DEEP_COLOUR deep_of_colour(int v) {
  return pack_deep(colour_r(v) * 257, colour_g(v) * 257, colour_b(v) * 257);
}

// One component of the sums as a 16-bit channel value: the sum times 257
// (the product in double precision, so that 255 gives 65535), rounded to
// the nearest whole number with halves going up, and limited to 0..65535.
// A product at or below 0, or not a number, gives 0; one at or above 65535
// gives 65535, whatever its magnitude. So 0.5 gives 129 (128.5 rounded up)
// and 254.5 gives 65407. Inline: it runs once per channel of a pixel.
inline int deep_channel(double v) {
  const double x = v * 257.0;
  // NaN fails the first comparison, as in CA_ACCUM::to_colour.
  const double above_zero = x > 0.0 ? x : 0.0;
  const double within = above_zero < 65535.0 ? above_zero : 65535.0;
  const int whole = static_cast<int>(within);
  // within - whole is exact: both lie in the same binade, or whole is 0.
  return whole + (within - static_cast<double>(whole) >= 0.5 ? 1 : 0);
}

// The accumulator's three sums at 16 bits a channel (deep_channel).
inline CA_DEEP_COLOUR to_deep_colour(const CA_ACCUM& acc) {
  return pack_deep(deep_channel(acc.r), deep_channel(acc.g), deep_channel(acc.b));
}

// The accumulator's sums as an 8-bit packed colour after threshold (0 <= t
// < 1) was added to each of the three: to_colour of (r + t, g + t, b + t),
// the additions in double precision. Over many pixels whose thresholds
// spread evenly over 0..1 the mean of a channel comes to the mean of its
// sums, where to_colour alone falls short of it by the fraction it drops.
inline int to_dithered_colour(const CA_ACCUM& acc, double threshold) {
  CA_ACCUM shifted;
  shifted.r = acc.r + threshold;
  shifted.g = acc.g + threshold;
  shifted.b = acc.b + threshold;
  return shifted.to_colour();
}

// The sums of a run of pixels of one row, channel by channel: pixel i of the
// run at r[i], g[i] and b[i]. Each sum holds what a CA_ACCUM would, and like
// it starts at 0 or above and is never -0, so adding 0 leaves it as it was.
//
// With slack, the sums may instead be estimates: slack[i] is what an
// attractor that adds an estimate instead of its exact share adds there, a
// bound on how far its share may lie from the exact one, in colour units
// (its own rounding included). Where a pixel's sums end so far from a whole
// colour value that the rounding of the later additions and all the slack
// cannot cross one, the exact sums give the same pixel; the others are
// worked out exactly. Without slack (null) every share is exact.
struct CA_ROW_ACCUM {
  double* r;
  double* g;
  double* b;
  double* slack;
};
