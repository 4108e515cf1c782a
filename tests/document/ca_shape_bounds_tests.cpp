// Lines whose preparation could run away: an ellipse ring's table and the
// polynomial's samples and curve search are bounded by the work they do,
// whatever the line, the tables of a whole document by one budget, and many
// copies of one shape cost no more than one.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "document/ca_crew.h"
#include "document/ca_list.h"
#include "document/ca_memory_raster.h"
#include "model/ca_budget.h"
#include "model/ca_ellipsep.h"
#include "model/ca_polynomial.h"
#include "tests/model/progress_recorder.h"
#include "tests/same_bits.h"

namespace {

std::thread::id main_thread;
int reports = 0;
bool on_main_thread(int, int, int) {
  EXPECT_EQ(std::this_thread::get_id(), main_thread);
  ++reports;
  return true;
}

std::string label_end(const CA_LIST& list, int index) {
  const std::string label = list.describe(index);
  return label.substr(label.size() - 3);
}

// Each line is either prepared and drawn, or refused at once and marked
// "(!)"; refused lines draw nothing.
TEST(ShapeBounds, EllipseLinesDrawnOrRefused) {
  struct Case {
    const char* line;
    int w, h;
    bool refused;
  };
  const Case cases[] = {
      // Took minutes and hundreds of megabytes: the canvas sees only the
      // hollow inside a ring 12800 pixels wide.
      {"ELLIPSE, ATTRACT, 255, 255, 255, 1, 1, 0.5, 0.5, 200, 200, 0, 30", 64, 48, false},
      {"ELLIPSE,ATTRACT,255,255,0,1,1,.5,.5,1000,.5,0,.08", 64, 48, false},
      {"ELLIPSE,ATTRACT,255,255,0,1,1,.5,.5,1000,.5,0,.08", 640, 480, true},
      {"ELLIPSE, ATTRACT, 255, 255, 255, 1, 1, 0.5, 0.5, 200, 200, 0, 30", 640, 480, true},
      {"ELLIPSE,ATTRACT,255,255,255,1,1,0.5,0.5,0.5,0.5,0,0.25", 640, 480, false},
      {"ELLIPSE,ATTRACT,255,255,255,1,1,0.5,0.5,0.5,0.3,20,0.01", 1024, 1024, false},
  };
  main_thread = std::this_thread::get_id();
  for (const Case& c : cases) {
    CA_LIST list;
    ASSERT_EQ(list.add_line(c.line), 0) << c.line;
    reports = 0;
    ASSERT_TRUE(list.get(0)->prepare(c.w, c.h, on_main_thread, 0.0, 0)) << c.line;
    if (!c.refused) {
      EXPECT_GE(reports, 1);
    }
    EXPECT_EQ(label_end(list, 0), c.refused ? "(!)" : ") .") << c.line << " " << c.w;
    bool drew = false;
    for (int y = 0; y < c.h; y += 3) {
      for (int x = 0; x < c.w; x += 3) {
        CA_ACCUM acc;
        list.get(0)->contribute(x, y, acc);
        if (acc.to_colour() != 0) drew = true;
      }
    }
    if (c.refused) {
      EXPECT_FALSE(drew) << c.line;
    }
  }
}

// A long build reports from the thread that prepares, never from its
// helpers, and a stop there ends it.
TEST(ShapeBounds, ProgressStaysOnTheCallingThread) {
  main_thread = std::this_thread::get_id();
  CA_LIST list;
  ASSERT_EQ(list.add_line("ELLIPSE,ATTRACT,255,255,255,1,1,0.5,0.5,0.7,0.6,30,0.3"), 0);
  reports = 0;
  ASSERT_TRUE(list.get(0)->prepare(1500, 1500, on_main_thread, 0.0, 0));
  EXPECT_GE(reports, 2);
  static int calls;
  calls = 0;
  auto stop_second = [](int, int, int) {
    EXPECT_EQ(std::this_thread::get_id(), main_thread);
    return ++calls < 2;
  };
  static_cast<CA_ELLIPSEP*>(list.get(0))->set_size(0.31);
  EXPECT_FALSE(list.get(0)->prepare(1500, 1500, stop_second, 0.0, 0));
  EXPECT_EQ(label_end(list, 0), "(!)");
}

// Twenty thousand copies of one line hold one table between them.
TEST(ShapeBounds, CopiesOfOneEllipseShareItsTable) {
  const std::string line = "ELLIPSE,ATTRACT,255,255,255,1,1,0.5,0.5,0.5,0.5,0,0.25";
  const size_t before = CA_ELLIPSEP::all_tables_size();
  CA_LIST one;
  ASSERT_EQ(one.add_line(line), 0);
  ASSERT_TRUE(one.get(0)->prepare(320, 240, nullptr, 250.0, 0));
  const size_t single = CA_ELLIPSEP::all_tables_size() - before;
  EXPECT_GT(single, 0u);
  CA_LIST many;
  for (int i = 0; i < 20000; ++i) ASSERT_EQ(many.add_line(line), 0);
  for (int i = 0; i < many.count(); ++i) {
    ASSERT_TRUE(many.get(i)->prepare(320, 240, nullptr, 250.0, i));
  }
  EXPECT_EQ(CA_ELLIPSEP::all_tables_size() - before, single);
  EXPECT_EQ(label_end(many, 19999), ") .");
}

// Rings that differ only in their band: each wants a table of its own. The
// centre lies off the canvas, so the outline crosses it and every table
// holds cells the canvas reads.
std::vector<std::string> rings(int count, int first_band) {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) {
    lines.push_back("ELLIPSE, ATTRACT, 255, 255, 255, 1, 1, -1.5, 0.5, 4, 4, 0, 0." +
                    std::to_string(first_band + i));
  }
  return lines;
}

