#include "model/ca_bar.h"

#include <cmath>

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

std::string CA_BAR::to_text() {
  const std::string head = CA_GLOBAL::to_text();
  return build_text([&](std::ostream& os) {
    os << head << ", " << exponent << ", " << pos_x << ", " << pos_y << ", " << angle << ", "
       << size;
  });
}

std::string CA_BAR::describe() { return CA_POINT::describe(); }
