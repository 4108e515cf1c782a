// The ellipse ring's table is worked out on every core, only where a pixel
// can read it and the band can reach, and shared between ellipses of the
// same shape. These tests hold it to the plain table: every cell of the
// quadrant walked one after the other, exactly as the attractor describes
// it. Distances and pixels must agree to the last bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "model/ca_budget.h"
#include "model/ca_ellipsep.h"
#include "tests/model/thread_helpers.h"
#include "tests/same_bits.h"

namespace {

struct TableProbe : CA_ELLIPSEP {
  using CA_ELLIPSEP::angle_rad;
  using CA_ELLIPSEP::bound;
  using CA_ELLIPSEP::cell;
  using CA_ELLIPSEP::cx;
  using CA_ELLIPSEP::cy;
  using CA_ELLIPSEP::plan_only;
  using CA_ELLIPSEP::radius;
  using CA_ELLIPSEP::semi_a;
  using CA_ELLIPSEP::semi_b;
  using CA_ELLIPSEP::table;
  using CA_ELLIPSEP::table_failed;
  using CA_ELLIPSEP::table_h;
  using CA_ELLIPSEP::table_w;

  double distance(int x, int y) override {
    return plain.empty() ? CA_ELLIPSEP::distance(x, y) : plain_distance(x, y);
  }

  // The outline samples, a quarter of the outline about a pixel apart.
  void make_samples(std::vector<double>& xs, std::vector<double>& ys) const {
    const double step = 2.0 / (semi_a + semi_b);
    const int count = static_cast<int>(std::ceil(CA_PI / (2.0 * step)));
    xs.resize(count);
    ys.resize(count);
    for (int k = 0; k < count; ++k) {
      xs[k] = std::cos(k * step) * semi_a;
      ys[k] = std::sin(k * step) * semi_b;
    }
  }

  // The whole table, one cell after the other, each found by the walk from
  // the best of three seeds.
  void build_plain() {
    std::vector<double> xs, ys;
    make_samples(xs, ys);
    plain.assign(static_cast<size_t>(table_w) * table_h, 0.0);
    for (int row = 0; row < table_h; ++row) {
      for (int col = 0; col < table_w; ++col) {
        plain[static_cast<size_t>(row) * table_w + col] = plain_walk(col, row, xs, ys);
      }
    }
  }

  static double plain_walk(double col, double row, const std::vector<double>& xs,
                           const std::vector<double>& ys) {
    const int count = static_cast<int>(xs.size());
    auto dist = [&](int k) {
      return std::sqrt((col - xs[k]) * (col - xs[k]) + (row - ys[k]) * (row - ys[k]));
    };
    const int mid = count / 2, last = count - 1;
    const double d0 = dist(0), dm = dist(mid), dl = dist(last);
    double best = dm <= d0 ? dm : d0;
    if (dl < best) best = dl;
    int k = 0;
    if (dm == best) k = mid;
    if (dl == best) k = last;
    int direction = 0;
    if (k == last) {
      direction = -1;
    } else if (k == 0) {
      direction = 1;
    } else {
      const double dn = dist(k + 1), dp = dist(k - 1);
      if (dn < dp && dn < d0) direction = 1;
      else if (dp < dn && dp < d0) direction = -1;
    }
    while (direction != 0) {
      k += direction;
      if (k < 0 || k >= count) break;
      if (dist(k) < best) best = dist(k);
      else break;
    }
    return best;
  }

  // The look-up as described for the attractor, in the plain table.
  double plain_distance(int x, int y) const {
    if (table_failed) return radius + 1;
    const double dx = x - cx, dy = y - cy;
    const double d = std::sqrt(dx * dx + dy * dy);
    if (bound < d) return radius + 1;
    double u = 0.0, v = 0.0;
    if (d != 0.0) {
      double theta = dy >= 0.0 ? std::acos(dx / d) : CA_TWO_PI - std::acos(dx / d);
      theta -= angle_rad;
      if (theta < 0.0) theta += CA_TWO_PI;
      u = std::fabs(std::cos(theta) * d);
      v = std::fabs(std::sin(theta) * d);
    }
    if (!(std::ceil(u) < table_w) || !(std::ceil(v) < table_h)) return radius + 1;
    const double fu = std::floor(u), fv = std::floor(v);
    const long iu = static_cast<long>(u - fu >= 0.5 ? fu + 1 : fu);
    const long iv = static_cast<long>(v - fv >= 0.5 ? fv + 1 : fv);
    return plain[static_cast<size_t>(iv) * table_w + iu];
  }

