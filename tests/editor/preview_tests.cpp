// The preview canvas and its progress banner, with Allegro's timer and
// keyboard on a private Xvfb; a memory bitmap stands in for the screen.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "editor/gui_state.h"
#include "document/ca_list.h"
#include "editor/preview.h"
#include "editor/dialogs.h"
#include "resources/lang.h"
#include "tests/xvfb_allegro_env.h"
#include "tests/edit_setup.h"

namespace {

const auto* const xvfb_env = ::testing::AddGlobalTestEnvironment(new XvfbAllegro);

constexpr int kScreenW = 640, kScreenH = 480;

// An owned language entry in the GUI text format, allocated the way the
// language table owns its entries.
char* gui_text(const std::string& ascii) {
  const size_t size = (ascii.size() + 1) * uwidth_max(U_CURRENT);
  char* text = new char[size]();
  do_uconvert(ascii.c_str(), U_ASCII, text, U_CURRENT, static_cast<int>(size));
  return text;
}

// The shell as the editor has it while a dialog runs: screen, GUI buffer,
// visible size, the banner's language entries, an empty test_document().
class Preview : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_XVFB();
    screen_ = std::make_unique<ScreenStandIn>(kScreenW, kScreenH);
    untouched_ = makecol(0, 0, 200);
    clear_to_color(screen, untouched_);
    gui_buffer = create_bitmap(800, 600);
    ASSERT_NE(gui_buffer, nullptr);
    clear_to_color(gui_buffer, untouched_);
    mode_w = kScreenW;
    mode_h = kScreenH;
    for (int n : {25, 56, 57, 58, 59, 60, 61, 75}) lang_text[n] = gui_text("entry " + std::to_string(n));
    test_document().clear();
  }

  void TearDown() override {
    test_document().clear();
    canvas_target.clear();
    if (canvas_bitmap != nullptr) destroy_bitmap(canvas_bitmap);
    canvas_bitmap = nullptr;
    if (gui_buffer != nullptr) destroy_bitmap(gui_buffer);
    gui_buffer = nullptr;
    gui_set_screen(nullptr);
    lang_free(lang_text);
    mode_w = 800;
    mode_h = 600;
    mouse_b = 0;
    mouse_y = 0;
    clear_keybuf();
    screen_.reset();
  }

  void make_canvas(int w, int h) {
    test_document().set_width(w);
    test_document().set_height(h);
    ASSERT_EQ(create_canvas_bitmap(), 0);
  }

  // Band of the banner for the font in use.
  int th() const { return text_height(font); }
  int band_top() const { return kScreenH / 2 - 2 * th() - 5; }
  int band_bottom() const { return kScreenH / 2 + 3 * th() + 5; }

  std::unique_ptr<ScreenStandIn> screen_;
  int untouched_ = 0;
};

// The empty-canvas picture: white, black frame, both diagonals.
void expect_empty_canvas(BITMAP* b) {
  ASSERT_NE(b, nullptr);
  const int white = makecol(255, 255, 255), black = makecol(0, 0, 0);
  const int r = b->w - 1, bo = b->h - 1;
  for (int x = 0; x <= r; ++x) {
    EXPECT_EQ(getpixel(b, x, 0), black) << "top edge at " << x;
    EXPECT_EQ(getpixel(b, x, bo), black) << "bottom edge at " << x;
  }
  for (int y = 0; y <= bo; ++y) {
    EXPECT_EQ(getpixel(b, 0, y), black) << "left edge at " << y;
    EXPECT_EQ(getpixel(b, r, y), black) << "right edge at " << y;
  }
  // Away from the diagonals (at the top middle and the left middle): white.
  EXPECT_EQ(getpixel(b, r / 2, 2), white);
  EXPECT_EQ(getpixel(b, 2, bo / 2), white);
  // Both diagonals pass near the centre and near each corner.
  auto black_near = [&](int cx, int cy) {
    for (int y = cy - 2; y <= cy + 2; ++y)
      for (int x = cx - 2; x <= cx + 2; ++x)
        if (getpixel(b, x, y) == black) return true;
    return false;
  };
  EXPECT_TRUE(black_near(r / 2, bo / 2));
  EXPECT_TRUE(black_near(4, 4));
  EXPECT_TRUE(black_near(r - 4, 4));
}

