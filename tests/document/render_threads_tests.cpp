// The pixel pass on several threads: the same pixels as on one, the same
// progress reports and cancels, and the raster touched by the calling thread
// only. Core only (a memory raster), so it also builds for ThreadSanitizer.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "document/ca_dither.h"
#include "document/ca_list.h"
#include "document/ca_raster.h"
#include "model/ca_global.h"
#include "model/ca_polynomial.h"
#include "tests/deep_pixels.h"
#include "tests/model/literal_curve.h"

namespace {

const int kMarker = 0x123456;

// What a render left in a raster.
struct Picture {
  int w = 0;
  int h = 0;
  std::vector<int> pixels;

  int at(int x, int y) const { return pixels[static_cast<size_t>(y) * w + x]; }
  // Rows in which no pixel is kMarker any more.
  int rows_written() const {
    int n = 0;
    for (int y = 0; y < h; ++y) {
      bool written = true;
      for (int x = 0; x < w; ++x) written = written && at(x, y) != kMarker;
      n += written ? 1 : 0;
    }
    return n;
  }
};

// A plain memory raster that also counts calls from any thread but the one
// that made it.
class MEMORY_RASTER : public CA_RASTER {
 public:
  MEMORY_RASTER(int w, int h, int fill) : owner_(std::this_thread::get_id()) {
    picture_.w = w;
    picture_.h = h;
    picture_.pixels.assign(static_cast<size_t>(w) * h, fill);
  }

  bool valid() const override { return true; }
  int width() const override { return picture_.w; }
  int height() const override { return picture_.h; }
  int get_rgb(int x, int y) const override {
    note_thread();
    if (x < 0 || y < 0 || x >= picture_.w || y >= picture_.h) return 0;
    return picture_.at(x, y);
  }
  void put_row(int x, int y, const int* packed, int count) override {
    note_thread();
    for (int i = 0; i < count; ++i) {
      if (x + i >= 0 && x + i < picture_.w && y >= 0 && y < picture_.h) {
        picture_.pixels[static_cast<size_t>(y) * picture_.w + x + i] = packed[i];
      }
    }
  }

  const Picture& picture() const { return picture_; }
  int foreign_calls() const { return foreign_calls_.load(); }
  // A background with something different in every pixel.
  void fill_pattern() {
    for (int y = 0; y < picture_.h; ++y)
      for (int x = 0; x < picture_.w; ++x)
        picture_.pixels[static_cast<size_t>(y) * picture_.w + x] =
            ((x * 37) & 255) << 16 | ((y * 11) & 255) << 8 | ((x * y) & 255);
  }

 private:
  void note_thread() const {
    if (std::this_thread::get_id() != owner_) ++foreign_calls_;
  }

