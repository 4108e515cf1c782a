/*
 * Checks the round and the elliptic point attractors from text line to pixel. Positions and sizes
 * are fractions of the canvas; prepare turns them into pixel centres and radii, and distance and
 * contribute work from those results. After a change of position, size or canvas, prepare has to
 * run again before pixels are asked for, while exponent and angle take effect at once. The round
 * shape measures distance in pixels, the elliptic one as a squared ratio that reaches 1 on the
 * edge.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "model/ca_point.h"
#include "model/ca_pointe.h"

namespace {

struct PointProbe : CA_POINT {
  using CA_POINT::cx;
  using CA_POINT::cy;
  using CA_POINT::dirty;
  using CA_POINT::radius;
};

struct PointEProbe : CA_POINTE {
  using CA_POINTE::angle_rad;
  using CA_POINTE::bound;
  using CA_POINTE::dirty;
  using CA_POINTE::radius;
  using CA_POINTE::semi_a;
  using CA_POINTE::semi_b;
};

const char* const kDefaultRest = "ATTRACT, 255,255,255, 1.0,1.0, 0.5,0.5, 0.1";

// Starts from an empty accumulator, so the result is this attractor's share alone, clamped and
// truncated. A shape must have been prepared for the canvas first.
int colour_at(CA_GLOBAL& a, int x, int y) {
  CA_ACCUM acc;
  a.contribute(x, y, acc);
  return acc.to_colour();
}

TEST(PointText, DefaultsAndDefaultLine) {
  CA_POINT fresh;
  EXPECT_EQ(fresh.get_type(), 1);
  EXPECT_EQ(fresh.to_text(), ", ATTRACT, 255, 255, 255, 1.00000000, 1.00000000, 0.50000000, "
                             "0.50000000, 0.50000000");
  EXPECT_EQ(fresh.describe(), "i 1.00,e 1.00,p(0.50,0.50)");

  CA_POINT a;
  ASSERT_EQ(a.parse_line(kDefaultRest), 0);
  EXPECT_EQ(a.to_text(), ", ATTRACT, 255, 255, 255, 1.00000000, 1.00000000, 0.50000000, "
                         "0.50000000, 0.10000000");
  a.set_pos_x(0.256);
  a.set_strength(-0.5);
  // The label rounds to two decimals, so 0.256 shows as 0.26.
  EXPECT_EQ(a.describe(), "i -0.50,e 1.00,p(0.26,0.50)");
}

// The first line ends before the size. It fails, yet exponent and position are already stored and
// the size keeps its default 0.5. The second line has one token too many, which is ignored.
TEST(PointText, TooFewRealsFailAndReadsAreInOrder) {
  CA_POINT a;
  EXPECT_EQ(a.parse_line("ATTRACT, 1,2,3, 1.0, 2.0, 0.25, 0.75"), -1);
  EXPECT_EQ(a.get_exponent(), 2.0);
  EXPECT_EQ(a.get_pos_x(), 0.25);
  EXPECT_EQ(a.get_pos_y(), 0.75);
  EXPECT_EQ(a.get_size(), 0.5);
  ASSERT_EQ(a.parse_line("ABSORB, 1,2,3, 1.0, 2.0, 0.25, 0.75, 3e-1, 99"), 0);
  EXPECT_EQ(a.get_size(), 0.3);
  EXPECT_EQ(a.get_mode(), 1);
}

// The centre is the fraction times width and height, and the radius is 0.5 * 640 = 320. The weight
// is 1 - (distance / radius) ^ exponent, multiplied by strength and colour.
TEST(PointGeometry, DefaultOn640x480) {
  PointProbe p;
  p.prepare(640, 480, nullptr, 250.0, 0);
  EXPECT_EQ(p.cx, 320.0);
  EXPECT_EQ(p.cy, 240.0);
  EXPECT_EQ(p.radius, 320.0);
  EXPECT_EQ(colour_at(p, 320, 240), 0xFFFFFF);
  // On the rim: weight 0.
  CA_ACCUM acc;
  p.contribute(0, 240, acc);
  EXPECT_EQ(acc.r, 0.0);
  EXPECT_EQ(acc.g, 0.0);
  EXPECT_EQ(acc.b, 0.0);
  // Halfway: linear fade.
  p.contribute(160, 240, acc);
  // The rim added 0, so the accumulator can be reused. At distance 160 the weight is 1 - 160 / 320
  // = 0.5, and 255 * 0.5 = 127.5.
  EXPECT_DOUBLE_EQ(acc.r, 127.5);
  // This corner is about 399 pixels from the centre, beyond the radius of 320, so it gets nothing.
  EXPECT_EQ(colour_at(p, 639, 0), 0);
}

TEST(PointGeometry, RadiusFollowsTheWidthOnly) {
  PointProbe p;
  ASSERT_EQ(p.parse_line(kDefaultRest), 0);
  p.prepare(200, 100, nullptr, 250.0, 0);
  // 0.1 * 200 = 20; taken from the height it would be 10.
  EXPECT_EQ(p.radius, 20.0);
  EXPECT_EQ(p.cx, 100.0);
  EXPECT_EQ(p.cy, 50.0);
}

// Both modes must compute the same amount and differ only in sign, so exact equality is fair. The
// radius is 0.4 * 97 = 38.8, and the grid has pixels inside and outside it.
TEST(PointGeometry, AbsorbSubtractsWhatAttractAdds) {
  CA_POINT attract;
  CA_POINT absorb;
  ASSERT_EQ(attract.parse_line("ATTRACT, 200,100,50, 0.8, 2.0, 0.3,0.6, 0.4"), 0);
  ASSERT_EQ(absorb.parse_line("ABSORB, 200,100,50, 0.8, 2.0, 0.3,0.6, 0.4"), 0);
  attract.prepare(97, 61, nullptr, 250.0, 0);
  absorb.prepare(97, 61, nullptr, 250.0, 0);
  for (int y = 0; y < 61; y += 5) {
    for (int x = 0; x < 97; x += 7) {
      CA_ACCUM a, b;
      attract.contribute(x, y, a);
      absorb.contribute(x, y, b);
      EXPECT_EQ(a.r, -b.r);
      EXPECT_EQ(a.g, -b.g);
      EXPECT_EQ(a.b, -b.b);
    }
  }
}

TEST(PointGeometry, ExponentShapesTheFade) {
  PointProbe p;
  p.prepare(100, 100, nullptr, 250.0, 0);  // radius 50 around (50, 50)
  struct Case {
    double exponent;
    double red_at_half;  // at d = 25
  };
  // Halfway the ratio is 0.5. Exponent 2 gives 1 - 0.25 = 0.75, hence 191.25; exponent 0 gives 1 -
  // 1 = 0, so the shape vanishes here.
  const Case cases[] = {{1.0, 127.5}, {2.0, 191.25}, {0.5, 255 * (1 - std::sqrt(0.5))},
                        {0.0, 0.0}};
  for (const Case& c : cases) {
    p.set_exponent(c.exponent);
    CA_ACCUM acc;
    p.contribute(75, 50, acc);
    EXPECT_DOUBLE_EQ(acc.r, c.red_at_half) << c.exponent;
  }
  EXPECT_FALSE(p.dirty);  // the exponent is read directly by contribute
}

TEST(PointGeometry, ZeroRadiusLeavesTheCentrePixelAlone) {
  // A zero size used to compute 0 / 0 at the centre and blacken the pixel.
  CA_GLOBAL grey;
  ASSERT_EQ(grey.parse_line("ATTRACT, 100,100,100, 1.0"), 0);
  PointProbe p;
  ASSERT_EQ(p.parse_line("ATTRACT, 255,0,0, 1.0, 1.0, 0.5,0.5, 0.0"), 0);
  p.prepare(10, 10, nullptr, 250.0, 0);
  ASSERT_EQ(p.radius, 0.0);
  CA_ACCUM acc;
  grey.contribute(5, 5, acc);
  p.contribute(5, 5, acc);
  // 0x64 is 100, the grey alone. A NaN weight would spoil the whole sum, because to_colour turns
  // NaN into 0.
  EXPECT_EQ(acc.to_colour(), 0x646464);
}

// The centre is not clamped to the canvas: -0.5 * 100 = -50 and 2.0 * 50 = 100. The distance is
// the true one even beyond the radius of 100.
TEST(PointGeometry, PositionsOutsideTheCanvasAreAllowed) {
  PointProbe p;
  ASSERT_EQ(p.parse_line("ATTRACT, 255,255,255, 1.0, 1.0, -0.5, 2.0, 1.0"), 0);
  p.prepare(100, 50, nullptr, 250.0, 0);
  EXPECT_EQ(p.cx, -50.0);
  EXPECT_EQ(p.cy, 100.0);
  EXPECT_EQ(p.distance(0, 0), std::sqrt(50.0 * 50.0 + 100.0 * 100.0));
}

TEST(PointState, ShapeSettersMarkDirtyAndPrepareOnlyWhenNeeded) {
  PointProbe p;
  p.prepare(100, 100, nullptr, 250.0, 0);
  EXPECT_FALSE(p.dirty);
  // Without a change the pixel values are not recomputed.
  p.cx = 7.0;
  // The 7.0 is a marker: it survives only if prepare skips its work, since a recomputation would
  // put 50 back.
  p.prepare(100, 100, nullptr, 250.0, 0);
  EXPECT_EQ(p.cx, 7.0);
  // Exponent, strength and colour are used per pixel and have no cached form, so setting them
  // needs no new preparation.
  p.set_exponent(3.0);
  p.set_strength(2.0);
  p.set_rgb(1, 2, 3);
  EXPECT_FALSE(p.dirty);
  p.set_pos_x(0.25);
  EXPECT_TRUE(p.dirty);
  p.prepare(100, 100, nullptr, 250.0, 0);
  EXPECT_EQ(p.cx, 25.0);
  p.set_pos_y(0.75);
  EXPECT_TRUE(p.dirty);
  p.prepare(100, 100, nullptr, 250.0, 0);
  p.set_size(0.1);
  EXPECT_TRUE(p.dirty);
  p.prepare(100, 100, nullptr, 250.0, 0);
  EXPECT_EQ(p.cy, 75.0);
  EXPECT_EQ(p.radius, 10.0);
  // A new canvas size recomputes too.
  p.prepare(200, 100, nullptr, 250.0, 0);
  EXPECT_EQ(p.cx, 50.0);
  EXPECT_EQ(p.radius, 20.0);
  // A successful parse marks dirty; a failed one of the tail does not.
  ASSERT_EQ(p.parse_line("ATTRACT,1,2,3,1,1,0.5,0.5,0.5"), 0);
  EXPECT_TRUE(p.dirty);
}

// The angle is kept twice. The stored degrees are the remainder after whole turns with the sign
// kept, so 370 becomes 10 and -30 stays. The radians are moved into 0 to one turn, so -30 becomes
// 330 degrees.
TEST(PointEText, LineOrderAndAngleReduction) {
  struct Case {
    const char* angle;
    double stored;
    double rad;
    const char* written;
  };
  const Case cases[] = {
      {"370", 10.0, 10.0 * CA_DEG_TO_RAD, "10.00000000"},
      {"-30", -30.0, CA_TWO_PI - 30.0 * CA_DEG_TO_RAD, "-30.00000000"},
      {"-90", -90.0, CA_TWO_PI - 90.0 * CA_DEG_TO_RAD, "-90.00000000"},
      {"720", 0.0, 0.0, "0.00000000"},
      {"-360", -0.0, 0.0, "-0.00000000"},
      // Beyond half a turn the sign stays: 200 is not -160.
      {"200", 200.0, 200.0 * CA_DEG_TO_RAD, "200.00000000"},
      {"-200", -200.0, CA_TWO_PI - 200.0 * CA_DEG_TO_RAD, "-200.00000000"},
  };
  for (const Case& c : cases) {
    PointEProbe e;
    const std::string rest = std::string("ATTRACT, 1,2,3, 0.5, 2.0, 0.1,0.2, 0.3,0.4, ") + c.angle;
    ASSERT_EQ(e.parse_line(rest), 0) << c.angle;
    // This comparison treats -0.0 and 0.0 as equal; the minus sign left by -360 is checked only
    // through the written text.
    EXPECT_EQ(e.get_angle(), c.stored) << c.angle;
    EXPECT_DOUBLE_EQ(e.angle_rad, c.rad) << c.angle;
    EXPECT_EQ(e.to_text(), std::string(", ATTRACT, 1, 2, 3, 0.50000000, 2.00000000, 0.10000000, "
                                       "0.20000000, 0.30000000, 0.40000000, ") +
                               c.written)
        << c.angle;
  }
  PointEProbe e;
  EXPECT_EQ(e.get_type(), 2);
  // The angle is missing, so the parse fails, but the values before it are stored, as the label
  // shows.
  EXPECT_EQ(e.parse_line("ATTRACT, 1,2,3, 0.5, 2.0, 0.1,0.2, 0.3,0.4"), -1);
  EXPECT_EQ(e.describe(), "i 0.50,e 2.00,p(0.10,0.20)");
  EXPECT_NEAR(e.angle_rad, 0.0, 0.0);
  e.set_angle(-90);
  EXPECT_EQ(e.get_angle(), -90.0);
  // set_angle updates the radians at once, without prepare: -90 is 270 degrees, or 3 * pi / 2. The
  // radius stays 0 until the first prepare.
  EXPECT_DOUBLE_EQ(e.angle_rad, 3 * CA_PI / 2);
  EXPECT_EQ(e.radius, 0.0);
}

// A half-axis is size * canvas / 2, so 1.0 and 0.5 on 400 pixels give 200 and 100. The radius is
// always set to 1 here because distances are (u / a)^2 + (v / b)^2.
TEST(PointEGeometry, HalfAxesBoundAndZeroSizes) {
  PointEProbe e;
  ASSERT_EQ(e.parse_line("ATTRACT, 255,255,255, 1.0, 1.0, 0.5,0.5, 1.0,0.5, 0"), 0);
  e.prepare(400, 400, nullptr, 250.0, 0);
  EXPECT_EQ(e.semi_a, 200.0);
  EXPECT_EQ(e.semi_b, 100.0);
  EXPECT_EQ(e.bound, 200.0);
  EXPECT_EQ(e.radius, 1.0);
  EXPECT_EQ(e.distance(200, 200), 0.0);
  EXPECT_EQ(colour_at(e, 200, 200), 0xFFFFFF);
  // Long axis horizontal at 0 degrees.
  EXPECT_DOUBLE_EQ(e.distance(350, 200), 0.75 * 0.75);
  // 150 pixels along the short axis is a ratio of 1.5, squared 2.25, which is past the edge. Such
  // pixels get the fixed value radius + 1.
  EXPECT_EQ(e.distance(200, 350), 2.0);  // outside: radius + 1
  // At 90 degrees the long axis is vertical.
  e.set_angle(90);
  EXPECT_NEAR(e.distance(200, 350), 0.75 * 0.75, 1e-12);
  EXPECT_EQ(e.distance(350, 200), 2.0);
  // The turn is applied per pixel, so a new angle does not make the half-axes stale.
  EXPECT_FALSE(e.dirty);

  PointEProbe flat;
  ASSERT_EQ(flat.parse_line("ATTRACT, 255,255,255, 1.0, 1.0, 0.5,0.5, 0,-0.5, 0"), 0);
  flat.prepare(64, 64, nullptr, 250.0, 0);
  // A zero size becomes a half-axis of 1, which keeps the division defined. A negative one keeps
  // its sign: -0.5 * 64 / 2 = -16.
  EXPECT_EQ(flat.semi_a, 1.0);
  EXPECT_EQ(flat.semi_b, -16.0);
  EXPECT_EQ(flat.bound, -16.0);  // the value itself, sign kept: nothing is inside
  EXPECT_EQ(flat.distance(32, 32), 2.0);
}

TEST(PointEGeometry, ExponentHalfFadesLinearlyInTheEllipticRadius) {
  PointEProbe e;
  ASSERT_EQ(e.parse_line("ATTRACT, 200,200,200, 1.0, 0.5, 0.5,0.5, 0.5,0.5, 0"), 0);
  e.prepare(400, 400, nullptr, 250.0, 0);  // circle of half-axis 100
  CA_ACCUM acc;
  e.contribute(250, 200, acc);
  // The distance is (50 / 100)^2 = 0.25 and exponent 0.5 takes the root again. The weight is 1 -
  // 0.5, and 200 * 0.5 = 100.
  EXPECT_DOUBLE_EQ(acc.r, 100.0);
  // Clockwise turn: with a 45 degree angle the long axis runs down-right.
  PointEProbe turned;
  ASSERT_EQ(turned.parse_line("ATTRACT, 255,255,255, 1.0, 1.0, 0.5,0.5, 1.0,0.25, 45"), 0);
  turned.prepare(400, 400, nullptr, 250.0, 0);
  // Both pixels lie about 141 from the centre. Along the long half-axis of 200 that gives a
  // squared ratio of 0.5, inside; along the short one of 50 it is far outside.
  EXPECT_LT(turned.distance(300, 300), 1.0);
  EXPECT_EQ(turned.distance(300, 100), 2.0);
}

}  // namespace
