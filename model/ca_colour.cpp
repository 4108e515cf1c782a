/*
 * Limits numbers to a range and converts colours between packed ints and separate channels.
 */
#include "model/ca_colour.h"

int clamp_int(int lo, int v, int hi) {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}

double clamp_double(double lo, double v, double hi) {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}

int pack_rgb(int r, int g, int b) {
  // Unclamped, a green of 256 would carry into red's bits.
  return (clamp_int(0, r, 255) << 16) + (clamp_int(0, g, 255) << 8) + clamp_int(0, b, 255);
}

void CA_ACCUM::set_from_colour(int v) {
  r = clamp_double(0.0, colour_r(v), 255.0);
  g = clamp_double(0.0, colour_g(v), 255.0);
  b = clamp_double(0.0, colour_b(v), 255.0);
}