  Picture picture_;
  std::thread::id owner_;
  mutable std::atomic<int> foreign_calls_{0};
};

// One attractor of every type, both polynomial modes, both modes, turned
// shapes at angles other than 0, and a TOCURVE band along the rows. Strengths stay low so that the
// sums rarely clamp and a wrong contribution shows in the pixel.
const char* const kEveryType[] = {
    "GLOBAL,ATTRACT,40,20,10,0.5",
    "POINT,ATTRACT,255,128,0,0.4,1.0,0.3,0.4,0.5",
    "POINTE,ATTRACT,0,90,255,0.4,2.0,0.6,0.5,0.9,0.5,30",
    "HBAR,ATTRACT,0,255,0,0.3,1.0,0.7,0.2",
    "VBAR,ABSORB,0,0,255,0.2,2.0,0.4,0.3",
    "BAR,ATTRACT,255,0,0,0.3,1.0,0.5,0.5,33,0.15",
    "POLYNOMIAL,ATTRACT,255,255,0,0.4,1.0,0.5,0.5,0.25,20,0.1,TOFUNCTIONVALUE,2,1,0,-0.5",
    "POLYNOMIAL,ATTRACT,0,255,255,0.4,1.5,0.4,0.6,0.25,-15,0.1,TOCURVE,3,0.5,0,-1,0",
    "POLYNOMIAL,ATTRACT,128,0,255,0.3,1.0,0.5,0.5,0.2,0,0.15,TOCURVE,2,1,0,-0.5",
    "CIRCLE,ATTRACT,0,255,255,0.3,1.0,0.5,0.5,0.3,0.08",
    "CIRCLEF,ABSORB,255,0,255,0.2,1.0,0.2,0.8,0.15,0.1",
    "ELLIPSE,ATTRACT,255,255,255,0.5,1.0,0.5,0.5,0.6,0.4,30,0.08",
};

void fill_list(CA_LIST& list, int threads) {
  for (const char* line : kEveryType) ASSERT_EQ(list.add_line(line), 0) << line;
  list.set_render_threads(threads);
}

struct Rect {
  int x, y, w, h;
};

// Renders a fresh document (so every attractor prepares and turns its
// angle on the threads under test) into a raster of w x h.
Picture render_fresh(int threads, int w, int h, const Rect& r, double weight, int* code) {
  CA_LIST list;
  fill_list(list, threads);
  MEMORY_RASTER raster(w, h, kMarker);
  if (weight != 0.0) raster.fill_pattern();
  *code = list.render(raster, r.x, r.y, r.w, r.h, weight, nullptr, 250.0, nullptr, 250.0);
  EXPECT_EQ(raster.foreign_calls(), 0);
  return raster.picture();
}

TEST(RenderThreads, SamePixelsAsOneThreadOnEveryType) {
  const int w = 97;
  const int h = 61;
  int code = -9;
  const Picture one = render_fresh(1, w, h, {0, 0, w, h}, 0.0, &code);
  ASSERT_EQ(code, 0);
  // The picture is worth comparing: many colours, and no marker left.
  const std::set<int> colours(one.pixels.begin(), one.pixels.end());
  EXPECT_GT(colours.size(), 500u);
  EXPECT_EQ(colours.count(kMarker), 0u);

  for (const int threads : {2, 3, 4, 7, 64}) {
    SCOPED_TRACE(::testing::Message() << threads << " threads");
    const Picture many = render_fresh(threads, w, h, {0, 0, w, h}, 0.0, &code);
    ASSERT_EQ(code, 0);
    EXPECT_TRUE(many.pixels == one.pixels);
  }
}

TEST(RenderThreads, SamePixelsWithABackgroundWeight) {
  const int w = 50;
  const int h = 80;
  for (const double weight : {0.5, -0.75}) {
    SCOPED_TRACE(::testing::Message() << "weight " << weight);
    int code = -9;
    const Picture one = render_fresh(1, w, h, {0, 0, w, h}, weight, &code);
    ASSERT_EQ(code, 0);
    const Picture many = render_fresh(3, w, h, {0, 0, w, h}, weight, &code);
    ASSERT_EQ(code, 0);
    EXPECT_TRUE(many.pixels == one.pixels);
    // The background did count: without it the picture differs.
    const Picture plain = render_fresh(1, w, h, {0, 0, w, h}, 0.0, &code);
    EXPECT_FALSE(plain.pixels == one.pixels);
  }
}

TEST(RenderThreads, ClippedRectanglesMatchOneThread) {
  const int w = 40;
  const int h = 30;
  const Rect rects[] = {
      {-7, -5, 60, 45},   // negative origin, larger than the target
      {5, 3, 20, 17},     // inside
      {-20, 10, 30, 100}, // clipped on three sides
      {33, 25, 100, 100}, // the corner only
      {-40, 0, 40, 30},   // ends exactly at 0: nothing drawn
      {10, 10, -5, 8},    // negative width: nothing drawn
      {0, 0, w, h},
  };
  for (const Rect& r : rects) {
    SCOPED_TRACE(::testing::Message() << r.x << "," << r.y << " " << r.w << "x" << r.h);
    int one_code = -9;
    const Picture one = render_fresh(1, w, h, r, 0.0, &one_code);
    for (const int threads : {2, 5}) {
      int code = -9;
      const Picture many = render_fresh(threads, w, h, r, 0.0, &code);
      EXPECT_EQ(code, one_code);
      EXPECT_TRUE(many.pixels == one.pixels);
    }
  }
}

TEST(RenderThreads, AutomaticCountGivesTheSamePixels) {
  // Large enough that the automatic count uses two cores where there are two.
  const int w = 256;
  const int h = 130;
  int code = -9;
  const Picture one = render_fresh(1, w, h, {0, 0, w, h}, 0.0, &code);
  ASSERT_EQ(code, 0);
  const Picture automatic = render_fresh(0, w, h, {0, 0, w, h}, 0.0, &code);
  ASSERT_EQ(code, 0);
  EXPECT_TRUE(automatic.pixels == one.pixels);
}

// ---- Dithered and 16-bit pixels -------------------------------------------

// A raster of one pixel form: packed rows (plain, dithered) or deep ones.
class FORM_RASTER : public CA_RASTER {
 public:
  FORM_RASTER(int w, int h, CA_PIXEL_FORM form)
      : w_(w), h_(h), form_(form), packed_(static_cast<size_t>(w) * h, kMarker),
        deep_(static_cast<size_t>(w) * h, 0) {}
  bool valid() const override { return true; }
  int width() const override { return w_; }
  int height() const override { return h_; }
  int get_rgb(int, int) const override { return 0; }
  CA_PIXEL_FORM pixel_form() const override { return form_; }
  void put_row(int x, int y, const int* packed, int count) override {
    ASSERT_NE(form_, CA_PIXELS_DEEP) << "a deep raster gets deep rows";
    std::copy(packed, packed + count, packed_.begin() + static_cast<long>(y) * w_ + x);
  }
  void put_deep_row(int x, int y, const CA_DEEP_COLOUR* deep, int count) override {
    ASSERT_EQ(form_, CA_PIXELS_DEEP);
    std::copy(deep, deep + count, deep_.begin() + static_cast<long>(y) * w_ + x);
  }
  const std::vector<int>& packed() const { return packed_; }
  const std::vector<CA_DEEP_COLOUR>& deep() const { return deep_; }