// Polynomial bands wide enough that each wants tables of about ten thousand
// columns at 64 x 48 (the band is 4 800 pixels wide); they differ in their
// constant term only, so each costs the same. Colour, strength and fade
// cost nothing: full white at exponent 1 is all but even across the canvas.
std::vector<std::string> wide_bands(int count, int first_term,
                                    const char* mode = "TOFUNCTIONVALUE",
                                    const char* colour_and_fade = "255, 255, 255, 1, 1") {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) {
    lines.push_back("POLYNOMIAL, ATTRACT, " + std::string(colour_and_fade) +
                    ", 0.5, 0.5, 0.125, 0, 100, " + std::string(mode) + ", 2, 1, 0, " +
                    std::to_string(first_term + i));
  }
  return lines;
}

std::vector<int> from(int first, int past_last) {
  std::vector<int> out;
  for (int i = first; i < past_last; ++i) out.push_back(i);
  return out;
}

// The work and memory one line's table takes alone, as a budget counts them.
void cost_alone(const std::string& line, int w, int h, int64_t& work, size_t& bytes) {
  CA_LIST list;
  ASSERT_EQ(list.add_line(line), 0) << line;
  CA_BUDGET budget;
  ASSERT_TRUE(list.get(0)->prepare_within(budget, w, h, nullptr, 250.0, 0));
  ASSERT_FALSE(list.get(0)->left_out()) << line;
  work = CA_BUDGET::document_work - budget.work_left();
  bytes = CA_BUDGET::document_bytes - budget.bytes_left();
}

// Pixels and the lines left out, as a render of the document shows them.
struct Rendered {
  std::vector<int> pixels;
  std::vector<int> left_out;
};

Rendered render(CA_LIST& list, int w, int h) {
  CA_MEMORY_RASTER raster(w, h);
  EXPECT_EQ(list.render_all(raster, 0.0, nullptr, 250.0, nullptr, 250.0), 0);
  return Rendered{raster.pixels(), list.left_out()};
}

