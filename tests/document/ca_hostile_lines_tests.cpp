// Lines with absurd numbers, as a damaged or hostile project file could hold
// them: whatever they say, reading, preparing and drawing them must neither
// crash nor run away, and a line that is accepted must write back a line
// that reads back the same.
#include <gtest/gtest.h>

#include <string>

#include "document/ca_list.h"

namespace {

// Callback handed to prepare that answers true whatever its arguments are, so no preparation is
// broken off from this side.
bool keep_going(int, int, int) { return true; }

// Mixes not-a-number, infinities, subnormal and near-overflow values into every kind of number a
// line has. A polynomial of degree n is followed by n + 1 coefficients; for 4294967295 that sum
// wraps to 0 in 32 unsigned bits, and as a signed int the number itself becomes -1. The last entry
// is one line joined from several literals: degree 40 with 41 coefficients.
const char* const kHostile[] = {
    "GLOBAL,ATTRACT,1e99,-1e99,0x7fffffff,nan",
    "POINT,ATTRACT,255,255,255,inf,-1,nan,1e308,1e308",
    "POINTE,ABSORB,255,255,255,1,1,0.5,0.5,1e300,-1e300,1e308",
    "HBAR,ATTRACT,255,255,255,1,1,nan,1e300",
    "HBAR,ABSORB,255,255,255,inf,-1,1e308,-1e308",
    "HBAR,ATTRACT,255,255,255,1,0,0.5,0",
    "VBAR,ATTRACT,255,255,255,1,1,-inf,inf",
    "VBAR,ATTRACT,255,255,255,1,-2,0.5,1e-320",
    "BAR,ATTRACT,255,255,255,1,1,0.5,0.5,1e308,0.5",
    "BAR,ATTRACT,255,255,255,1,1,1e-170,0.5,nan,inf",
    "BAR,ATTRACT,255,255,255,1,1,0.5,0.5,-inf,0",
    "CIRCLE,ATTRACT,255,255,255,1,1,0.5,0.5,1e300,nan",
    "CIRCLE,ATTRACT,255,255,255,1,1,0.5,0.5,-1e9,1e300",
    "CIRCLEF,ATTRACT,255,255,255,1,1,0.5,0.5,inf,inf",
    "CIRCLEF,ABSORB,255,255,255,1,-1,0.5,0.5,0,0",
    "ELLIPSE,ATTRACT,255,255,255,1,1,0.5,0.5,1e9,1e9,0,0.25",
    "ELLIPSE,ATTRACT,255,255,255,1,1,0.5,0.5,0.5,0.5,0,1e300",
    "ELLIPSE,ATTRACT,255,255,255,1,1,0.5,0.5,-0.5,-0.5,0,-0.25",
    "ELLIPSE,ATTRACT,255,255,255,1,1,0.5,0.5,nan,0.5,nan,0.25",
    "ELLIPSE,ATTRACT,255,255,255,1,1,0.5,0.5,0.5,inf,1e300,0.25",
    "ELLIPSEP,ATTRACT,255,255,255,1,1,1e300,-1e300,0,0,0,0",
    "ELLIPSEP,ATTRACT,255,255,255,1,1,0.5,0.5,1e-300,1e300,45,0.25",
    "ELLIPSEP,ATTRACT,255,255,255,1,1,0.5,0.5,200,0.001,30,0.01",
    "POLYNOMIAL,ATTRACT,255,255,255,1,1,0.5,0.5,0.125,0,0.1,TOCURVE,4294967295,1,0,0",
    "POLYNOMIAL,ATTRACT,255,255,255,1,1,0.5,0.5,0.125,0,0.1,TOCURVE,4000000000,1,0,0",
    "POLYNOMIAL,ATTRACT,255,255,255,1,1,0.5,0.5,0.125,0,0.1,TOCURVE,-1,1",
    "POLYNOMIAL,ATTRACT,255,255,255,1,1,0.5,0.5,0.125,0,0.1,TOCURVE,2,nan,inf,-inf",
    "POLYNOMIAL,ATTRACT,255,255,255,1,1,0.5,0.5,0.125,0,0.1,TOFUNCTIONVALUE,2,1e308,1e308,1",
    "POLYNOMIAL,ATTRACT,255,255,255,1,1,0.5,0.5,1e-300,0,0.1,TOCURVE,3,1e300,0,0,1e300",
    "POLYNOMIAL,ATTRACT,255,255,255,1,1,0.5,0.5,1e300,nan,0.1,TOCURVE,1,1,0",
    "POLYNOMIAL,ATTRACT,255,255,255,1,1,0.5,0.5,nan,0,0.1,TOCURVE,1,1,0",
    "POLYNOMIAL,ATTRACT,255,255,255,1,1,0.5,0.5,0.125,0,100,TOCURVE,3,1e6,0,0,-1e6",
    "POLYNOMIAL,ATTRACT,255,255,255,1,1,0.5,0.5,0.125,0,1e4,TOCURVE,1,1e9,0",
    "POLYNOMIAL,ATTRACT,255,255,255,1,1,0.5,0.5,0.125,0,1300,TOCURVE,1,1e9,0",
    "POLYNOMIAL,ATTRACT,255,255,255,1,1,0.5,0.5,0.125,33,1300,TOCURVE,2,1e5,0,1e7",
    "POLYNOMIAL,ATTRACT,255,255,255,1,1,1e9,0.5,0.125,0,0.1,TOCURVE,1,1,0",
    "POLYNOMIAL,ATTRACT,255,255,255,1,1,0.5,0.5,0.125,0,-1e300,TOCURVE,1,1,0",
    "POLYNOMIAL,ATTRACT,255,255,255,1,1,0.5,0.5,0.125,0,inf,TOCURVE,1,1,0",
    "POLYNOMIAL,ATTRACT,255,255,255,1,1,0.5,0.5,0.125,0,0.1,TOCURVE,40,"
    "1e300,1e300,1e300,1e300,1e300,1e300,1e300,1e300,1e300,1e300,"
    "1e300,1e300,1e300,1e300,1e300,1e300,1e300,1e300,1e300,1e300,"
    "1e300,1e300,1e300,1e300,1e300,1e300,1e300,1e300,1e300,1e300,"
    "1e300,1e300,1e300,1e300,1e300,1e300,1e300,1e300,1e300,1e300,-1e300",
};

TEST(HostileLines, ReadPrepareAndDrawWithoutHarm) {
  // The same attractor is prepared for both sizes in turn, so nothing kept from 64 by 48 may be
  // used for the single pixel. 1 by 1 is the smallest size the document's setters allow.
  const int sizes[][2] = {{64, 48}, {1, 1}};
  for (const char* line : kHostile) {
    CA_LIST list;
    // Refusing a line is a valid outcome, but it must then leave the list empty, which count
    // reports as -1.
    if (list.add_line(line) != 0) {
      EXPECT_EQ(list.count(), -1) << line;
      continue;
    }
    CA_GLOBAL* a = list.get(0);
    for (const auto& size : sizes) {
      EXPECT_TRUE(a->prepare(size[0], size[1], keep_going, 0.0, 0)) << line;
      for (int y = 0; y < size[1]; ++y) {
        for (int x = 0; x < size[0]; ++x) {
          // A new accumulator for each pixel means the colour comes from this attractor alone.
          CA_ACCUM acc;
          a->contribute(x, y, acc);
          const int colour = acc.to_colour();
          // Only the low 24 bits may be set: 0xFF8040 passes, while 0x1000000 or any negative
          // number fails.
          ASSERT_EQ(colour & ~0xFFFFFF, 0) << line;
        }
      }
    }
    EXPECT_FALSE(a->describe().empty()) << line;
    // What was accepted is written so that it reads back the same.
    const std::string written = list.get_line(0);
    ASSERT_EQ(list.add_line(written), 0) << written;
    EXPECT_EQ(list.get_line(1), written);
  }
}

}  // namespace
