/*
 * Turns a position and size given as canvas fractions into a pixel centre and radius, then weights
 * pixels by distance from that centre. prepare has to run before drawing, since cx, cy and radius
 * start at 0. to_text writes the fields in the order parse_fields reads them.
 */
#include "model/ca_point.h"

#include <algorithm>
#include <cmath>

#include "model/ca_row_internal.h"
#include "model/ca_text.h"

void reduce_angle(double degrees, double& angle, double& angle_rad) {
  angle = std::fmod(degrees, 360.0);
  angle_rad = angle * CA_DEG_TO_RAD;
  // -90 degrees keeps angle at -90 but gives 3pi/2 here.
  if (angle_rad < 0.0) angle_rad += CA_TWO_PI;
}

double direction_of(double dx, double dy, double d) {
  const double a = std::acos(dx / d);
  // acos covers only [0, pi], so directions with negative dy are mirrored: (0, -1) gives 2pi -
  // pi/2 = 3pi/2.
  return dy >= 0.0 ? a : CA_TWO_PI - a;
}

CA_POINT::CA_POINT() { type = CA_TYPE_POINT; }

CA_POINT::~CA_POINT() = default;

int CA_POINT::parse_fields() {
  const int result = CA_GLOBAL::parse_fields();
  if (result != 0) return result;
  if (!read_double(exponent)) return -1;
  if (!read_double(pos_x)) return -1;
  if (!read_double(pos_y)) return -1;
  if (!read_double(size)) return -1;
  dirty = true;
  return 0;
}

bool CA_POINT::prepare(int width, int height, progress_callback, double, int) {
  if (needs_update(width, height)) {
    cx = width * pos_x;
    cy = height * pos_y;
    // Width alone sets the radius, so the disc stays round on any canvas.
    radius = width * size;
  }
  return true;
}

double CA_POINT::distance(int x, int y) { return centre_distance(x, y); }

// distance is virtual, so a shape overriding only that still gets this fade.
void CA_POINT::contribute(int x, int y, CA_ACCUM& acc) { add_fade(distance(x, y), acc); }

double CA_POINT::contribute_row(int x, int y, int count, const CA_ROW_ACCUM& row) {
  // Only a plain POINT measures from the centre; a class that has not
  // brought its own row form draws pixel by pixel.
  if (type != CA_TYPE_POINT) return CA_GLOBAL::contribute_row(x, y, count, row);
  const double dy = cy - static_cast<double>(y);
  // A run whose pixels all lie at radius or beyond adds nothing.
  auto reaches = [&](int x0, int n) {
    double least, most;
    centre_span(cx, x0, n, dy, least, most);
    // Negated so that a NaN bound keeps the run instead of skipping it.
    return !(least >= radius);
  };
  return CA_ROW_FADE::within(*this, x, y, count, row, [&](int x0, int n, double* d, double*) {
    for (int i = 0; i < n; ++i) {
      const double dx = cx - static_cast<double>(x0 + i);
      d[i] = std::sqrt(dx * dx + dy * dy);
    }
    // No margins were written; the distances are used as they stand.
    return false;
  }, reaches);
}

std::string CA_POINT::to_text() {
  const std::string head = CA_GLOBAL::to_text();
  return build_text([&](std::ostream& os) {
    os << head << ", " << exponent << ", " << pos_x << ", " << pos_y << ", " << size;
  });
}

std::string CA_POINT::describe_head() {
  return build_text([&](std::ostream& os) {
    os << decimals2 << "i " << strength << ",e " << exponent << ",p(";
  });
}

std::string CA_POINT::describe() {
  const std::string head = describe_head();
  return build_text([&](std::ostream& os) {
    os << decimals2 << head << pos_x << "," << pos_y << ")";
  });
}