// The lines left out are marked "(!)" in the list and add nothing anywhere.
void expect_marked_and_blank(CA_LIST& list, const std::vector<int>& left_out, int w, int h) {
  for (int i : left_out) {
    EXPECT_EQ(label_end(list, i), "(!)") << i;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        CA_ACCUM acc;
        list.get(i)->contribute(x, y, acc);
        ASSERT_EQ(acc.to_colour(), 0) << i << " at " << x << "," << y;
      }
    }
  }
}

void set_lines(CA_LIST& list, const std::vector<std::string>& lines, int64_t work, size_t bytes) {
  list.clear();
  list.set_table_budget(work, bytes);
  for (const std::string& line : lines) ASSERT_EQ(list.add_line(line), 0) << line;
}

// The tables of a document's lines share one budget: lines are prepared in
// order until it is spent, and the ones after are left out and draw
// nothing, marked "(!)", whether the work or the memory runs out first.
TEST(ShapeBounds, OneBudgetForAllTheDocumentsTables) {
  const int w = 32, h = 24;
  const std::vector<std::string> lines = rings(12, 30);
  int64_t work = 0;
  size_t bytes = 0;
  cost_alone(lines.back(), w, h, work, bytes);  // the widest band costs most
  ASSERT_GT(work, 0);
  ASSERT_GT(bytes, 0u);
  struct Case {
    const char* what;
    int64_t work;
    size_t bytes;
  };
  const Case cases[] = {
      {"work for three", 3 * work + work / 2, CA_BUDGET::document_bytes},
      {"memory for three", CA_BUDGET::document_work, 3 * bytes + bytes / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t tables_before = CA_ELLIPSEP::all_tables_size();
    CA_LIST list;
    set_lines(list, lines, c.work, c.bytes);
    const Rendered got = render(list, w, h);
    // At least three fit; most do not.
    ASSERT_FALSE(got.left_out.empty());
    EXPECT_GE(got.left_out.front(), 3);
    EXPECT_LE(lines.size() - got.left_out.size(), 6u);
    EXPECT_LE(CA_ELLIPSEP::all_tables_size() - tables_before, c.bytes);
    expect_marked_and_blank(list, got.left_out, w, h);
    // The next render of the same document leaves out the same lines.
    EXPECT_EQ(render(list, w, h).left_out, got.left_out);
  }
}

// Copies of one line share its table and count once, however many there
// are: an ellipse ring's, a polynomial band's.
TEST(ShapeBounds, SharedTablesCountOnce) {
  for (const std::string& line : {rings(1, 40).front(), wide_bands(1, 0).front()}) {
    SCOPED_TRACE(line);
    int64_t work = 0;
    size_t bytes = 0;
    cost_alone(line, 64, 48, work, bytes);
    CA_LIST list;
    set_lines(list, std::vector<std::string>(100, line), work + work / 2, bytes + bytes / 2);
    EXPECT_TRUE(render(list, 64, 48).left_out.empty());
    EXPECT_NE(label_end(list, 99), "(!)");
  }
}

// The edited document renders as a fresh document of its lines does, with
// the same budget: the same lines left out and the same pixels.
void expect_as_fresh(CA_LIST& edited, int64_t work, size_t bytes, int w, int h, const char* step) {
  SCOPED_TRACE(step);
  CA_LIST fresh;
  std::vector<std::string> now;
  for (int i = 0; i < edited.count(); ++i) now.push_back(edited.get_line(i));
  set_lines(fresh, now, work, bytes);
  const Rendered expected = render(fresh, w, h);
  const Rendered got = render(edited, w, h);
  // A picture of one colour would match whatever the edited one drew wrong.
  const std::set<int> colours(expected.pixels.begin(), expected.pixels.end());
  EXPECT_GT(colours.size(), 10u);
  EXPECT_EQ(got.left_out, expected.left_out);
  EXPECT_TRUE(got.pixels == expected.pixels);
}

// However a document came to be - lines removed, bands widened, the canvas
// resized - its render shows what a fresh document of the same lines shows.
TEST(ShapeBounds, EditedDocumentDrawsAsAFreshOne) {
  const int w = 32, h = 24;
  std::vector<std::string> lines = rings(8, 40);
  int64_t work = 0;
  size_t bytes = 0;
  cost_alone(lines.back(), w, h, work, bytes);
  const int64_t budget_work = 3 * work + work / 2;
  const size_t budget_bytes = CA_BUDGET::document_bytes;

  CA_LIST edited;
  set_lines(edited, lines, budget_work, budget_bytes);
  render(edited, w, h);
  auto same_as_fresh = [&](int at_w, int at_h, const char* step) {
    expect_as_fresh(edited, budget_work, budget_bytes, at_w, at_h, step);
  };
  same_as_fresh(w, h, "as loaded");
  // Lines that found no room get their tables once earlier lines go.
  ASSERT_EQ(edited.remove(0), 0);
  ASSERT_EQ(edited.remove(0), 0);
  same_as_fresh(w, h, "two removed");
  // A wider band takes more, and a later line that had a table may lose it.
  static_cast<CA_ELLIPSEP*>(edited.get(0))->set_size(0.6);
  same_as_fresh(w, h, "first band widened");
  static_cast<CA_ELLIPSEP*>(edited.get(0))->set_size(0.2);
  same_as_fresh(w, h, "first band narrowed");
  same_as_fresh(w + 4, h + 3, "canvas resized");
}

// Polynomial tables take from the same budget as the ellipse rings: the lines
// are prepared in order until it is spent, whether the work or the memory
// runs out first, and the ones after draw nothing, marked "(!)".
TEST(ShapeBounds, PolynomialsAndRingsShareTheBudget) {
  const int w = 64, h = 48;
  const std::vector<std::string> bands = wide_bands(6, 0);
  const std::vector<std::string> ring_lines = rings(2, 30);
  int64_t band_work = 0, ring_work[2] = {0, 0};
  size_t band_bytes = 0, ring_bytes[2] = {0, 0};
  cost_alone(bands[0], w, h, band_work, band_bytes);
  for (int i = 0; i < 2; ++i) cost_alone(ring_lines[i], w, h, ring_work[i], ring_bytes[i]);
  ASSERT_GT(band_work, 0);
  ASSERT_EQ(band_bytes, CA_POLYNOMIAL::tables_bytes(9682, 2));
  std::vector<std::string> lines = ring_lines;
  lines.insert(lines.end(), bands.begin(), bands.end());
  struct Case {
    const char* what;
    int64_t work;
    size_t bytes;
  };
  const Case cases[] = {
      {"work for the rings and three bands",
       ring_work[0] + ring_work[1] + 3 * band_work + band_work / 2, CA_BUDGET::document_bytes},
      {"memory for the rings and three bands", CA_BUDGET::document_work,
       ring_bytes[0] + ring_bytes[1] + 3 * band_bytes + band_bytes / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CA_LIST list;
    set_lines(list, lines, c.work, c.bytes);
    const Rendered got = render(list, w, h);
    EXPECT_EQ(got.left_out, from(5, 8));
    expect_marked_and_blank(list, got.left_out, w, h);
    EXPECT_NE(label_end(list, 4), "(!)");
    EXPECT_EQ(render(list, w, h).left_out, got.left_out);
    // With the rings gone their share goes to the bands.
    ASSERT_EQ(list.remove(0), 0);
    ASSERT_EQ(list.remove(0), 0);
    const int64_t fit = c.bytes == CA_BUDGET::document_bytes
                            ? c.work / band_work
                            : static_cast<int64_t>(c.bytes / band_bytes);
    EXPECT_EQ(render(list, w, h).left_out, from(static_cast<int>(std::min<int64_t>(fit, 6)), 6));
  }
}

// The grids of nearest points only make the bands come faster: a document
// whose bands' tables fill its budget draws every band, on any number of
// threads the same pixels as with room for the grids too.
TEST(ShapeBounds, GridsNeverLeaveATableOut) {
  const int w = 96, h = 72;
  const std::vector<std::string> lines = {
      "POLYNOMIAL, ATTRACT, 255, 0, 0, 1, 1, 0.4, 0.5, 0.125, 20, 0.2, TOCURVE, 2, 1, 0, 0",
      "POLYNOMIAL, ATTRACT, 0, 255, 0, 1, 1, 0.6, 0.4, 0.2, 70, 0.3, TOCURVE, 3, 1, 0.5, -2, 0.25",
      "POLYNOMIAL, ATTRACT, 0, 0, 255, 1, 1, 0.5, 0.5, 0.125, 140, 0.25, TOCURVE, 1, 0.3, 0.1",
  };
  int64_t work = 0;
  size_t bytes = 0;
  for (const std::string& line : lines) {
    int64_t line_work = 0;
    size_t line_bytes = 0;
    cost_alone(line, w, h, line_work, line_bytes);
    work += line_work;
    bytes += line_bytes;
  }
  CA_LIST roomy;
  set_lines(roomy, lines, CA_BUDGET::document_work, CA_BUDGET::document_bytes);
  const Rendered expected = render(roomy, w, h);
  ASSERT_TRUE(expected.left_out.empty());
  for (const int threads : {1, 2, 3}) {
    SCOPED_TRACE(threads);
    CA_LIST tight;
    set_lines(tight, lines, work, bytes);
    tight.set_render_threads(threads);
    for (int round = 0; round < 2; ++round) {  // and again, with what it kept
      const Rendered got = render(tight, w, h);
      EXPECT_TRUE(got.left_out.empty());
      EXPECT_TRUE(got.pixels == expected.pixels);
    }
  }
}

// Bands that differ only in what the tables do not depend on (their place
// across the axis, their mode) share one set of tables, counted once, and
// each still draws as it would alone: the same pixels as the
// one-pixel-at-a-time contributions, which keep nothing between pixels.
TEST(ShapeBounds, BandsOfOneCurveShareTheirTables) {
  int64_t work = 0;
  size_t bytes = 0;
  // Along the rows, with their centres on quarters of a pixel, so that the
  // rows are drawn through the envelopes each thread keeps.
  const std::vector<std::string> lines = {
      "POLYNOMIAL, ATTRACT, 255, 0, 0, 1, 1, 0.5, 0.4, 0.125, 0, 0.2, TOCURVE, 2, 1, 0, 0",
      "POLYNOMIAL, ATTRACT, 0, 255, 0, 1, 1, 0.5, 0.6, 0.125, 0, 0.2, TOCURVE, 2, 1, 0, 0",
      "POLYNOMIAL, ATTRACT, 0, 0, 255, 1, 1, 0.5, 0.6, 0.125, 0, 0.2, TOFUNCTIONVALUE, 2, 1, 0, 0",
  };
  const int w = 40, h = 30;
  cost_alone(lines[0], w, h, work, bytes);
  for (const int threads : {1, 3}) {
    SCOPED_TRACE(threads);
    CA_LIST list;
    set_lines(list, lines, work, bytes);
    list.set_render_threads(threads);
    const Rendered got = render(list, w, h);
    ASSERT_TRUE(got.left_out.empty());
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        CA_ACCUM acc;
        for (int i = 0; i < list.count(); ++i) list.get(i)->contribute(x, y, acc);
        ASSERT_EQ(got.pixels[static_cast<size_t>(y) * w + x], acc.to_colour()) << x << "," << y;
      }
    }
  }
}

