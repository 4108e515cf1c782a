/*
 * Draws a horizontal bar whose effect on a pixel depends only on the vertical distance to its
 * centre line. Position and size are kept as fractions of the canvas height, which prepare turns
 * into pixels before any distance is taken.
 */
#include "model/ca_hbar.h"

#include <algorithm>
#include <cmath>

#include "model/ca_row_internal.h"
#include "model/ca_text.h"

CA_HBAR::CA_HBAR() { type = CA_TYPE_HBAR; }

CA_HBAR::~CA_HBAR() = default;

int CA_HBAR::parse_fields() {
  const int result = CA_GLOBAL::parse_fields();
  if (result != 0) return result;
  if (!read_double(exponent)) return -1;
  if (!read_double(pos_y)) return -1;
  if (!read_double(size)) return -1;
  // Makes the next prepare recompute even when the canvas size is unchanged.
  dirty = true;
  return 0;
}

bool CA_HBAR::prepare(int width, int height, progress_callback, double, int) {
  if (needs_update(width, height)) {
    // With height 400, pos_y 0.25 and size 0.1 the centre is at 100 and the radius is 40.
    cy = height * pos_y;
    radius = height * size;
  }
  return true;
}

double CA_HBAR::distance(int, int y) { return std::fabs(cy - y); }

void CA_HBAR::contribute(int x, int y, CA_ACCUM& acc) { add_fade(CA_HBAR::distance(x, y), acc); }

double CA_HBAR::contribute_row(int x, int y, int count, const CA_ROW_ACCUM& row) {
  // One distance for the whole row.
  const double d = CA_HBAR::distance(x, y);
  // A row radius or more from the bar adds nothing.
  const bool near = !(d >= radius);
  return CA_ROW_FADE::within(*this, x, y, count, row, [&](int, int n, double* out, double*) {
    for (int i = 0; i < n; ++i) out[i] = d;
    return false;
  }, [near](int, int) { return near; });
}

std::string CA_HBAR::to_text() {
  const std::string head = CA_GLOBAL::to_text();
  return build_text(
      [&](std::ostream& os) { os << head << ", " << exponent << ", " << pos_y << ", " << size; });
}

std::string CA_HBAR::describe() {
  const std::string head = describe_head();
  return build_text([&](std::ostream& os) { os << decimals2 << head << "0," << pos_y << ")"; });
}