 private:
  int w_, h_;
  CA_PIXEL_FORM form_;
  std::vector<int> packed_;
  std::vector<CA_DEEP_COLOUR> deep_;
};

// The white-to-black fade from the middle to the sides.
const char* const kFade = "POINT,ATTRACT,255,255,255,1.0,1.0,0.5,0.5,0.5";
// A fade across the picture and one down it, in other colours and slopes.
const char* const kCrossFades[] = {"HBAR,ATTRACT,255,0,0,1.0,1.0,0.5,0.5",
                                   "VBAR,ATTRACT,0,200,40,0.8,1.0,0.5,0.6"};

void render_form(CA_LIST& list, FORM_RASTER& raster, int threads) {
  list.set_render_threads(threads);
  ASSERT_EQ(list.render_all(raster, 0.0, nullptr, 250.0, nullptr, 250.0), 0);
}

TEST(RenderForms, DeepPixelsAreTheRuleOfTheExactSumsAtAnyThreadCount) {
  const int w = 97;
  const int h = 61;
  CA_LIST list;
  fill_list(list, 1);
  std::vector<CA_DEEP_COLOUR> first;
  for (const int threads : {1, 2, 3}) {
    SCOPED_TRACE(::testing::Message() << threads << " threads");
    FORM_RASTER raster(w, h, CA_PIXELS_DEEP);
    render_form(list, raster, threads);
    if (threads == 1) {
      first = raster.deep();
      // Worked out apart from the render: one pixel and one attractor at a
      // time, the rule applied to each sum.
      const std::vector<CA_ACCUM> sums = exact_sums(list, w, h);
      size_t differing = 0;
      for (size_t i = 0; i < sums.size(); ++i) differing += first[i] != to_deep_colour(sums[i]);
      EXPECT_EQ(differing, 0u);
      const std::set<CA_DEEP_COLOUR> colours(first.begin(), first.end());
      EXPECT_GT(colours.size(), 2000u);
    } else {
      EXPECT_TRUE(raster.deep() == first);
    }
  }
}

// The mean of the 16 x 16 block from (x, y) of values v (w a row).
template <typename VALUE>
double block_mean(const std::vector<VALUE>& v, int w, int x, int y) {
  double sum = 0.0;
  for (int j = 0; j < 16; ++j)
    for (int i = 0; i < 16; ++i) sum += static_cast<double>(v[static_cast<size_t>(y + j) * w + x + i]);
  return sum / 256.0;
}

TEST(RenderForms, DitherIsThePlainValueOrOneAboveAndKeepsTheMeans) {
  struct Picture {
    const char* name;
    std::vector<std::string> lines;
    int w, h;
  };
  const Picture pictures[] = {
      {"fade 256", {kFade}, 256, 256},
      {"fade 1024x700", {kFade}, 1024, 700},
      {"cross fades", {kCrossFades[0], kCrossFades[1]}, 300, 200},
      {"fade at 53x40", {kFade}, 53, 40},
  };
  for (const Picture& p : pictures) {
    SCOPED_TRACE(p.name);
    CA_LIST list;
    for (const std::string& l : p.lines) ASSERT_EQ(list.add_line(l), 0);
    FORM_RASTER plain(p.w, p.h, CA_PIXELS_PLAIN);
    render_form(list, plain, 1);
    FORM_RASTER dithered(p.w, p.h, CA_PIXELS_DITHERED);
    render_form(list, dithered, 2);
    const std::vector<CA_ACCUM> sums = exact_sums(list, p.w, p.h);
    for (int channel = 0; channel < 3; ++channel) {
      SCOPED_TRACE(::testing::Message() << "channel " << channel);
      const int shift = 16 - 8 * channel;
      std::vector<int> values(sums.size());
      std::vector<double> exact(sums.size());
      size_t off = 0;
      for (size_t i = 0; i < sums.size(); ++i) {
        const int d = (dithered.packed()[i] >> shift) & 255;
        const int q = (plain.packed()[i] >> shift) & 255;
        off += (d != q && d != q + 1) ? 1 : 0;
        values[i] = d;
        const double s = channel == 0 ? sums[i].r : channel == 1 ? sums[i].g : sums[i].b;
        exact[i] = clamp_double(0.0, s, 255.0);
      }
      EXPECT_EQ(off, 0u) << "pixels neither the plain value nor one above";
      // Every 16 x 16 block, wherever it starts.
      double worst = 0.0;
      for (int y = 0; y + 16 <= p.h; ++y)
        for (int x = 0; x + 16 <= p.w; ++x)
          worst = std::max(worst, std::fabs(block_mean(values, p.w, x, y) - block_mean(exact, p.w, x, y)));
      EXPECT_LE(worst, 0.1);
    }
  }
}

TEST(RenderForms, DitheredPixelsAreTheSameAtAnyThreadCount) {
  const int w = 211;
  const int h = 97;
  CA_LIST list;
  fill_list(list, 1);
  ASSERT_EQ(list.add_line(kFade), 0);
  std::vector<int> first;
  for (const int threads : {1, 2, 3, 1}) {
    SCOPED_TRACE(::testing::Message() << threads << " threads");
    FORM_RASTER raster(w, h, CA_PIXELS_DITHERED);
    render_form(list, raster, threads);
    if (first.empty()) {
      first = raster.packed();
      FORM_RASTER plain(w, h, CA_PIXELS_PLAIN);
      render_form(list, plain, 1);
      EXPECT_FALSE(plain.packed() == first) << "the dither changed nothing";
    } else {
      EXPECT_TRUE(raster.packed() == first);
    }
  }
}

TEST(RenderForms, TheThresholdsAreEveryLevelOnceATile) {
  std::vector<int> seen(256, 0);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) ++seen[dither_ranks[y][x]];
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 256);
  // Any 16 x 16 block holds the whole tile; the thresholds lie in 0..1.
  EXPECT_EQ(dither_threshold(3, 5), dither_threshold(3 + 16, 5 + 32));
  EXPECT_GT(dither_threshold(0, 0), 0.0);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) EXPECT_LT(dither_threshold(x, y), 1.0);
}