// However a document of bands came to be, it draws as a fresh one. Dim
// bands whose weight falls fast near the curve (exponent 0.1), so that their
// sums neither clamp to white nor lie even across the canvas: the pixels
// show which bands drew and where their curves lie.
TEST(ShapeBounds, EditedBandsDrawAsFreshOnes) {
  const int w = 64, h = 48;
  const std::vector<std::string> lines = wide_bands(8, 0, "TOCURVE", "200, 120, 40, 0.5, 0.1");
  int64_t work = 0;
  size_t bytes = 0;
  cost_alone(lines.back(), w, h, work, bytes);
  const int64_t budget_work = CA_BUDGET::document_work;
  const size_t budget_bytes = 3 * bytes + bytes / 2;
  CA_LIST edited;
  set_lines(edited, lines, budget_work, budget_bytes);
  EXPECT_EQ(render(edited, w, h).left_out, from(3, 8));
  auto same_as_fresh = [&](int at_w, int at_h, const char* step) {
    expect_as_fresh(edited, budget_work, budget_bytes, at_w, at_h, step);
  };
  same_as_fresh(w, h, "as loaded");
  ASSERT_EQ(edited.remove(1), 0);
  same_as_fresh(w, h, "one removed");
  // A narrower band needs fewer columns, a wider one more.
  static_cast<CA_POLYNOMIAL*>(edited.get(0))->set_size(0.3);
  same_as_fresh(w, h, "first band narrowed");
  static_cast<CA_POLYNOMIAL*>(edited.get(0))->set_size(150);
  same_as_fresh(w, h, "first band widened");
  static_cast<CA_POLYNOMIAL*>(edited.get(2))->set_coefficient(0, 0.0);
  same_as_fresh(w, h, "a curve changed");
  // A copy of a band left out, put first: both draw from one set of tables.
  ASSERT_EQ(edited.insert_line(0, edited.get_line(edited.count() - 1)), 0);
  same_as_fresh(w, h, "a left-out band copied to the front");
  EXPECT_TRUE(render(edited, w, h).left_out.back() != edited.count() - 1);
  same_as_fresh(w + 8, h + 6, "canvas resized");
}

