// What one attractor adds at a pixel, for tests of the attractor shapes.
#pragma once

#include "model/ca_global.h"

// The red sum one attractor adds at (x, y); for a white attractor that is
// 255 x its weight there.
inline double red_at(CA_GLOBAL& a, int x, int y) {
  CA_ACCUM acc;
  a.contribute(x, y, acc);
  return acc.r;
}