int count_colour(BITMAP* b, int c, int y0, int y1) {
  int n = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = 0; x < b->w; ++x)
      if (getpixel(b, x, y) == c) ++n;
  return n;
}

struct SizeCase {
  int w, h;
  int expected;
};

TEST_F(Preview, CanvasIsMadeAtTheDocumentSizeAndAbsurdSizesAreRefused) {
  // Sizes whose byte count does not fit an int must never reach the
  // library: it would hand back a tiny buffer for some of them. Beyond the
  // pixels of a 4096 x 4096 picture the canvas is refused too, whatever
  // shape: a project file may say any size, and the editor stays small.
  const SizeCase cases[] = {
      {320, 240, 0},        {1, 1, 0},           {4096, 4096, 0},     {16384, 1024, 0},
      {4096 * 4096, 1, 0},  {4097, 4096, -1},    {4096, 4097, -1},    {70000, 70000, -1},
      {46341, 46341, -1},   {32768, 32768, -1},  {65536, 16384, -1},  {23170, 23170, -1},
      {2147483647, 1, -1},  {1, 2147483647, -1}, {536870912, 1, -1},  {2000000000, 2000000000, -1},
      {2147483647, 2147483647, -1},
  };
  for (const SizeCase& c : cases) {
    make_canvas(10, 10);  // there is always an old canvas to replace
    main_dialog[MAIN_CANVAS].d1 = main_dialog[MAIN_CANVAS].d2 = 5;
    test_document().set_width(c.w);
    test_document().set_height(c.h);
    EXPECT_EQ(create_canvas_bitmap(), c.expected) << c.w << "x" << c.h;
    if (c.expected == 0) {
      ASSERT_NE(canvas_bitmap, nullptr);
      EXPECT_EQ(canvas_bitmap->w, c.w);
      EXPECT_EQ(canvas_bitmap->h, c.h);
      EXPECT_EQ(canvas_target.get(), canvas_bitmap);
      EXPECT_EQ(main_dialog[MAIN_CANVAS].d1, -60);
      EXPECT_EQ(main_dialog[MAIN_CANVAS].d2, -40);
      if (c.w >= 16 && c.w <= 320) expect_empty_canvas(canvas_bitmap);
    } else {
      EXPECT_EQ(canvas_bitmap, nullptr) << c.w << "x" << c.h;
      EXPECT_FALSE(canvas_target.valid());
    }
  }
}

TEST_F(Preview, WithoutCanvasTheRenderDoesNothing) {
  test_document().set_width(70000);
  test_document().set_height(70000);
  EXPECT_EQ(create_canvas_bitmap(), -1);
  ASSERT_EQ(test_document().add_line("GLOBAL,ATTRACT,255,0,0,1.0"), 0);
  EXPECT_EQ(render_preview(), 0);
  EXPECT_EQ(canvas_bitmap, nullptr);
  EXPECT_FALSE(modal_active);
}

TEST_F(Preview, EmptyDocumentShowsTheEmptyCanvasAndGivesTheGuiBack) {
  make_canvas(64, 48);
  clear_to_color(canvas_bitmap, makecol(1, 2, 3));
  EXPECT_EQ(render_preview(), 0);
  expect_empty_canvas(canvas_bitmap);
  EXPECT_FALSE(modal_active);
  EXPECT_EQ(gui_get_screen(), gui_buffer);
}

TEST_F(Preview, CompleteRenderShowsThePictureAndTheBanner) {
  make_canvas(64, 48);
  ASSERT_EQ(test_document().add_line("GLOBAL,ATTRACT,255,0,0,1.0"), 0);
  // A button held away from the banner does not cancel.
  mouse_y = 5;
  mouse_b = 1;
  EXPECT_EQ(render_preview(), 0);
  mouse_b = 0;
  const int red = makecol(255, 0, 0);
  EXPECT_EQ(count_colour(canvas_bitmap, red, 0, 47), 64 * 48);

  // The banner: full-width red rules at its top, under its title and at its
  // bottom, pale yellow between, the rows around it untouched; the same in
  // the GUI buffer and on the screen.
  for (BITMAP* b : {screen, gui_buffer}) {
    EXPECT_EQ(count_colour(b, untouched_, band_top() - 1, band_top() - 1), b->w);
    EXPECT_GE(count_colour(b, red, band_top(), band_top()), kScreenW);
    EXPECT_GE(count_colour(b, red, kScreenH / 2 - th() - 2, kScreenH / 2 - th() - 2), kScreenW);
    EXPECT_GE(count_colour(b, red, band_bottom(), band_bottom()), kScreenW);
    EXPECT_EQ(count_colour(b, untouched_, band_bottom() + 1, band_bottom() + 1), b->w);
    EXPECT_GT(count_colour(b, makecol(255, 255, 200), band_top(), band_bottom()), kScreenW);
  }
}