  // What a pixel receives with the plain table, through the weight every
  // point-derived attractor shares.
  CA_ACCUM plain_pixel(int x, int y) {
    CA_ACCUM acc;
    CA_POINT::contribute(x, y, acc);
    return acc;
  }

  std::vector<double> plain;
};

std::string line_with(const std::string& tail) {
  return "ABSORB, 200,100,50, 0.8, 1.5, " + tail;
}

// Prepares probe with the line; fills plain from a second attractor of the
// same line and canvas, so that the probe's own look-ups stay the fast ones.
void compare_every_pixel(const std::string& tail, int w, int h, int step) {
  TableProbe fast;
  ASSERT_EQ(fast.parse_line(line_with(tail)), 0) << tail;
  ASSERT_TRUE(fast.prepare(w, h, nullptr, 250.0, 0)) << tail;
  ASSERT_FALSE(fast.table_failed) << tail;
  TableProbe plain;
  ASSERT_EQ(plain.parse_line(line_with(tail)), 0);
  ASSERT_TRUE(plain.prepare(w, h, nullptr, 250.0, 0));
  plain.build_plain();
  int drawn = 0;
  for (int y = 0; y < h; y += step) {
    for (int x = 0; x < w; x += step) {
      const double d = fast.distance(x, y);
      const double expected = plain.plain_distance(x, y);
      ASSERT_TRUE(same_bits(d, expected))
          << tail << " on " << w << "x" << h << " at " << x << "," << y << ": " << d
          << " against " << expected;
      CA_ACCUM acc;
      fast.contribute(x, y, acc);
      ASSERT_TRUE(same_pixel(acc, plain.plain_pixel(x, y)))
          << tail << " on " << w << "x" << h << " at " << x << "," << y;
      if (acc.r != 0.0) ++drawn;
    }
  }
  // Every cell of the table, kept or not, holds the plain table's value.
  if (static_cast<size_t>(fast.table_w) * fast.table_h <= 250000) {
    for (int row = 0; row < fast.table_h; ++row) {
      for (int col = 0; col < fast.table_w; ++col) {
        ASSERT_TRUE(same_bits(fast.cell(col, row),
                              plain.plain[static_cast<size_t>(row) * fast.table_w + col]))
            << tail << " cell " << col << "," << row;
      }
    }
  }
}

TEST(EllipseTable, PixelsMatchThePlainTable) {
  struct Case {
    const char* tail;  // pos_x, pos_y, size_x, size_y, angle, size
    int w, h, step;
  };
  const Case cases[] = {
      {"0.5,0.5, 0.5,0.5, 0, 0.25", 400, 400, 1},       // the default: table 200 x 200
      {"0.5,0.5, 0.5,0.25, 30, 0.25", 320, 240, 1},     // turned
      {"0.5,0.5, 0.5,0.3, 20, 0.01", 300, 300, 1},      // a thin band
      {"0.5,0.5, 0.9,0.2, -75, 0.004", 257, 190, 1},    // thinner than a pixel
      {"0.5,0.5, 1.2,1.2, 45, 0.6", 200, 150, 1},       // a band wider than the canvas
      {"0.2,0.8, 1.5,0.4, 170, 0.3", 211, 173, 1},      // off centre, beyond the edges
      {"1.3,-0.4, 0.6,0.6, 0, 0.5", 160, 120, 1},       // centre outside the canvas
      {"0.5,0.5, 3,3, 0, 0.1", 160, 120, 1},            // an outline beyond the canvas
      {"0.5,0.5, 40,0.3, 10, 0.05", 120, 90, 1},        // long and flat
      {"0.5,0.5, 0,0, 0, 0.2", 100, 80, 1},             // half-axes of 0 become 1
      {"0.5,0.5, -0.5,0.9, 0, 0.25", 100, 80, 1},       // a negative half-axis
      {"0.5,0.5, 0.5,0.5, 0, -0.25", 100, 80, 1},       // a negative band
      {"0.5,0.5, 0.5,0.5, 0, 0", 100, 80, 1},           // no band at all
      {"0.5,0.5, 0.5,0.5, 1e-7, 0.25", 1, 1, 1},
      {"0.5,0.5, 0.5,0.5, 12, 0.25", 1, 200, 1},
      {"0.3,0.5, 0.7,0.5, 100, 0.1", 200, 1, 1},
      {"0.5,0.5, 0.5,0.3, 20, 0.01", 2048, 2048, 37},
  };
  for (const Case& c : cases) compare_every_pixel(c.tail, c.w, c.h, c.step);
}

// Prepared within a budget that lends threads, the cells are worked out on
// them as well: the same cells and pixels as the plain table, with the
// progress heard on the preparing thread only, and a stop there obeyed.
TEST(EllipseTable, CellsWorkedOutOnHelpersMatchThePlainTable) {
  static std::thread::id preparing;
  static int reports;
  static int stop_at;
  preparing = std::this_thread::get_id();
  auto on_preparing_thread = [](int, int, int) {
    EXPECT_EQ(std::this_thread::get_id(), preparing);
    return ++reports != stop_at;
  };
  const char* const tail = "0.45,0.55, 0.8,0.5, 37, 0.2";
  const int w = 300, h = 240;
  // Planned only, so that no table of the shape is alive to be shared.
  TableProbe plain;
  ASSERT_EQ(plain.parse_line(line_with(tail)), 0);
  plain.plan_only = true;
  ASSERT_TRUE(plain.prepare(w, h, nullptr, 250.0, 0));
  plain.build_plain();
  for (const int threads : {1, 3}) {
    SCOPED_TRACE(threads);
    THREAD_HELPERS helpers;
    CA_BUDGET budget;
    budget.lend_helpers(&helpers, threads);
    TableProbe spread;
    ASSERT_EQ(spread.parse_line(line_with(tail)), 0);
    reports = 0;
    stop_at = 0;
    ASSERT_TRUE(spread.prepare_within(budget, w, h, on_preparing_thread, 0.0, 0));
    EXPECT_EQ(helpers.started, threads);
    EXPECT_GE(reports, 2);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        ASSERT_TRUE(same_bits(spread.distance(x, y), plain.plain_distance(x, y))) << x << "," << y;
        CA_ACCUM acc;
        spread.contribute(x, y, acc);
        ASSERT_TRUE(same_pixel(acc, plain.plain_pixel(x, y))) << x << "," << y;
      }
    }
    // Stopped at the third report: nothing kept, and built anew next time.
    TableProbe stopped;
    ASSERT_EQ(stopped.parse_line(line_with("0.45,0.55, 0.8,0.5, 37, 0.21")), 0);
    CA_BUDGET again;
    again.lend_helpers(&helpers, threads);
    reports = 0;
    stop_at = 3;
    EXPECT_FALSE(stopped.prepare_within(again, w, h, on_preparing_thread, 0.0, 0));
    EXPECT_TRUE(stopped.table_failed);
    EXPECT_EQ(stopped.table, nullptr);
  }
}

