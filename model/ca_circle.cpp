#include "model/ca_circle.h"

#include <algorithm>
#include <cmath>

#include "model/ca_row_internal.h"
#include "model/ca_text.h"

CA_CIRCLE::CA_CIRCLE() { type = CA_TYPE_CIRCLE; }

CA_CIRCLE::~CA_CIRCLE() = default;

int CA_CIRCLE::parse_fields() {
  const int result = CA_GLOBAL::parse_fields();
  if (result != 0) return result;
  if (!read_double(exponent)) return -1;
  if (!read_double(pos_x)) return -1;
  if (!read_double(pos_y)) return -1;
  if (!read_double(ring_size)) return -1;
  if (!read_double(size)) return -1;
  dirty = true;
  return 0;
}

bool CA_CIRCLE::prepare(int width, int height, progress_callback progress, double interval_ms,
                        int index) {
  if (needs_update(width, height)) {
    // needs_update has just cleared dirty; set it again so that the CA_POINT
    // preparation computes its values too.
    dirty = true;
    CA_POINT::prepare(width, height, progress, interval_ms, index);
    ring_radius = width * ring_size;
  }
  return true;
}

double CA_CIRCLE::distance(int x, int y) { return std::fabs(centre_distance(x, y) - ring_radius); }

void CA_CIRCLE::contribute(int x, int y, CA_ACCUM& acc) {
  add_fade(CA_CIRCLE::distance(x, y), acc);
}

double CA_CIRCLE::contribute_row(int x, int y, int count, const CA_ROW_ACCUM& row) {
  // CIRCLEF measures its own way.
  if (type != CA_TYPE_CIRCLE) return CA_GLOBAL::contribute_row(x, y, count, row);
  const double dy = cy - static_cast<double>(y);
  // A run whose pixels all lie radius or more outside the ring, or all as
  // far inside it, adds nothing.
  auto reaches = [&](int x0, int n) {
    double least, most;
    centre_span(cx, x0, n, dy, least, most);
    return !(least - ring_radius >= radius || ring_radius - most >= radius);
  };
  return CA_ROW_FADE::within(*this, x, y, count, row, [&](int x0, int n, double* d, double*) {
    for (int i = 0; i < n; ++i) {
      const double dx = cx - static_cast<double>(x0 + i);
      d[i] = std::fabs(std::sqrt(dx * dx + dy * dy) - ring_radius);
    }
    return false;
  }, reaches);
}

std::string CA_CIRCLE::to_text() {
  const std::string head = CA_GLOBAL::to_text();
  return build_text([&](std::ostream& os) {
    os << head << ", " << exponent << ", " << pos_x << ", " << pos_y << ", " << ring_size << ", "
       << size;
  });
}
