/*
 * Exercises rendering end to end against small in-memory bitmaps: a list is filled from text
 * lines, rendered into a target, and the return code, the resulting pixels and the callback
 * reports are compared with values worked out by hand or with a second picture. The progress
 * callbacks are plain functions without a context argument, so they record into variables at
 * namespace scope. Those variables outlive a test, which is why a test sets or clears the ones it
 * relies on just before rendering. The last tests leave lists aside and check row writes and the
 * empty canvas directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "document/ca_list.h"
#include "document/ca_target.h"
#include "document/render.h"
#include "tests/allegro_test_env.h"

namespace {

// Registration happens while globals are initialised, so the environment is in place before any
// test runs. GoogleTest takes ownership of the object, so it must not be deleted here.
const auto* const allegro_env = ::testing::AddGlobalTestEnvironment(new AllegroNoDisplay);

// White disc, full strength at the centre, nothing at or beyond the rim.
const char* const kCentredPoint = "POINT,ATTRACT,255,255,255,1.0,1.0,0.5,0.5,0.5";
// Painted over a target before a render, so that a pixel still holding it afterwards counts as
// untouched.
const int kMarker = 0x123456;

void fill(CA_TARGET& t, int packed) {
  for (int y = 0; y < t.height(); ++y)
    for (int x = 0; x < t.width(); ++x) t.put_rgb(x, y, packed);
}

int no_op_calls = 0;
bool count_and_continue(int) {
  ++no_op_calls;
  return true;
}

std::vector<int> pixel_calls;
int cancel_at_call = -1;  // index of the call that answers false; -1: never
// The value is stored before the comparison, so size - 1 is the index of the current call: with
// cancel_at_call 0 the very first call answers false. No index equals -1, so that setting lets the
// render run to its end.
bool record_pixel_call(int remaining) {
  pixel_calls.push_back(remaining);
  return static_cast<int>(pixel_calls.size()) - 1 != cancel_at_call;
}

std::vector<int> prepare_indices;
bool answer_prepare = true;
// Keeps just the attractor's index; the answer is the same for each call until a test changes
// answer_prepare.
bool record_prepare(int, int, int index) {
  prepare_indices.push_back(index);
  return answer_prepare;
}

TEST(RenderCodes, EachRefusalHasItsCode) {
  TestBitmap bitmap(4, 3);
  CA_TARGET target(bitmap.bmp);
  CA_TARGET none;
  CA_LIST empty;
  CA_LIST list;
  ASSERT_EQ(list.add_line("GLOBAL,ATTRACT,10,20,30,1.0"), 0);

  EXPECT_EQ(list.render_all(none, 0.0, nullptr, 250.0, nullptr, 250.0), -1);
  // Both the target and the list are unusable here; -1 rather than -2 shows that the target is
  // checked first.
  EXPECT_EQ(empty.render_all(none, 0.0, nullptr, 250.0, nullptr, 250.0), -1);
  EXPECT_EQ(empty.render_all(target, 0.0, nullptr, 250.0, nullptr, 250.0), -2);

  // The rows with huge numbers guard the edge arithmetic: 2147483646 + 2147483647 does not fit in
  // an int, while -2147483647 + 2147483646 is -1 (left of the target, code 2) and -2147483647 +
  // 2147483647 is exactly 0 (code 0).
  struct Case {
    int x, y, w, h, code;
  } cases[] = {
      {4, 0, 1, 1, 1},       // x at the target's width
      {0, 3, 1, 1, 3},       // y at its height
      {4, 3, 1, 1, 1},       // x is looked at first
      {-5, 0, 4, 1, 2},      // ends left of the target
      {0, -7, 1, 6, 4},      // ends above it
      {-4, -3, 4, 3, 0},     // ends exactly on 0: nothing drawn, still complete
      {-1, -1, 100, 100, 0}, // larger than the target: clipped
      {2147483647 - 1, 0, 2147483647, 1, 1},
      {-2147483647, 0, 2147483646, 1, 2},
      {-2147483647, 0, 2147483647, 1, 0},
      {0, 0, 2147483647, 2147483647, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
    EXPECT_EQ(list.render(target, c.x, c.y, c.w, c.h, 0.0, nullptr, 250.0, nullptr, 250.0), c.code);
  }
}

TEST(RenderPixels, KnownValuesOfAPoint) {
  // 20 x 10 canvas: centre (10, 5), radius 10 (half the width).
  TestBitmap bitmap(20, 10);
  CA_TARGET target(bitmap.bmp);
  CA_LIST list;
  ASSERT_EQ(list.add_line(kCentredPoint), 0);
  ASSERT_EQ(list.render_all(target, 0.0, nullptr, 250.0, nullptr, 250.0), 0);
  EXPECT_EQ(target.get_rgb(10, 5), 0xFFFFFF);  // centre: full weight
  EXPECT_EQ(target.get_rgb(0, 5), 0x000000);   // on the rim: weight 0
  // Distance 5 of radius 10 leaves weight 0.5, and 255 * 0.5 = 127.5 is stored as 127, which is
  // 0x7F.
  EXPECT_EQ(target.get_rgb(5, 5), 0x7F7F7F);   // half way: 127.5 truncated
  // The offset is (9, -5), a distance of about 10.3 against the radius of 10.
  EXPECT_EQ(target.get_rgb(19, 0), 0x000000);  // beyond the rim
}

TEST(RenderPixels, ListOrderAndModesAddUp) {
  TestBitmap bitmap(2, 2);
  CA_TARGET target(bitmap.bmp);
  CA_LIST list;
  ASSERT_EQ(list.add_line("GLOBAL,ATTRACT,200,100,50,1.0"), 0);
  // At strength 0.5 this takes 50 from each channel, which leaves green at 50 (0x32) and blue at
  // 0.
  ASSERT_EQ(list.add_line("GLOBAL,ABSORB,100,100,100,0.5"), 0);
  ASSERT_EQ(list.add_line("GLOBAL,ATTRACT,255,0,0,1.0"), 0);
  ASSERT_EQ(list.render_all(target, 0.0, nullptr, 250.0, nullptr, 250.0), 0);
  // red 200 - 50 + 255 clamps to 255; green 100 - 50; blue 50 - 50.
  EXPECT_EQ(target.get_rgb(1, 1), 0xFF3200);
}

TEST(RenderClipping, CoordinatesStayRelativeToTheRequestedOrigin) {
  CA_LIST list;
  ASSERT_EQ(list.add_line("POINT,ATTRACT,255,128,0,1.0,1.0,0.3,0.6,0.7"), 0);
  ASSERT_EQ(list.add_line("POINTE,ABSORB,0,90,255,0.7,2.0,0.8,0.2,0.9,0.6,30"), 0);
  TestBitmap full_bitmap(8, 8);
  CA_TARGET full(full_bitmap.bmp);
  ASSERT_EQ(list.render_all(full, 0.0, nullptr, 250.0, nullptr, 250.0), 0);

  struct Case {
    int x, y;
  } origins[] = {{-2, -3}, {1, 2}, {-7, 0}, {3, -5}};
  for (const Case& o : origins) {
    SCOPED_TRACE(::testing::Message() << "origin " << o.x << "," << o.y);
    TestBitmap small_bitmap(4, 4);
    CA_TARGET small(small_bitmap.bmp);
    fill(small, kMarker);
    // The requested canvas stays 8 x 8 although the target is 4 x 4, so the shapes must keep the
    // scale they have in the full picture.
    ASSERT_EQ(list.render(small, o.x, o.y, 8, 8, 0.0, nullptr, 250.0, nullptr, 250.0), 0);
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 4; ++x) {
        // Turns a target pixel into its place on the canvas. With origin (-2, -3), pixel (0, 0)
        // shows canvas pixel (2, 3); with origin (-7, 0), only column 0 is covered, by canvas
        // column 7.
        const int fx = x - o.x;
        const int fy = y - o.y;
        const bool inside = fx >= 0 && fx < 8 && fy >= 0 && fy < 8;
        // Pixels outside the requested rectangle must keep the marker, so a render that wrote
        // beyond its rectangle fails here too.
        EXPECT_EQ(small.get_rgb(x, y), inside ? full.get_rgb(fx, fy) : kMarker)
            << "pixel " << x << "," << y;
      }
    }
  }
}

TEST(RenderBackground, WeightMixesThePreviousPictureAndZeroIgnoresIt) {
  CA_LIST list;
  ASSERT_EQ(list.add_line("GLOBAL,ATTRACT,10,0,0,1.0"), 0);
  TestBitmap bitmap(3, 2);
  CA_TARGET target(bitmap.bmp);

  fill(target, 0x6432C8);  // (100, 50, 200)
  ASSERT_EQ(list.render_all(target, 0.5, nullptr, 250.0, nullptr, 250.0), 0);
  EXPECT_EQ(target.get_rgb(2, 1), 0x3C1964);  // (50 + 10, 25, 100)

  // On a white start, any share of the old picture that leaked in would lift green and blue above
  // 0.
  fill(target, 0xFFFFFF);
  ASSERT_EQ(list.render_all(target, 0.0, nullptr, 250.0, nullptr, 250.0), 0);
  EXPECT_EQ(target.get_rgb(2, 1), 0x0A0000);
  fill(target, 0x808080);
  ASSERT_EQ(list.render_all(target, -1.0, nullptr, 250.0, nullptr, 250.0), 0);
  EXPECT_EQ(target.get_rgb(0, 0), 0x000000);  // 10 - 128 in red clamps to 0
}

TEST(RenderProgress, OnePixelTargetReportsOneThenZero) {
  CA_LIST list;
  ASSERT_EQ(list.add_line(kCentredPoint), 0);
  TestBitmap bitmap(1, 1);
  CA_TARGET target(bitmap.bmp);
  pixel_calls.clear();
  cancel_at_call = -1;
  ASSERT_EQ(list.render_all(target, 0.0, record_pixel_call, 0.0, nullptr, 0.0), 0);
  // An assertion that ends the test, because front() and back() below need a vector that is not
  // empty.
  ASSERT_GE(pixel_calls.size(), 2u);
  EXPECT_EQ(pixel_calls.front(), 1);
  EXPECT_EQ(pixel_calls.back(), 0);
}

TEST(RenderProgress, CountsDownOverALargerTarget) {
  CA_LIST list;
  ASSERT_EQ(list.add_line(kCentredPoint), 0);
  TestBitmap bitmap(100, 50);
  CA_TARGET target(bitmap.bmp);
  pixel_calls.clear();
  cancel_at_call = -1;
  // A zero interval asks for a report at every look at the clock.
  ASSERT_EQ(list.render(target, -10, 0, 60, 50, 0.0, record_pixel_call, 0.0, nullptr, 0.0), 0);
  ASSERT_GE(pixel_calls.size(), 3u);
  // Columns -10 to 49 are requested and 0 to 49 are visible, so the count starts at 50 x 50 = 2500
  // pixels, not 60 x 50.
  EXPECT_EQ(pixel_calls.front(), 50 * 50);
  EXPECT_EQ(pixel_calls.back(), 0);
  // Equal neighbours are allowed, as two reports may come without progress between them; the check
  // after the loop demands progress between the first two.
  for (size_t i = 1; i < pixel_calls.size(); ++i) EXPECT_LE(pixel_calls[i], pixel_calls[i - 1]);
  EXPECT_LT(pixel_calls[1], pixel_calls[0]);
}

TEST(RenderProgress, CancelStopsAtOnce) {
  CA_LIST list;
  ASSERT_EQ(list.add_line(kCentredPoint), 0);
  TestBitmap bitmap(100, 50);
  CA_TARGET target(bitmap.bmp);

  // The first call comes before any pixel: nothing is drawn.
  fill(target, kMarker);
  pixel_calls.clear();
  cancel_at_call = 0;
  EXPECT_EQ(list.render_all(target, 0.0, record_pixel_call, 0.0, nullptr, 0.0), 5);
  // A cancelled render must not make the closing call with 0 either.
  EXPECT_EQ(pixel_calls.size(), 1u);
  EXPECT_EQ(target.get_rgb(0, 0), kMarker);

  // A later call stops the pass part way; what was drawn stays drawn.
  fill(target, kMarker);
  pixel_calls.clear();
  cancel_at_call = 1;
  EXPECT_EQ(list.render_all(target, 0.0, record_pixel_call, 0.0, nullptr, 0.0), 5);
  EXPECT_EQ(pixel_calls.size(), 2u);
  EXPECT_NE(target.get_rgb(0, 0), kMarker);
  // Together with the check on (0, 0) this relies on the pass reaching the top left corner early
  // and the bottom right one last.
  EXPECT_EQ(target.get_rgb(99, 49), kMarker);

  // The closing call with 0 can cancel too.
  TestBitmap one(1, 1);
  CA_TARGET one_target(one.bmp);
  pixel_calls.clear();
  // On a single pixel, call 0 reports 1 and call 1 is already the closing report of 0.
  cancel_at_call = 1;
  EXPECT_EQ(list.render_all(one_target, 0.0, record_pixel_call, 0.0, nullptr, 0.0), 5);
  EXPECT_EQ(pixel_calls.back(), 0);
}

TEST(RenderProgress, PreparationsRunInListOrderAndCanRefuse) {
  const char* const ellipse = "ELLIPSE,ATTRACT,255,255,255,1.0,1.0,0.5,0.5,0.5,0.5,0,0.25";
  CA_LIST list;
  ASSERT_EQ(list.add_line(kCentredPoint), 0);
  // The first ellipse takes index 1, behind the point at index 0. Where the type is refused, the
  // test is skipped rather than failed.
  if (list.add_line(ellipse) != 0) {
    GTEST_SKIP() << "no attractor type with a reporting preparation is built yet";
  }
  ASSERT_EQ(list.add_line(ellipse), 0);
  TestBitmap bitmap(64, 64);
  CA_TARGET target(bitmap.bmp);

  // Each reporting attractor reports under its own index, in list order.
  prepare_indices.clear();
  answer_prepare = true;
  ASSERT_EQ(list.render_all(target, 0.0, nullptr, 0.0, record_prepare, 0.0), 0);
  ASSERT_FALSE(prepare_indices.empty());
  EXPECT_EQ(prepare_indices.front(), 1);
  EXPECT_EQ(prepare_indices.back(), 2);
  // Sorted, not strictly increasing: one attractor may report several times under its index, such
  // as 1, 1, 2, 2.
  EXPECT_TRUE(std::is_sorted(prepare_indices.begin(), prepare_indices.end()));

  // A refusal stops the render before the pixel pass: no pixel callback,
  // no pixel written.
  CA_LIST fresh;
  // The earlier list has been through a complete render; this one has not, so its ellipse still
  // has its preparation ahead.
  ASSERT_EQ(fresh.add_line(kCentredPoint), 0);
  ASSERT_EQ(fresh.add_line(ellipse), 0);
  fill(target, kMarker);
  no_op_calls = 0;
  prepare_indices.clear();
  // Stays false after this test, so a test using record_prepare has to set it first.
  answer_prepare = false;
  EXPECT_EQ(fresh.render_all(target, 0.0, count_and_continue, 0.0, record_prepare, 0.0), 6);
  EXPECT_EQ(no_op_calls, 0);
  EXPECT_EQ(target.get_rgb(32, 32), kMarker);
}

TEST(TargetRows, RowWritesMatchPixelWrites) {
  // Seven colours for a bitmap six pixels wide, so a row starting at x 0 already runs one pixel
  // past the right edge. From x -3, the last four colours land in columns 0 to 3.
  const int colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0xFFFFFF, 0x000000, 0x808001};
  const int count = sizeof colours / sizeof colours[0];
  struct Case {
    int depth, x, y;
    bool clip;
  } cases[] = {
      {32, 0, 1, false}, {32, -3, 2, false}, {32, 4, 0, false}, {32, -1, 5, false},
      {32, 1, -1, false}, {32, -2, 3, true}, {32, 1, 1, true}, {32, 0, 4, true},
      {24, -2, 2, false}, {16, 3, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "depth " << c.depth << " at " << c.x << "," << c.y
                                      << (c.clip ? " clipped" : ""));
    TestBitmap by_row(6, 5, c.depth);
    // The expected picture is read from this twin instead of from colours, since a 16-bit bitmap
    // cannot hold every 24-bit value exactly.
    TestBitmap by_pixel(6, 5, c.depth);
    CA_TARGET row(by_row.bmp);
    CA_TARGET pixel(by_pixel.bmp);
    fill(row, kMarker);
    fill(pixel, kMarker);
    if (c.clip) {
      // Corners are inclusive: columns 1 to 3 and rows 2 to 3 stay writable. The clip is set after
      // the marker fill, which has to reach the whole bitmap.
      set_clip_rect(by_row.bmp, 1, 2, 3, 3);
      set_clip_rect(by_pixel.bmp, 1, 2, 3, 3);
    }
    row.put_row(c.x, c.y, colours, count);
    for (int i = 0; i < count; ++i) pixel.put_rgb(c.x + i, c.y, colours[i]);
    set_clip_rect(by_row.bmp, 0, 0, 5, 4);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 6; ++x)
        EXPECT_EQ(row.get_rgb(x, y), pixel.get_rgb(x, y)) << x << "," << y;
  }
  CA_TARGET none;
  none.put_row(0, 0, colours, count);  // no bitmap: nothing happens
}

TEST(EmptyCanvas, WhiteWithFrameAndDiagonals) {
  draw_empty_canvas(nullptr);  // nothing to draw on: no effect
  for (const int depth : {15, 16, 24, 32}) {
    SCOPED_TRACE(::testing::Message() << "depth " << depth);
    TestBitmap bitmap(7, 7, depth);
    ASSERT_NE(bitmap.bmp, nullptr);
    draw_empty_canvas(bitmap.bmp);
    CA_TARGET t(bitmap.bmp);
    for (int y = 0; y < 7; ++y) {
      for (int x = 0; x < 7; ++x) {
        // The last row and column are 6, so the falling diagonal is x == y and the rising one x +
        // y == 6; with an odd size both pass through (3, 3).
        const bool black = x == 0 || y == 0 || x == 6 || y == 6 || x == y || x + y == 6;
        EXPECT_EQ(t.get_rgb(x, y), black ? 0 : 0xFFFFFF) << x << "," << y;
      }
    }
  }
}

}  // namespace
