/*
 * Checks the horizontal, vertical and turned stripe attractors from their text form to the red
 * they add to a pixel. The text tests parse lines, write them back and look at the short labels;
 * the geometry tests prepare a stripe for a canvas and compare its pixel values with ones worked
 * out by hand. prepare turns positions and sizes given as fractions of the canvas into pixels, so
 * it has to run before the geometry is read and again after a position or size changes. The angle
 * is the exception and acts without a new preparation.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "model/ca_bar.h"
#include "model/ca_hbar.h"
#include "model/ca_vbar.h"

#include "tests/model/contribution.h"

namespace {

// The using-declarations make the inherited members public, so that tests can read the prepared
// geometry and also overwrite it to see whether prepare computes it again.
struct HBarProbe : CA_HBAR {
  using CA_HBAR::cx;
  using CA_HBAR::cy;
  using CA_HBAR::dirty;
  using CA_HBAR::radius;
};

struct VBarProbe : CA_VBAR {
  using CA_VBAR::cx;
  using CA_VBAR::cy;
  using CA_VBAR::dirty;
  using CA_VBAR::radius;
};

// Also opens angle_rad, the angle in radians brought into the range from zero to a full turn.
struct BarProbe : CA_BAR {
  using CA_BAR::angle_rad;
  using CA_BAR::cx;
  using CA_BAR::cy;
  using CA_BAR::dirty;
  using CA_BAR::radius;
};

// Begins with a comma because to_text leaves out the type name. parse_line takes the text from the
// mode word on, so a written line must lose its first two characters before it is read back.
const char* const kHead = ", ATTRACT, 255, 255, 255, 1.00000000";

TEST(BarText, DefaultsLinesAndLabels) {
  CA_HBAR h;
  CA_VBAR v;
  CA_BAR b;
  EXPECT_EQ(h.get_type(), 3);
  EXPECT_EQ(v.get_type(), 4);
  EXPECT_EQ(b.get_type(), 5);
  // After the shared head come exponent, position and size. The single-axis bars write one
  // coordinate, while the turned bar writes both and adds its angle before the size.
  EXPECT_EQ(h.to_text(), std::string(kHead) + ", 1.00000000, 0.50000000, 0.50000000");
  EXPECT_EQ(v.to_text(), std::string(kHead) + ", 1.00000000, 0.50000000, 0.50000000");
  EXPECT_EQ(b.to_text(),
            std::string(kHead) + ", 1.00000000, 0.50000000, 0.50000000, 0.00000000, 0.50000000");
  // Labels round to two decimals and print a bare 0 for the coordinate the stripe does not use.
  EXPECT_EQ(h.describe(), "i 1.00,e 1.00,p(0,0.50)");
  EXPECT_EQ(v.describe(), "i 1.00,e 1.00,p(0.50,0)");
  EXPECT_EQ(b.describe(), "i 1.00,e 1.00,p(0.50,0.50)");
}

TEST(BarText, FieldOrderAndRoundTrip) {
  // Distinct values show which field each token lands in.
  CA_HBAR h;
  // The fractions are exact in binary, so the getters can be compared with EXPECT_EQ without a
  // tolerance.
  ASSERT_EQ(h.parse_line("ABSORB, 1,2,3, 0.5, 2.0, 0.25, 0.125"), 0);
  EXPECT_EQ(h.get_exponent(), 2.0);
  EXPECT_EQ(h.get_pos_y(), 0.25);
  EXPECT_EQ(h.get_size(), 0.125);
  EXPECT_EQ(h.get_pos_x(), 0.5);  // not part of the line
  EXPECT_EQ(h.to_text(), ", ABSORB, 1, 2, 3, 0.50000000, 2.00000000, 0.25000000, 0.12500000");
  EXPECT_EQ(h.describe(), "i 0.50,e 2.00,p(0,0.25)");

  CA_VBAR v;
  ASSERT_EQ(v.parse_line("ATTRACT, 1,2,3, 0.5, 2.0, 0.25, 0.125"), 0);
  EXPECT_EQ(v.get_pos_x(), 0.25);
  EXPECT_EQ(v.get_pos_y(), 0.5);  // not part of the line
  EXPECT_EQ(v.get_size(), 0.125);
  EXPECT_EQ(v.describe(), "i 0.50,e 2.00,p(0.25,0)");

  // The bar's angle stands before its size.
  CA_BAR b;
  ASSERT_EQ(b.parse_line("ATTRACT, 1,2,3, 0.5, 2.0, 0.25, 0.75, 30, 0.125"), 0);
  EXPECT_EQ(b.get_pos_x(), 0.25);
  EXPECT_EQ(b.get_pos_y(), 0.75);
  EXPECT_EQ(b.get_angle(), 30.0);
  EXPECT_EQ(b.get_size(), 0.125);
  EXPECT_EQ(b.describe(), "i 0.50,e 2.00,p(0.25,0.75)");

  // Every written line reads back to the same line.
  CA_POINT* written[] = {&h, &v, &b};
  CA_HBAR h2;
  CA_VBAR v2;
  CA_BAR b2;
  CA_POINT* read[] = {&h2, &v2, &b2};
  for (int i = 0; i < 3; ++i) {
    const std::string line = written[i]->to_text();
    // Drops the leading comma and space. Reading goes into a fresh object of the same type, so a
    // field that was not parsed would keep its default and change the rewritten line.
    ASSERT_EQ(read[i]->parse_line(line.substr(2)), 0) << line;
    EXPECT_EQ(read[i]->to_text(), line);
  }
}

TEST(BarText, ShortLinesFailAndExtraTokensAreIgnored) {
  struct Case {
    CA_POINT* bar;
    const char* rest;
    int result;
  };
  CA_HBAR h1, h2;
  CA_VBAR v1;
  CA_BAR b1, b2;
  // The horizontal and vertical bars need two numbers after the exponent, the turned one four. A
  // word in a number's place fails just as a missing number does. Each case has its own object, so
  // no parse can affect another.
  const Case cases[] = {
      {&h1, "ATTRACT, 1,2,3, 1.0, 1.0, 0.5", -1},
      {&h2, "ATTRACT, 1,2,3, 1.0, 1.0, 0.5, 0.25, 0.75", 0},
      {&v1, "ATTRACT, 1,2,3, 1.0, 1.0, x", -1},
      {&b1, "ATTRACT, 1,2,3, 1.0, 1.0, 0.5, 0.5, 45", -1},
      {&b2, "ATTRACT, 1,2,3, 1.0, 1.0, 0.5, 0.5, deg, 0.1", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.bar->parse_line(c.rest), c.result) << c.rest;
  EXPECT_EQ(h2.get_size(), 0.25);  // the fourth real is ignored
}

TEST(BarText, AngleIsReducedWhenRead) {
  struct Case {
    const char* angle;
    double stored;
    double rad;
    const char* written;
  };
  // Whole turns are taken off and the sign is kept: 450 - 360 = 90 and -750 + 720 = -30. Only the
  // radians are moved up to be non-negative, so -30 degrees is stored as a full turn less 30
  // degrees.
  const Case cases[] = {
      {"450", 90.0, 90.0 * CA_DEG_TO_RAD, "90.00000000"},
      {"-30", -30.0, CA_TWO_PI - 30.0 * CA_DEG_TO_RAD, "-30.00000000"},
      {"-750", -30.0, CA_TWO_PI - 30.0 * CA_DEG_TO_RAD, "-30.00000000"},
      // Beyond half a turn the sign stays: 200 is not -160.
      {"200", 200.0, 200.0 * CA_DEG_TO_RAD, "200.00000000"},
      {"-200", -200.0, CA_TWO_PI - 200.0 * CA_DEG_TO_RAD, "-200.00000000"},
  };
  for (const Case& c : cases) {
    BarProbe b;
    ASSERT_EQ(b.parse_line(std::string("ATTRACT,255,255,255,1,1,0.5,0.5,") + c.angle + ",0.5"), 0);
    EXPECT_EQ(b.get_angle(), c.stored) << c.angle;
    EXPECT_DOUBLE_EQ(b.angle_rad, c.rad) << c.angle;
    const std::string text = b.to_text();
    // The tail ", 0.50000000" is 12 characters long, so this cuts out the written angle together
    // with the size after it.
    EXPECT_EQ(text.substr(text.size() - std::string(c.written).size() - 12),
              std::string(c.written) + ", 0.50000000")
        << c.angle;
  }
}

TEST(BarGeometry, HorizontalStripeFollowsTheHeight) {
  HBarProbe h;
  // Position and size are both 0.5, so the centre row and the half-width are each 0.5 * 480 = 240.
  // Row 360 lies 120 away, half of that, and with exponent 1 receives 255 * (1 - 120 / 240) =
  // 127.5.
  h.prepare(640, 480, nullptr, 250.0, 0);
  EXPECT_EQ(h.cy, 240.0);
  EXPECT_EQ(h.radius, 240.0);
  EXPECT_EQ(h.cx, 0.0);  // not used, not computed
  for (int x : {0, 320, 639}) {
    EXPECT_EQ(red_at(h, x, 240), 255.0) << x;
    EXPECT_EQ(red_at(h, x, 0), 0.0) << x;
    EXPECT_DOUBLE_EQ(red_at(h, x, 360), 127.5) << x;
    EXPECT_DOUBLE_EQ(red_at(h, x, 120), 127.5) << x;
  }
}

TEST(BarGeometry, VerticalStripeFollowsTheWidth) {
  VBarProbe v;
  // Here the width is the scale: 0.5 * 640 = 320. Column 480 is 160 from the centre and again gets
  // half of 255.
  v.prepare(640, 480, nullptr, 250.0, 0);
  EXPECT_EQ(v.cx, 320.0);
  EXPECT_EQ(v.radius, 320.0);
  EXPECT_EQ(v.cy, 0.0);
  for (int y : {0, 240, 479}) {
    EXPECT_EQ(red_at(v, 320, y), 255.0) << y;
    EXPECT_EQ(red_at(v, 0, y), 0.0) << y;
    EXPECT_DOUBLE_EQ(red_at(v, 480, y), 127.5) << y;
  }
}

TEST(BarGeometry, TurnedStripe) {
  BarProbe b;
  b.prepare(640, 480, nullptr, 250.0, 0);
  EXPECT_EQ(b.cx, 320.0);
  EXPECT_EQ(b.cy, 240.0);
  EXPECT_EQ(b.radius, 320.0);  // the width sets it, not the height
  // Angle 0: horizontal.
  EXPECT_EQ(b.distance(320, 240), 0.0);
  EXPECT_NEAR(b.distance(0, 240), 0.0, 1e-12);
  // Row 400 is 160 below the centre row, half the radius of 320, hence half strength.
  EXPECT_NEAR(b.distance(600, 400), 160.0, 1e-9);
  EXPECT_NEAR(red_at(b, 600, 400), 127.5, 1e-9);

  struct Case {
    double angle;
    int x, y;
    double expected;
  };
  const double diagonal = 10.0 * std::sqrt(2.0);
  // Rows count downwards, so the 45 degree stripe runs through (330, 250), to the lower right. The
  // pixel (330, 230) is off the centre by (10, -10), square to that line, so its distance is 10 *
  // sqrt(2). Angles that differ by 180 or 360 degrees give the same stripe.
  const Case cases[] = {
      {90, 320, 0, 0.0},       {90, 320, 479, 0.0},     {90, 400, 240, 80.0},
      {45, 330, 250, 0.0},     {45, 310, 230, 0.0},     {45, 330, 230, diagonal},
      {-45, 330, 230, 0.0},    {315, 330, 230, 0.0},    {-45, 330, 250, diagonal},
      {180, 100, 240, 0.0},    {135, 310, 250, 0.0},
  };
  for (const Case& c : cases) {
    b.set_angle(c.angle);
    EXPECT_NEAR(b.distance(c.x, c.y), c.expected, 1e-9) << c.angle << " " << c.x << "," << c.y;
  }
  b.set_angle(45);
  EXPECT_NEAR(red_at(b, 330, 250), 255.0, 1e-9);
  EXPECT_FALSE(b.dirty);  // the angle is read directly
}

TEST(BarState, ShapeSettersMarkDirty) {
  BarProbe b;
  HBarProbe h;
  VBarProbe v;
  CA_POINT* bars[] = {&b, &h, &v};
  for (CA_POINT* bar : bars) {
    bar->prepare(100, 50, nullptr, 250.0, 0);
    ASSERT_FALSE(bar->is_dirty());
    // The exponent only shapes the fade and is not part of the prepared geometry, so it leaves the
    // flag alone.
    bar->set_exponent(2.0);
    EXPECT_FALSE(bar->is_dirty());
    bar->set_pos_x(0.1);
    EXPECT_TRUE(bar->is_dirty());
    bar->prepare(100, 50, nullptr, 250.0, 0);
    bar->set_pos_y(0.2);
    EXPECT_TRUE(bar->is_dirty());
    bar->prepare(100, 50, nullptr, 250.0, 0);
    bar->set_size(0.3);
    EXPECT_TRUE(bar->is_dirty());
    bar->prepare(100, 50, nullptr, 250.0, 0);
    EXPECT_FALSE(bar->is_dirty());
  }
  // On 100x50 the positions give 0.1 * 100 = 10 and 0.2 * 50 = 10. The size 0.3 gives 30 where the
  // width is the scale and 15 for the horizontal bar, which follows the height.
  EXPECT_EQ(b.cx, 10.0);
  EXPECT_EQ(b.cy, 10.0);
  EXPECT_EQ(b.radius, 30.0);
  EXPECT_EQ(h.cy, 10.0);
  EXPECT_EQ(h.radius, 15.0);
  EXPECT_EQ(v.cx, 10.0);
  EXPECT_EQ(v.radius, 30.0);
  // Without a change nothing is recomputed; a new canvas size recomputes.
  h.cy = 7.0;
  h.prepare(100, 50, nullptr, 250.0, 0);
  EXPECT_EQ(h.cy, 7.0);
  h.prepare(100, 100, nullptr, 250.0, 0);
  EXPECT_EQ(h.cy, 20.0);
  b.set_angle(30);
  EXPECT_FALSE(b.dirty);
}

}  // namespace