// Which text lines of the banner hold red letters.
struct BannerLines {
  bool title, middle, third, last;
};

class Banner : public Preview {
 protected:
  bool text_in_rows(int y0) {
    return count_colour(screen, makecol(255, 0, 0), y0, y0 + th() - 1) > 0;
  }
  BannerLines lines() {
    const int cy = kScreenH / 2;
    return {text_in_rows(cy - 2 * th() - 3), text_in_rows((kScreenH - th()) / 2),
            text_in_rows(cy + th() + 3), text_in_rows(cy + 2 * th() + 3)};
  }
};

TEST_F(Banner, PreparationShowsFourLinesPixelsThree) {
  EXPECT_TRUE(prepare_progress(1234, 1, 3));
  const BannerLines prepare = lines();
  EXPECT_TRUE(prepare.title && prepare.middle && prepare.third && prepare.last);

  clear_to_color(screen, untouched_);
  EXPECT_TRUE(pixel_progress(99));
  const BannerLines pixels = lines();
  EXPECT_TRUE(pixels.title && pixels.middle && pixels.last);
  EXPECT_FALSE(pixels.third);
}

TEST_F(Banner, EscStopsEitherCallbackWithoutDrawing) {
  for (int which = 0; which < 2; ++which) {
    simulate_ukeypress(0x1B, KEY_ESC);
    bool result;
    {
      HeldInput esc = HeldInput::key_index(KEY_ESC);
      result = which == 0 ? prepare_progress(10, 2, 0) : pixel_progress(10);
    }
    EXPECT_FALSE(result) << (which == 0 ? "prepare" : "pixel");
    EXPECT_EQ(count_colour(screen, untouched_, 0, kScreenH - 1), kScreenW * kScreenH);
    EXPECT_FALSE(keypressed()) << "the Esc press must not reach a dialog";
  }
}

struct CancelCase {
  const char* how;
  bool key;      // Esc, else the left button
  int mouse_y;   // for the button: where it is pressed
};

TEST_F(Preview, CancelledRenderLeavesTheEmptyCanvas) {
  const int cy = kScreenH / 2;
  const CancelCase cases[] = {
      {"Esc", true, 0},
      {"click on the title", false, band_top() + 1},
      {"click in the middle", false, cy},
      {"click on the last text line", false, cy + 2 * th() + 5},
  };
  for (const CancelCase& c : cases) {
    test_document().clear();
    make_canvas(200, 150);
    ASSERT_EQ(test_document().add_line("GLOBAL,ATTRACT,255,0,0,1.0"), 0);
    simulate_ukeypress('x', KEY_X);
    mouse_y = c.mouse_y;
    {
      HeldInput input = c.key ? HeldInput::key_index(KEY_ESC) : HeldInput::left_button();
      EXPECT_EQ(render_preview(), 0) << c.how;
    }
    expect_empty_canvas(canvas_bitmap);
    EXPECT_EQ(count_colour(canvas_bitmap, makecol(255, 0, 0), 0, 149), 0) << c.how;
    EXPECT_FALSE(keypressed()) << c.how;
    EXPECT_FALSE(modal_active) << c.how;
  }
}

TEST_F(Preview, CancelledRenderReturnsFive) {
  make_canvas(200, 150);
  ASSERT_EQ(test_document().add_line("GLOBAL,ATTRACT,255,0,0,1.0"), 0);
  HeldInput esc = HeldInput::key_index(KEY_ESC);
  EXPECT_EQ(test_document().render_all(canvas_target, 0.0, pixel_progress, 250.0, prepare_progress, 250.0),
            5);
}

}  // namespace
