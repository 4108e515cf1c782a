#include "model/ca_circlef.h"

#include <cmath>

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
