// The TOCURVE distance written out the plain way, for the tests that hold
// the band's own search and its shortcuts to it: every column of the
// window, every candidate row, every distance.
#pragma once

#include <cmath>

#include "model/ca_polynomial.h"

struct LITERAL_CURVE : CA_POLYNOMIAL {
  using CA_POLYNOMIAL::angle_rad;
  using CA_POLYNOMIAL::curve_failed;
  using CA_POLYNOMIAL::cx;
  using CA_POLYNOMIAL::cy;
  using CA_POLYNOMIAL::radius;
  using CA_POLYNOMIAL::sample_count;
  using CA_POLYNOMIAL::sample_mid;
  using CA_POLYNOMIAL::samples;

  // The search as the rule states it: the window of columns idx - r ..
  // idx + r, in each the candidate rows on the pixel's side of the curve's
  // value, every row inside the column's stretch measured.
  double literal_search(double q, long idx, double v) const {
    const curve_sample& own = samples[idx];
    double best = std::fabs(v - own.value);
    if (own.lower <= v && v <= own.upper) return 0.0;
    double reach = std::fmin(radius, best);
    if (std::isnan(best)) reach = best;  // no number to measure against: no window
    if (!(reach > -1.0)) return best;    // an empty window, or none at all
    if (reach > sample_count) reach = sample_count;
    const long r = static_cast<long>(reach);
    const long vi = static_cast<long>(std::trunc(v));
    for (long k = idx - r; k <= idx + r; ++k) {
      if (k < 0 || k >= sample_count) continue;
      const curve_sample& s = samples[k];
      const long first = v < s.value ? vi : vi - r;
      const long last = v < s.value ? vi + r : vi;
      if (last < s.lower || first > s.upper) continue;
      for (long j = first; j <= last; ++j) {
        if (s.lower <= j && j <= s.upper) {
          const double e = std::sqrt((k - q) * (k - q) + (j - v) * (j - v));
          if (e < best) best = e;
        }
      }
    }
    return best;
  }

  // The pixel's place in the curve's frame, and the literal search there.
  double literal_distance(int x, int y) const {
    if (curve_failed || samples == nullptr) return radius + 1;
    const double dx = x - cx, dy = y - cy;
    const double d = std::sqrt(dx * dx + dy * dy);
    double theta = 0.0;
    if (d != 0.0) theta = dy >= 0.0 ? std::acos(dx / d) : CA_TWO_PI - std::acos(dx / d);
    theta -= angle_rad;
    if (theta < 0.0) theta += CA_TWO_PI;
    const double u = std::cos(theta) * d, v = std::sin(theta) * d;
    const double q = sample_mid + u;
    const double fq = std::floor(q);
    const double rounded = q - fq >= 0.5 ? fq + 1 : fq;
    if (!(rounded >= 0.0 && rounded < sample_count)) return radius + 1;
    return literal_search(q, static_cast<long>(rounded), v);
  }

  // What the pixel receives with the literal distance, through the weight
  // every point-derived attractor shares.
  CA_ACCUM literal_pixel(int x, int y) {
    CA_ACCUM acc;
    literal_onto(x, y, acc);
    return acc;
  }
  // The same added onto what acc already holds, as the render adds the band
  // onto the attractors before it.
  void literal_onto(int x, int y, CA_ACCUM& acc) {
    use_literal = true;
    CA_POINT::contribute(x, y, acc);
    use_literal = false;
  }
  double distance(int x, int y) override {
    return use_literal ? literal_distance(x, y) : CA_POLYNOMIAL::distance(x, y);
  }
  bool use_literal = false;
};