// A line whose samples alone would take minutes - the highest degree over
// the most columns - is refused at once, in a document or alone.
TEST(ShapeBounds, CurvesBeyondTheWorkLimitAreRefused) {
  EXPECT_GT(CA_POLYNOMIAL::tables_work(CA_POLYNOMIAL::max_samples, CA_POLYNOMIAL::max_degree),
            CA_POLYNOMIAL::max_work);
  std::string line = "POLYNOMIAL,ATTRACT,255,255,255,1,1,0.5,0.5,0.125,0,1300,TOCURVE,65535";
  for (int i = 0; i <= 65535; ++i) line += ",1";
  CA_LIST list;
  ASSERT_EQ(list.add_line(line), 0);
  ASSERT_TRUE(list.get(0)->prepare(64, 48, nullptr, 250.0, 0));
  EXPECT_TRUE(list.get(0)->left_out());
  EXPECT_EQ(label_end(list, 0), "(!)");
  EXPECT_EQ(render(list, 64, 48).left_out, std::vector<int>{0});
  // The same curve over a narrow band is drawn.
  static_cast<CA_POLYNOMIAL*>(list.get(0))->set_size(0.1);
  EXPECT_TRUE(render(list, 64, 48).left_out.empty());
}

class SpreadSampling : public ProgressTest {};