// The walk passes over long runs of samples where every one is nearer
// than the last; on outlines of thousands of samples it must still end
// where the walk one sample at a time ends. The canvas is small, so that
// most cells are worked out only when asked for.
TEST(EllipseTable, LongWalksMatchThePlainWalk) {
  const char* const tails[] = {
      "0.5,0.5, 64,85, 0, 0.5",       // a circle of 2048 pixels, band as wide
      "0.5,0.5, 512,8.5, 0, 0.5",     // long and flat
      "0.5,0.5, 9,200, 0, 0.05",      // tall and thin
      "0.5,0.5, -30,90, 0, 0.3",      // a negative half-axis
      "0.5,0.5, 1300,1, 0, 0.01",     // 33000 samples
      "0.5,0.5, 20,60, 0, 0.2",       // taller than wide
      "0.5,0.5, 60,20, 0, 0.2",       // wider than tall
  };
  unsigned seed = 7;
  auto next = [&](unsigned range) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % range);
  };
  for (const char* tail : tails) {
    TableProbe e;
    ASSERT_EQ(e.parse_line(line_with(tail)), 0) << tail;
    ASSERT_TRUE(e.prepare(64, 48, nullptr, 250.0, 0)) << tail;
    ASSERT_FALSE(e.table_failed) << tail;
    std::vector<double> xs, ys;
    e.make_samples(xs, ys);
    for (int i = 0; i < 4000; ++i) {
      // Cells all over the table, and a share near the outline.
      int col = next(static_cast<unsigned>(e.table_w));
      int row = next(static_cast<unsigned>(e.table_h));
      if (i % 2 == 1) {
        const size_t k = static_cast<size_t>(next(static_cast<unsigned>(xs.size())));
        col = std::min(e.table_w - 1, std::max(0, static_cast<int>(std::fabs(xs[k])) + next(9) - 4));
        row = std::min(e.table_h - 1, std::max(0, static_cast<int>(std::fabs(ys[k])) + next(9) - 4));
      }
      ASSERT_TRUE(same_bits(e.cell(col, row), TableProbe::plain_walk(col, row, xs, ys)))
          << tail << " cell " << col << "," << row;
    }
    // Cells along the normals of the samples around the middle seed and
    // the half right angle, where the walks are shortest and the runs
    // hardest to judge.
    const int mid = static_cast<int>(xs.size()) / 2;
    for (int k = std::max(1, mid - 60); k < std::min<int>(xs.size() - 1, mid + 60); ++k) {
      const double nx = xs[k] / (e.semi_a * e.semi_a), ny = ys[k] / (e.semi_b * e.semi_b);
      const double len = std::sqrt(nx * nx + ny * ny);
      for (double out = -60.0; out <= 60.0; out += 3.0) {
        const int col = static_cast<int>(std::lround(xs[k] + out * nx / len));
        const int row = static_cast<int>(std::lround(ys[k] + out * ny / len));
        if (col < 0 || row < 0 || col >= e.table_w || row >= e.table_h) continue;
        ASSERT_TRUE(same_bits(e.cell(col, row), TableProbe::plain_walk(col, row, xs, ys)))
            << tail << " cell " << col << "," << row;
      }
    }
  }
}

