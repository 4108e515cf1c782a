/*
 * Places a vertical stripe on the canvas and adds its fade pixel by pixel or a row at a time.
 * Parsing fills in fractions of the canvas, prepare() turns them into pixels, and both contribute
 * paths measure from those pixels, so prepare() has to come first.
 */
#include "model/ca_vbar.h"

#include <algorithm>
#include <cmath>

#include "model/ca_row_internal.h"
#include "model/ca_text.h"

CA_VBAR::CA_VBAR() { type = CA_TYPE_VBAR; }

CA_VBAR::~CA_VBAR() = default;

int CA_VBAR::parse_fields() {
  // The base's fields come first in the line, the same order to_text() writes; its error code is
  // passed on unchanged.
  const int result = CA_GLOBAL::parse_fields();
  if (result != 0) return result;
  if (!read_double(exponent)) return -1;
  if (!read_double(pos_x)) return -1;
  if (!read_double(size)) return -1;
  dirty = true;
  return 0;
}

bool CA_VBAR::prepare(int width, int height, progress_callback, double, int) {
  if (needs_update(width, height)) {
    // Both scale with the width alone: at width 640, pos_x 0.5 and size 0.25 give cx 320 and
    // radius 160.
    cx = width * pos_x;
    radius = width * size;
  }
  return true;
}

double CA_VBAR::distance(int x, int) { return std::fabs(cx - x); }

void CA_VBAR::contribute(int x, int y, CA_ACCUM& acc) { add_fade(CA_VBAR::distance(x, y), acc); }

double CA_VBAR::contribute_row(int x, int y, int count, const CA_ROW_ACCUM& row) {
  // A run whose columns all lie radius or more from the bar's adds nothing.
  auto reaches = [&](int x0, int n) {
    const double dx0 = cx - static_cast<double>(x0);
    const double dx1 = cx - static_cast<double>(x0 + n - 1);
    const bool across = dx0 >= 0.0 && dx1 <= 0.0;
    // Negated so that a NaN comparison keeps the run instead of dropping it.
    return across || !(std::fmin(std::fabs(dx0), std::fabs(dx1)) >= radius);
  };
  return CA_ROW_FADE::within(*this, x, y, count, row, [&](int x0, int n, double* d, double*) {
    for (int i = 0; i < n; ++i) d[i] = std::fabs(cx - static_cast<double>(x0 + i));
    return false;
  }, reaches);
}

std::string CA_VBAR::to_text() {
  const std::string head = CA_GLOBAL::to_text();
  return build_text(
      [&](std::ostream& os) { os << head << ", " << exponent << ", " << pos_x << ", " << size; });
}

std::string CA_VBAR::describe() {
  const std::string head = describe_head();
  return build_text([&](std::ostream& os) { os << decimals2 << head << pos_x << ",0)"; });
}
