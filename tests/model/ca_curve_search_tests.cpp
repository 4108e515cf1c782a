// The TOCURVE search passes over whole parts of its window at once. These
// tests hold it to the rule it stands for, written out here the plain way:
// every column of the window, every candidate row, every distance. Results
// must agree to the last bit, for the distance and for the pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "model/ca_budget.h"
#include "model/ca_curve_search.h"
#include "model/ca_polynomial.h"
#include "tests/model/literal_curve.h"
#include "tests/same_bits.h"

namespace {

struct SearchProbe : LITERAL_CURVE {
  using CA_POLYNOMIAL::tables;

  using CA_POLYNOMIAL::grid;

  // The search the attractor draws with, and the same spared by the grid
  // of nearest points where it can be.
  double curve_distance(double q, int idx, double v, double give_up,
                        int* near_column = nullptr) const {
    return tables->distance(q, idx, v, give_up, near_column);
  }
  double grid_distance(double q, int idx, double v, double give_up) const {
    return tables->distance(q, idx, v, give_up, nullptr, grid.get());
  }
};

struct Curve {
  const char* tail;  // x_unit, angle, size, TOCURVE, degree, cn .. c0
  int w, h;
  int step;          // every step-th pixel in both directions
};

// Steep and flat, bands narrow and wide, degrees 0 to 12, coefficients
// negative, huge, infinite and not a number, canvases down to one pixel wide.
const Curve kCurves[] = {
    {"0.125, 0, 0.1, TOCURVE, 2, 1, 0, 0", 97, 71, 1},
    {"0.125, 0, 0.1, TOCURVE, 2, 1, 0, 0", 400, 300, 3},
    {"0.2, 33, 0.3, TOCURVE, 3, 1, 0.5, -2, 0.25", 97, 71, 1},
    {"0.05, -120, 0.5, TOCURVE, 4, -0.1, 0, 1, 0, -1", 97, 71, 1},
    {"0.3, 200, 2.0, TOCURVE, 5, 1, 0, -3, 0, 2, 0.1", 61, 45, 1},
    {"0.01, 45, 0.05, TOCURVE, 1, 40, 0", 160, 120, 1},
    {"0.3, 300, 3.0, TOCURVE, 3, 50, 0, -20, 1e3", 41, 33, 1},
    {"0.125, 0, -0.005, TOCURVE, 2, 1, 0, 0", 97, 71, 1},
    {"0.125, 0, 0, TOCURVE, 2, 1, 0, 0", 97, 71, 1},
    {"0.125, 0, 0.4, TOCURVE, 0, 0.5", 120, 90, 1},       // flat, wide band
    {"0.125, 0, 0.4, TOCURVE, 0, 0", 120, 90, 1},         // on the axis
    {"0.125, 90, 0.4, TOCURVE, 0, -0.25", 90, 120, 1},    // flat, turned upright
    {"0.125, 0, 0.3, TOCURVE, 1, 0.01, 0.3", 120, 90, 1}, // all but flat
    {"0.125, 7, 0.3, TOCURVE, 1, 1000, 0", 120, 90, 1},   // all but upright
    {"0.1, 15, 0.25, TOCURVE, 12, 1, 0, -1, 0, 1, 0, -1, 0, 1, 0, -1, 0, 0.5", 120, 90, 1},
    {"0.125, 0, 0.2, TOCURVE, 3, -1e12, 0, 1e12, -5", 80, 60, 1},
    {"0.125, 0, 0.2, TOCURVE, 2, 1e300, 0, 0", 80, 60, 1},   // values beyond double
    {"0.125, 0, 0.2, TOCURVE, 2, 1e308, 1e308, 0", 80, 60, 1},
    {"0.125, 0, 0.2, TOCURVE, 1, inf, 0", 80, 60, 1},
    {"0.125, 0, 0.2, TOCURVE, 1, -inf, 3", 80, 60, 1},
    {"0.125, 0, 0.2, TOCURVE, 2, nan, 0, 1", 80, 60, 1},
    {"0.125, 0, 0.2, TOCURVE, 2, 1, nan, 0", 80, 60, 1},
    {"0.125, 0, 0.2, TOCURVE, 0, inf", 80, 60, 1},
    {"0, 30, 0.2, TOCURVE, 2, 0.01, 0, 0", 80, 60, 1},       // x_unit 0: one pixel per unit
    {"1e300, 10, 0.2, TOCURVE, 2, 1, 0, 0", 80, 60, 1},      // a unit wider than anything
    {"1e-300, 10, 0.2, TOCURVE, 2, 1, 1, 0", 80, 60, 1},
    {"0.125, 0, 0.1, TOCURVE, 2, 1, 0, 0", 1, 1, 1},
    {"0.125, 0, 0.5, TOCURVE, 2, 1, 0, 0", 1, 200, 1},
    {"0.125, 45, 0.5, TOCURVE, 2, 1, 0, 0", 200, 1, 1},
    {"0.125, 0, 30, TOCURVE, 3, 1, 0, -1, 0", 1, 9, 1},      // a band many canvases wide
    {"0.125, 0, 0.1, TOCURVE, 2, 1, 0, 0", 4096, 4096, 97},
    {"0.1, 0, 0.1, TOCURVE, 2, 0.5, 0, 1", 2048, 2048, 61},
};

TEST(CurveSearch, PixelsMatchTheLiteralSearch) {
  for (const Curve& c : kCurves) {
    for (const char* place : {"0.5,0.5", "0.1,0.85", "-0.3,1.7"}) {
      SearchProbe p;
      const std::string line =
          std::string("ABSORB, 255,128,3, 0.7, 1.5, ") + place + ", " + c.tail;
      ASSERT_EQ(p.parse_line(line), 0) << line;
      ASSERT_TRUE(p.prepare(c.w, c.h, nullptr, 250.0, 0)) << line;
      int compared = 0;
      for (int y = 0; y < c.h; y += c.step) {
        for (int x = 0; x < c.w; x += c.step) {
          const double fast = p.distance(x, y);
          const double literal = p.literal_distance(x, y);
          ASSERT_TRUE(same_bits(fast, literal))
              << line << " on " << c.w << "x" << c.h << " at " << x << "," << y << ": " << fast
              << " against " << literal;
          CA_ACCUM acc;
          p.contribute(x, y, acc);
          ASSERT_TRUE(same_pixel(acc, p.literal_pixel(x, y)))
              << line << " on " << c.w << "x" << c.h << " at " << x << "," << y;
          ++compared;
        }
      }
      EXPECT_GT(compared, 0);
    }
  }
}

// Points anywhere in the frame, not only at pixels: fractions of a column,
// rows just off whole numbers, far above and below the curve.
TEST(CurveSearch, AnyPointMatchesTheLiteralSearch) {
  std::mt19937_64 random(12);
  for (const Curve& c : kCurves) {
    if (c.w * c.h > 200 * 200) continue;  // the literal search is slow on wide windows
    SearchProbe p;
    const std::string line = std::string("ATTRACT, 255,255,255, 1.0, 1.0, 0.5,0.5, ") + c.tail;
    ASSERT_EQ(p.parse_line(line), 0) << line;
    ASSERT_TRUE(p.prepare(c.w, c.h, nullptr, 250.0, 0)) << line;
    if (p.curve_failed) continue;
    std::uniform_real_distribution<double> column(0.0, p.sample_count - 0.5);
    std::uniform_real_distribution<double> across(-2.0 * p.sample_count, 2.0 * p.sample_count);
    for (int i = 0; i < 3000; ++i) {
      const double q = column(random);
      double v = across(random);
      if (i % 3 == 1) v = std::round(v / 16.0);           // near the axis, on whole rows
      if (i % 3 == 2) v = std::round(v / 16.0) + 0.5;     // halfway between rows
      const double fq = std::floor(q);
      const int idx = static_cast<int>(q - fq >= 0.5 ? fq + 1 : fq);
      const double literal = p.literal_search(q, idx, v);
      ASSERT_TRUE(same_bits(p.curve_distance(q, idx, v, HUGE_VAL), literal))
          << line << " at q " << q << " v " << v;
      ASSERT_TRUE(same_bits(p.grid_distance(q, idx, v, HUGE_VAL), literal))
          << line << " at q " << q << " v " << v << " with the grid";
      // Asked to give up at some limit, it is exact below the limit and at
      // least the limit otherwise.
      for (const double give_up : {p.radius, 0.5 * p.radius, 1.0, 0.0}) {
        for (const double capped :
             {p.curve_distance(q, idx, v, give_up), p.grid_distance(q, idx, v, give_up)}) {
          if (literal < give_up) {
            ASSERT_TRUE(same_bits(capped, literal)) << line << " at q " << q << " v " << v;
          } else if (!std::isnan(literal)) {
            ASSERT_GE(capped, give_up) << line << " at q " << q << " v " << v;
          }
        }
      }
    }
  }
}

// The search may start from a column handed over from the last point (the
// nearest column found there): along a line of points, as a row of pixels
// passes through the frame, the hint carried from point to point - across
// columns, in and out of the window and the band - and any other hint, even
// one far outside the table, leave every result as the literal search's.
TEST(CurveSearch, HintedStartChangesNothing) {
  std::mt19937_64 random(23);
  for (const Curve& c : kCurves) {
    if (c.w * c.h > 200 * 200) continue;  // the literal search is slow on wide windows
    SearchProbe p;
    const std::string line = std::string("ATTRACT, 255,255,255, 1.0, 1.0, 0.5,0.5, ") + c.tail;
    ASSERT_EQ(p.parse_line(line), 0) << line;
    ASSERT_TRUE(p.prepare(c.w, c.h, nullptr, 250.0, 0)) << line;
    if (p.curve_failed) continue;
    std::uniform_real_distribution<double> column(0.0, p.sample_count - 0.5);
    std::uniform_real_distribution<double> across(-1.5 * p.sample_count, 1.5 * p.sample_count);
    std::uniform_real_distribution<double> turn(-1.0, 1.0);
    for (int walk = 0; walk < 40; ++walk) {
      double q = column(random);
      double v = walk % 4 == 0 ? std::round(across(random) / 16.0) : across(random) / 4.0;
      const double step_v = walk % 2 == 0 ? 0.0 : turn(random);
      int hint = -1;
      for (int i = 0; i < 60 && q < p.sample_count - 0.5; ++i, q += 1.0, v += step_v) {
        const double fq = std::floor(q);
        const int idx = static_cast<int>(q - fq >= 0.5 ? fq + 1 : fq);
        const double literal = p.literal_search(q, idx, v);
        for (const double give_up : {static_cast<double>(HUGE_VAL), p.radius}) {
          int carried = hint;
          const double hinted = p.curve_distance(q, idx, v, give_up, &carried);
          if (literal < give_up) {
            ASSERT_TRUE(same_bits(hinted, literal)) << line << " at q " << q << " v " << v;
          } else if (!std::isnan(literal)) {
            ASSERT_GE(hinted, give_up) << line << " at q " << q << " v " << v;
          }
          ASSERT_GE(carried, 0);
          ASSERT_LT(carried, p.sample_count);
          if (give_up == p.radius) hint = carried;
        }
        for (const int other : {0, idx, idx - 1, idx + 1, p.sample_count - 1, p.sample_count,
                                -7, 1 << 30, static_cast<int>(column(random))}) {
          int given = other;
          ASSERT_TRUE(same_bits(p.curve_distance(q, idx, v, HUGE_VAL, &given), literal))
              << line << " at q " << q << " v " << v << " from column " << other;
        }
      }
    }
  }
}

// Rows of pixels drawn a run at a time, where every distance is exact: a
// row takes the nearest covered point from the grid of nearest points
// wherever the pixel's cell settles it and that point is a candidate, and
// the search elsewhere. Along the rows (angle 0) with the centre on a
// quarter of a pixel every place lies on the grid's rows, often on its
// points; every pixel of every row comes out as the literal search gives
// it, for curves steep and flat, on whole rows and halfway between them (odd
// canvases put the centre on a half), bands narrow and many columns wide,
// runs starting anywhere in the row; and the same with the centre off the
// quarters and the axis turned.
TEST(CurveSearch, RowsAlongTheAxisMatchTheLiteralSearch) {
  const char* const tails[] = {
      "0.125, 0, 0.1, TOCURVE, 2, 1, 0, 0",
      "0.125, 0, 0.4, TOCURVE, 0, 0",
      "0.125, 0, 0.4, TOCURVE, 0, 0.3",
      "0.2, 0, 0.25, TOCURVE, 1, 0.5, 0.1",
      "0.2, 0, 0.3, TOCURVE, 3, 1, 0.5, -2, 0.25",
      "0.05, 0, 1.5, TOCURVE, 4, -0.1, 0, 1, 0, -1",
      "0.125, 180, 0.2, TOCURVE, 2, 1, 0, 0",
      "0.125, 1e-9, 0.2, TOCURVE, 2, 1, 0, 0",
  };
  struct Canvas {
    int w, h;
    const char* place;
  };
  // Centres on a quarter of a pixel, as the envelope along the rows wants
  // them, and off it in one direction or both, where it must stand aside.
  const Canvas canvases[] = {{96, 72, "0.5,0.5"},   {97, 71, "0.5,0.5"},   {120, 90, "0.25,0.75"},
                             {81, 61, "0.75,0.25"}, {96, 72, "0.3,0.45"},  {160, 40, "0.125,0.5"},
                             {96, 71, "0.5,0.3"},   {97, 72, "0.3,0.5"}};
  for (const char* tail : tails) {
    for (const Canvas& c : canvases) {
      SearchProbe p;
      const std::string line =
          std::string("ATTRACT, 255,128,3, 0.7, 1.0, ") + c.place + ", " + tail;
      ASSERT_EQ(p.parse_line(line), 0) << line;
      ASSERT_TRUE(p.prepare(c.w, c.h, nullptr, 250.0, 0)) << line;
      for (int y = 0; y < c.h; ++y) {
        for (const int from : {0, c.w / 3}) {
          const int count = c.w - from;
          std::vector<double> r(count, 0.0), g(count, 0.0), b(count, 0.0);
          p.contribute_row(from, y, count, CA_ROW_ACCUM{r.data(), g.data(), b.data(), nullptr});
          for (int i = 0; i < count; ++i) {
            const CA_ACCUM literal = p.literal_pixel(from + i, y);
            ASSERT_TRUE(same_pixel(CA_ACCUM{r[i], g[i], b[i]}, literal))
                << line << " on " << c.w << "x" << c.h << " at " << from + i << "," << y
                << " from " << from << ": " << r[i] << " against " << literal.r;
          }
        }
      }
    }
  }
}

// The turned frame's sine and cosine follow the angle the moment it is set,
// without a new preparation, and contribute leaves the attractor untouched.
TEST(CurveSearch, NewAngleActsAtOnceAndContributeChangesNothing) {
  SearchProbe p;
  ASSERT_EQ(p.parse_line("ATTRACT, 255,255,255, 1.0, 1.0, 0.5,0.5, 0.125, 0, 0.1, "
                         "TOFUNCTIONVALUE, 2, 1, 0, 0"),
            0);
  ASSERT_TRUE(p.prepare(160, 120, nullptr, 250.0, 0));
  for (const double angle : {0.0, 90.0, 33.0, -150.0}) {
    p.set_angle(angle);
    const std::string before = p.to_text();
    for (int y = 0; y < 120; y += 2) {
      for (int x = 0; x < 160; x += 2) {
        CA_ACCUM acc, exact;
        p.contribute(x, y, acc);
        p.CA_POINT::contribute(x, y, exact);
        ASSERT_TRUE(same_pixel(acc, exact)) << angle << " at " << x << "," << y;
      }
    }
    EXPECT_EQ(p.to_text(), before);
  }
}

// Several threads asking for pixels at once see what one thread sees, in
// both modes.
TEST(CurveSearch, ContributeFromSeveralThreads) {
  for (const char* mode : {"TOCURVE", "TOFUNCTIONVALUE"}) {
    SearchProbe p;
    ASSERT_EQ(p.parse_line(std::string("ATTRACT, 255,255,255, 1.0, 1.0, 0.4,0.6, 0.2, 33, 0.3, ") +
                           mode + ", 3, 1, 0.5, -2, 0.25"),
              0);
    ASSERT_TRUE(p.prepare(200, 150, nullptr, 250.0, 0));
    std::vector<CA_ACCUM> alone(200 * 150);
    for (int y = 0; y < 150; ++y) {
      for (int x = 0; x < 200; ++x) p.contribute(x, y, alone[y * 200 + x]);
    }
    std::vector<CA_ACCUM> together(200 * 150);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&, t]() {
        for (int y = t; y < 150; y += 4) {
          for (int x = 0; x < 200; ++x) p.contribute(x, y, together[y * 200 + x]);
        }
      });
    }
    for (std::thread& t : threads) t.join();
    for (size_t i = 0; i < alone.size(); ++i) {
      ASSERT_TRUE(same_pixel(alone[i], together[i])) << mode << " " << i;
    }
  }
}

