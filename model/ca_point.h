// CA_POINT: a disc around a point, full strength at the centre and fading to
// nothing at the rim. Also the base of every shaped attractor: it adds the
// virtual distance and the contribute that turns a distance into a weight.
#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>

#include "model/ca_global.h"

class CA_POINT : public CA_GLOBAL {
 public:
  CA_POINT();
  ~CA_POINT() override;

  int parse_fields() override;
  bool prepare(int width, int height, progress_callback progress, double interval_ms,
               int index) override;
  // Weight (1 - (distance / radius)^exponent) x strength inside the radius,
  // nothing on or beyond it.
  void contribute(int x, int y, CA_ACCUM& acc) override;
  double contribute_row(int x, int y, int count, const CA_ROW_ACCUM& row) override;
  std::string to_text() override;
  std::string describe() override;
  // The distance measure of a pixel, in the same unit as radius.
  virtual double distance(int x, int y);

  double get_exponent() const { return exponent; }
  void set_exponent(double v) { exponent = v; }
  double get_pos_x() const { return pos_x; }
  void set_pos_x(double v) { pos_x = v; dirty = true; }
  double get_pos_y() const { return pos_y; }
  void set_pos_y(double v) { pos_y = v; dirty = true; }
  double get_size() const { return size; }
  void set_size(double v) { size = v; dirty = true; }

 protected:
  // "i <strength>,e <exponent>,p(" - the label start every point-derived type shares.
  std::string describe_head();

  // The distance of a pixel from the centre: CA_POINT's distance.
  double centre_distance(int x, int y) const {
    const double dx = cx - static_cast<double>(x);
    const double dy = cy - static_cast<double>(y);
    return std::sqrt(dx * dx + dy * dy);
  }
  // Adds the fade of a pixel at distance d: colour x (1 - (d / radius)^exponent)
  // x strength inside the radius, nothing on or beyond it. Types whose
  // distance is cheap call it with their own distance directly, which
  // spares a virtual call per pixel.
  void add_fade(double d, CA_ACCUM& acc) const {
    // Beyond the rim (or NaN) nothing. On the rim the weight is 0, so the
    // pixel is skipped as well: that also keeps a zero radius at its own
    // centre from computing 0 / 0, which would turn the whole pixel black.
    if (!(radius >= d) || d == radius) return;
    // pow(q, 1) is exactly q; skipping the call keeps the common linear fade cheap.
    const double q = d / radius;
    const double f = exponent == 1.0 ? q : std::pow(q, exponent);
    add_weighted(acc, (1.0 - f) * strength);
  }

