#include "model/ca_pointe.h"

#include <algorithm>
#include <cmath>

#include "model/ca_row_internal.h"
#include "model/ca_text.h"

CA_POINTE::CA_POINTE() { type = CA_TYPE_POINTE; }

CA_POINTE::~CA_POINTE() = default;

int CA_POINTE::parse_fields() {
  const int result = CA_GLOBAL::parse_fields();
  if (result != 0) return result;
  if (!read_double(exponent)) return -1;
  if (!read_double(pos_x)) return -1;
  if (!read_double(pos_y)) return -1;
  if (!read_double(size_x)) return -1;
  if (!read_double(size_y)) return -1;
  double degrees = 0.0;
  if (!read_double(degrees)) return -1;
  set_angle(degrees);
  dirty = true;
  return 0;
}

void CA_POINTE::place_ellipse(int width, int height) {
  cx = width * pos_x;
  cy = height * pos_y;
  semi_a = width * size_x / 2;
  semi_b = height * size_y / 2;
  if (semi_a == 0.0) semi_a = 1.0;
  if (semi_b == 0.0) semi_b = 1.0;
}

bool CA_POINTE::prepare(int width, int height, progress_callback, double, int) {
  if (needs_update(width, height)) {
    place_ellipse(width, height);
    bound = std::fabs(semi_b) >= std::fabs(semi_a) ? semi_b : semi_a;
    radius = 1.0;
  }
  return true;
}

double CA_POINTE::distance(int x, int y) {
  const double dx = x - cx;
  const double dy = y - cy;
  const double d = std::sqrt(dx * dx + dy * dy);
  if (bound < d) return radius + 1.0;
  if (dx == 0.0 && dy == 0.0) return 0.0;
  double theta = direction_of(dx, dy, d) - angle_rad;
  if (theta < 0.0) theta += CA_TWO_PI;
  const double u = std::fabs(std::cos(theta) * d);
  const double v = std::fabs(std::sin(theta) * d);
  const double q = u * u / (semi_a * semi_a) + v * v / (semi_b * semi_b);
  if (q > 1.0) return radius + 1.0;
  return q;
}

void CA_POINTE::contribute(int x, int y, CA_ACCUM& acc) {
  turn.follow(angle_rad);
  const double dx = x - cx;
  const double dy = y - cy;
  // The pixel in the ellipse's own frame, each coordinate shrunk by the
  // margin so that the sum can only fall short of the exact one.
  const double err = estimate_margin(std::fabs(dx) + std::fabs(dy));
  const double u = std::max(0.0, std::fabs(dx * turn.cos_a + dy * turn.sin_a) - err);
  const double v = std::max(0.0, std::fabs(dy * turn.cos_a - dx * turn.sin_a) - err);
  const double at_least = u * u / (semi_a * semi_a) + v * v / (semi_b * semi_b);
  if (at_least > 1.0 + 1e-9) return;  // anything not a number goes the exact way
  CA_POINT::contribute(x, y, acc);
}

double CA_POINTE::contribute_row(int x, int y, int count, const CA_ROW_ACCUM& row) {
  // The ellipse ring measures its own way.
  if (type != CA_TYPE_POINTE) return CA_GLOBAL::contribute_row(x, y, count, row);
  turn.follow(angle_rad);
  const double cos_a = turn.cos_a;
  const double sin_a = turn.sin_a;
  const double dy = y - cy;
  const double aa = semi_a * semi_a;
  const double bb = semi_b * semi_b;
  const double over_aa = 1.0 / aa;
  const double over_bb = 1.0 / bb;
  // A run of pixels reaches the ellipse only where the estimate below keeps
  // some pixel of it: both coordinates in the ellipse's frame are affine
  // along the row, so each pixel's lies at least as far from the axis as
  // the least of the run (0 where the run crosses the axis), the margin is
  // largest at the end farther from the centre, and the sums below only
  // grow with the coordinates. Both ways the pixels sum are checked.
  auto reaches = [&](int x0, int n) {
    const CA_TURNED_RUN run = turned_run(x0, n, cx, dy, cos_a, sin_a);
    const double u = std::max(0.0, least_size(run.along) - run.err);
    const double v = std::max(0.0, least_size(run.across) - run.err);
    return !(u * u * over_aa + v * v * over_bb > 1.0 + 1e-9 && u * u / aa + v * v / bb > 1.0 + 1e-9);
  };
  return CA_ROW_FADE::within(*this, x, y, count, row, [&](int x0, int n, double* d, double* margins) {
    if (margins == nullptr) {
      // As contribute: the estimate rules out the pixels clearly outside,
      // the others get the exact distance.
      for (int i = 0; i < n; ++i) {
        const double dx = (x0 + i) - cx;
        const double err = estimate_margin(std::fabs(dx) + std::fabs(dy));
        const double u = std::max(0.0, std::fabs(dx * cos_a + dy * sin_a) - err);
        const double v = std::max(0.0, std::fabs(dy * cos_a - dx * sin_a) - err);
        d[i] = u * u / aa + v * v / bb > 1.0 + 1e-9 ? HUGE_VAL : CA_POINTE::distance(x0 + i, y);
      }
      return false;
    }
    // The same, but where the estimate will do, the pixels left get the
    // elliptic radius of the estimated place with the margin that the
    // place's margin gives it; else (NaN here) the exact distance.
    for (int i = 0; i < n; ++i) {
      const double dx = (x0 + i) - cx;
      const double err = estimate_margin(std::fabs(dx) + std::fabs(dy));
      const double u = std::fabs(dx * cos_a + dy * sin_a);
      const double v = std::fabs(dy * cos_a - dx * sin_a);
      const double u_lo = u - err > 0.0 ? u - err : 0.0;
      const double v_lo = v - err > 0.0 ? v - err : 0.0;
      const double at_least = u_lo * u_lo * over_aa + v_lo * v_lo * over_bb;
      margins[i] = 0.0;
      if (at_least > 1.0 + 1e-9) {  // anything not a number goes the exact way
        d[i] = HUGE_VAL;
        continue;
      }
      d[i] = NAN;
      if (dx == 0.0 && dy == 0.0) continue;
      // Beyond bound the exact distance is radius + 1 whatever the angle.
      if (bound < std::sqrt(dx * dx + dy * dy)) {
        d[i] = radius + 1.0;
        continue;
      }
      const double u_hi = u + err;
      const double v_hi = v + err;
      const double at_most = u_hi * u_hi * over_aa + v_hi * v_hi * over_bb;
      const double q = u * u * over_aa + v * v * over_bb;
      const double above = at_most - q;
      const double below = q - at_least;
      const double margin = (above > below ? above : below) * (1.0 + 0x1p-40) + at_most * 0x1p-46;
      if (!(margin < 0.5)) continue;  // also when not a number: the exact way
      // Past 1 the exact distance is radius + 1, which adds nothing as the
      // estimate's own distance past 1 does.
      d[i] = q;
      margins[i] = margin;
    }
    for (int i = 0; i < n; ++i) {
      if (std::isnan(d[i])) d[i] = CA_POINTE::distance(x0 + i, y);
    }
    return true;
  }, reaches);
}

std::string CA_POINTE::to_text() {
  const std::string head = CA_GLOBAL::to_text();
  return build_text([&](std::ostream& os) {
    os << head << ", " << exponent << ", " << pos_x << ", " << pos_y << ", " << size_x << ", "
       << size_y << ", " << angle;
  });
}

std::string CA_POINTE::describe() { return CA_POINT::describe(); }
