// The row helpers every shape shares, for the attractors' own sources in
// model/ only: what the pixels of a run compute at most and at least, how
// far a cheap estimate of a pixel's place may lie from the exact one, the
// rounding of table look-ups, and the row form of CA_POINT's fade
// (CA_ROW_FADE), which every shape's contribute_row ends in.
//
// Sections: bounds along a row; the fade of a row.
#pragma once

#include <algorithm>
#include <cmath>

#include "model/ca_point.h"

// ---- Bounds along a row ---------------------------------------------------

// Bounds on what the pixels of a run compute for a quantity that is affine
// in their column: at the run's two ends it came out as at_first and
// at_last, and every pixel between computes a value within lo .. hi. The
// exact values between lie between the ends' exact values, and each
// computed value lies within a few units in the last place of a sum of
// terms no larger than scale; the bounds are widened by far more than that.
// Ends that are not finite give bounds that rule nothing out.
struct CA_SPAN {
  double lo;
  double hi;
};
inline CA_SPAN affine_span(double at_first, double at_last, double scale) {
  if (!(std::isfinite(at_first) && std::isfinite(at_last) && std::isfinite(scale))) {
    return {-HUGE_VAL, HUGE_VAL};
  }
  const double widen = 1e-12 * (std::fabs(scale) + 1.0);
  return {std::min(at_first, at_last) - widen, std::max(at_first, at_last) + widen};
}
// The least size of any value within span: 0 when it holds 0.
inline double least_size(CA_SPAN span) {
  return span.lo > 0.0 ? span.lo : (span.hi < 0.0 ? -span.hi : 0.0);
}

// How far the exact distance of a pixel at d pixels from the centre may lie
// from a cheap estimate of it. The exact formulas go through acos, which
// near 0 and pi loses about half the digits of its argument (some 1e-8 of a
// radian); this margin is a hundred times wider.
inline double estimate_margin(double d) { return 1e-6 * (d + 1.0); }

// A run of pixels x0 .. x0 + n - 1 of the row dy below a centre at column
// cx, in a frame turned by (cos_a, sin_a): the bounds of the pixels' place
// along and across the frame's axis, and the estimate margin of the pixel
// farthest from the centre, which is the largest of the run's.
struct CA_TURNED_RUN {
  CA_SPAN along;
  CA_SPAN across;
  double err;
};
inline CA_TURNED_RUN turned_run(int x0, int n, double cx, double dy, double cos_a, double sin_a) {
  const double dx0 = x0 - cx;
  const double dx1 = (x0 + n - 1) - cx;
  const double far = std::fmax(std::fabs(dx0), std::fabs(dx1)) + std::fabs(dy);
  return {affine_span(dx0 * cos_a + dy * sin_a, dx1 * cos_a + dy * sin_a, far),
          affine_span(dy * cos_a - dx0 * sin_a, dy * cos_a - dx1 * sin_a, far),
          estimate_margin(far)};
}

// The least and the largest distance from a centre at column cx that the
// pixels x0 .. x0 + n - 1 of the row dy = cy - y compute as
// CA_POINT::centre_distance does (the very operations, each of which only
// grows with the size of dx): the pixel nearest to the centre's column and
// the farthest end.
inline void centre_span(double cx, int x0, int n, double dy, double& least, double& most) {
  const double dx0 = cx - static_cast<double>(x0);
  const double dx1 = cx - static_cast<double>(x0 + n - 1);
  const double near = dx0 >= 0.0 && dx1 <= 0.0 ? 0.0 : std::fmin(std::fabs(dx0), std::fabs(dx1));
  const double far = std::fmax(std::fabs(dx0), std::fabs(dx1));
  least = std::sqrt(near * near + dy * dy);
  most = std::sqrt(far * far + dy * dy);
  // Not a number: nothing ruled out either way.
  if (std::isnan(dx0) || std::isnan(dx1) || std::isnan(dy)) {
    least = 0.0;
    most = HUGE_VAL;
  }
}