  // The weights add_fade gives pixels at the distances d: weights[i] for
  // d[i], 0 where add_fade adds nothing.
  void fade_row(const double* d, double* weights, int count) const {
    const double rad = radius;
    const double str = strength;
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
  // fade_row where each distance may be an estimate, with a linear fade:
  // d[i] within margins[i] of the exact distance (0: exact). Fills errors[i]
  // with how far weights[i] may lie from the exact weight; below 0 where
  // nothing can be said and the exact weight is needed.
  void fade_row_estimated(const double* d, const double* margins, double* weights, double* errors,
                          int count) const {
    const double rad = radius;
    const double str = strength;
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
  // fade_row for a square fade, with q x q for pow(q, 2), which lies within
  // a few units in the last place of it; errors[i] as above.
  void fade_row_squares(const double* d, double* weights, double* errors, int count) const {
    const double rad = radius;
    const double str = strength;
    const double size = std::fabs(str) * (1.0 + 0x1p-40);
    for (int i = 0; i < count; ++i) {
      const double di = d[i];
      const double q = di / rad;
      const bool inside = (rad >= di) & (di != rad);
      weights[i] = inside ? (1.0 - q * q) * str : 0.0;
      errors[i] = inside ? (q * q * 0x1p-49 + 0x1p-50) * size : 0.0;
    }
  }
  // The row form of contribute for distances that come cheaply a run at a
  // time: distances(x0, n, d, margins) fills d[i] with the distance of pixel
  // x0 + i of the row, and each pixel gets add_fade of it. When margins is
  // not null the distances may be estimates: distances then returns true
  // when it set margins[i] for every i, how far d[i] may lie from the exact
  // distance (0 when exact), and false when every distance is exact.
  // Estimates are asked for only where the row has slack and the fade is
  // linear.
  template <typename DISTANCES>
  double fade_row_by(int x, int y, int count, const CA_ROW_ACCUM& row, DISTANCES distances) {
    return fade_row_within(x, y, count, row, distances, [](int, int) { return true; });
  }
  // fade_row_by for a shape that most pixels of a row lie beyond:
  // reaches(x0, n) is false only when none of the pixels x0 .. x0 + n - 1
  // adds anything (each would get a distance that adds nothing), so that
  // distances is asked only for the runs of blocks that may reach. Pixels
  // passed over add nothing, as their distances would have: a weight of 0
  // and no slack leave their sums as they were.
  template <typename DISTANCES, typename REACHES>
  double fade_row_within(int x, int y, int count, const CA_ROW_ACCUM& row, DISTANCES distances,
                         REACHES reaches) {
    // With a fade that stays within 0 .. 1 no share is larger than the
    // strength times the colour; otherwise the weights tell.
    const bool bounded = exponent >= 0.0;
    double largest = bounded ? std::fabs(strength) * largest_channel() * (1.0 + 0x1p-40) : 0.0;
    for (int done = 0; done < count; done += row_chunk) {
      const int n = count - done < row_chunk ? count - done : row_chunk;
      if (!reaches(x + done, n)) continue;
      if (n <= reach_block) {
        largest = fade_run(x + done, y, n, row, done, distances, largest);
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
        largest = fade_run(x + done + from, y, to - from, row, done + from, distances, largest);
        from = to;
      }
    }
    return largest;
  }
  // The pixels fade_row_within judges together.
  static constexpr int reach_block = 16;
  // The least and the largest distance from the centre that the pixels
  // x0 .. x0 + n - 1 of the row dy = cy - y compute as centre_distance does
  // (the very operations, each of which only grows with the size of dx):
  // the pixel nearest to the centre's column and the farthest end.
  void centre_span(int x0, int n, double dy, double& least, double& most) const {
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

  // fade_row_by for the count <= row_chunk pixels from x on, which are
  // entries offset .. offset + count - 1 of row; largest as fade_row_by
  // keeps it.
  template <typename DISTANCES>
  double fade_run(int x, int y, int count, const CA_ROW_ACCUM& row, int offset,
                  DISTANCES& distances, double largest) {
    double d[row_chunk];
    double margins[row_chunk];
    double weights[row_chunk];
    double errors[row_chunk];
    const bool slack = row.slack != nullptr;
    const bool bounded = exponent >= 0.0;
    const int n = count;
    const CA_ROW_ACCUM part{row.r + offset, row.g + offset, row.b + offset, nullptr};
    const bool estimated = distances(x, n, d, slack && exponent == 1.0 ? margins : nullptr);
    if (estimated) {
      fade_row_estimated(d, margins, weights, errors, n);
      // Pixels whose weight only the exact distance tells, one at a time.
      for (int i = 0; i < n; ++i) {
        if (errors[i] >= 0.0) continue;
        CA_ACCUM acc;
        acc.r = part.r[i];
        acc.g = part.g[i];
        acc.b = part.b[i];
        contribute(x + i, y, acc);
        part.r[i] = acc.r;
        part.g[i] = acc.g;
        part.b[i] = acc.b;
        errors[i] = 0.0;
      }
      add_weighted_row(part, weights, n);
      add_slack_row(row.slack + offset, weights, errors, n);
    } else if (slack && exponent == 2.0) {
      fade_row_squares(d, weights, errors, n);
      add_weighted_row(part, weights, n);
      add_slack_row(row.slack + offset, weights, errors, n);
    } else {
      fade_row(d, weights, n);
      add_weighted_row(part, weights, n);
    }
    if (!bounded) largest = std::max(largest, largest_weight(weights, n) * largest_channel());
    return largest;
  }

  double cx = 0.0;      // centre x in pixels
  double cy = 0.0;      // centre y in pixels
  double radius = 0.0;  // distance at which the weight reaches 0, in pixels
  double exponent = 1.0;
  double pos_x = 0.5;   // fraction of the canvas width
  double pos_y = 0.5;   // fraction of the canvas height
  double size = 0.5;    // radius as a fraction of the canvas width
};

// Reduces degrees the way every angle field does: the remainder of division
// by 360 with the sign kept, and the same in radians moved into [0, 2pi).
void reduce_angle(double degrees, double& angle, double& angle_rad);

// Direction of (dx, dy) from the x axis in [0, 2pi), growing clockwise on the
// screen because y points down; d must be sqrt(dx^2 + dy^2) and not 0.
double direction_of(double dx, double dy, double d);

// The sine and cosine of an angle, recomputed only when the angle changes.
// Used for cheap checks that rule pixels out before the exact distance.
//
// contribute calls follow, and the pixel pass calls contribute from several
// threads at once. Each thread that finds the angle changed computes the
// same two values and stores them before the angle, so a thread that finds
// the angle current finds its sine and cosine too. The values are atomic
// only so that these concurrent stores are well defined; reading them costs
// what reading a plain double does.
struct CA_TURN {
  std::atomic<double> rad{0.0};
  std::atomic<double> sin_a{0.0};
  std::atomic<double> cos_a{1.0};

  CA_TURN() = default;
  // A copy is a private snapshot: the angle is read first, so the sine and
  // cosine read after it are at least as new.
  CA_TURN(const CA_TURN& other)
      : rad(other.rad.load(std::memory_order_acquire)),
        sin_a(other.sin_a.load(std::memory_order_relaxed)),
        cos_a(other.cos_a.load(std::memory_order_relaxed)) {}
  CA_TURN& operator=(const CA_TURN&) = delete;

  void follow(double angle_rad) {
    if (angle_rad == rad.load(std::memory_order_acquire)) return;
    refresh(angle_rad);
  }

 private:
  void refresh(double angle_rad);
};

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
