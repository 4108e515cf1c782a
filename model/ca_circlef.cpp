/*
 * Gives a filled disc its weight by counting every pixel within ring_radius as distance 0, singly
 * or in runs along a row; ring_radius must come from CA_CIRCLE's prepare first.
 */
#include "model/ca_circlef.h"

#include <algorithm>
#include <cmath>

#include "model/ca_row_internal.h"

CA_CIRCLEF::CA_CIRCLEF() { type = CA_TYPE_CIRCLEF; }

CA_CIRCLEF::~CA_CIRCLEF() = default;

double CA_CIRCLEF::distance(int x, int y) {
  const double d = centre_distance(x, y);
  if (d <= ring_radius) return 0.0;
  return std::fabs(d - ring_radius);
}

void CA_CIRCLEF::contribute(int x, int y, CA_ACCUM& acc) {
  add_fade(CA_CIRCLEF::distance(x, y), acc);
}

double CA_CIRCLEF::contribute_row(int x, int y, int count, const CA_ROW_ACCUM& row) {
  const double dy = cy - static_cast<double>(y);
  // A run whose pixels all lie radius or more outside the disc adds nothing.
  auto reaches = [&](int x0, int n) {
    double least, most;
    centre_span(cx, x0, n, dy, least, most);
    // With ring_radius 100 and radius 20, a run whose least is 120 is skipped and one at 119 kept.
    // The first test keeps runs touching the disc even at radius 0.
    return !(least > ring_radius && least - ring_radius >= radius);
  };
  return CA_ROW_FADE::within(*this, x, y, count, row, [&](int x0, int n, double* d, double*) {
    for (int i = 0; i < n; ++i) {
      const double dx = cx - static_cast<double>(x0 + i);
      const double c = std::sqrt(dx * dx + dy * dy);
      d[i] = c <= ring_radius ? 0.0 : std::fabs(c - ring_radius);
    }
    // The distances are exact, so no margins are filled in.
    return false;
  }, reaches);
}
