#include "model/ca_bar.h"

#include <cmath>

#include "model/ca_row_internal.h"
#include "model/ca_text.h"

CA_BAR::CA_BAR() { type = CA_TYPE_BAR; }

CA_BAR::~CA_BAR() = default;

int CA_BAR::parse_fields() {
  const int result = CA_GLOBAL::parse_fields();
  if (result != 0) return result;
  if (!read_double(exponent)) return -1;
  if (!read_double(pos_x)) return -1;
  if (!read_double(pos_y)) return -1;
  double degrees = 0.0;
  if (!read_double(degrees)) return -1;
  set_angle(degrees);
  if (!read_double(size)) return -1;
  dirty = true;
  return 0;
}

double CA_BAR::distance(int x, int y) {
  const double dx = x - cx;
  const double dy = y - cy;
  const double d = std::sqrt(dx * dx + dy * dy);
  if (dx == 0.0 && dy == 0.0) return 0.0;
  double theta = direction_of(dx, dy, d) - angle_rad;
  if (theta < 0.0) theta += CA_TWO_PI;
  return std::fabs(std::sin(theta) * d);
}

void CA_BAR::contribute(int x, int y, CA_ACCUM& acc) {
  turn_.follow(angle_rad);
  const double dx = x - cx;
  const double dy = y - cy;
  const double across = std::fabs(dy * turn_.cos_a - dx * turn_.sin_a);
  const double d = std::fabs(dx) + std::fabs(dy);  // at least the distance to the centre
  // Written so that anything not a number falls through to the exact path.
  if (across - estimate_margin(d) > radius) return;
  CA_POINT::contribute(x, y, acc);
}

double CA_BAR::contribute_row(int x, int y, int count, const CA_ROW_ACCUM& row) {
  turn_.follow(angle_rad);
  const double cos_a = turn_.cos_a;
  const double sin_a = turn_.sin_a;
  const double dy = y - cy;
  // A run of pixels reaches the bar only where the estimate below keeps
  // some pixel of it: the distance across is affine along the row, so the
  // least of the run lies at an end, or is 0 where the run crosses the
  // bar's middle; the margin is largest at the end farther from the centre.
  // Every pixel computes its own at least that far across with at most that
  // margin, so when the run is ruled out so is each pixel.
  auto reaches = [&](int x0, int n) {
    const double dx0 = x0 - cx;
    const double dx1 = (x0 + n - 1) - cx;
    const double far = std::fmax(std::fabs(dx0), std::fabs(dx1)) + std::fabs(dy);
    const CA_SPAN across = affine_span(dy * cos_a - dx0 * sin_a, dy * cos_a - dx1 * sin_a, far);
    return !(least_size(across) - estimate_margin(far) > radius);
  };
  return CA_ROW_FADE::within(*this, x, y, count, row, [&](int x0, int n, double* d, double* margins) {
    // The cheap estimate for the whole run: the pixels it rules out get a
    // distance that adds nothing. Where estimates will do, the others get it
    // with its margin (the centre, where both are 0, exactly); otherwise
    // their exact distance.
    if (margins != nullptr) {
      for (int i = 0; i < n; ++i) {
        const double dx = (x0 + i) - cx;
        const double across = std::fabs(dy * cos_a - dx * sin_a);
        const double margin = estimate_margin(std::fabs(dx) + std::fabs(dy));
        const bool out = across - margin > radius;
        const bool centre = (dx == 0.0) & (dy == 0.0);
        d[i] = out ? HUGE_VAL : across;
        margins[i] = (out | centre) ? 0.0 : margin;
      }
      return true;
    }
    for (int i = 0; i < n; ++i) {
      const double dx = (x0 + i) - cx;
      const double across = std::fabs(dy * cos_a - dx * sin_a);
      const double margin = estimate_margin(std::fabs(dx) + std::fabs(dy));
      d[i] = across - margin > radius ? HUGE_VAL : CA_BAR::distance(x0 + i, y);
    }
    return false;
  }, reaches);
}

std::string CA_BAR::to_text() {
  const std::string head = CA_GLOBAL::to_text();
  return build_text([&](std::ostream& os) {
    os << head << ", " << exponent << ", " << pos_x << ", " << pos_y << ", " << angle << ", "
       << size;
  });
}

std::string CA_BAR::describe() { return CA_POINT::describe(); }
