// The shell's plain decisions: which modes the selector offers, how the
// scroll timer moves the view, when the close button counts.
#include <gtest/gtest.h>

#include <array>

#include "app/app_init.h"
#include "editor/gui_state.h"

namespace {

struct ModeCase {
  int w, h, depth;
  int expected;
};

TEST(GfxModeFilter, RejectsModesBelow8BitsOr320x200) {
  const ModeCase cases[] = {
      {320, 200, 8, 0},    {800, 600, 32, 0},   {1024, 768, 15, 0}, {640, 480, 24, 0},
      {319, 200, 32, -1},  {320, 199, 32, -1},  {320, 200, 4, -1},  {1280, 1024, 1, -1},
      {160, 1200, 32, -1}, {2000, 100, 32, -1},
  };
  for (const ModeCase& c : cases) {
    for (int card : {0, 1, 2}) {
      EXPECT_EQ(gfx_mode_filter(card, c.w, c.h, c.depth), c.expected)
          << c.w << "x" << c.h << "x" << c.depth << " card " << card;
    }
  }
}

// Scroll state for one case, restored afterwards.
class ScrollTimer : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = {buffer_w, buffer_h, mode_w, mode_h}; }
  void TearDown() override {
    buffer_w = saved_[0];
    buffer_h = saved_[1];
    mode_w = saved_[2];
    mode_h = saved_[3];
    scroll_flags = 0;
    scroll_x = scroll_y = 0;
  }
  void screen_and_buffer(int sw, int sh, int bw, int bh) {
    mode_w = sw;
    mode_h = sh;
    buffer_w = bw;
    buffer_h = bh;
  }
  std::array<int, 4> saved_{};
};

struct TickCase {
  int flags, from_x, from_y;
  int to_x, to_y;
};

TEST_F(ScrollTimer, OneTickMovesTwentyPixelsPerFlagWithinTheBuffer) {
  screen_and_buffer(640, 480, 800, 600);  // 160 across, 120 down to scroll
  const TickCase cases[] = {
      {0, 40, 40, 40, 40},       // no flag: nothing moves
      {1, 0, 0, 20, 0},          // right
      {2, 0, 0, 0, 20},          // down
      {4, 60, 0, 40, 0},         // left
      {8, 0, 60, 0, 40},         // up
      {1, 150, 0, 160, 0},       // right stops at buffer_w - mode_w
      {2, 0, 110, 0, 120},       // down stops at buffer_h - mode_h
      {4, 10, 0, 0, 0},          // left stops at 0
      {8, 0, 10, 0, 0},          // up stops at 0
      {1 | 2, 100, 100, 120, 120},
      {1 | 4, 80, 0, 80, 0},     // right, then left: back where it was
      {1 | 4, 160, 0, 140, 0},   // right clamps first, then left moves
      {15, 0, 0, 0, 0},          // all four: right and down, then left and up
  };
  for (const TickCase& c : cases) {
    scroll_flags = c.flags;
    scroll_x = c.from_x;
    scroll_y = c.from_y;
    scroll_timer();
    EXPECT_EQ(scroll_x, c.to_x) << "flags " << c.flags << " from " << c.from_x;
    EXPECT_EQ(scroll_y, c.to_y) << "flags " << c.flags << " from " << c.from_y;
  }
}

TEST_F(ScrollTimer, HeldFlagsReachTheBufferEdgeAndStay) {
  screen_and_buffer(640, 480, 800, 600);
  scroll_flags = 1 | 2;
  for (int i = 0; i < 20; ++i) scroll_timer();
  EXPECT_EQ(scroll_x, 160);
  EXPECT_EQ(scroll_y, 120);
  scroll_flags = 4 | 8;
  for (int i = 0; i < 20; ++i) scroll_timer();
  EXPECT_EQ(scroll_x, 0);
  EXPECT_EQ(scroll_y, 0);
}

TEST_F(ScrollTimer, NothingScrollsWhenTheBufferFitsTheScreen) {
  screen_and_buffer(1024, 768, 1024, 768);
  for (int flags : {1, 2, 4, 8, 15}) {
    scroll_flags = flags;
    scroll_timer();
    EXPECT_EQ(scroll_x, 0) << flags;
    EXPECT_EQ(scroll_y, 0) << flags;
  }
}

TEST(CloseButton, CountsOnlyWhenNothingModalRuns) {
  for (bool modal : {false, true}) {
    modal_active = modal;
    close_requested = false;
    on_close_button();
    EXPECT_EQ(close_requested, !modal) << "modal " << modal;
  }
  modal_active = false;
  close_requested = false;
}

}  // namespace
