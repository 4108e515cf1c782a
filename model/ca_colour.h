// Packed colours, clamping helpers and the colour accumulator.
//
// A packed colour is an int laid out 0x00RRGGBB whatever the screen depth;
// conversion to the graphics library's own pixel values happens only where
// pixels are drawn.
#pragma once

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
