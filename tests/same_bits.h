// Equality to the last bit, for the tests that hold a fast path or a copy
// against the exact value it must reproduce.
#pragma once

#include <cstring>

#include "model/ca_colour.h"

inline bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

inline bool same_pixel(const CA_ACCUM& a, const CA_ACCUM& b) {
  return same_bits(a.r, b.r) && same_bits(a.g, b.g) && same_bits(a.b, b.b);
}