// ---- Progress and cancel --------------------------------------------------

std::vector<int> calls;
int cancel_at = -1;  // index of the call that answers false; -1: never
bool record_call(int remaining) {
  calls.push_back(remaining);
  return static_cast<int>(calls.size()) - 1 != cancel_at;
}

struct ProgressRun {
  int code;
  Picture picture;
};

ProgressRun run_with_progress(int threads, int w, int h, double interval_ms, int cancel_call) {
  CA_LIST list;
  fill_list(list, threads);
  MEMORY_RASTER raster(w, h, kMarker);
  calls.clear();
  cancel_at = cancel_call;
  const int code = list.render_all(raster, 0.0, record_call, interval_ms, nullptr, 0.0);
  EXPECT_EQ(raster.foreign_calls(), 0);
  return {code, raster.picture()};
}

TEST(RenderThreadsProgress, CountsDownFromTheFullCountToZero) {
  const int w = 64;
  const int h = 300;
  for (const int threads : {1, 2, 3}) {
    SCOPED_TRACE(::testing::Message() << threads << " threads");
    // A zero interval reports whenever the count has moved on.
    const ProgressRun run = run_with_progress(threads, w, h, 0.0, -1);
    ASSERT_EQ(run.code, 0);
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.front(), w * h);
    EXPECT_EQ(calls.back(), 0);
    for (size_t i = 1; i < calls.size(); ++i) EXPECT_LE(calls[i], calls[i - 1]);
    // Something was reported part way, and in whole rows.
    EXPECT_TRUE(std::any_of(calls.begin(), calls.end(),
                            [&](int c) { return c > 0 && c < w * h; }));
    if (threads > 1) {
      for (const int c : calls) EXPECT_EQ(c % w, 0) << c;
    }
  }
}

TEST(RenderThreadsProgress, NoReportInBetweenWhenTheIntervalIsNeverReached) {
  for (const int threads : {1, 3}) {
    SCOPED_TRACE(::testing::Message() << threads << " threads");
    const ProgressRun run = run_with_progress(threads, 64, 300, 1e12, -1);
    ASSERT_EQ(run.code, 0);
    EXPECT_EQ(calls, (std::vector<int>{64 * 300, 0}));
  }
}