bool same_values(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!same_bits(a[i], b[i])) return false;
  }
  return true;
}

// Reaches the samples of a polynomial.
class SampledBand : public CA_POLYNOMIAL {
 public:
  std::vector<double> values() const {
    std::vector<double> out;
    for (int i = 0; i < sample_count; ++i) {
      out.push_back(samples[i].value);
      out.push_back(samples[i].lower);
      out.push_back(samples[i].upper);
    }
    return out;
  }
};

// A curve of high degree is sampled on the helpers the budget lends as well:
// the same samples as on one thread, the progress heard on the preparing
// thread only, and a stop there obeyed.
TEST_F(SpreadSampling, SameSamplesProgressOnTheCallingThread) {
  // A unit of a hundred canvases keeps every power finite.
  std::string line =
      "ATTRACT, 255, 255, 255, 1, 1, 0.5, 0.5, 100, 0, 100, TOCURVE, 600";
  for (int i = 0; i <= 600; ++i) line += i % 2 == 0 ? ", 1e-3" : ", -2.5e-4";
  std::vector<double> alone;
  {
    SampledBand band;
    ASSERT_EQ(band.parse_line(line), 0);
    ASSERT_TRUE(band.prepare(64, 48, nullptr, 250.0, 0));
    ASSERT_FALSE(band.left_out());
    alone = band.values();
  }
  ASSERT_EQ(alone.size(), 3u * 9682u);

  main_thread = std::this_thread::get_id();
  auto on_main = [](int remaining, int type, int index) {
    EXPECT_EQ(std::this_thread::get_id(), main_thread);
    return record_progress(remaining, type, index);
  };
  CA_CREW crew;
  {
    SampledBand band;
    ASSERT_EQ(band.parse_line(line), 0);
    CA_BUDGET budget;
    budget.lend_helpers(&crew, 3);
    ASSERT_TRUE(band.prepare_within(budget, 64, 48, on_main, 0.0, 2));
    EXPECT_TRUE(same_values(band.values(), alone));
    ASSERT_GE(seen.remaining.size(), 3u);
    EXPECT_EQ(seen.remaining.front(), 2 * 9682 - 1);
    for (size_t i = 1; i < seen.remaining.size(); ++i) {
      EXPECT_LT(seen.remaining[i], seen.remaining[i - 1]);
    }
    EXPECT_EQ(seen.indices.front(), 2);
  }

  // Stopped while sampling: nothing drawn, and nothing kept for others.
  seen = ProgressReports();
  seen.stop_at_call = 2;
  SampledBand stopped;
  ASSERT_EQ(stopped.parse_line(line), 0);
  CA_BUDGET budget;
  budget.lend_helpers(&crew, 3);
  EXPECT_FALSE(stopped.prepare_within(budget, 64, 48, on_main, 0.0, 0));
  EXPECT_TRUE(stopped.left_out());
  seen = ProgressReports();
  SampledBand again;
  ASSERT_EQ(again.parse_line(line), 0);
  CA_BUDGET second;
  second.lend_helpers(&crew, 3);
  ASSERT_TRUE(again.prepare_within(second, 64, 48, on_main, 0.0, 0));
  EXPECT_TRUE(same_values(again.values(), alone));
  // Sampled anew: reports on the way, not only the start and the end.
  EXPECT_GE(seen.remaining.size(), 3u);
}

}  // namespace

