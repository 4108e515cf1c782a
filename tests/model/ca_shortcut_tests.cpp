// The bar and the polynomial band rule out far pixels with a cheap estimate
// before the exact distance, the ellipse ring finds most pixels' cells
// without it, and every type works a row at a time. These tests hold the
// shortcuts to the exact path: every pixel must come out bit for bit the
// same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>


#include "model/ca_bar.h"
#include "model/ca_circlef.h"
#include "model/ca_ellipsep.h"
#include "model/ca_hbar.h"
#include "model/ca_pointe.h"
#include "model/ca_polynomial.h"
#include "model/ca_vbar.h"
#include "tests/same_bits.h"

namespace {

template <class Base>
struct ExactProbe : Base {
  void exact_contribute(int x, int y, CA_ACCUM& acc) { CA_POINT::contribute(x, y, acc); }
};

// Sums a pixel may hold before an attractor adds to it: none, and some left
// by attractors before it.
const CA_ACCUM kStarts[] = {{0.0, 0.0, 0.0}, {17.25, -3.5, 300.0}};

// The sums of the row form for count pixels from x on, each starting from
// start: exactly, or as the render calls it, estimates allowed, with slack
// saying how far each pixel's sums may lie from the exact ones. The arrays
// are kept from one row to the next: the comparisons below run hundreds of
// thousands of short rows.
struct RowSums {
  template <class Probe>
  void fill(Probe& probe, int x, int y, int count, const CA_ACCUM& start, bool estimates) {
    r.assign(count, start.r);
    g.assign(count, start.g);
    b.assign(count, start.b);
    slack.assign(count, 0.0);
    probe.contribute_row(x, y, count,
                         CA_ROW_ACCUM{r.data(), g.data(), b.data(), estimates ? slack.data() : nullptr});
  }
  CA_ACCUM operator[](int i) const { return CA_ACCUM{r[i], g[i], b[i]}; }