TEST(RenderThreadsProgress, CancelStopsTheWorkersAndKeepsFinishedRows) {
  const int w = 64;
  const int h = 400;
  for (const int threads : {2, 4}) {
    SCOPED_TRACE(::testing::Message() << threads << " threads");
    // The first call comes before any pixel: nothing is drawn.
    ProgressRun run = run_with_progress(threads, w, h, 0.0, 0);
    EXPECT_EQ(run.code, 5);
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(run.picture.rows_written(), 0);

    // A report part way cancels: no call after it, every row it counted as
    // done is written, and the workers stopped long before the end.
    run = run_with_progress(threads, w, h, 0.0, 1);
    EXPECT_EQ(run.code, 5);
    ASSERT_EQ(calls.size(), 2u);
    const int done_rows = (w * h - calls[1]) / w;
    EXPECT_GT(done_rows, 0);
    for (int y = 0; y < done_rows; ++y) EXPECT_NE(run.picture.at(0, y), kMarker) << "row " << y;
    EXPECT_LT(run.picture.rows_written(), h / 2);
    EXPECT_EQ(run.picture.at(w - 1, h - 1), kMarker);

    // The closing call with 0 can cancel too; the picture is complete then.
    const ProgressRun whole = run_with_progress(threads, w, h, 1e12, -1);
    run = run_with_progress(threads, w, h, 1e12, 1);
    EXPECT_EQ(run.code, 5);
    EXPECT_EQ(calls.back(), 0);
    EXPECT_TRUE(run.picture.pixels == whole.picture.pixels);
  }
}

// One document rendered again and again keeps its workers between renders:
// more of them, fewer, and a cancelled render in between all give the
// pixels of one thread.
TEST(RenderThreadsKept, RepeatedRendersOfOneDocument) {
  const int w = 90;
  const int h = 70;
  int code = 0;
  const Picture alone = render_fresh(1, w, h, Rect{0, 0, w, h}, 0.0, &code);
  ASSERT_EQ(code, 0);

  CA_LIST list;
  fill_list(list, 1);
  for (const int threads : {2, 4, 3, 2, 1, 4}) {
    SCOPED_TRACE(::testing::Message() << threads << " threads");
    list.set_render_threads(threads);
    MEMORY_RASTER raster(w, h, kMarker);
    ASSERT_EQ(list.render(raster, 0, 0, w, h, 0.0, nullptr, 250.0, nullptr, 250.0), 0);
    EXPECT_TRUE(raster.picture().pixels == alone.pixels);
    EXPECT_EQ(raster.foreign_calls(), 0);
  }

  // A render cancelled part way leaves the workers ready for the next.
  list.set_render_threads(3);
  {
    MEMORY_RASTER raster(w, h, kMarker);
    EXPECT_EQ(list.render(raster, 0, 0, w, h, 0.0, [](int left) { return left > 90 * 60; }, 0.0,
                          nullptr, 250.0),
              5);
  }
  MEMORY_RASTER again(w, h, kMarker);
  ASSERT_EQ(list.render(again, 0, 0, w, h, 0.0, nullptr, 250.0, nullptr, 250.0), 0);
  EXPECT_TRUE(again.picture().pixels == alone.pixels);
}

// A curve of high degree whose samples take long is sampled on the render's
// workers too: the same pixels on any number of threads, also when the
// curve changes between renders of one document.
TEST(RenderThreadsKept, LongSamplingOnTheWorkers) {
  // Degree 3000 over about 400 columns: over a million steps of Horner's
  // scheme, enough to be spread. A unit of a hundred canvases keeps every
  // power finite; the band lies about 90 pixels below the axis.
  std::string line = "POLYNOMIAL,ATTRACT,255,160,0,1.0,1.0,0.5,0.45,100,0,2,TOFUNCTIONVALUE,3000";
  for (int i = 3000; i >= 0; --i) line += i == 1 ? ",0.5" : ",0.01";
  const int w = 90;
  const int h = 70;
  auto render_with = [&](CA_LIST& list, int threads) {
    list.set_render_threads(threads);
    MEMORY_RASTER raster(w, h, kMarker);
    EXPECT_EQ(list.render(raster, 0, 0, w, h, 0.0, nullptr, 250.0, nullptr, 250.0), 0);
    EXPECT_EQ(raster.foreign_calls(), 0);
    return raster.picture();
  };
  CA_LIST alone;
  ASSERT_EQ(alone.add_line(line), 0);
  const Picture one = render_with(alone, 1);
  const std::set<int> colours(one.pixels.begin(), one.pixels.end());
  EXPECT_GT(colours.size(), 20u);
  alone.clear();
  CA_LIST list;
  ASSERT_EQ(list.add_line(line), 0);
  for (const int threads : {3, 2, 4}) {
    SCOPED_TRACE(::testing::Message() << threads << " threads");
    // Changed and changed back: sampled again, to the same curve.
    auto* band = static_cast<CA_POLYNOMIAL*>(list.get(0));
    band->set_coefficient(1, 0.6);
    EXPECT_FALSE(render_with(list, threads).pixels == one.pixels);
    band->set_coefficient(1, 0.5);
    EXPECT_TRUE(render_with(list, threads).pixels == one.pixels);
  }
}