// Lines the fuzzers found taking minutes or half a gigabyte for a 16 x 12
// canvas: huge or degenerate rings of which the canvas sees a corner. They
// now prepare at once and render.
TEST(ShapeBounds, FuzzFoundEllipsesPrepareAtOnce) {
  const std::string lines[] = {
      "ELLIPSE,ATTRACT,1,2#,3:,0.5,2,0.1,0.cslh!3,93,254,-30,0",
      "ELLIPSEP,ATTRACT,127,1,0.5,0)5,0.3,0.2,30,0.,0.2,30,0360",
      "ELLIPSEP,ATTRACT,255,255,255,1,1,0.5,0)5,0.3,1,0,505,\x81)0",
      "ELLIPSEP,ATTRACT,255,255,255,1,1,0.5,0.5,200,0.001,2147483-48,255,255,253\x0f"
      "0,0.01",
  };
  for (const std::string& line : lines) {
    CA_LIST list;
    ASSERT_EQ(list.add_line(line), 0) << line;
    ASSERT_TRUE(list.get(0)->prepare(16, 12, nullptr, 250.0, 0)) << line;
    EXPECT_LE(CA_ELLIPSEP::all_tables_size(), size_t{64} << 20) << line;
    CA_ACCUM acc;
    for (int y = 0; y < 12; ++y) {
      for (int x = 0; x < 16; ++x) list.get(0)->contribute(x, y, acc);
    }
  }
}