  std::vector<double> r, g, b, slack;
};

// An estimated sum within its slack of the exact one (the rounding of the
// one addition to start aside); a slack of 0 means the very same bits.
bool within(const CA_ACCUM& estimated, const CA_ACCUM& exact, double slack) {
  if (slack == 0.0) return same_pixel(estimated, exact);
  auto near = [&](double a, double b) {
    return std::fabs(a - b) <= slack * (1.0 + 1e-9) + 1e-13 * (std::fabs(b) + 1.0);
  };
  return near(estimated.r, exact.r) && near(estimated.g, exact.g) && near(estimated.b, exact.b);
}

// Compares the shortcuts - pixel by pixel and a row at a time - with the
// exact path over every pixel of a w x h canvas, or on large ones over runs
// of three pixels from every step-th pixel of every step-th row; returns the
// number of pixels that differ.
template <class Probe>
int differing_pixels(const std::string& rest, int w, int h, int step) {
  Probe probe;
  EXPECT_EQ(probe.parse_line(rest), 0) << rest;
  probe.prepare(w, h, nullptr, 250.0, 0);
  const int run = step == 1 ? w : 3;
  int differ = 0;
  RowSums rows, estimated;
  for (const CA_ACCUM& start : kStarts) {
    for (int y = 0; y < h; y += step) {
      for (int x = 0; x < w; x += step == 1 ? w : step) {
        const int count = std::min(run, w - x);
        rows.fill(probe, x, y, count, start, false);
        estimated.fill(probe, x, y, count, start, true);
        for (int i = 0; i < count; ++i) {
          CA_ACCUM fast = start, exact = start;
          probe.contribute(x + i, y, fast);
          probe.exact_contribute(x + i, y, exact);
          if (!same_pixel(fast, exact) || !same_pixel(rows[i], exact) ||
              !within(estimated[i], exact, estimated.slack[i])) {
            ++differ;
          }
        }
      }
    }
  }
  return differ;
}

// Every type's row form against its own contribute, pixel by pixel, over
// lines of every kind: both modes, exponents other than 1, sizes of 0 and
// below, centres off the canvas, values that are not numbers. Exactly, and
// with estimates allowed: then within the slack it owns to.
TEST(DistanceShortcuts, RowsMatchPixelsForEveryType) {
  const char* const lines[] = {
      "GLOBAL,ATTRACT,255,128,0,1.0",
      "GLOBAL,ABSORB,10,20,30,-2.5",
      "POINT,ATTRACT,255,255,255,1.0,1.0,0.5,0.5,0.5",
      "POINT,ABSORB,40,50,60,0.7,2.5,0.1,1.2,0.3",
      "POINT,ATTRACT,1,2,3,1,1,0.5,0.5,0",
      "POINT,ATTRACT,1,2,3,nan,1,0.5,0.5,0.2",
      "POINTE,ATTRACT,255,255,255,1.0,1.0,0.5,0.5,0.8,0.4,30",
      "POINTE,ABSORB,9,8,7,1.5,0.5,-0.2,0.4,1.5,-0.3,-170",
      "HBAR,ATTRACT,0,255,0,1.0,1.0,0.5,0.2",
      "HBAR,ABSORB,0,255,0,1.0,3,0.7,-0.1",
      "VBAR,ABSORB,0,0,255,1.0,2.0,0.5,0.2",
      "VBAR,ATTRACT,5,5,5,inf,1,0.25,0.1",
      "BAR,ATTRACT,255,0,0,1.0,1.0,0.5,0.5,30,0.2",
      "BAR,ABSORB,255,0,0,1.0,0.4,1.3,-0.2,-400,0.05",
      "POLYNOMIAL,ATTRACT,255,255,0,1.0,1.0,0.5,0.5,0.125,0,0.1,TOFUNCTIONVALUE,2,1,0,0",
      "POLYNOMIAL,ATTRACT,255,255,0,1.0,1.0,0.5,0.5,0.125,0,0.1,TOCURVE,2,1,0,0",
      "POLYNOMIAL,ABSORB,1,2,3,0.5,2,0.25,0.75,0.125,30,0.1,TOCURVE,1,-1.5,2",
      "POLYNOMIAL,ATTRACT,9,9,9,1,0.5,0.4,0.6,0.05,200,0.3,TOCURVE,3,0.2,-1,0,1",
      "POLYNOMIAL,ATTRACT,9,9,9,1,1,0.5,0.5,0.1,0,-0.1,TOCURVE,1,1,0",
      "POLYNOMIAL,ATTRACT,9,9,9,1,1,0.5,0.5,0.1,0,0.1,TOCURVE,2,1e300,0,0",
      "CIRCLE,ATTRACT,0,255,255,1.0,1.0,0.5,0.5,0.3,0.1",
      "CIRCLE,ABSORB,0,255,255,1.0,0.3,1.1,0.5,-0.3,0.4",
      "CIRCLEF,ATTRACT,255,0,255,1.0,1.0,0.5,0.5,0.2,0.1",
      "CIRCLEF,ABSORB,255,0,255,2.0,4,0.2,0.9,0.6,0",
      "ELLIPSE,ATTRACT,255,255,255,1.0,1.0,0.5,0.5,0.6,0.4,30,0.1",
      "ELLIPSE,ABSORB,25,55,255,1.0,2,0.3,0.6,1.6,0.2,-100,0.05",
      // Far from the centre the estimates' margins grow past the bands.
      "BAR,ATTRACT,255,255,255,1.0,1.0,-3000,0.5,0.01,0.02",
      "POINTE,ATTRACT,255,255,255,3.0,1.0,-900,-900,2600,2600,45",
      "POLYNOMIAL,ATTRACT,255,255,255,1,1,-2000,0.5,0.5,0.01,0.05,TOFUNCTIONVALUE,1,0,0",
  };
  for (const char* line : lines) {
    const std::string text = line;
    const size_t comma = text.find(',');
    const std::string name = text.substr(0, comma);
    std::unique_ptr<CA_GLOBAL> made;
    if (name == "GLOBAL") made = std::make_unique<CA_GLOBAL>();
    if (name == "POINT") made = std::make_unique<CA_POINT>();
    if (name == "POINTE") made = std::make_unique<CA_POINTE>();
    if (name == "HBAR") made = std::make_unique<CA_HBAR>();
    if (name == "VBAR") made = std::make_unique<CA_VBAR>();
    if (name == "BAR") made = std::make_unique<CA_BAR>();
    if (name == "POLYNOMIAL") made = std::make_unique<CA_POLYNOMIAL>();
    if (name == "CIRCLE") made = std::make_unique<CA_CIRCLE>();
    if (name == "CIRCLEF") made = std::make_unique<CA_CIRCLEF>();
    if (name == "ELLIPSE") made = std::make_unique<CA_ELLIPSEP>();
    ASSERT_NE(made, nullptr) << line;
    ASSERT_EQ(made->parse_line(text.substr(comma + 1)), 0) << line;
    CA_GLOBAL* a = made.get();
    RowSums rows, estimated;
    for (const auto& size : {std::pair<int, int>{160, 120}, {1, 1}, {301, 7}}) {
      ASSERT_TRUE(a->prepare(size.first, size.second, nullptr, 250.0, 0));
      for (const CA_ACCUM& start : kStarts) {
        for (int y = -1; y <= size.second; ++y) {
          // The whole row from before its start to past its end, in one run.
          const int x0 = -2;
          const int count = size.first + 4;
          rows.fill(*a, x0, y, count, start, false);
          estimated.fill(*a, x0, y, count, start, true);
          for (int i = 0; i < count; ++i) {
            CA_ACCUM one = start;
            a->contribute(x0 + i, y, one);
            ASSERT_TRUE(same_pixel(rows[i], one)) << line << " at " << x0 + i << "," << y;
            ASSERT_TRUE(within(estimated[i], one, estimated.slack[i]))
                << line << " at " << x0 + i << "," << y << ": slack " << estimated.slack[i];
          }
        }
      }
    }
  }
}

// Estimated distances serve fades of any positive exponent: each pixel's
// sums lie within the slack they own to, and the estimates are taken (some
// pixel has slack) for bands and shapes turned at any angle, with exponents
// below 1, between 1 and 2, 2 itself and far above. (The ellipse ring reads
// its cells exactly and owns to no slack but with a square fade.)
TEST(DistanceShortcuts, EstimatesWithAnyExponentStayWithinTheirSlack) {
  struct Shape {
    const char* name;
    const char* head;  // up to the exponent
    const char* tail;  // after it
    bool estimates;    // whether some pixel must be estimated
  };
  const Shape shapes[] = {
      {"POLYNOMIAL", "ATTRACT,255,200,40,0.9,", ",0.43,0.61,0.2,77,0.3,TOCURVE,5,0.3,0,-1,0.2,1,0.1", true},
      {"POLYNOMIAL", "ABSORB,20,200,140,1.3,", ",0.3,0.6,0.2,-41,0.45,TOCURVE,3,0.5,-0.2,-1,0.1", true},
      {"POLYNOMIAL", "ATTRACT,90,90,255,1,", ",0.5,0.5,0.125,30,0.2,TOFUNCTIONVALUE,2,1,0,0", true},
      {"POINTE", "ATTRACT,255,255,255,1.0,", ",0.5,0.5,0.8,0.4,30", true},
      {"BAR", "ATTRACT,255,0,0,1.0,", ",0.5,0.5,30,0.2", true},
      {"ELLIPSE", "ATTRACT,255,255,255,1.0,", ",0.5,0.5,0.6,0.4,30,0.1", false},
  };
  const char* const exponents[] = {"0.01", "0.3", "0.5", "0.9", "1.5", "2", "3", "7.5", "50"};
  RowSums estimated;
  for (const Shape& shape : shapes) {
    for (const char* exponent : exponents) {
      const std::string line = std::string(shape.head) + exponent + shape.tail;
      std::unique_ptr<CA_GLOBAL> made;
      if (std::strcmp(shape.name, "POLYNOMIAL") == 0) made = std::make_unique<CA_POLYNOMIAL>();
      if (std::strcmp(shape.name, "POINTE") == 0) made = std::make_unique<CA_POINTE>();
      if (std::strcmp(shape.name, "BAR") == 0) made = std::make_unique<CA_BAR>();
      if (std::strcmp(shape.name, "ELLIPSE") == 0) made = std::make_unique<CA_ELLIPSEP>();
      ASSERT_NE(made, nullptr);
      ASSERT_EQ(made->parse_line(line), 0) << line;
      ASSERT_TRUE(made->prepare(200, 150, nullptr, 250.0, 0)) << line;
      int estimated_pixels = 0;
      for (const CA_ACCUM& start : kStarts) {
        for (int y = 0; y < 150; ++y) {
          estimated.fill(*made, 0, y, 200, start, true);
          for (int i = 0; i < 200; ++i) {
            CA_ACCUM one = start;
            made->contribute(i, y, one);
            ASSERT_TRUE(within(estimated[i], one, estimated.slack[i]))
                << shape.name << "," << line << " at " << i << "," << y << ": slack "
                << estimated.slack[i];
            if (estimated.slack[i] != 0.0) ++estimated_pixels;
          }
        }
      }
      if (shape.estimates) {
        EXPECT_GT(estimated_pixels, 0) << shape.name << "," << line;
      }
    }
  }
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