// v rounded to the nearest integer, halves upward: floor(v) + 1 when the
// fraction is at least 0.5. Table look-ups use it so that a pixel halfway
// between two cells always reads the farther one. Inline: pixels use it.
inline double round_half_up(double v) {
  // The floor by a conversion where v fits an int (a library call costs
  // more than the look-up it serves); the same value either way, -0 too.
  double whole;
  if (v > -1073741824.0 && v < 1073741824.0 && v != 0.0) {
    const double toward_zero = static_cast<double>(static_cast<int>(v));
    whole = toward_zero > v ? toward_zero - 1.0 : toward_zero;
  } else {
    whole = std::floor(v);
  }
  return v - whole >= 0.5 ? whole + 1.0 : whole;
}

// ---- The fade of a row ----------------------------------------------------
//
// CA_POINT::contribute for the pixels of a run of one row at once: each
// shape hands over the distances of the run (a whole run is cheaper to
// measure than pixel by pixel), and the pixels get CA_POINT's weight of
// them, added to their sums. Shapes that most pixels lie beyond say which
// blocks of a run cannot reach them, and those are passed over.

struct CA_ROW_FADE {
  // The pixels within(...) judges together.
  static constexpr int reach_block = 16;

  // The row form of contribute for distances that come cheaply a run at a
  // time, for a shape that most pixels of a row may lie beyond:
  // distances(x0, n, d, margins) fills d[i] with the distance of pixel x0 + i
  // of the row, and each pixel gets add_fade of it. When margins is not null
  // the distances may be estimates: distances then returns true when it set
  // margins[i] for every i, how far d[i] may lie from the exact distance (0
  // when exact), and false when every distance is exact. Estimates are asked
  // for only where the row has slack and the fade's exponent is above 0.
  // reaches(x0, n) is false only when none of the pixels x0 .. x0 + n - 1
  // adds anything (each would get a distance that adds nothing), so that
  // distances is asked only for the runs of blocks that may reach. Pixels
  // passed over add nothing, as their distances would have: a weight of 0
  // and no slack leave their sums as they were.
  // Returns what contribute_row returns.
  template <typename DISTANCES, typename REACHES>
  static double within(CA_POINT& shape, int x, int y, int count, const CA_ROW_ACCUM& row,
                       DISTANCES distances, REACHES reaches) {
    // With a fade that stays within 0 .. 1 no share is larger than the
    // strength times the colour; otherwise the weights tell.
    const bool bounded = shape.exponent >= 0.0;
    double largest =
        bounded ? std::fabs(shape.strength) * shape.largest_channel() * (1.0 + 0x1p-40) : 0.0;
    for (int done = 0; done < count; done += CA_GLOBAL::row_chunk) {
      const int n = count - done < CA_GLOBAL::row_chunk ? count - done : CA_GLOBAL::row_chunk;
      if (!reaches(x + done, n)) continue;
      if (n <= reach_block) {
        largest = run(shape, x + done, y, n, row, done, distances, largest);
        continue;
      }
      for (int from = 0; from < n;) {
        // Blocks that reach, and the run of them that follows, in one go.
        while (from < n && !reaches(x + done + from, std::min(reach_block, n - from))) {
          from += reach_block;
        }
        if (from >= n) break;
        int to = from + reach_block;
        while (to < n && reaches(x + done + to, std::min(reach_block, n - to))) to += reach_block;
        if (to > n) to = n;
        largest = run(shape, x + done + from, y, to - from, row, done + from, distances, largest);
        from = to;
      }
    }
    return largest;
  }