// The grids of nearest points come out of the document's one budget, but
// only once every table is counted (prepare_faster_within after every
// prepare_within): bands whose tables fill the budget all draw, without
// grids; what the tables leave goes to the grids in order, and a grid that
// does not fit is not made. What is taken never exceeds the budget.
TEST(CurveSearch, GridsTakeOnlyWhatTheTablesLeave) {
  const int w = 120, h = 90;
  const char* const lines[] = {
      "ATTRACT, 255,255,255, 1.0, 1.0, 0.4,0.5, 0.125, 20, 0.2, TOCURVE, 2, 1, 0, 0",
      "ATTRACT, 255,255,255, 1.0, 1.0, 0.6,0.4, 0.2, 70, 0.3, TOCURVE, 3, 1, 0.5, -2, 0.25",
      "ATTRACT, 255,255,255, 1.0, 1.0, 0.5,0.5, 0.125, 140, 0.25, TOCURVE, 1, 0.3, 0.1",
  };
  constexpr int n = 3;
  // Each band alone: its tables, then its grid.
  int64_t table_work = 0, grid_work[n];
  size_t table_bytes = 0, grid_bytes[n];
  for (int i = 0; i < n; ++i) {
    SearchProbe p;
    ASSERT_EQ(p.parse_line(lines[i]), 0) << lines[i];
    CA_BUDGET budget;
    ASSERT_TRUE(p.prepare_within(budget, w, h, nullptr, 250.0, 0));
    EXPECT_EQ(p.grid, nullptr) << "the grid waits for every table";
    const int64_t work_before = budget.work_left();
    const size_t bytes_before = budget.bytes_left();
    table_work += CA_BUDGET::document_work - work_before;
    table_bytes += CA_BUDGET::document_bytes - bytes_before;
    p.prepare_faster_within(budget, w, h);
    ASSERT_NE(p.grid, nullptr) << lines[i];
    grid_work[i] = work_before - budget.work_left();
    grid_bytes[i] = bytes_before - budget.bytes_left();
    ASSERT_GT(grid_bytes[i], 0u);
  }
  struct Case {
    const char* what;
    int64_t work;
    size_t bytes;
    bool grids[n];
  };
  const Case cases[] = {
      {"room for the tables alone", table_work, table_bytes, {false, false, false}},
      {"work for the first grid", table_work + grid_work[0], CA_BUDGET::document_bytes,
       {true, false, false}},
      {"memory for the first grid", CA_BUDGET::document_work, table_bytes + grid_bytes[0],
       {true, false, false}},
      {"room for all", CA_BUDGET::document_work, CA_BUDGET::document_bytes, {true, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SearchProbe bands[n];
    CA_BUDGET budget(c.work, c.bytes);
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(bands[i].parse_line(lines[i]), 0);
      ASSERT_TRUE(bands[i].prepare_within(budget, w, h, nullptr, 250.0, i));
    }
    for (SearchProbe& band : bands) band.prepare_faster_within(budget, w, h);
    int64_t work = table_work;
    size_t bytes = table_bytes;
    for (int i = 0; i < n; ++i) {
      EXPECT_FALSE(bands[i].left_out()) << i;
      EXPECT_EQ(bands[i].grid != nullptr, c.grids[i]) << i;
      if (bands[i].grid != nullptr) {
        work += grid_work[i];
        bytes += grid_bytes[i];
      }
    }
    EXPECT_EQ(c.work - budget.work_left(), work);
    EXPECT_EQ(c.bytes - budget.bytes_left(), bytes);
    EXPECT_LE(work, c.work);
    EXPECT_LE(bytes, c.bytes);
  }
}

}  // namespace
