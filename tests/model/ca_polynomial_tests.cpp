#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "model/ca_polynomial.h"

#include "tests/model/progress_recorder.h"

#include "tests/model/contribution.h"
#include "tests/model/literal_curve.h"

namespace {

// The literal search (tests/model/literal_curve.h), which the attractor's
// own search must agree with exactly, and the fields the tests look at.
struct PolyProbe : LITERAL_CURVE {
  using CA_POLYNOMIAL::coefficients;
  using CA_POLYNOMIAL::dirty;
  using CA_POLYNOMIAL::x_scale;
};

// p(x) = x^2 with the defaults.
const char* const kSquare =
    "ATTRACT, 255,255,255, 1.0, 1.0, 0.5,0.5, 0.125, 0, 0.1, TOFUNCTIONVALUE, 2, 1, 0, 0";
// Real numbers are written with eight decimals, colours and degree as whole numbers. The text
// begins with a separator.
const char* const kSquareWritten =
    ", ATTRACT, 255, 255, 255, 1.00000000, 1.00000000, 0.50000000, 0.50000000, 0.12500000, "
    "0.00000000, 0.10000000, TOFUNCTIONVALUE, 2, 1.00000000, 0.00000000, 0.00000000";

// Varies only angle, mode name and tail; everything else matches kSquare. The pieces are pasted in
// as they are, so the tests can also build malformed lines with it.
std::string line_with(const char* angle, const char* mode, const char* degree_and_coefficients) {
  return std::string("ATTRACT, 255,255,255, 1.0, 1.0, 0.5,0.5, 0.125, ") + angle + ", 0.1, " +
         mode + ", " + degree_and_coefficients;
}

using PolynomialProgress = ProgressTest;

TEST(PolynomialText, DistanceModeNames) {
  EXPECT_STREQ(distance_mode_name(0), "TOFUNCTIONVALUE");
  EXPECT_STREQ(distance_mode_name(1), "TOCURVE");
  EXPECT_STREQ(distance_mode_name(2), "invalid distance mode id!");
  EXPECT_STREQ(distance_mode_name(-1), "invalid distance mode id!");
}

TEST(PolynomialText, DefaultsExampleLineAndFieldOrder) {
  PolyProbe fresh;
  EXPECT_EQ(fresh.get_type(), 6);
  EXPECT_EQ(fresh.coefficients, nullptr);
  // No coefficients: nothing after the degree.
  EXPECT_EQ(fresh.to_text(), ", ATTRACT, 255, 255, 255, 1.00000000, 1.00000000, 0.50000000, "
                             "0.50000000, 0.12500000, 0.00000000, 0.10000000, TOFUNCTIONVALUE, 0");
  EXPECT_EQ(fresh.describe(), "i 1.00,e 1.00,p(0.50,0.50) ,rn 0.10 .");
  // Having no coefficients yet is not a failure: prepare returns true, the label ends with a dot,
  // and the attractor adds nothing.
  EXPECT_TRUE(fresh.prepare(64, 48, nullptr, 250.0, 0));
  EXPECT_EQ(red_at(fresh, 32, 24), 0.0);

  CA_POLYNOMIAL p;
  ASSERT_EQ(p.parse_line(kSquare), 0);
  EXPECT_EQ(p.to_text(), kSquareWritten);
  CA_POLYNOMIAL back;
  ASSERT_EQ(back.parse_line(std::string(kSquareWritten).substr(2)), 0);
  EXPECT_EQ(back.to_text(), kSquareWritten);

  // Distinct values show where each token lands; coefficients come highest
  // power first.
  PolyProbe q;
  ASSERT_EQ(q.parse_line("ABSORB, 1,2,3, 0.5, 2.0, 0.25,0.75, 0.0625, -90, 0.2, TOCURVE, 2, "
                         "3.5, -2, 1e-3, 99"),
            0);
  EXPECT_EQ(q.get_mode(), 1);
  EXPECT_EQ(q.get_exponent(), 2.0);
  EXPECT_EQ(q.get_pos_x(), 0.25);
  EXPECT_EQ(q.get_pos_y(), 0.75);
  EXPECT_EQ(q.get_x_unit(), 0.0625);
  EXPECT_EQ(q.get_angle(), -90.0);
  EXPECT_DOUBLE_EQ(q.angle_rad, 1.5 * CA_PI);
  EXPECT_EQ(q.get_size(), 0.2);
  EXPECT_EQ(q.get_distance_mode(), 1);
  EXPECT_EQ(q.get_degree(), 2u);
  // Degree 2 takes exactly three coefficients, so 3.5 belongs to x^2, -2 to x and 1e-3 is the
  // constant. The 99 behind them is ignored.
  EXPECT_EQ(q.get_coefficient(2), 3.5);
  EXPECT_EQ(q.get_coefficient(1), -2.0);
  EXPECT_EQ(q.get_coefficient(0), 1e-3);
  EXPECT_EQ(q.to_text(), ", ABSORB, 1, 2, 3, 0.50000000, 2.00000000, 0.25000000, 0.75000000, "
                         "0.06250000, -90.00000000, 0.20000000, TOCURVE, 2, 3.50000000, "
                         "-2.00000000, 0.00100000");
  EXPECT_EQ(q.describe(), "i 0.50,e 2.00,p(0.25,0.75) ,rn 0.20 .");

  // Runs of separators count once, also when the coefficients are counted.
  ASSERT_EQ(q.parse_line(line_with("0", "TOCURVE", "2;;\t4,, 5 ;6")), 0);
  EXPECT_EQ(q.get_coefficient(2), 4.0);
  EXPECT_EQ(q.get_coefficient(0), 6.0);
  // Only two coefficients remain here. The separator at the end must not be counted as a third.
  EXPECT_EQ(q.parse_line(line_with("0", "TOCURVE", "2;;\t4,, 5 ;")), -1);

  // The object still holds degree 2 from before; a parse with degree 0 replaces it and needs a
  // single coefficient.
  ASSERT_EQ(q.parse_line(line_with("370", "TOCURVE", "0, 0.5")), 0);
  EXPECT_EQ(q.get_angle(), 10.0);
  EXPECT_DOUBLE_EQ(q.angle_rad, 10.0 * CA_DEG_TO_RAD);
  EXPECT_EQ(q.get_degree(), 0u);
  EXPECT_EQ(q.get_coefficient(0), 0.5);
}

// The lines fail at different stages. A wrong mode name or degree stops the parse before the
// coefficients are reached. Too few tokens are noticed by counting, which leaves no array. An
// unreadable coefficient such as zero passes the count and fails only when it is read.
TEST(PolynomialText, LinesThatFail) {
  struct Case {
    std::string rest;
    bool curve_missing;  // no coefficient array afterwards
  };
  const Case cases[] = {
      {line_with("0", "TOCURVES", "2, 1, 0, 0"), false},
      {line_with("0", "tocurve", "2, 1, 0, 0"), false},
      {line_with("0", "TOFUNCTIONVALUE", "2, 1, 0"), true},
      {line_with("0", "TOFUNCTIONVALUE", "2, 1, 0, zero"), false},
      {line_with("0", "TOFUNCTIONVALUE", "two, 1, 0, 0"), false},
      {line_with("0", "TOFUNCTIONVALUE", ""), false},
      {"ATTRACT, 255,255,255, 1.0, 1.0, 0.5,0.5, 0.125, 0, 0.1", false},
      {"ATTRACT, 255,255,255, 1.0, 1.0, 0.5,0.5, 0.125, 0", false},
      // Degrees far beyond what the line holds fail before anything is set
      // aside for them; 4294967295 (also read from -1) never fits at all.
      {line_with("0", "TOCURVE", "4294967295, 1, 0, 0"), true},
      {line_with("0", "TOCURVE", "-1, 1, 0, 0"), true},
      {line_with("0", "TOCURVE", "4000000000, 1, 0, 0"), true},
      {line_with("0", "TOCURVE", "1000000, 1"), true},
  };
  for (const Case& c : cases) {
    PolyProbe p;
    EXPECT_EQ(p.parse_line(c.rest), -1) << c.rest;
    // For rows marked false only the return value is checked; they make no claim about the array.
    if (c.curve_missing) {
      EXPECT_EQ(p.coefficients, nullptr) << c.rest;
      EXPECT_TRUE(p.curve_failed) << c.rest;
    }
  }
}

// The string holds top + 2 zeros, enough for degree top + 1 as well. The first parse can thus fail
// only because of the limit, not for want of coefficients.
TEST(PolynomialText, DegreeLimit) {
  const uint32_t top = CA_POLYNOMIAL::max_degree;
  std::string coefficients;
  for (uint32_t i = 0; i <= top + 1; ++i) coefficients += ", 0";
  PolyProbe p;
  EXPECT_EQ(p.parse_line(line_with("0", "TOFUNCTIONVALUE", std::to_string(top + 1).c_str()) +
                         coefficients),
            -1);
  EXPECT_TRUE(p.curve_failed);
  EXPECT_EQ(p.coefficients, nullptr);
  ASSERT_EQ(p.parse_line(line_with("0", "TOFUNCTIONVALUE", std::to_string(top).c_str()) +
                         coefficients),
            0);
  // The same object recovers: a successful parse clears the failure left by the one before.
  EXPECT_FALSE(p.curve_failed);
  EXPECT_EQ(p.get_degree(), top);
  EXPECT_TRUE(p.prepare(64, 48, nullptr, 250.0, 0));
  EXPECT_EQ(red_at(p, 32, 24), 255.0);  // p = 0: the axis itself
}

// Follows one object through valid changes, ignored ones, refused degrees and recovery, so the
// steps depend on their order.
TEST(PolynomialCoefficients, DegreeAndCoefficientAccess) {
  PolyProbe p;
  ASSERT_EQ(p.parse_line(kSquare), 0);
  p.prepare(64, 48, nullptr, 250.0, 0);
  ASSERT_FALSE(p.dirty);
  // Outside the degree: nothing stored, nothing to prepare, 0.0 read.
  p.set_coefficient(5, 7.0);
  EXPECT_FALSE(p.dirty);
  EXPECT_EQ(p.get_coefficient(5), 0.0);
  EXPECT_EQ(p.to_text(), kSquareWritten);
  p.set_coefficient(1, 2.5);
  EXPECT_TRUE(p.dirty);
  EXPECT_EQ(p.get_coefficient(1), 2.5);

  // A new degree starts with all coefficients at zero; the 1 and the 2.5 set earlier are not
  // carried over.
  p.set_degree(3);
  EXPECT_EQ(p.get_degree(), 3u);
  for (uint32_t i = 0; i <= 3; ++i) EXPECT_EQ(p.get_coefficient(i), 0.0) << i;
  EXPECT_TRUE(p.dirty);

  // Degrees whose coefficients cannot be had leave none: nothing is drawn,
  // nothing written after the degree, and the label shows it.
  for (uint32_t huge : {4294967295u, 4000000000u, CA_POLYNOMIAL::max_degree + 1}) {
    p.set_degree(huge);
    EXPECT_EQ(p.coefficients, nullptr) << huge;
    EXPECT_TRUE(p.curve_failed) << huge;
    // The refused degree is remembered as given and is also written out, although there are no
    // coefficients to go with it. For 4294967295 the count degree + 1 would wrap to 0 in 32 bits.
    EXPECT_EQ(p.get_degree(), huge);
    EXPECT_EQ(p.get_coefficient(0), 0.0);
    p.set_coefficient(0, 1.0);
    EXPECT_EQ(p.get_coefficient(0), 0.0);
    const std::string text = p.to_text();
    // The mode name with comma and space is 17 characters long. Comparing the very end of the text
    // shows that nothing follows the degree.
    EXPECT_EQ(text.substr(text.size() - 17 - std::to_string(huge).size()),
              "TOFUNCTIONVALUE, " + std::to_string(huge));
    // prepare returns true although there is no curve. False is what a stop through the progress
    // callback gives, so a caller must not read true as a sign that something will be drawn.
    EXPECT_TRUE(p.prepare(64, 48, nullptr, 250.0, 0));
    EXPECT_EQ(red_at(p, 32, 24), 0.0);
    EXPECT_EQ(p.describe(), "i 1.00,e 1.00,p(0.50,0.50) ,rn 0.10 (!)");
  }
  // A sane degree brings the curve back.
  p.set_degree(0);
  EXPECT_FALSE(p.curve_failed);
  EXPECT_TRUE(p.prepare(64, 48, nullptr, 250.0, 0));
  // Degree 0 leaves one coefficient of 0, so the curve is the axis through the centre, and that
  // pixel gets full weight.
  EXPECT_EQ(red_at(p, 32, 24), 255.0);
  EXPECT_EQ(p.describe(), "i 1.00,e 1.00,p(0.50,0.50) ,rn 0.10 .");
}

TEST(PolynomialGeometry, SquareOn640x480InBothModes) {
  for (const char* mode : {"TOFUNCTIONVALUE", "TOCURVE"}) {
    PolyProbe p;
    ASSERT_EQ(p.parse_line(line_with("0", mode, "2, 1, 0, 0")), 0);
    ASSERT_TRUE(p.prepare(640, 480, nullptr, 250.0, 0));
    // One unit is 0.125 * 640 = 80 pixels in both directions, while the band is 0.1 * 480 = 48
    // pixels and so depends on the height.
    EXPECT_EQ(p.x_scale, 80.0);
    EXPECT_EQ(p.cx, 320.0);
    EXPECT_EQ(p.cy, 240.0);
    EXPECT_EQ(p.radius, 48.0);
    // The farthest corner is (0, 0), 400 away; 48 more for the band.
    EXPECT_EQ(p.sample_count, 2 * (400 + 48) + 2);
    EXPECT_EQ(p.sample_mid, 400 + 48 + 1);
    // One unit right, one unit down: on the curve.
    EXPECT_NEAR(p.distance(400, 320), 0.0, 1e-9) << mode;
    EXPECT_NEAR(red_at(p, 400, 320), 255.0, 1e-9) << mode;
    EXPECT_NEAR(red_at(p, 240, 320), 255.0, 1e-9) << mode;
    EXPECT_EQ(p.distance(320, 240), 0.0) << mode;  // the vertex at the origin
    // Above the vertex, off the curve; 10 pixels straight below a point of
    // the flat part lies about 10 from it in both modes.
    EXPECT_NEAR(p.distance(320, 230), 10.0, 0.5) << mode;
    EXPECT_EQ(red_at(p, 320, 120), 0.0) << mode;

    // Turned by 180 degrees the curve opens upward on the screen.
    p.set_angle(180);
    // The turn is applied to the pixel and not to the samples, so a new angle can use the existing
    // table.
    EXPECT_FALSE(p.dirty);
    // (240, 160) lies at (-80, -80) from the centre. Turned by half a circle that is (80, 80), the
    // point checked above.
    EXPECT_NEAR(p.distance(240, 160), 0.0, 1e-9) << mode;
    EXPECT_NEAR(red_at(p, 400, 160), 255.0, 1e-9) << mode;
    EXPECT_EQ(red_at(p, 400, 320), 0.0) << mode;
  }
}

// The constant 0.5 is 40 pixels below the axis, at row 280. Row 256 is 24 away, half the band of
// 48, and gives half the colour. The result must be the same in each column, the canvas edges
// included.
TEST(PolynomialGeometry, ConstantBandBelowTheAxis) {
  for (const char* mode : {"TOFUNCTIONVALUE", "TOCURVE"}) {
    PolyProbe p;
    ASSERT_EQ(p.parse_line(line_with("0", mode, "0, 0.5")), 0);
    ASSERT_TRUE(p.prepare(640, 480, nullptr, 250.0, 0));
    for (int x : {0, 100, 320, 639}) {
      EXPECT_NEAR(p.distance(x, 280), 0.0, 1e-9) << mode << " " << x;
      EXPECT_NEAR(p.distance(x, 240), 40.0, 1e-9) << mode << " " << x;
      EXPECT_NEAR(red_at(p, x, 256), 255.0 * (1 - 24.0 / 48.0), 1e-9) << mode << " " << x;
    }
  }
}

TEST(PolynomialGeometry, CurveDistanceIsNearerOnSteepParts) {
  PolyProbe by_value, by_curve;
  ASSERT_EQ(by_value.parse_line(line_with("0", "TOFUNCTIONVALUE", "2, 1, 0, 0")), 0);
  ASSERT_EQ(by_curve.parse_line(line_with("0", "TOCURVE", "2, 1, 0, 0")), 0);
  by_value.prepare(640, 480, nullptr, 250.0, 0);
  by_curve.prepare(640, 480, nullptr, 250.0, 0);
  // Two units right, 2.5 units down: the curve is at 4 units there.
  EXPECT_NEAR(by_value.distance(480, 440), 120.0, 1e-9);
  // The true distance to y = u^2 / 80, found by a fine search.
  double true_distance = 1e9;
  for (double u = 0.0; u < 320.0; u += 0.001) {
    // In pixels the curve is (u / 80)^2 * 80 = u^2 / 80. The pixel sits at u = 160, v = 200.
    const double du = u - 160.0, dv = u * u / 80.0 - 200.0;
    true_distance = std::min(true_distance, std::sqrt(du * du + dv * dv));
  }
  ASSERT_LT(true_distance, 48.0);
  // The search works on whole columns and rows, so it may miss the ideal distance by a fraction of
  // a pixel; hence the tolerance of 1.
  EXPECT_NEAR(by_curve.distance(480, 440), true_distance, 1.0);
  EXPECT_GT(red_at(by_curve, 480, 440), 0.0);
  EXPECT_EQ(red_at(by_value, 480, 440), 0.0);
  // Never farther than the value in the pixel's own column.
  for (int y = 0; y < 480; y += 7) {
    for (int x = 0; x < 640; x += 7) {
      // This holds because the search starts with the distance in the pixel's own column and can
      // only lower it.
      EXPECT_LE(by_curve.distance(x, y), by_value.distance(x, y)) << x << "," << y;
    }
  }
}

TEST(PolynomialGeometry, CurveSearchMatchesTheFullWindow) {
  // Curves with both kinds of turning column, turned and steep, with bands
  // narrow and wide; every pixel of the canvas is compared.
  const char* const lines[] = {
      "ATTRACT, 255,255,255, 1.0, 1.0, 0.5,0.5, 0.125, 0, 0.1, TOCURVE, 2, 1, 0, 0",
      "ATTRACT, 255,255,255, 1.0, 1.0, 0.4,0.6, 0.2, 33, 0.3, TOCURVE, 3, 1, 0.5, -2, 0.25",
      "ATTRACT, 255,255,255, 1.0, 1.0, 0.5,0.5, 0.05, -120, 0.5, TOCURVE, 4, -0.1, 0, 1, 0, -1",
      "ATTRACT, 255,255,255, 1.0, 1.0, 0.1,0.9, 0.3, 200, 2.0, TOCURVE, 5, 1, 0, -3, 0, 2, 0.1",
      "ATTRACT, 255,255,255, 1.0, 1.0, 0.5,0.5, 0.01, 45, 0.05, TOCURVE, 1, 40, 0",
      "ATTRACT, 255,255,255, 1.0, 1.0, 0.7,0.2, 0.3, 300, 3.0, TOCURVE, 3, 50, 0, -20, 1e3",
      "ATTRACT, 255,255,255, 1.0, 1.0, 0.5,0.5, 0.125, 0, -0.005, TOCURVE, 2, 1, 0, 0",
  };
  for (const char* line : lines) {
    PolyProbe p;
    ASSERT_EQ(p.parse_line(line), 0) << line;
    ASSERT_TRUE(p.prepare(97, 71, nullptr, 250.0, 0));
    for (int y = 0; y < 71; ++y) {
      for (int x = 0; x < 97; ++x) {
        ASSERT_EQ(p.distance(x, y), p.literal_distance(x, y)) << line << " " << x << ","
                                                                        << y;
      }
    }
  }
}

// Splits the setters in two groups. Angle, distance mode and exponent act per pixel and keep the
// table valid; x unit, size and position change the samples or the extent of the table and mark it
// dirty.
TEST(PolynomialState, SettersAndDirty) {
  PolyProbe p;
  ASSERT_EQ(p.parse_line(kSquare), 0);
  p.prepare(640, 480, nullptr, 250.0, 0);
  ASSERT_FALSE(p.dirty);
  p.set_angle(90);
  p.set_distance_mode(1);
  p.set_exponent(2.0);
  EXPECT_FALSE(p.dirty);
  EXPECT_EQ(p.get_distance_mode(), 1);
  p.set_x_unit(0.25);
  EXPECT_TRUE(p.dirty);
  p.prepare(640, 480, nullptr, 250.0, 0);
  // 0.25 * 640 = 160 pixels per unit.
  EXPECT_EQ(p.x_scale, 160.0);
  p.set_size(0.2);
  EXPECT_TRUE(p.dirty);
  p.prepare(640, 480, nullptr, 250.0, 0);
  EXPECT_EQ(p.radius, 96.0);  // the height sets the band
  p.set_pos_y(0.25);
  EXPECT_TRUE(p.dirty);
  p.prepare(640, 480, nullptr, 250.0, 0);
  EXPECT_EQ(p.cy, 120.0);
  // A zero unit counts as one pixel per unit.
  p.set_x_unit(0.0);
  p.prepare(640, 480, nullptr, 250.0, 0);
  EXPECT_EQ(p.x_scale, 1.0);
  // A distance mode outside the table draws nothing.
  p.set_distance_mode(7);
  // An unknown mode answers with the outside value radius + 1, so the weight is 0. The pixel at
  // (320, 120) is the curve's vertex and would otherwise get the full colour.
  EXPECT_EQ(p.distance(320, 120), p.radius + 1);
  EXPECT_EQ(red_at(p, 320, 120), 0.0);
  EXPECT_EQ(p.to_text().find("invalid distance mode id!") != std::string::npos, true);
}

// All these lines are valid text, so the parse succeeds and prepare has to refuse them. The table
// must span the farthest corner plus the band, and a position of 1e9 widths, an infinite size or a
// NaN gives no usable length. A large negative size is refused too.
TEST(PolynomialState, AbsurdPlacesAndSizesDrawNothing) {
  const char* const lines[] = {
      "ATTRACT, 255,255,255, 1.0, 1.0, 1e9,0.5, 0.125, 0, 0.1, TOCURVE, 2, 1, 0, 0",
      "ATTRACT, 255,255,255, 1.0, 1.0, 0.5,0.5, 0.125, 0, 1e300, TOCURVE, 2, 1, 0, 0",
      "ATTRACT, 255,255,255, 1.0, 1.0, 0.5,nan, 0.125, 0, 0.1, TOCURVE, 2, 1, 0, 0",
      "ATTRACT, 255,255,255, 1.0, 1.0, 0.5,0.5, 0.125, 0, -1e6, TOCURVE, 2, 1, 0, 0",
      "ATTRACT, 255,255,255, 1.0, 1.0, 0.5,0.5, 0.125, 0, inf, TOCURVE, 2, 1, 0, 0",
  };
  for (const char* line : lines) {
    PolyProbe p;
    ASSERT_EQ(p.parse_line(line), 0) << line;
    // Refusal is not a stop, so the return value is still true; the failure shows in curve_failed,
    // the missing table and the label.
    EXPECT_TRUE(p.prepare(64, 48, nullptr, 250.0, 0)) << line;
    EXPECT_TRUE(p.curve_failed) << line;
    EXPECT_EQ(p.samples, nullptr) << line;
    EXPECT_EQ(p.describe().substr(p.describe().size() - 4), " (!)") << line;
    for (int y = 0; y < 48; y += 3) {
      for (int x = 0; x < 64; x += 3) ASSERT_EQ(red_at(p, x, y), 0.0) << line;
    }
    // Back to sane values, the curve is sampled again.
    p.set_pos_x(0.5);
    p.set_pos_y(0.5);
    p.set_size(0.1);
    // The setters have marked the shape dirty, so this call tries again and clears the failure
    // flag.
    EXPECT_TRUE(p.prepare(64, 48, nullptr, 250.0, 0));
    EXPECT_FALSE(p.curve_failed) << line;
    EXPECT_EQ(red_at(p, 32, 24), 255.0) << line;
  }
}

// The fourth argument of prepare limits how often progress is reported, and the fifth is an index
// handed through to the callback. With 0.0 several reports arrive during one preparation.
TEST_F(PolynomialProgress, ReportsAndStop) {
  PolyProbe p;
  ASSERT_EQ(p.parse_line(kSquare), 0);
  ASSERT_TRUE(p.prepare(640, 480, record_progress, 0.0, 4));
  ASSERT_GE(seen.remaining.size(), 2u);
  // Every column is sampled once and every pair of neighbours joined once.
  EXPECT_EQ(seen.remaining[0], 2 * p.sample_count - 1);
  for (size_t i = 0; i < seen.remaining.size(); ++i) {
    EXPECT_EQ(seen.types[i], 6);
    EXPECT_EQ(seen.indices[i], 4);
    if (i > 0) {
      // The remaining work has to fall strictly, so two reports never repeat the same number.
      EXPECT_LT(seen.remaining[i], seen.remaining[i - 1]);
    }
  }
  EXPECT_GE(seen.remaining.back(), 0);

  // Stopped: false, nothing drawn, "(!)", and the next preparation samples anew.
  seen = ProgressReports();
  // Makes the recorder ask for a stop at its second call. The preparation must end right there,
  // which is why exactly two reports are expected.
  seen.stop_at_call = 2;
  // The size is already 0.1, but the setter marks the shape dirty all the same. Without that,
  // prepare would find nothing to do and send no report.
  p.set_size(0.1);
  EXPECT_FALSE(p.prepare(640, 480, record_progress, 0.0, 4));
  EXPECT_EQ(seen.remaining.size(), 2u);
  EXPECT_TRUE(p.curve_failed);
  // The flag stays set after a stop, so the next prepare samples again without another setter
  // call.
  EXPECT_TRUE(p.dirty);
  EXPECT_EQ(red_at(p, 400, 320), 0.0);
  EXPECT_EQ(p.describe(), "i 1.00,e 1.00,p(0.50,0.50) ,rn 0.10 (!)");
  seen = ProgressReports();
  EXPECT_TRUE(p.prepare(640, 480, record_progress, 1e9, 4));
  // With a huge interval only the first report is sent; it does not wait for the interval to pass.
  EXPECT_EQ(seen.remaining.size(), 1u);
  EXPECT_FALSE(p.curve_failed);
  EXPECT_NEAR(red_at(p, 400, 320), 255.0, 1e-9);
  EXPECT_EQ(p.describe(), "i 1.00,e 1.00,p(0.50,0.50) ,rn 0.10 .");
  // Nothing changed: no preparation, no report.
  EXPECT_TRUE(p.prepare(640, 480, record_progress, 1e9, 4));
  EXPECT_EQ(seen.remaining.size(), 1u);
}

}  // namespace