 private:
  // within for the count <= row_chunk pixels from x on, which are entries
  // offset .. offset + count - 1 of row; largest as within keeps it.
  template <typename DISTANCES>
  static double run(CA_POINT& shape, int x, int y, int count, const CA_ROW_ACCUM& row, int offset,
                    DISTANCES& distances, double largest) {
    double d[CA_GLOBAL::row_chunk];
    double margins[CA_GLOBAL::row_chunk];
    double weights[CA_GLOBAL::row_chunk];
    double errors[CA_GLOBAL::row_chunk];
    const bool slack = row.slack != nullptr;
    const bool bounded = shape.exponent >= 0.0;
    const int n = count;
    const CA_ROW_ACCUM part{row.r + offset, row.g + offset, row.b + offset, nullptr};
    // Estimates serve fades of any positive exponent (a negative one has no
    // bound on its weights, 0 none to spare).
    const bool powered = shape.exponent > 0.0 && shape.exponent < 1e300;
    const bool estimated = distances(x, n, d, slack && powered ? margins : nullptr);
    if (estimated) {
      if (shape.exponent == 1.0) {
        weights_estimated(shape, d, margins, weights, errors, n);
      } else {
        weights_estimated_power(shape, d, margins, weights, errors, n);
      }
      // Pixels whose weight only the exact distance tells, one at a time.
      for (int i = 0; i < n; ++i) {
        if (errors[i] >= 0.0) continue;
        CA_ACCUM acc;
        acc.r = part.r[i];
        acc.g = part.g[i];
        acc.b = part.b[i];
        shape.contribute(x + i, y, acc);
        part.r[i] = acc.r;
        part.g[i] = acc.g;
        part.b[i] = acc.b;
        errors[i] = 0.0;
      }
      shape.add_weighted_row(part, weights, n);
      shape.add_slack_row(row.slack + offset, weights, errors, n);
    } else if (slack && shape.exponent == 2.0) {
      weights_squared(shape, d, weights, errors, n);
      shape.add_weighted_row(part, weights, n);
      shape.add_slack_row(row.slack + offset, weights, errors, n);
    } else {
      weights_exact(shape, d, weights, n);
      shape.add_weighted_row(part, weights, n);
    }
    if (!bounded) {
      largest =
          std::max(largest, CA_POINT::largest_weight(weights, n) * shape.largest_channel());
    }
    return largest;
  }

