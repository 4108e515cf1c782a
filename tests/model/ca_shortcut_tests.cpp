// The bar and the polynomial band rule out far pixels with a cheap estimate
// before the exact distance. These tests hold the shortcut to the exact
// path: every pixel must come out bit for bit the same.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "model/ca_bar.h"
#include "model/ca_ellipsep.h"
#include "model/ca_pointe.h"
#include "model/ca_polynomial.h"

namespace {

template <class Base>
struct ExactProbe : Base {
  void exact_contribute(int x, int y, CA_ACCUM& acc) { CA_POINT::contribute(x, y, acc); }
};

bool same_bits(const CA_ACCUM& a, const CA_ACCUM& b) {
  return std::memcmp(&a.r, &b.r, sizeof a.r) == 0 && std::memcmp(&a.g, &b.g, sizeof a.g) == 0 &&
         std::memcmp(&a.b, &b.b, sizeof a.b) == 0;
}

// Compares both paths over every pixel of a w x h canvas (or every step-th
// pixel on large ones); returns the number of pixels that differ.
template <class Probe>
int differing_pixels(const std::string& rest, int w, int h, int step) {
  Probe probe;
  EXPECT_EQ(probe.parse_line(rest), 0) << rest;
  probe.prepare(w, h, nullptr, 250.0, 0);
  int differ = 0;
  for (int y = 0; y < h; y += step) {
    for (int x = 0; x < w; x += step) {
      CA_ACCUM fast, exact;
      probe.contribute(x, y, fast);
      probe.exact_contribute(x, y, exact);
      if (!same_bits(fast, exact)) ++differ;
    }
  }
  return differ;
}

TEST(DistanceShortcuts, BarMatchesTheExactPath) {
  const char* angles[] = {"0", "90", "180", "270", "45", "-30", "1e-9", "89.9999999", "359.99", "12.5"};
  const char* sizes[] = {"0.05", "0.5", "0", "-0.1", "3"};
  for (const char* angle : angles) {
    for (const char* size : sizes) {
      const std::string rest =
          std::string("ATTRACT,255,128,7,1.0,1.5,0.37,0.61,") + angle + "," + size;
      EXPECT_EQ(differing_pixels<ExactProbe<CA_BAR>>(rest, 160, 120, 1), 0) << rest;
    }
  }
  // Far from the centre the estimate's margin grows with the distance.
  EXPECT_EQ(differing_pixels<ExactProbe<CA_BAR>>("ATTRACT,255,255,255,1,1,0.5,0.5,0.001,0.01",
                                                 4096, 4096, 7),
            0);
}

TEST(DistanceShortcuts, PolynomialBandMatchesTheExactPath) {
  const char* tails[] = {
      "0.125,0,0.1,TOFUNCTIONVALUE,2,1,0,0",
      "0.125,180,0.1,TOFUNCTIONVALUE,2,1,0,0",
      "0.1,33,0.05,TOFUNCTIONVALUE,3,0.5,-1,0,0.25",
      "0.2,90,0.02,TOFUNCTIONVALUE,0,0.5",
      "0.05,-45,0.3,TOFUNCTIONVALUE,4,-0.01,0,1,0,-2",
      "0.125,270,0,TOFUNCTIONVALUE,1,1,0",
      "0.125,0,0.1,TOFUNCTIONVALUE,2,1e300,0,0",
      "0,10,0.1,TOFUNCTIONVALUE,1,2,0",
  };
  for (const char* tail : tails) {
    const std::string rest = std::string("ABSORB,10,200,90,0.7,2.0,0.45,0.55,") + tail;
    EXPECT_EQ(differing_pixels<ExactProbe<CA_POLYNOMIAL>>(rest, 160, 120, 1), 0) << rest;
  }
  EXPECT_EQ(differing_pixels<ExactProbe<CA_POLYNOMIAL>>(
                "ATTRACT,255,255,0,1,1,0.5,0.5,0.125,0.5,0.01,TOFUNCTIONVALUE,2,1,0,0", 4096,
                4096, 5),
            0);
}

TEST(DistanceShortcuts, EllipticPointMatchesTheExactPath) {
  const char* tails[] = {
      "0.5,0.5,0.8,0.4,30",  "0.5,0.5,0.8,0.4,0",   "0.3,0.6,0.2,0.9,90",
      "0.5,0.5,0,0,0",       "0.5,0.5,-0.4,0.3,45", "0.1,0.1,2.5,1.5,-170",
      "0.5,0.5,0.5,0.5,1e-7", "0.5,0.5,1e-9,0.5,12",
  };
  for (const char* tail : tails) {
    for (const char* exponent : {"1.0", "0.5", "3"}) {
      const std::string rest = std::string("ATTRACT,255,40,90,0.9,") + exponent + "," + tail;
      EXPECT_EQ(differing_pixels<ExactProbe<CA_POINTE>>(rest, 160, 120, 1), 0) << rest;
    }
  }
  EXPECT_EQ(differing_pixels<ExactProbe<CA_POINTE>>("ATTRACT,255,255,255,1,1,0.5,0.5,0.9,0.3,33",
                                                    4096, 4096, 7),
            0);
}

TEST(DistanceShortcuts, EllipseRingMatchesTheExactPath) {
  const char* tails[] = {
      "0.5,0.5,0.6,0.4,30,0.05", "0.5,0.5,0.6,0.4,0,0.1",   "0.4,0.6,0.3,0.8,90,0.02",
      "0.5,0.5,0.5,0.5,0,0.25",  "0.5,0.5,0,0.5,-45,0.03",  "0.2,0.3,1.5,0.2,170,0.01",
      "0.5,0.5,0.7,0.7,1e-7,0",
  };
  for (const char* tail : tails) {
    const std::string rest = std::string("ABSORB,30,200,255,0.8,1.5,") + tail;
    EXPECT_EQ(differing_pixels<ExactProbe<CA_ELLIPSEP>>(rest, 160, 120, 1), 0) << rest;
  }
  EXPECT_EQ(differing_pixels<ExactProbe<CA_ELLIPSEP>>(
                "ATTRACT,255,255,255,1,1,0.5,0.5,0.5,0.3,20,0.01", 2048, 2048, 5),
            0);
}

}  // namespace