// ---- Part of the picture, at a step -------------------------------------
//
// render_part draws a rectangle of the picture render_all gives, for
// pictures too large to draw whole at every step of a drag: the same
// pixels, and at a coarser step the same pixels at the samples.

struct PartRun {
  int code;
  Picture picture;
};

PartRun render_part_fresh(int threads, int w, int h, const Rect& r, int step) {
  CA_LIST list;
  fill_list(list, threads);
  MEMORY_RASTER raster(w, h, kMarker);
  const int code = list.render_part(raster, r.x, r.y, r.w, r.h, step, nullptr, 250.0, nullptr, 250.0);
  EXPECT_EQ(raster.foreign_calls(), 0);
  return {code, raster.picture()};
}

// Every pixel of the rectangle clipped to the picture holds the whole
// picture's pixel at its block's sample; every other pixel is untouched.
void expect_part_of(const Picture& part, const Picture& whole, const Rect& r, int step) {
  const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
  const int x1 = std::min(r.x + r.w, whole.w), y1 = std::min(r.y + r.h, whole.h);
  int wrong = 0;
  for (int y = 0; y < whole.h; ++y) {
    for (int x = 0; x < whole.w; ++x) {
      const bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
      const int want = inside ? whole.at(x0 + (x - x0) / step * step, y0 + (y - y0) / step * step)
                              : kMarker;
      if (part.at(x, y) != want && ++wrong <= 3) ADD_FAILURE() << "pixel " << x << "," << y;
    }
  }
  EXPECT_EQ(wrong, 0);
}

const Rect kParts[] = {
    {10, 7, 40, 30},    // inside
    {0, 0, 97, 61},     // the whole picture
    {-5, -3, 30, 20},   // over the top-left corner
    {70, 40, 100, 100}, // over the bottom-right corner
    {96, 60, 1, 1},     // the last pixel
    {13, 0, 1, 61},     // one column
    {0, 29, 97, 1},     // one row
    {31, 17, 23, 19},   // odd sizes, an odd corner
};

TEST(RenderPart, ARectangleHoldsTheWholePicturesPixels) {
  const int w = 97;
  const int h = 61;
  int code = -9;
  const Picture whole = render_fresh(1, w, h, {0, 0, w, h}, 0.0, &code);
  ASSERT_EQ(code, 0);
  for (const Rect& r : kParts) {
    for (const int threads : {1, 2, 7}) {
      SCOPED_TRACE(::testing::Message() << r.x << "," << r.y << " " << r.w << "x" << r.h << ", "
                                        << threads << " threads");
      const PartRun run = render_part_fresh(threads, w, h, r, 1);
      ASSERT_EQ(run.code, 0);
      expect_part_of(run.picture, whole, r, 1);
    }
  }
}

TEST(RenderPart, ACoarseStepFillsEachBlockWithItsSample) {
  const int w = 97;
  const int h = 61;
  int code = -9;
  const Picture whole = render_fresh(1, w, h, {0, 0, w, h}, 0.0, &code);
  ASSERT_EQ(code, 0);
  for (const int step : {2, 3, 4}) {
    for (const Rect& r : kParts) {
      for (const int threads : {1, 3}) {
        SCOPED_TRACE(::testing::Message() << "step " << step << ", " << r.x << "," << r.y << " "
                                          << r.w << "x" << r.h << ", " << threads << " threads");
        const PartRun run = render_part_fresh(threads, w, h, r, step);
        ASSERT_EQ(run.code, 0);
        expect_part_of(run.picture, whole, r, step);
      }
    }
  }
  // A step below 1 is no step.
  const PartRun run = render_part_fresh(1, w, h, kParts[0], 0);
  ASSERT_EQ(run.code, 0);
  expect_part_of(run.picture, whole, kParts[0], 1);
}