  // The weights add_fade gives pixels at the distances d: weights[i] for
  // d[i], 0 where add_fade adds nothing.
  static void weights_exact(const CA_POINT& shape, const double* d, double* weights, int count) {
    const double rad = shape.radius;
    const double str = shape.strength;
    const double exponent = shape.exponent;
    if (exponent == 1.0) {
      for (int i = 0; i < count; ++i) {
        const double di = d[i];
        const double w = (1.0 - di / rad) * str;
        weights[i] = ((rad >= di) & (di != rad)) ? w : 0.0;
      }
      return;
    }
    for (int i = 0; i < count; ++i) {
      const double di = d[i];
      weights[i] = rad >= di && di != rad ? (1.0 - std::pow(di / rad, exponent)) * str : 0.0;
    }
  }
  // weights_exact where each distance may be an estimate, with a linear
  // fade: d[i] within margins[i] of the exact distance (0: exact). Fills
  // errors[i] with how far weights[i] may lie from the exact weight; below 0
  // where nothing can be said and the exact weight is needed.
  static void weights_estimated(const CA_POINT& shape, const double* d, const double* margins,
                                double* weights, double* errors, int count) {
    const double rad = shape.radius;
    const double str = shape.strength;
    const double size = std::fabs(str);
    // Without branches, so that it runs several pixels at once.
    for (int i = 0; i < count; ++i) {
      const double di = d[i];
      const double m = margins[i];
      const bool exact = m == 0.0;
      // Exact: inside the rim or not. Estimated: every distance within m of
      // di inside, or every one beyond (nothing); else the exact weight is
      // needed. (& and |, not && and ||: no branches.)
      const bool inside = exact ? (rad >= di) & (di != rad) : di + m < rad;
      const bool unknown = !exact & !inside & !(di - m > rad);
      const double w = inside ? (1.0 - di / rad) * str : 0.0;
      weights[i] = w;
      const double error =
          size * (m / rad) * (1.0 + 0x1p-39) + (std::fabs(w) + 4.0 * size) * 0x1p-50;
      errors[i] = unknown ? -1.0 : ((inside & !exact) ? error : 0.0);
    }
  }
  // weights_estimated for a fade of any exponent e > 0 but 1. An exact
  // distance gets add_fade's very weight; an estimated one inside the rim by
  // more than its margin gets the weight of its estimate, whose power lies
  // from the exact distance's by at most e x q_hi^(e - 1) x |q - q'| (q, q'
  // the two distances over the radius, both below 1, and q_hi the most
  // either can be, at most 1) for e >= 1 - up to a power of 4 (where a
  // power of its own would cost more than it saves) q_hi^(e - 1) is bounded
  // by q_hi^2 from 3 on, q_hi from 2 on, 1 below - and for e < 1 by
  // at most e x q^e / q_lo x |q - q'|, where q_lo is the least q' can be
  // (the power's slope is largest there; q_lo^(e - 1) = q_lo^e / q_lo and
  // q_lo^e <= q^e); beside that the rounding of the quotients, of
  // the powers (pow lies within a unit or so in the last place; allowed
  // for: 2^-44 of it) and of the weight. A square takes q x q, which lies
  // within a few units in the last place of pow(q, 2).
  static void weights_estimated_power(const CA_POINT& shape, const double* d,
                                      const double* margins, double* weights, double* errors,
                                      int count) {
    const double rad = shape.radius;
    const double str = shape.strength;
    const double e = shape.exponent;
    const double size = std::fabs(str) * (1.0 + 0x1p-40);
    const bool square = e == 2.0;
    for (int i = 0; i < count; ++i) {
      const double di = d[i];
      const double m = margins[i];
      if (m == 0.0) {
        const bool inside = (rad >= di) & (di != rad);
        weights[i] = inside ? (1.0 - std::pow(di / rad, e)) * str : 0.0;
        errors[i] = 0.0;
        continue;
      }
      if (di - m > rad) {  // every distance within the margin beyond the rim
        weights[i] = 0.0;
        errors[i] = 0.0;
        continue;
      }
      const double q = di / rad;
      const double q_lo = (di - m) / rad * (1.0 - 0x1p-40) - 0x1p-60;
      if (!(di + m < rad) || (e < 1.0 && !(q_lo > 0.0))) {
        weights[i] = 0.0;
        errors[i] = -1.0;  // the exact weight is needed
        continue;
      }
      const double power = square ? q * q : std::pow(q, e);
      weights[i] = (1.0 - power) * str;
      const double apart = (m / rad) * (1.0 + 0x1p-39) + q * 0x1p-50;
      // A steep fade is flat over most of the band, where e alone would
      // leave most pixels to their exact distance.
      const double q_hi = (di + m) / rad * (1.0 + 0x1p-40) + 0x1p-60;
      const double up = std::fmin(q_hi, 1.0);  // both q lie below 1
      const double slope = e < 1.0   ? e * (power / q_lo) * (1.0 + 0x1p-40)
                           : e > 4.0 ? e * std::pow(q_hi, e - 1.0) * (1.0 + 0x1p-40)
                           : e >= 3.0 ? e * (up * up)
                           : e >= 2.0 ? e * up
                                      : e;
      const double error = size * (slope * apart * (1.0 + 0x1p-39) + (power + 1.0) * 0x1p-44);
      // A bound as large as the strength itself (or not finite) says nothing.
      if (!(error < size)) weights[i] = 0.0;
      errors[i] = error < size ? error : -1.0;
    }
  }
  // weights_exact for a square fade, with q x q for pow(q, 2), which lies
  // within a few units in the last place of it; errors[i] as above.
  static void weights_squared(const CA_POINT& shape, const double* d, double* weights,
                              double* errors, int count) {
    const double rad = shape.radius;
    const double str = shape.strength;
    const double size = std::fabs(str) * (1.0 + 0x1p-40);
    for (int i = 0; i < count; ++i) {
      const double di = d[i];
      const double q = di / rad;
      const bool inside = (rad >= di) & (di != rad);
      weights[i] = inside ? (1.0 - q * q) * str : 0.0;
      errors[i] = inside ? (q * q * 0x1p-49 + 0x1p-50) * size : 0.0;
    }
  }
};
