/*
 * Checks the ring attractor and its filled variant: their shared line format, the pixel values
 * they give, and when prepare computes their geometry again. Two sizes, both fractions of the
 * canvas width, define the shape: the ring size sets the circle itself and the other the width of
 * the band over which it fades. The plain ring fades to both sides of the circle, while the filled
 * one keeps full strength inside and fades only outwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "model/ca_circle.h"
#include "model/ca_circlef.h"

#include "tests/model/contribution.h"

namespace {

// Makes the prepared geometry public, so that tests can compare it and plant a marker value in it.
struct CircleProbe : CA_CIRCLE {
  using CA_CIRCLE::cx;
  using CA_CIRCLE::cy;
  using CA_CIRCLE::dirty;
  using CA_CIRCLE::radius;
  using CA_CIRCLE::ring_radius;
};

struct CircleFProbe : CA_CIRCLEF {
  using CA_CIRCLEF::radius;
  using CA_CIRCLEF::ring_radius;
};

TEST(CircleText, DefaultsFieldOrderAndRoundTrip) {
  CA_CIRCLE c;
  CA_CIRCLEF f;
  EXPECT_EQ(c.get_type(), 7);
  EXPECT_EQ(f.get_type(), 8);
  const std::string defaults = ", ATTRACT, 255, 255, 255, 1.00000000, 1.00000000, 0.50000000, "
                               "0.50000000, 0.50000000, 0.50000000";
  EXPECT_EQ(c.to_text(), defaults);
  EXPECT_EQ(f.to_text(), defaults);
  EXPECT_EQ(c.describe(), "i 1.00,e 1.00,p(0.50,0.50)");
  EXPECT_EQ(f.describe(), "i 1.00,e 1.00,p(0.50,0.50)");

  // The ring's own size stands before the band's.
  ASSERT_EQ(f.parse_line("ABSORB; 1 2 3 0.5 2.0 0.25 0.75 0.125 0.0625 junk"), 0);
  EXPECT_EQ(f.get_exponent(), 2.0);
  EXPECT_EQ(f.get_pos_x(), 0.25);
  EXPECT_EQ(f.get_pos_y(), 0.75);
  EXPECT_EQ(f.get_ring_size(), 0.125);
  EXPECT_EQ(f.get_size(), 0.0625);
  const std::string line = f.to_text();
  EXPECT_EQ(line, ", ABSORB, 1, 2, 3, 0.50000000, 2.00000000, 0.25000000, 0.75000000, "
                  "0.12500000, 0.06250000");
  EXPECT_EQ(f.describe(), "i 0.50,e 2.00,p(0.25,0.75)");
  // The line written by the filled circle is read by the plain one, as the two share one format.
  ASSERT_EQ(c.parse_line(line.substr(2)), 0);
  EXPECT_EQ(c.to_text(), line);

  // The band's size is missing, which fails the line.
  EXPECT_EQ(c.parse_line("ATTRACT, 1,2,3, 0.5, 2.0, 0.25, 0.75, 0.125"), -1);
}

TEST(CircleGeometry, RingOnBothSidesOfTheCircle) {
  CircleProbe c;
  // Both sizes are 0.5, so circle and band each get 0.5 * 640 = 320 pixels. The centre is then 320
  // from the circle, a full band width, and receives nothing. At (160, 240) the distance is |160 -
  // 320| = 160, half the band, which gives 127.5.
  c.prepare(640, 480, nullptr, 250.0, 0);
  EXPECT_EQ(c.cx, 320.0);
  EXPECT_EQ(c.cy, 240.0);
  EXPECT_EQ(c.ring_radius, 320.0);
  EXPECT_EQ(c.radius, 320.0);
  EXPECT_EQ(c.distance(320, 240), 320.0);
  EXPECT_EQ(red_at(c, 320, 240), 0.0);  // the centre lies on the band's rim
  EXPECT_EQ(red_at(c, 0, 240), 255.0);  // on the circle
  EXPECT_EQ(red_at(c, 320, 560), 255.0);
  EXPECT_DOUBLE_EQ(red_at(c, 160, 240), 127.5);  // 160 inside the circle
  EXPECT_DOUBLE_EQ(c.distance(320, 240 + 480), 160.0);  // 160 outside it
}

TEST(CircleGeometry, FilledDiscFadesOutwardOnly) {
  CircleFProbe f;
  f.prepare(640, 480, nullptr, 250.0, 0);
  EXPECT_EQ(f.ring_radius, 320.0);
  for (int x = 0; x < 640; x += 40) {
    for (int y = 0; y < 480; y += 40) {
      const double dx = x - 320.0, dy = y - 240.0;
      // Grid points outside the disc, such as (0, 0) at distance 400, are skipped; all others must
      // have full strength.
      if (std::sqrt(dx * dx + dy * dy) <= 320.0) {
        EXPECT_EQ(red_at(f, x, y), 255.0) << x << "," << y;
      }
    }
  }
  // This point is 480 from the centre and so 160 beyond the circle. It lies below the canvas,
  // which distance accepts.
  EXPECT_EQ(f.distance(320, 240 + 480), 160.0);
  EXPECT_DOUBLE_EQ(red_at(f, 320, 240 + 480), 127.5);
  EXPECT_EQ(f.distance(320 + 640, 240), 320.0);
  EXPECT_EQ(red_at(f, 320 + 640, 240), 0.0);
}

TEST(CircleState, RingSizeAndShapeSettersMarkDirty) {
  CircleProbe c;
  c.prepare(200, 100, nullptr, 250.0, 0);
  EXPECT_FALSE(c.dirty);
  EXPECT_EQ(c.ring_radius, 100.0);  // the width sets it
  c.set_exponent(3.0);
  EXPECT_FALSE(c.dirty);
  // The new fraction reaches ring_radius only with the next prepare, as 0.25 * 200 = 50.
  c.set_ring_size(0.25);
  EXPECT_TRUE(c.dirty);
  c.prepare(200, 100, nullptr, 250.0, 0);
  EXPECT_FALSE(c.dirty);
  EXPECT_EQ(c.ring_radius, 50.0);
  EXPECT_EQ(c.get_ring_size(), 0.25);
  c.set_size(0.1);
  EXPECT_TRUE(c.dirty);
  c.prepare(200, 100, nullptr, 250.0, 0);
  EXPECT_EQ(c.radius, 20.0);
  // Without a change nothing is recomputed.
  c.ring_radius = 7.0;
  c.prepare(200, 100, nullptr, 250.0, 0);
  EXPECT_EQ(c.ring_radius, 7.0);
  c.prepare(400, 100, nullptr, 250.0, 0);
  EXPECT_EQ(c.ring_radius, 100.0);
  EXPECT_EQ(c.cx, 200.0);
}

}  // namespace