// The pieces of a picture drawn one after the other, some coarse first and
// fine later, make the whole picture, also when the document renders into
// the same raster each time (its attractors prepared once).
TEST(RenderPart, PiecesMakeTheWholePicture) {
  const int w = 97;
  const int h = 61;
  int code = -9;
  const Picture whole = render_fresh(1, w, h, {0, 0, w, h}, 0.0, &code);
  ASSERT_EQ(code, 0);
  CA_LIST list;
  fill_list(list, 3);
  MEMORY_RASTER raster(w, h, kMarker);
  ASSERT_EQ(list.render_part(raster, 0, 0, w, h, 4, nullptr, 250.0, nullptr, 250.0), 0);
  EXPECT_FALSE(raster.picture().pixels == whole.pixels);
  for (const Rect& r : {Rect{0, 0, 50, 61}, Rect{50, 0, 47, 30}, Rect{50, 30, 47, 31}})
    ASSERT_EQ(list.render_part(raster, r.x, r.y, r.w, r.h, 1, nullptr, 250.0, nullptr, 250.0), 0);
  EXPECT_TRUE(raster.picture().pixels == whole.pixels);
}

TEST(RenderPart, CodesAndTheCountOfSamples) {
  CA_LIST list;
  fill_list(list, 2);
  MEMORY_RASTER raster(40, 30, kMarker);
  CA_LIST empty;
  EXPECT_EQ(empty.render_part(raster, 0, 0, 40, 30, 1, nullptr, 250.0, nullptr, 250.0), -2);
  struct Case {
    Rect r;
    int code;
  } cases[] = {
      {{40, 0, 5, 5}, 1}, {{0, 30, 5, 5}, 3}, {{-9, 0, 5, 5}, 2}, {{0, -9, 5, 5}, 4},
      {{-5, -5, 5, 5}, 0},  // ends exactly at 0: nothing drawn
  };
  for (const Case& c : cases) {
    EXPECT_EQ(list.render_part(raster, c.r.x, c.r.y, c.r.w, c.r.h, 2, nullptr, 250.0, nullptr, 250.0),
              c.code);
  }
  EXPECT_EQ(raster.picture().rows_written(), 0);

  // 21 x 13 at step 4: 6 samples in each of 4 rows.
  for (const int threads : {1, 3}) {
    list.set_render_threads(threads);
    calls.clear();
    cancel_at = -1;
    ASSERT_EQ(list.render_part(raster, 5, 5, 21, 13, 4, record_call, 1e12, nullptr, 0.0), 0);
    EXPECT_EQ(calls, (std::vector<int>{24, 0}));
  }
}

// TOCURVE bands of every kind - degree up to 7, any angle and centre (on
// quarters of a pixel, off them, beyond the canvas), bands from a few
// pixels to wider than the canvas, fades linear or not, canvases down to
// one pixel wide or high - drawn on 1, 2 and 3 threads: every pixel as the
// literal search gives it, through the weight every point-derived
// attractor shares. The render takes most distances from estimates of the
// pixels' places and the grid of nearest points, and works out exactly only
// the pixels whose colour those leave open: no pixel may come out
// otherwise.
std::string generated_band(std::mt19937_64& random) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  auto pick = [&](std::initializer_list<double> some) {
    return *(some.begin() + static_cast<size_t>(unit(random) * some.size()) % some.size());
  };
  auto number = [](double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.9g", v);
    return std::string(text);
  };
  const double exponent = unit(random) < 0.7 ? 1.0 : pick({2.0, 0.5, 1.7, 12.0});
  const double place_x = unit(random) < 0.3 ? pick({0.5, 0.25, 0.375}) : unit(random) * 1.4 - 0.2;
  const double place_y = unit(random) < 0.3 ? pick({0.5, 0.75, 0.125}) : unit(random) * 1.4 - 0.2;
  const double x_unit = pick({0.02, 0.08, 0.125, 0.3, 0.5}) * (0.75 + 0.5 * unit(random));
  const double angle = unit(random) < 0.3 ? pick({0.0, 90.0, 180.0, -90.0, 1e-12})
                                          : unit(random) * 720.0 - 360.0;
  const double band = pick({0.01, 0.05, 0.1, 0.2, 0.6}) * (0.5 + unit(random));
  const int degree = static_cast<int>(unit(random) * 8.0) % 8;
  std::string line = std::string("POLYNOMIAL,") + (unit(random) < 0.2 ? "ABSORB" : "ATTRACT") +
                     ",255,170,60," + number(0.4 + unit(random)) + "," + number(exponent) + "," +
                     number(place_x) + "," + number(place_y) + "," + number(x_unit) + "," +
                     number(angle) + "," + number(band) + ",TOCURVE," + std::to_string(degree);
  for (int i = degree; i >= 0; --i) {
    const double c = unit(random) < 0.25 ? 0.0 : (unit(random) * 4.0 - 2.0) / (1 << std::min(i, 3));
    line += "," + number(c);
  }
  return line;
}