// Moving the ellipse keeps its table while the cells the new place needs
// are kept; where they are not, the table is built again, and the pixels
// stay those of the plain table either way.
TEST(EllipseTable, MovedEllipseStillMatches) {
  TableProbe fast;
  ASSERT_EQ(fast.parse_line(line_with("0.5,0.5, 4,3, 25, 0.4")), 0);
  ASSERT_TRUE(fast.prepare(120, 90, nullptr, 250.0, 0));
  for (const double x : {0.5, 0.0, -2.0, 3.5, 0.5}) {
    fast.set_pos_x(x);
    ASSERT_TRUE(fast.prepare(120, 90, nullptr, 250.0, 0));
    TableProbe plain;
    ASSERT_EQ(plain.parse_line(line_with("0.5,0.5, 4,3, 25, 0.4")), 0);
    plain.set_pos_x(x);
    ASSERT_TRUE(plain.prepare(120, 90, nullptr, 250.0, 0));
    plain.build_plain();
    for (int y = 0; y < 90; ++y) {
      for (int px = 0; px < 120; ++px) {
        CA_ACCUM acc;
        fast.contribute(px, y, acc);
        ASSERT_TRUE(same_pixel(acc, plain.plain_pixel(px, y))) << x << " at " << px << "," << y;
      }
    }
  }
}

// Which lines are drawn and which are refused as beyond what a preparation
// may do ("(!)"), decided before any cell is worked out.
TEST(EllipseTable, LinesWithinAndBeyondTheBounds) {
  struct Case {
    const char* tail;  // pos_x, pos_y, size_x, size_y, angle, size
    int w, h;
    bool refused;
  };
  const Case cases[] = {
      // A ring on a 64 x 48 canvas that is 12800 x 9600 pixels wide with a
      // band of 1920: the canvas sees only the hollow inside.
      {".5,.5, 200,200, 0, 30", 64, 48, false},
      // 64000 pixels long and 24 high: the canvas sees its middle.
      {".5,.5, 1000,.5, 0, .08", 64, 48, false},
      {".5,.5, 1000,.5, 0, .08", 320, 240, true},    // 125713 outline samples
      {".5,.5, 200,200, 0, 30", 4096, 4096, true},   // outline samples by the million
      {"0.5,0.5, 0.5,0.5, 0, 0.25", 4096, 4096, false},
      {"0.5,0.5, 0.5,0.25, 30, 0.25", 4096, 4096, false},
      {"0.5,0.5, 1,1, 0, 0.5", 4096, 4096, false},
      {"0.5,0.5, 8,8, 0, 0.5", 4096, 4096, false},   // the band stays outside the canvas
      // Half a canvas of band around an outline twice the canvas wide: the
      // cells the canvas reads would take 26 million doubles.
      {"0,0, 2,2, 0, 1", 4096, 4096, true},
      // The same off the corner: 21 million cells that fit, but whose walks
      // would take too long.
      {"0.1,0.1, 2,2, 0, 1", 4096, 4096, true},
      // Centred, only the cells within half the diagonal are needed.
      {"0.5,0.5, 2,2, 0, 1", 4096, 4096, false},
      {"0.5,0.5, 30,30, 0, 1e-3", 4096, 4096, true},  // 96510 outline samples
      {"0.5,0.5, 0.5,0.5, 0, 1e4", 4, 4, true},       // a table of 40001 x 40001 cells
  };
  for (const Case& c : cases) {
    TableProbe e;
    ASSERT_EQ(e.parse_line(std::string("ATTRACT, 255,255,255, 1.0, 1.0, ") + c.tail), 0)
        << c.tail;
    // The decision alone; the cells of the large accepted tables would only
    // slow the test down.
    e.plan_only = true;
    ASSERT_TRUE(e.prepare(c.w, c.h, nullptr, 250.0, 0)) << c.tail;
    EXPECT_EQ(e.table_failed, c.refused) << c.tail << " on " << c.w << "x" << c.h;
    const std::string label = e.describe();
    EXPECT_EQ(label.substr(label.size() - 3), c.refused ? "(!)" : ") .") << c.tail;
    if (c.refused) {
      EXPECT_EQ(e.table, nullptr);
      CA_ACCUM acc;
      e.contribute(c.w / 2, c.h / 2, acc);
      EXPECT_EQ(acc.to_colour(), 0);
    }
  }
}

