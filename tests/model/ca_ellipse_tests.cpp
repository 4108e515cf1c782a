#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "model/ca_ellipsep.h"

#include "tests/model/progress_recorder.h"

#include "tests/model/contribution.h"

namespace {

struct EllipseProbe : CA_ELLIPSEP {
  using CA_ELLIPSEP::angle_rad;
  using CA_ELLIPSEP::bound;
  using CA_ELLIPSEP::cell;
  using CA_ELLIPSEP::cx;
  using CA_ELLIPSEP::cy;
  using CA_ELLIPSEP::dirty;
  using CA_ELLIPSEP::prev_a;
  using CA_ELLIPSEP::prev_b;
  using CA_ELLIPSEP::prev_radius;
  using CA_ELLIPSEP::radius;
  using CA_ELLIPSEP::semi_a;
  using CA_ELLIPSEP::semi_b;
  using CA_ELLIPSEP::table;
  using CA_ELLIPSEP::table_failed;
  using CA_ELLIPSEP::table_h;
  using CA_ELLIPSEP::table_w;
};

using EllipseProgress = ProgressTest;

const char* const kDefaultWritten =
    ", ATTRACT, 255, 255, 255, 1.00000000, 1.00000000, 0.50000000, 0.50000000, 0.50000000, "
    "0.50000000, 0.00000000, 0.25000000";

TEST(EllipseText, DefaultsFieldOrderAndRoundTrip) {
  CA_ELLIPSEP e;
  EXPECT_EQ(e.get_type(), 9);
  EXPECT_EQ(e.get_size(), 0.25);
  EXPECT_EQ(e.to_text(), kDefaultWritten);
  EXPECT_EQ(e.describe(), "i 1.00,e 1.00,p(0.50,0.50) .");

  ASSERT_EQ(e.parse_line("ABSORB, 1,2,3, 0.5, 2.0, 0.1,0.2, 0.3,0.4, 370, 0.05, junk"), 0);
  EXPECT_EQ(e.get_exponent(), 2.0);
  EXPECT_EQ(e.get_pos_x(), 0.1);
  EXPECT_EQ(e.get_pos_y(), 0.2);
  EXPECT_EQ(e.get_size_x(), 0.3);
  EXPECT_EQ(e.get_size_y(), 0.4);
  EXPECT_EQ(e.get_angle(), 10.0);
  EXPECT_EQ(e.get_size(), 0.05);
  const std::string line = e.to_text();
  EXPECT_EQ(line, ", ABSORB, 1, 2, 3, 0.50000000, 2.00000000, 0.10000000, 0.20000000, "
                  "0.30000000, 0.40000000, 10.00000000, 0.05000000");
  EXPECT_EQ(e.describe(), "i 0.50,e 2.00,p(0.10,0.20) .");
  CA_ELLIPSEP back;
  ASSERT_EQ(back.parse_line(line.substr(2)), 0);
  EXPECT_EQ(back.to_text(), line);

  // The band's size is the last field and cannot be left out.
  EXPECT_EQ(back.parse_line("ATTRACT, 1,2,3, 0.5, 2.0, 0.1,0.2, 0.3,0.4, 10"), -1);
  EXPECT_EQ(back.parse_line("ATTRACT, 1,2,3, 0.5, 2.0, 0.1,0.2, 0.3,0.4, ten, 0.1"), -1);
}

TEST(EllipseGeometry, DefaultOn400x400) {
  EllipseProbe e;
  ASSERT_TRUE(e.prepare(400, 400, nullptr, 250.0, 0));
  EXPECT_EQ(e.semi_a, 100.0);
  EXPECT_EQ(e.semi_b, 100.0);
  EXPECT_EQ(e.radius, 100.0);
  EXPECT_EQ(e.bound, 200.0);
  EXPECT_EQ(e.table_w, 200);
  EXPECT_EQ(e.table_h, 200);
  EXPECT_FALSE(e.table_failed);
  EXPECT_EQ(e.describe(), "i 1.00,e 1.00,p(0.50,0.50) .");
  // On the outline: full weight. At the centre: 100 from the outline.
  EXPECT_EQ(e.distance(300, 200), 0.0);
  EXPECT_EQ(red_at(e, 300, 200), 255.0);
  EXPECT_EQ(e.distance(100, 200), 0.0);
  // The samples end one step short of the quarter's end.
  EXPECT_NEAR(e.distance(200, 100), 0.0, 0.1);
  EXPECT_NEAR(e.distance(200, 300), 0.0, 0.1);
  EXPECT_NEAR(e.distance(200, 200), 100.0, 1e-9);
  EXPECT_NEAR(red_at(e, 200, 200), 0.0, 1e-9);
  CA_ACCUM acc;
  e.contribute(200, 200, acc);
  EXPECT_EQ(acc.to_colour(), 0);
  // Outside the outline the band fades outward too; beyond bound nothing.
  EXPECT_NEAR(e.distance(350, 200), 50.0, 1e-9);
  EXPECT_NEAR(red_at(e, 350, 200), 127.5, 1e-6);
  EXPECT_EQ(e.distance(200 + 201, 200), 101.0);
  EXPECT_EQ(e.cell(0, 0), e.distance(200, 200));

  // Halves round upward: with the centre at x = 200.5 both neighbouring
  // pixels lie 0.5 along the first axis and read cell 1, not cell 0.
  EllipseProbe odd;
  ASSERT_TRUE(odd.prepare(401, 400, nullptr, 250.0, 0));
  ASSERT_EQ(odd.cx, 200.5);
  ASSERT_NE(odd.cell(0, 0), odd.cell(1, 0));
  EXPECT_EQ(odd.distance(200, 200), odd.cell(1, 0));
  EXPECT_EQ(odd.distance(201, 200), odd.cell(1, 0));
}

TEST(EllipseGeometry, TurnedEllipseOutline) {
  // Half-axes 200 and 100, turned clockwise on the screen.
  for (double angle : {0.0, 30.0, 90.0, -60.0, 200.0}) {
    EllipseProbe e;
    ASSERT_EQ(e.parse_line("ATTRACT, 255,255,255, 1.0, 1.0, 0.5,0.5, 1.0,0.5, " +
                           std::to_string(angle) + ", 0.1"),
              0);
    ASSERT_TRUE(e.prepare(400, 400, nullptr, 250.0, 0));
    ASSERT_EQ(e.table_w, 240);
    ASSERT_EQ(e.table_h, 140);
    const double a = angle * CA_DEG_TO_RAD;
    for (double t = 0.0; t < CA_TWO_PI; t += 0.1) {
      // A point of the outline in the ellipse's own frame, then on the screen.
      const double u = 200.0 * std::cos(t), v = 100.0 * std::sin(t);
      const double x = 200.0 + u * std::cos(a) - v * std::sin(a);
      const double y = 200.0 + u * std::sin(a) + v * std::cos(a);
      const int px = static_cast<int>(std::lround(x)), py = static_cast<int>(std::lround(y));
      // Rounding to pixels and to table cells moves a point by at most about
      // a pixel and a half.
      EXPECT_LT(e.distance(px, py), 1.5) << angle << " " << t;
      // Along the outward normal, 20 pixels out lies 20 from the outline.
      const double nx = std::cos(t) / 200.0, ny = std::sin(t) / 100.0;
      const double len = std::sqrt(nx * nx + ny * ny);
      const double ox = u + 20.0 * nx / len, oy = v + 20.0 * ny / len;
      const double sx = 200.0 + ox * std::cos(a) - oy * std::sin(a);
      const double sy = 200.0 + ox * std::sin(a) + oy * std::cos(a);
      EXPECT_NEAR(e.distance(static_cast<int>(std::lround(sx)), static_cast<int>(std::lround(sy))),
                  20.0, 1.5)
          << angle << " " << t;
    }
    // The centre lies 100 from the outline (the end of the short axis).
    EXPECT_NEAR(e.distance(200, 200), 100.0, 0.5) << angle;
  }
}

TEST(EllipseGeometry, NegativeOrAbsurdSizesDrawNothing) {
  struct Case {
    const char* sizes;  // size_x, size_y, angle, size
    bool fails;
  };
  const Case cases[] = {
      {"-0.5, -0.5, 0, 0.25", true},  // no outline at all
      {"1e9, 0.5, 0, 0.25", true},    // a table far beyond any canvas
      {"0.5, 1e5, 0, 0.25", true},
      // Far larger than the canvas: the canvas sees only the hollow inside,
      // and the table is cheap because no pixel reads the outline's cells.
      {"1875, 25, 0, 0", false},
      {"0.5, 0.5, 0, 1e300", true},   // a band wider than anything
      {"0.5, 0.5, 0, -1e12", true},
      {"nan, 0.5, 0, 0.25", true},
      {"0.5, inf, 0, 0.25", true},
      {"0.5, 0.5, 0, nan", true},
      {"0.5, 0.5, 0, -0.25", false},     // a negative band: a table, but no weight
      {"1e-300, 1e-300, 0, 0", false},  // tiny: a table of one cell
  };
  for (const Case& c : cases) {
    EllipseProbe e;
    ASSERT_EQ(e.parse_line(std::string("ATTRACT, 255,255,255, 1.0, 1.0, 0.5,0.5, ") + c.sizes),
              0)
        << c.sizes;
    EXPECT_TRUE(e.prepare(64, 48, nullptr, 250.0, 0)) << c.sizes;
    EXPECT_EQ(e.table_failed, c.fails) << c.sizes;
    for (int y = 0; y < 48; ++y) {
      for (int x = 0; x < 64; ++x) {
        CA_ACCUM acc;
        e.contribute(x, y, acc);
        ASSERT_EQ(acc.to_colour(), 0) << c.sizes << " " << x << "," << y;
      }
    }
    if (e.table_failed) {
      EXPECT_EQ(e.table, nullptr);
      EXPECT_EQ(e.describe(), "i 1.00,e 1.00,p(0.50,0.50) (!)") << c.sizes;
    }
  }
  // Absurd sizes fail without building anything.
  EllipseProbe huge;
  ASSERT_EQ(huge.parse_line("ATTRACT, 255,255,255, 1.0, 1.0, 0.5,0.5, 1e9, 1e9, 0, 0.25"), 0);
  EXPECT_TRUE(huge.prepare(64, 48, nullptr, 250.0, 0));
  EXPECT_TRUE(huge.table_failed);
  // Back to a sane size, the table is built again.
  huge.set_size_x(0.5);
  huge.set_size_y(0.5);
  EXPECT_TRUE(huge.prepare(64, 48, nullptr, 250.0, 0));
  EXPECT_FALSE(huge.table_failed);
  EXPECT_NE(huge.table, nullptr);
  EXPECT_EQ(huge.describe(), "i 1.00,e 1.00,p(0.50,0.50) .");
}

TEST_F(EllipseProgress, ReportsCountDownFromCellsPlusSamples) {
  EllipseProbe e;
  seen.stop_at_call = 0;
  ASSERT_TRUE(e.prepare(400, 400, record_progress, 0.0, 3));
  // The first report is the whole work: 200 x 200 cells and 158 samples on
  // a quarter of the outline.
  ASSERT_GE(seen.remaining.size(), 2u);
  EXPECT_EQ(seen.remaining[0], 200 * 200 + 158);
  for (size_t i = 0; i < seen.remaining.size(); ++i) {
    EXPECT_EQ(seen.types[i], 9);
    EXPECT_EQ(seen.indices[i], 3);
    if (i > 0) {
      EXPECT_LT(seen.remaining[i], seen.remaining[i - 1]);
    }
  }
  EXPECT_GE(seen.remaining.back(), 0);
  // A long interval: only the first report.
  seen = ProgressReports();
  e.set_size(0.3);
  ASSERT_TRUE(e.prepare(400, 400, record_progress, 1e9, 3));
  EXPECT_EQ(seen.remaining.size(), 1u);
}

TEST_F(EllipseProgress, StoppedPreparationIsRebuiltNextTime) {
  EllipseProbe e;
  seen.stop_at_call = 2;  // the first report's answer is not asked for
  EXPECT_FALSE(e.prepare(400, 400, record_progress, 0.0, 0));
  EXPECT_EQ(seen.remaining.size(), 2u);
  EXPECT_TRUE(e.table_failed);
  EXPECT_TRUE(e.dirty);
  EXPECT_EQ(e.table, nullptr);
  EXPECT_EQ(e.prev_a, 0.0);
  EXPECT_EQ(e.prev_b, 0.0);
  EXPECT_EQ(e.prev_radius, 0.0);
  EXPECT_EQ(e.describe(), "i 1.00,e 1.00,p(0.50,0.50) (!)");
  EXPECT_EQ(e.distance(300, 200), e.radius + 1);
  EXPECT_EQ(red_at(e, 300, 200), 0.0);

  // The same size again builds the table anew.
  seen = ProgressReports();
  EXPECT_TRUE(e.prepare(400, 400, record_progress, 0.0, 0));
  EXPECT_FALSE(seen.remaining.empty());
  EXPECT_FALSE(e.table_failed);
  EXPECT_EQ(e.describe(), "i 1.00,e 1.00,p(0.50,0.50) .");
  EXPECT_EQ(red_at(e, 300, 200), 255.0);
  // A stop while the outline is sampled, before the table exists, ends the same way.
  EllipseProbe early;
  seen = ProgressReports();
  seen.stop_at_call = 2;
  EXPECT_FALSE(early.prepare(4000, 4000, record_progress, 0.0, 0));
  EXPECT_GT(seen.remaining[1], 2000 * 2000);  // the cells were all still ahead
  EXPECT_TRUE(early.table_failed);
  EXPECT_EQ(early.table, nullptr);
}

TEST_F(EllipseProgress, TableIsRebuiltOnlyForNewHalfAxesOrBandWidth) {
  EllipseProbe e;
  ASSERT_TRUE(e.prepare(400, 400, record_progress, 1e9, 0));
  ASSERT_EQ(seen.remaining.size(), 1u);
  const void* built = e.table.get();
  const double at_outline = e.distance(300, 200);

  // Moving, turning and a new exponent keep the table.
  e.set_pos_x(0.25);
  e.set_angle(45);
  e.set_exponent(2.0);
  ASSERT_TRUE(e.prepare(400, 400, record_progress, 1e9, 0));
  EXPECT_EQ(seen.remaining.size(), 1u);
  EXPECT_EQ(e.table.get(), built);
  EXPECT_EQ(e.cx, 100.0);  // the position itself is new
  e.set_angle(0);
  EXPECT_EQ(e.distance(200, 200), at_outline);

  // A new line and a canvas of another height that give the same half-axes
  // and band width keep it as well.
  ASSERT_EQ(e.parse_line("ATTRACT, 255,255,255, 1.0, 1.0, 0.5,0.5, 0.5,0.25, 0, 0.25"), 0);
  ASSERT_TRUE(e.prepare(400, 800, record_progress, 1e9, 0));
  EXPECT_EQ(seen.remaining.size(), 1u);
  EXPECT_EQ(e.table.get(), built);

  // The half-axes or the band width change: rebuilt.
  ASSERT_TRUE(e.prepare(400, 400, record_progress, 1e9, 0));  // semi_b halves
  EXPECT_EQ(seen.remaining.size(), 2u);
  EXPECT_EQ(e.semi_b, 50.0);
  e.set_size_y(0.5);
  ASSERT_TRUE(e.prepare(400, 400, record_progress, 1e9, 0));
  EXPECT_EQ(seen.remaining.size(), 3u);
  e.set_size_x(0.75);
  ASSERT_TRUE(e.prepare(400, 400, record_progress, 1e9, 0));
  EXPECT_EQ(seen.remaining.size(), 4u);
  e.set_size(0.1);
  ASSERT_TRUE(e.prepare(400, 400, record_progress, 1e9, 0));
  EXPECT_EQ(seen.remaining.size(), 5u);
  EXPECT_EQ(e.table_w, 150 + 40);
  EXPECT_EQ(e.table_h, 100 + 40);
  ASSERT_TRUE(e.prepare(800, 400, record_progress, 1e9, 0));  // a wider canvas widens both
  EXPECT_EQ(seen.remaining.size(), 6u);
  EXPECT_EQ(e.table_w, 300 + 80);
  // Nothing changed: no preparation at all.
  ASSERT_TRUE(e.prepare(800, 400, record_progress, 1e9, 0));
  EXPECT_EQ(seen.remaining.size(), 6u);
}

}  // namespace