// A white background for an ABSORB band to take its colour from: alone on
// an empty canvas such a band leaves every pixel black, whatever it does.
const char* const kWhite = "GLOBAL,ATTRACT,255,255,255,1.0";

// Every pixel of line on a w x h canvas, drawn on 1, 2 and 3 threads, as
// the literal search gives it; an ABSORB band over kWhite. Counts in
// *varied whether that picture holds more than one colour.
void expect_literal_band(const std::string& line, int w, int h, int* varied = nullptr) {
  SCOPED_TRACE(line + " on " + std::to_string(w) + "x" + std::to_string(h));
  const bool absorbs = line.find(",ABSORB,") != std::string::npos;
  LITERAL_CURVE literal;
  ASSERT_EQ(literal.parse_line(line.substr(line.find(',') + 1)), 0);
  ASSERT_TRUE(literal.prepare(w, h, nullptr, 250.0, 0));
  CA_GLOBAL white;
  ASSERT_EQ(white.parse_line(std::string(kWhite).substr(std::strlen("GLOBAL,"))), 0);
  std::vector<int> expected(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      CA_ACCUM acc;
      if (absorbs) white.contribute(x, y, acc);
      literal.literal_onto(x, y, acc);
      expected[static_cast<size_t>(y) * w + x] = acc.to_colour();
    }
  }
  if (varied != nullptr && std::any_of(expected.begin(), expected.end(),
                                       [&](int c) { return c != expected.front(); })) {
    ++*varied;
  }
  for (const int threads : {1, 2, 3}) {
    CA_LIST list;
    if (absorbs) {
      ASSERT_EQ(list.add_line(kWhite), 0);
    }
    ASSERT_EQ(list.add_line(line), 0);
    list.set_render_threads(threads);
    MEMORY_RASTER raster(w, h, kMarker);
    ASSERT_EQ(list.render_all(raster, 0.0, nullptr, 250.0, nullptr, 250.0), 0);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        ASSERT_EQ(raster.picture().at(x, y), expected[static_cast<size_t>(y) * w + x])
            << threads << " threads, at " << x << "," << y;
      }
    }
  }
}

TEST(RenderThreadsBands, GeneratedBandsMatchTheLiteralSearch) {
  std::mt19937_64 random(35);
  std::uniform_int_distribution<int> side(1, 150);
  int varied = 0;
  for (int n = 0; n < 120; ++n) {
    int w = side(random) + 20;
    int h = side(random) + 10;
    if (n % 20 == 13) {
      w = 401;
      h = 300;
    }
    if (n % 9 == 4) w = 1;
    if (n % 9 == 7) h = 1;
    expect_literal_band(generated_band(random), w, h, &varied);
    if (HasFatalFailure()) return;
  }
  // A band that misses the canvas leaves one colour everywhere; most must
  // not, or the cases compare little.
  EXPECT_GE(varied, 100);
}

// Bands wider than the grid of nearest points reaches (8000 pixels): the
// grid serves them as far as it reaches, and no pixel comes out otherwise.
// On the small canvases every pixel lies within that reach of the curve. On
// the long thin ones (the second turned) a steep line passes 7,500 to 9,500
// pixels from the canvas, band 9,000: pixels whose grid cell has no covered
// point within reach then still lie in the band, while their own column's
// value lies far beyond it.
TEST(RenderThreadsBands, BandsBeyondTheGridsReachMatchTheLiteralSearch) {
  struct Case {
    const char* line;
    int w, h;
  } cases[] = {
      {"POLYNOMIAL,ATTRACT,255,170,60,1.0,1.0,0.5,0.5,0.125,30,90,TOCURVE,3,1,0,-1,0", 60, 100},
      {"POLYNOMIAL,ATTRACT,255,170,60,0.8,2.0,0.3,0.6,0.2,-41,150,TOCURVE,2,0.5,-0.2,0.1", 50, 70},
      {"POLYNOMIAL,ATTRACT,255,170,60,1.0,1.0,0.5,0.5,0.5,0,4500,TOCURVE,1,1024,8500", 2048, 2},
      {"POLYNOMIAL,ATTRACT,255,170,60,0.8,2.0,0.5,0.5,0.5,-60,4.39453125,TOCURVE,1,-700,5950000",
       2, 2048},
  };
  int varied = 0;
  for (const Case& c : cases) {
    expect_literal_band(c.line, c.w, c.h, &varied);
    if (HasFatalFailure()) return;
  }
  EXPECT_EQ(varied, 4);
}

}  // namespace