// A table accepted while only planning is built by the next preparation.
TEST(EllipseTable, PlannedTableIsBuiltNextTime) {
  TableProbe e;
  ASSERT_EQ(e.parse_line(line_with("0.5,0.5, 0.5,0.5, 0, 0.25")), 0);
  e.plan_only = true;
  ASSERT_TRUE(e.prepare(400, 400, nullptr, 250.0, 0));
  EXPECT_FALSE(e.table_failed);
  EXPECT_EQ(e.table, nullptr);
  EXPECT_EQ(e.distance(300, 200), e.radius + 1);
  e.plan_only = false;
  ASSERT_TRUE(e.prepare(400, 400, nullptr, 250.0, 0));
  EXPECT_NE(e.table, nullptr);
  EXPECT_EQ(e.distance(300, 200), 0.0);
}

// The same shape at the same size shares one table, however many lines
// hold it; another shape gets its own.
TEST(EllipseTable, SameShapeSharesOneTable) {
  std::vector<std::unique_ptr<TableProbe>> copies;
  for (int i = 0; i < 2000; ++i) {
    copies.push_back(std::make_unique<TableProbe>());
    // Position, angle, colour and strength do not enter the table.
    const std::string tail = std::to_string(0.3 + i * 1e-4) + ",0.5, 0.5,0.3, " +
                             std::to_string(i % 360) + ", 0.1";
    ASSERT_EQ(copies.back()->parse_line(line_with(tail)), 0);
    ASSERT_TRUE(copies.back()->prepare(320, 240, nullptr, 250.0, 0));
    ASSERT_EQ(copies.back()->table, copies.front()->table) << i;
  }
  TableProbe other;
  ASSERT_EQ(other.parse_line(line_with("0.5,0.5, 0.5,0.3, 0, 0.2")), 0);
  ASSERT_TRUE(other.prepare(320, 240, nullptr, 250.0, 0));
  EXPECT_NE(other.table, copies.front()->table);
  EXPECT_NE(other.table, nullptr);
  // The shared table outlives any one of its holders.
  const double at = copies.back()->distance(100, 100);
  copies.erase(copies.begin(), copies.end() - 1);
  EXPECT_EQ(copies.back()->distance(100, 100), at);
}

// Several threads asking for pixels at once see what one thread sees.
TEST(EllipseTable, ContributeFromSeveralThreads) {
  TableProbe e;
  ASSERT_EQ(e.parse_line(line_with("0.5,0.5, 0.7,0.4, 33, 0.08")), 0);
  ASSERT_TRUE(e.prepare(200, 150, nullptr, 250.0, 0));
  std::vector<CA_ACCUM> alone(200 * 150);
  for (int y = 0; y < 150; ++y) {
    for (int x = 0; x < 200; ++x) e.contribute(x, y, alone[y * 200 + x]);
  }
  std::vector<CA_ACCUM> together(200 * 150);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t]() {
      for (int y = t; y < 150; y += 4) {
        for (int x = 0; x < 200; ++x) e.contribute(x, y, together[y * 200 + x]);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (size_t i = 0; i < alone.size(); ++i) {
    ASSERT_TRUE(same_pixel(alone[i], together[i])) << i;
  }
}

}  // namespace
