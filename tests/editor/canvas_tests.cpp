// The preview canvas of the main dialog: its picture, axes, labels and
// selection marker, scrolling, and the four tools that edit the selected
// attractor from the pointer, in-process with a memory bitmap as screen.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "editor/canvas.h"
#include "editor/panel.h"
#include "model/ca_bar.h"
#include "model/ca_circle.h"
#include "model/ca_point.h"
#include "model/ca_pointe.h"
#include "model/ca_polynomial.h"
#include "tests/editor_fixture.h"
#include "tests/temp_dir.h"

namespace {

const auto* const xvfb_env = ::testing::AddGlobalTestEnvironment(new XvfbAllegro);

// The pointer the canvas sees, through the library's GUI mouse hooks.
std::atomic<int> pointer_x{0}, pointer_y{0};
int fake_mouse_x() { return pointer_x; }
int fake_mouse_y() { return pointer_y; }

// Attractors at the canvas centre, one per type; the numbers after the
// position are chosen so that each tool's result is easy to state.
const char* const kGlobal = "GLOBAL,ATTRACT,255,255,255,1";
const char* const kPoint = "POINT,ATTRACT,255,255,255,1,1,0.5,0.5,0.3";
const char* const kPointE = "POINTE,ATTRACT,255,255,255,1,1,0.5,0.5,0.6,0.7,0";
const char* const kHBar = "HBAR,ATTRACT,255,255,255,1,1,0.5,0.5,0.3";
const char* const kVBar = "VBAR,ATTRACT,255,255,255,1,1,0.5,0.5,0.3";
const char* const kBar0 = "BAR,ATTRACT,255,255,255,1,1,0.5,0.5,0,0.3";
const char* const kBar90 = "BAR,ATTRACT,255,255,255,1,1,0.5,0.5,90,0.3";
const char* const kPoly90 =
    "POLYNOMIAL,ATTRACT,255,255,255,1,1,0.5,0.5,0.1,90,0.3,TOFUNCTIONVALUE,2,1,0,0";
const char* const kCircle = "CIRCLE,ATTRACT,255,255,255,1,1,0.5,0.5,0.05,0.3";
const char* const kCircleF = "CIRCLEF,ATTRACT,255,255,255,1,1,0.5,0.5,0.3,0.3";
const char* const kEllipse0 = "ELLIPSE,ATTRACT,255,255,255,1,1,0.5,0.5,0.2,0.4,0,0.3";
const char* const kEllipse90 = "ELLIPSE,ATTRACT,255,255,255,1,1,0.5,0.5,0.2,0.4,90,0.3";
const char* const kEllipse30 = "ELLIPSE,ATTRACT,255,255,255,1,1,0.5,0.5,0.2,0.4,30,0.3";

// The centre pixel of the 320 x 240 test_document().
constexpr int kCx = 160, kCy = 120;

class Canvas : public EditorScreen {
 protected:
  void SetUp() override {
    EditorScreen::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    saved_mouse_x_ = gui_mouse_x;
    saved_mouse_y_ = gui_mouse_y;
    gui_mouse_x = fake_mouse_x;
    gui_mouse_y = fake_mouse_y;
    auto_render = false;
    for (int k : {KEY_A, KEY_D, KEY_R}) key[k] = 0;
    ASSERT_EQ(create_canvas_bitmap(), 0);
    main_dialog[MAIN_LIST].d1 = -1;
    outside_ = makecol(0, 0, 200);
    clear_to_color(gui_buffer, outside_);
  }

  void TearDown() override {
    if (saved_mouse_x_ != nullptr) gui_mouse_x = saved_mouse_x_;
    if (saved_mouse_y_ != nullptr) gui_mouse_y = saved_mouse_y_;
    for (int k : {KEY_A, KEY_D, KEY_R}) key[k] = 0;
    EditorScreen::TearDown();
  }

  static DIALOG& canvas() { return main_dialog[MAIN_CANVAS]; }
  static int x0() { return canvas().x - canvas().d1; }
  static int y0() { return canvas().y - canvas().d2; }

  // Appends an attractor and selects it in the list.
  static CA_GLOBAL* select_line(const char* line) {
    EXPECT_EQ(test_document().add_line(line), 0) << line;
    main_dialog[MAIN_LIST].d1 = test_document().count() - 1;
    return test_document().get(test_document().count() - 1);
  }

  // Puts the pointer over pixel (px, py) of the picture.
  static void point_at(int px, int py) {
    pointer_x = x0() + px;
    pointer_y = y0() + py;
  }

  static int send_canvas(int msg, int c = 0) { return send(main_dialog, MAIN_CANVAS, msg, c); }
  static int press(int scancode, int ascii) { return send_canvas(MSG_CHAR, (scancode << 8) | ascii); }

  static std::string field(int row) { return ascii_string(field_text(main_dialog, row)); }

  // The picture gets one colour that no render of these attractors gives.
  static int mark_picture() {
    const int mark = makecol(1, 2, 3);
    clear_to_color(canvas_bitmap, mark);
    return mark;
  }
  static bool picture_is(int colour) {
    for (int y = 0; y < canvas_bitmap->h; ++y)
      for (int x = 0; x < canvas_bitmap->w; ++x)
        if (getpixel(canvas_bitmap, x, y) != colour) return false;
    return true;
  }

  int (*saved_mouse_x_)() = nullptr;
  int (*saved_mouse_y_)() = nullptr;
  int outside_ = 0;
};

int pixel(int x, int y) { return getpixel(gui_buffer, x, y); }

// ascii drawn right-aligned at (right, top) in the font, black on white,
// pixel for pixel as the library draws it.
void expect_label(const std::string& ascii, int right, int top) {
  const std::string text = gui_string(ascii);
  const int len = text_length(font, text.c_str()), th = text_height(font);
  BITMAP* ref = create_bitmap(len, th);
  ASSERT_NE(ref, nullptr);
  const int white = makecol(255, 255, 255), black = makecol(0, 0, 0);
  clear_to_color(ref, white);
  textout_ex(ref, font, text.c_str(), 0, 0, black, -1);
  int mismatches = 0, blacks = 0;
  for (int y = 0; y < th; ++y)
    for (int x = 0; x < len; ++x) {
      const int want = getpixel(ref, x, y);
      if (want == black) ++blacks;
      if (pixel(right - len + x, top + y) != want) ++mismatches;
    }
  destroy_bitmap(ref);
  EXPECT_GT(blacks, 0) << ascii;
  EXPECT_EQ(mismatches, 0) << ascii << " right-aligned at " << right << "," << top;
}

// Nothing but white where the label would stand.
void expect_blank(const std::string& ascii, int right, int top) {
  const std::string text = gui_string(ascii);
  const int len = text_length(font, text.c_str()), th = text_height(font);
  const int white = makecol(255, 255, 255);
  int other = 0;
  for (int y = 0; y < th; ++y)
    for (int x = 0; x < len; ++x)
      if (pixel(right - len + x, top + y) != white) ++other;
  EXPECT_EQ(other, 0) << ascii << " at " << right << "," << top;
}

int count_colour_in(int colour, int x1, int y1, int x2, int y2) {
  int n = 0;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x)
      if (pixel(x, y) == colour) ++n;
  return n;
}

int magenta() { return makecol(255, 0, 255); }

// ---------------------------------------------------------------------------
// Drawing

TEST_F(Canvas, StartViewShowsPictureAxesTicksAndLabels) {
  DIALOG& d = canvas();
  ASSERT_EQ(d.w, 400);
  ASSERT_EQ(d.h, 300);
  ASSERT_EQ(d.d1, -60);
  ASSERT_EQ(d.d2, -40);
  const int fill = makecol(10, 20, 30), red = makecol(255, 0, 0), green = makecol(0, 255, 0);
  clear_to_color(canvas_bitmap, fill);
  putpixel(canvas_bitmap, 0, 0, red);
  putpixel(canvas_bitmap, 319, 239, green);
  EXPECT_EQ(send_canvas(MSG_DRAW), D_O_K);

  const int x = d.x, y = d.y, px = x + 60, py = y + 40, th = text_height(font);
  const int black = makecol(0, 0, 0), white = makecol(255, 255, 255);
  // The picture, its top-left pixel 60 right of and 40 below the corner.
  EXPECT_EQ(pixel(px, py), red);
  EXPECT_EQ(pixel(px + 319, py + 239), green);
  EXPECT_EQ(pixel(px + 1, py + 1), fill);
  // Frame, white inside, nothing outside the control.
  for (int fx : {x, x + 200, x + 399}) {
    EXPECT_EQ(pixel(fx, y), black);
    EXPECT_EQ(pixel(fx, y + 299), black);
    EXPECT_EQ(pixel(fx, y - 1), outside_);
    EXPECT_EQ(pixel(fx, y + 300), outside_);
  }
  for (int fy : {y, y + 150, y + 299}) {
    EXPECT_EQ(pixel(x, fy), black);
    EXPECT_EQ(pixel(x + 399, fy), black);
    EXPECT_EQ(pixel(x - 1, fy), outside_);
    EXPECT_EQ(pixel(x + 400, fy), outside_);
  }
  EXPECT_EQ(pixel(x + 390, y + 290), white);
  EXPECT_EQ(pixel(px - 5, py + 5), white);
  // The axes through the picture's corner, from edge to edge inside.
  EXPECT_EQ(pixel(x + 1, py), black);
  EXPECT_EQ(pixel(x + 398, py), black);
  EXPECT_EQ(pixel(px, y + 1), black);
  EXPECT_EQ(pixel(px, y + 298), black);
  // Ticks at 320 and 240 pixels from the corner, ten pixels long.
  EXPECT_EQ(pixel(px + 320, py - 10), black);
  EXPECT_EQ(pixel(px + 320, py - 1), black);
  EXPECT_EQ(pixel(px + 320, py - 11), white);
  EXPECT_EQ(pixel(px + 321, py - 5), white);
  EXPECT_EQ(pixel(px - 10, py + 240), black);
  EXPECT_EQ(pixel(px - 1, py + 240), black);
  EXPECT_EQ(pixel(px - 11, py + 240), white);
  EXPECT_EQ(pixel(px - 5, py + 241), white);
  // Labels: the origin, then the size over (1.0) at each tick.
  expect_label("(0.0)", px - 2, py - 2 - th);
  expect_label("(320)", px + 320, py - 4 - 2 * th);
  expect_label("(1.0)", px + 320, py - 2 - th);
  expect_label("(240)", px - 2, py + 240 - 4 - 2 * th);
  expect_label("(1.0)", px - 2, py + 240 - 2 - th);
  // Without the focus there is no marker, even with a selection.
  select_line(kPoint);
  EXPECT_EQ(send_canvas(MSG_DRAW), D_O_K);
  EXPECT_EQ(count_colour_in(magenta(), x, y, x + 399, y + 299), 0);
}

TEST_F(Canvas, FrameIsLightGreenWithTheFocus) {
  canvas().flags |= D_GOTFOCUS;
  send_canvas(MSG_DRAW);
  const int x = canvas().x, y = canvas().y, green = makecol(128, 255, 128);
  EXPECT_EQ(pixel(x, y), green);
  EXPECT_EQ(pixel(x + 399, y + 299), green);
  EXPECT_EQ(pixel(x + 100, y + 299), green);
}

TEST_F(Canvas, ClippingOfTheScreenIsGivenBack) {
  struct ClipCase {
    int x1, y1, x2, y2, state;
  };
  const ClipCase cases[] = {{10, 20, 700, 500, 1}, {0, 0, 799, 599, 0}, {400, 300, 410, 310, 1}};
  for (const ClipCase& c : cases) {
    set_clip_rect(gui_buffer, c.x1, c.y1, c.x2, c.y2);
    set_clip_state(gui_buffer, c.state);
    send_canvas(MSG_DRAW);
    int x1, y1, x2, y2;
    get_clip_rect(gui_buffer, &x1, &y1, &x2, &y2);
    EXPECT_EQ(x1, c.x1);
    EXPECT_EQ(y1, c.y1);
    EXPECT_EQ(x2, c.x2);
    EXPECT_EQ(y2, c.y2);
    EXPECT_EQ(get_clip_state(gui_buffer), c.state);
  }
}

TEST_F(Canvas, ScrolledFarThePictureStaysInsideTheControl) {
  // The picture's corner lies above and left of the control: the axes and
  // labels fall outside and must not be drawn there.
  canvas().d1 = 100;
  canvas().d2 = 50;
  const int fill = makecol(10, 20, 30);
  clear_to_color(canvas_bitmap, fill);
  putpixel(canvas_bitmap, 101, 51, makecol(255, 0, 0));
  send_canvas(MSG_DRAW);
  const int x = canvas().x, y = canvas().y;
  EXPECT_EQ(pixel(x + 1, y + 1), makecol(255, 0, 0));
  EXPECT_EQ(pixel(x + 2, y + 2), fill);
  int outside_touched = 0;
  for (int i = -1; i <= 400; ++i) {
    outside_touched += pixel(x + i, y - 1) != outside_;
    outside_touched += pixel(x + i, y + 300) != outside_;
  }
  for (int j = -1; j <= 300; ++j) {
    outside_touched += pixel(x - 1, y + j) != outside_;
    outside_touched += pixel(x + 400, y + j) != outside_;
  }
  EXPECT_EQ(outside_touched, 0);
  // The frame is drawn over the picture's pixels.
  EXPECT_EQ(pixel(x, y + 1), makecol(0, 0, 0));
}

TEST_F(Canvas, WithoutTargetNothingIsDrawn) {
  canvas().dp = nullptr;
  EXPECT_EQ(send_canvas(MSG_DRAW), D_O_K);
  const DIALOG& d = canvas();
  EXPECT_EQ(count_colour_in(outside_, d.x - 1, d.y - 1, d.x + d.w, d.y + d.h),
            (d.w + 2) * (d.h + 2));
}

TEST_F(Canvas, WithoutPictureOnlyFrameAxesAndOrigin) {
  destroy_bitmap(canvas_bitmap);
  canvas_bitmap = nullptr;
  canvas_target.clear();
  EXPECT_EQ(send_canvas(MSG_DRAW), D_O_K);
  const int x = canvas().x, y = canvas().y, px = x0(), py = y0(), th = text_height(font);
  const int black = makecol(0, 0, 0), white = makecol(255, 255, 255);
  EXPECT_EQ(pixel(x, y), black);
  EXPECT_EQ(pixel(x + 1, py), black);
  EXPECT_EQ(pixel(px, y + 298), black);
  expect_label("(0.0)", px - 2, py - 2 - th);
  EXPECT_EQ(pixel(px + 320, py - 5), white);
  EXPECT_EQ(pixel(px - 5, py + 240), white);
  expect_blank("(320)", px + 320, py - 4 - 2 * th);
  expect_blank("(240)", px - 2, py + 240 - 4 - 2 * th);
  EXPECT_EQ(pixel(px + 10, py + 10), white);
}

// ---------------------------------------------------------------------------
// Selection marker

struct MarkerCase {
  const char* line;
  double pos_x, pos_y;
  int mx, my;  // expected centre, from the picture's corner
};

TEST_F(Canvas, CrossMarksTheSelectedAttractorWithTheFocus) {
  const MarkerCase cases[] = {
      {kPoint, 0.5, 0.5, 160, 120},
      {kPoint, 0.999, 0.001, 319, 0},  // truncated, not rounded
      {kHBar, 0.25, 0.75, 80, 180},    // at the stored pos_x, unused as it is
      {kVBar, 0.125, 0.5, 40, 120},
      {kCircle, 0.5, -0.1, 160, -24},  // off the picture, still inside the control
  };
  canvas().flags |= D_GOTFOCUS;
  for (const MarkerCase& c : cases) {
    test_document().clear();
    auto* p = static_cast<CA_POINT*>(select_line(c.line));
    p->set_pos_x(c.pos_x);
    p->set_pos_y(c.pos_y);
    clear_to_color(gui_buffer, outside_);
    send_canvas(MSG_DRAW);
    const int mx = x0() + c.mx, my = y0() + c.my;
    const DIALOG& d = canvas();
    EXPECT_EQ(count_colour_in(magenta(), d.x, d.y, d.x + d.w - 1, d.y + d.h - 1), 21) << c.line;
    EXPECT_EQ(count_colour_in(magenta(), mx, my - 5, mx, my + 5), 11) << c.line;
    EXPECT_EQ(count_colour_in(magenta(), mx - 5, my, mx + 5, my), 11) << c.line;
  }
}

TEST_F(Canvas, NoMarkerForGlobalOrWithoutSelection) {
  canvas().flags |= D_GOTFOCUS;
  select_line(kGlobal);
  send_canvas(MSG_DRAW);
  const DIALOG& d = canvas();
  EXPECT_EQ(count_colour_in(magenta(), d.x, d.y, d.x + d.w - 1, d.y + d.h - 1), 0);
  // The list selects a row whenever there is one: no selection means no
  // attractors.
  test_document().clear();
  main_dialog[MAIN_LIST].d1 = -1;
  send_canvas(MSG_DRAW);
  EXPECT_EQ(count_colour_in(magenta(), d.x, d.y, d.x + d.w - 1, d.y + d.h - 1), 0);
}

TEST_F(Canvas, MarkerFarOffTheCanvasIsNotDrawn) {
  // Positions from a project file may be anything.
  canvas().flags |= D_GOTFOCUS;
  const double far[] = {1e300, -1e300, 1e6, -3e4, std::nan("")};
  for (double v : far) {
    for (const char* line : {kPoint, kBar90}) {
      test_document().clear();
      auto* p = static_cast<CA_POINT*>(select_line(line));
      p->set_pos_x(v);
      p->set_pos_y(v);
      clear_to_color(gui_buffer, outside_);
      EXPECT_EQ(send_canvas(MSG_DRAW), D_O_K);
      EXPECT_EQ(count_colour_in(magenta(), 0, 0, kWidth - 1, kHeight - 1), 0) << v << " " << line;
    }
  }
}

// Whether a magenta pixel lies within one pixel of (x, y).
bool magenta_near(int x, int y) { return count_colour_in(magenta(), x - 1, y - 1, x + 1, y + 1) > 0; }

TEST_F(Canvas, TurnedTypesShowDirectionLineAndArc) {
  canvas().flags |= D_GOTFOCUS;
  const int mx = x0() + kCx, my = y0() + kCy;
  // Angle 90 points down on the screen; the arc fills the quarter between
  // the direction line and the horizontal line to the right.
  for (const char* line : {kBar90, kPoly90, kEllipse90}) {
    test_document().clear();
    select_line(line);
    clear_to_color(gui_buffer, outside_);
    send_canvas(MSG_DRAW);
    EXPECT_EQ(count_colour_in(magenta(), mx, my + 6, mx, my + 20), 15) << line;
    EXPECT_EQ(count_colour_in(magenta(), mx + 6, my, mx + 20, my), 15) << line;
    EXPECT_TRUE(magenta_near(mx + 14, my + 14)) << line;
    EXPECT_EQ(count_colour_in(magenta(), mx + 2, my - 25, mx + 25, my - 2), 0) << line;
    EXPECT_EQ(count_colour_in(magenta(), mx - 25, my - 25, mx - 6, my + 25), 0) << line;
  }
  // Angle 0: the two lines coincide and there is no arc at all.
  test_document().clear();
  select_line(kBar0);
  clear_to_color(gui_buffer, outside_);
  send_canvas(MSG_DRAW);
  const DIALOG& d = canvas();
  EXPECT_EQ(count_colour_in(magenta(), d.x, d.y, d.x + d.w - 1, d.y + d.h - 1), 21 + 15);
  // Angle 180: the line points left, the arc runs through the lower half.
  test_document().clear();
  static_cast<CA_BAR*>(select_line(kBar0))->set_angle(180);
  clear_to_color(gui_buffer, outside_);
  send_canvas(MSG_DRAW);
  EXPECT_EQ(count_colour_in(magenta(), mx - 20, my, mx - 6, my), 15);
  EXPECT_TRUE(magenta_near(mx, my + 20));
  EXPECT_FALSE(magenta_near(mx, my - 20));
}

// ---------------------------------------------------------------------------
// Messages

TEST_F(Canvas, TakesTheFocusAndIgnoresOtherKeysAndMessages) {
  EXPECT_EQ(send_canvas(MSG_WANTFOCUS), D_WANTFOCUS);
  select_line(kBar0);
  point_at(kCx - 32, kCy);
  const int d1 = canvas().d1, d2 = canvas().d2;
  EXPECT_EQ(press(KEY_B, 'b'), D_O_K);
  EXPECT_EQ(press(KEY_ENTER, 13), D_O_K);
  EXPECT_EQ(send_canvas(MSG_UCHAR, 'a'), D_O_K);  // the character alone is no tool key
  EXPECT_EQ(send_canvas(MSG_CLICK), D_O_K);
  EXPECT_EQ(send_canvas(MSG_IDLE), D_O_K);
  EXPECT_EQ(canvas().d1, d1);
  EXPECT_EQ(canvas().d2, d2);
  EXPECT_EQ(field(MAIN_ANGLE), "");
}

struct ScrollCase {
  int w, h, msg, dd1, dd2;
};

TEST_F(Canvas, ScrollMessagesMoveTheViewByAnEighth) {
  const ScrollCase cases[] = {
      {400, 300, MSG_SCROLL_RIGHT, 50, 0}, {400, 300, MSG_SCROLL_LEFT, -50, 0},
      {400, 300, MSG_SCROLL_DOWN, 0, 37},  {400, 300, MSG_SCROLL_UP, 0, -37},
      {15, 7, MSG_SCROLL_RIGHT, 1, 0},     {15, 7, MSG_SCROLL_DOWN, 0, 0},
      {623, 468, MSG_SCROLL_LEFT, -77, 0}, {623, 468, MSG_SCROLL_UP, 0, -58},
  };
  for (const ScrollCase& c : cases) {
    canvas().w = c.w;
    canvas().h = c.h;
    canvas().d1 = 1000;  // no limits
    canvas().d2 = -1000;
    EXPECT_EQ(send_canvas(c.msg), D_REDRAWME);
    EXPECT_EQ(canvas().d1, 1000 + c.dd1) << c.w << "x" << c.h << " message " << c.msg;
    EXPECT_EQ(canvas().d2, -1000 + c.dd2) << c.w << "x" << c.h << " message " << c.msg;
  }
}

struct ArrowCase {
  int scancode, dd1, dd2;
};

TEST_F(Canvas, ArrowKeysScrollAndMarkTheCanvasForRedrawing) {
  const ArrowCase cases[] = {
      {KEY_RIGHT, 50, 0}, {KEY_LEFT, -50, 0}, {KEY_DOWN, 0, 37}, {KEY_UP, 0, -37}};
  for (const ArrowCase& c : cases) {
    canvas().d1 = -60;
    canvas().d2 = -40;
    canvas().flags &= ~D_DIRTY;
    EXPECT_EQ(send_canvas(MSG_CHAR, c.scancode << 8), D_USED_CHAR);
    EXPECT_EQ(canvas().d1, -60 + c.dd1) << c.scancode;
    EXPECT_EQ(canvas().d2, -40 + c.dd2) << c.scancode;
    EXPECT_TRUE(canvas().flags & D_DIRTY) << c.scancode;

    // The same number as a typed character (U+5200 to U+5500, CJK
    // ideographs) is no arrow key.
    canvas().d1 = -60;
    canvas().d2 = -40;
    canvas().flags &= ~D_DIRTY;
    EXPECT_EQ(send_canvas(MSG_UCHAR, c.scancode << 8), D_O_K) << c.scancode;
    EXPECT_EQ(canvas().d1, -60) << c.scancode;
    EXPECT_EQ(canvas().d2, -40) << c.scancode;
    EXPECT_FALSE(canvas().flags & D_DIRTY) << c.scancode;
  }
}

// Only the Latin letters A, D and R, in either case, run a tool; every key
// is delivered as the dialog engine does (MSG_CHAR with the scancode and the
// character, or '^' above 255, then MSG_UCHAR with the whole character
// unless the first message used the key). Letters of other alphabets often
// come with the scancode of the key they share, or with a scancode the
// library picked for a key it has no name for.
TEST_F(Canvas, OnlyTheLatinToolLettersRunATool) {
  struct KeyCase {
    const char* name;
    int scancode, character;
    bool acts;
  };
  const KeyCase cases[] = {
      {"r", KEY_R, 'r', true},
      {"R (Shift)", KEY_R, 'R', true},
      {"a", KEY_A, 'a', true},
      {"D (Caps Lock)", KEY_D, 'D', true},
      {"Ctrl+R", KEY_R, 18, false},
      {"Alt+R", KEY_R, 0, false},
      {"Cyrillic ka on the R key", KEY_R, 0x043A, false},
      {"Cyrillic de", 0, 0x0434, false},
      {"Cyrillic de on the A key", KEY_A, 0x0434, false},
      {"Cyrillic capital zhe", 0, 0x0416, false},
      {"Latin A with macron", 0, 0x0100, false},
      {"Latin a with macron on the A key", KEY_A, 0x0101, false},
      {"Latin d with caron", 0, 0x010F, false},
      {"Ethiopic ha", 0, 0x1200, false},
      {"Ethiopic ha on the R key", KEY_R, 0x1200, false},
      {"Greek alpha", 0, 0x03B1, false},
      {"b", KEY_B, 'b', false},
  };
  for (const KeyCase& c : cases) {
    test_document().clear();
    clear_dialog_buffers();
    select_line(kEllipse30);  // every letter tool applies to an ellipse
    point_at(kCx + 40, kCy + 30);
    const int combo = (c.scancode << 8) | (c.character <= 255 ? c.character : '^');
    int result = send_canvas(MSG_CHAR, combo);
    if ((result & D_USED_CHAR) == 0) result |= send_canvas(MSG_UCHAR, c.character);
    bool acted = false;
    for (int row : {MAIN_SIZE, MAIN_EXTENT, MAIN_SIZE_Y, MAIN_ANGLE})
      acted = acted || !field(row).empty();
    EXPECT_EQ(acted, c.acts) << c.name;
    EXPECT_EQ(result, c.acts ? D_REDRAW : D_O_K) << c.name;
  }
}

// ---------------------------------------------------------------------------
// Move tool

struct MoveCase {
  const char* line;
  bool moves_x, moves_y;
};

TEST_F(Canvas, LeftReleaseMovesWhatTheTypeHas) {
  const MoveCase cases[] = {
      {kPoint, true, true},  {kHBar, false, true},    {kVBar, true, false},
      {kBar0, true, true},   {kCircle, true, true},   {kGlobal, false, false},
  };
  for (const MoveCase& c : cases) {
    test_document().clear();
    clear_dialog_buffers();
    CA_GLOBAL* a = select_line(c.line);
    if (a->get_type() != CA_TYPE_GLOBAL) {
      static_cast<CA_POINT*>(a)->set_pos_x(0.2);
      static_cast<CA_POINT*>(a)->set_pos_y(0.3);
    }
    point_at(kCx, kCy);
    const bool changes = c.moves_x || c.moves_y;
    EXPECT_EQ(send_canvas(MSG_LRELEASE), changes ? D_REDRAW : D_O_K) << c.line;
    EXPECT_EQ(field(MAIN_POS_X), c.moves_x ? "0.50000000" : "") << c.line;
    EXPECT_EQ(field(MAIN_POS_Y), c.moves_y ? "0.50000000" : "") << c.line;
    if (a->get_type() != CA_TYPE_GLOBAL) {
      const auto* p = static_cast<CA_POINT*>(a);
      EXPECT_DOUBLE_EQ(p->get_pos_x(), c.moves_x ? 0.5 : 0.2) << c.line;
      EXPECT_DOUBLE_EQ(p->get_pos_y(), c.moves_y ? 0.5 : 0.3) << c.line;
    }
  }
}

TEST_F(Canvas, MoveUsesFractionsAndTakesPointsOffThePicture) {
  CA_GLOBAL* a = select_line(kPoint);
  EXPECT_TRUE(canvas_move_tool(-32, 480, 0));
  EXPECT_EQ(field(MAIN_POS_X), "-0.10000000");
  EXPECT_EQ(field(MAIN_POS_Y), "2.00000000");
  EXPECT_DOUBLE_EQ(static_cast<CA_POINT*>(a)->get_pos_x(), -0.1);
  EXPECT_DOUBLE_EQ(static_cast<CA_POINT*>(a)->get_pos_y(), 2.0);
  // The release goes through the view offsets.
  canvas().d1 = 40;
  canvas().d2 = -10;
  pointer_x = canvas().x + 40;  // picture pixel 80
  pointer_y = canvas().y + 70;  // picture pixel 60
  EXPECT_EQ(send_canvas(MSG_LRELEASE), D_REDRAW);
  EXPECT_EQ(field(MAIN_POS_X), "0.25000000");
  EXPECT_EQ(field(MAIN_POS_Y), "0.25000000");
}

TEST_F(Canvas, ToolsRenderOnlyWhenAutomaticAndChanged) {
  struct RenderCase {
    const char* line;
    bool automatic, renders;
  };
  const RenderCase cases[] = {
      {kPoint, true, true}, {kPoint, false, false}, {kGlobal, true, false}};
  for (const RenderCase& c : cases) {
    test_document().clear();
    select_line(c.line);
    auto_render = c.automatic;
    const int mark = mark_picture();
    point_at(kCx, kCy);
    send_canvas(MSG_LRELEASE);
    EXPECT_EQ(!picture_is(mark), c.renders) << c.line << " automatic " << c.automatic;
    EXPECT_FALSE(modal_active);
  }
}

// ---------------------------------------------------------------------------
// Size tool

struct ToolCase {
  const char* line;
  int dx, dy;            // pointer offset from the centre pixel
  const char* expected;  // the field's text, "" when the tool does not apply
};

TEST_F(Canvas, RightReleaseSetsTheSizeAsADistanceInFractions) {
  const ToolCase cases[] = {
      {kPoint, 32, 0, "0.10000000"},      {kPoint, 32, 24, "0.14142136"},
      {kHBar, 100, -24, "0.10000000"},    {kVBar, -32, 100, "0.10000000"},
      {kBar0, 100, 24, "0.10000000"},     {kBar90, 32, 50, "0.10000000"},
      {kPoly90, -32, -70, "0.10000000"},  {kCircle, 32, 0, "0.05000000"},
      {kCircleF, 32, 0, "0.20000000"},    {kEllipse0, 64, 0, "0.10000000"},
      {kEllipse0, 0, 48, "0.00000000"},   {kEllipse0, 0, 0, "0.10000000"},
      {kEllipse90, 0, 48, "0.10000000"},  {kPointE, 32, 0, ""},
      {kGlobal, 32, 0, ""},
  };
  for (const ToolCase& c : cases) {
    test_document().clear();
    clear_dialog_buffers();
    CA_GLOBAL* a = select_line(c.line);
    const std::string before = a->to_text();
    point_at(kCx + c.dx, kCy + c.dy);
    const bool applies = c.expected[0] != '\0';
    EXPECT_EQ(send_canvas(MSG_RRELEASE), applies ? D_REDRAW : D_O_K) << c.line;
    EXPECT_EQ(field(MAIN_SIZE), c.expected) << c.line << " at " << c.dx << "," << c.dy;
    if (applies)
      EXPECT_DOUBLE_EQ(static_cast<CA_POINT*>(a)->get_size(), std::strtod(c.expected, nullptr))
          << c.line;
    else
      EXPECT_EQ(a->to_text(), before);
  }
}

TEST_F(Canvas, KeyRSetsTheSizeToo) {
  select_line(kPoint);
  point_at(kCx + 32, kCy);
  EXPECT_EQ(press(KEY_R, 'r'), D_REDRAW);
  EXPECT_EQ(field(MAIN_SIZE), "0.10000000");
}

TEST_F(Canvas, HeldKeyActsOnReleaseWithThePointerOfTheKeyDown) {
  select_line(kPoint);
  point_at(kCx + 32, kCy);
  key[KEY_R] = 1;
  simulate_keypress((KEY_R << 8) | 'r');  // the repeat of the held key
  std::atomic<bool> released{false};
  std::string text_while_held = "?";
  std::thread hand([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    point_at(kCx + 64, kCy);  // the pointer moves on while the key is down
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    text_while_held = field(MAIN_SIZE);
    released = true;
    key[KEY_R] = 0;
  });
  const int result = press(KEY_R, 'r');
  const bool returned_after_release = released;
  hand.join();
  EXPECT_TRUE(returned_after_release);
  EXPECT_EQ(text_while_held, "");
  EXPECT_EQ(result, D_REDRAW);
  EXPECT_EQ(field(MAIN_SIZE), "0.10000000");
  EXPECT_FALSE(keypressed());
}

// Without the window system's detectable auto-repeat a held key can look
// released for a moment, between the release and the press of one repeat.
// That is no release: the tool acts once, after the real one, with the
// pointer of the moment the key went down. The key changes between the
// canvas's looks at it, in a fixed order, so no clock is raced: it looks
// up for three looks of the canvas, then down again with the repeat's
// character and the pointer moved on, until the real release.
TEST_F(Canvas, ARepeatThatLooksLikeAReleaseIsNone) {
  select_line(kPoint);
  point_at(kCx + 32, kCy);
  key[KEY_R] = 1;
  static int looks;
  static bool released;
  static std::string text_while_held;
  looks = 0;
  released = false;
  text_while_held = "?";
  struct Script {
    Script() {
      canvas_key_pause = [](unsigned int) {
        switch (++looks) {
          case 3:
            key[KEY_R] = 0;  // one repeat's release ...
            break;
          case 6:
            key[KEY_R] = 1;  // ... and its press
            simulate_keypress((KEY_R << 8) | 'r');
            point_at(kCx + 64, kCy);
            break;
          case 20:
            text_while_held = field(MAIN_SIZE);
            released = true;
            key[KEY_R] = 0;
            break;
        }
      };
    }
    ~Script() { canvas_key_pause = rest; }
  } script;
  const int result = press(KEY_R, 'r');
  EXPECT_TRUE(released);
  EXPECT_GT(looks, 20);
  EXPECT_EQ(text_while_held, "");
  EXPECT_EQ(result, D_REDRAW);
  EXPECT_EQ(field(MAIN_SIZE), "0.10000000");
  EXPECT_FALSE(keypressed());
}

// The shell's answers while a tool key is held, scripted by the number of
// the question: the key comes up at release_at (never when -1), the keys
// stop coming here from gone_at on (never when -1). Every question is asked
// on the canvas's own thread, so the script needs no clock.
struct HeldKeyScript {
  static int asked, release_at, gone_at, frames;
  static bool pressed_first;
  static bool answer(bool pressed) {
    if (asked == 0) pressed_first = pressed;
    const int n = asked++;
    if (release_at >= 0 && n >= release_at) key[KEY_R] = 0;
    return gone_at < 0 || n < gone_at;
  }
  static void frame() { ++frames; }
  static void reset(int release, int gone) {
    asked = frames = 0;
    release_at = release;
    gone_at = gone;
    pressed_first = false;
  }
};
int HeldKeyScript::asked = 0;
int HeldKeyScript::release_at = -1;
int HeldKeyScript::gone_at = -1;
int HeldKeyScript::frames = 0;
bool HeldKeyScript::pressed_first = false;

// A tool key whose release the editor cannot see - released outside a
// window whose focus follows the pointer, or seen only as the focus goes,
// which lets go of every key - ends the wait and changes nothing; the
// screen is kept drawn meanwhile. One released while the keys come here
// acts as always.
TEST_F(Canvas, AToolKeyWhoseReleaseGoesElsewhereEndsTheWaitAndChangesNothing) {
  const struct {
    const char* what;
    int release_at, gone_at;
    bool acts;
  } cases[] = {
      {"released here", 3, -1, true},
      {"the keys go elsewhere while it is held", -1, 4, false},
      {"let go of as the focus goes", 3, 3, false},
      {"gone already as it goes down", -1, 0, false},
  };
  keys_come_here = HeldKeyScript::answer;
  show_waiting_frame = HeldKeyScript::frame;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test_document().clear();
    clear_dialog_buffers();
    CA_GLOBAL* const a = select_line(kPoint);
    const std::string before = a->to_text();
    point_at(kCx + 48, kCy);
    HeldKeyScript::reset(c.release_at, c.gone_at);
    key[KEY_R] = 1;
    const int result = press(KEY_R, 'r');
    key[KEY_R] = 0;
    EXPECT_TRUE(HeldKeyScript::pressed_first) << "asked first as the key goes down";
    EXPECT_EQ(result, c.acts ? D_REDRAW : D_O_K);
    EXPECT_EQ(field(MAIN_SIZE), c.acts ? "0.15000000" : "");
    if (!c.acts) {
      EXPECT_EQ(a->to_text(), before);
    }
    if (c.gone_at != 0) {
      EXPECT_GT(HeldKeyScript::frames, 0) << "the screen is shown while it waits";
    }
    EXPECT_FALSE(keypressed());
  }
  keys_come_here = nullptr;
  show_waiting_frame = nullptr;
}

// ---------------------------------------------------------------------------
// Extent tool

struct ExtentCase {
  const char* line;
  int dx, dy;
  const char* extent;  // field 23, "" when untouched
  const char* size_y;  // field 25, "" when untouched
};

TEST_F(Canvas, MiddleReleaseAndKeyDStretchAlongTheCanvasAxes) {
  const ExtentCase cases[] = {
      {kPointE, 32, 24, "0.20000000", "0.20000000"},
      {kEllipse30, 32, -48, "0.20000000", "0.40000000"},  // the angle plays no part
      {kEllipse0, 0, 0, "0.00000000", "0.00000000"},
      {kCircle, 32, 24, "0.14142136", ""},
      {kCircleF, -32, 0, "0.10000000", ""},
      {kPoint, 32, 24, "", ""},
      {kBar0, 32, 24, "", ""},
      {kGlobal, 32, 24, "", ""},
  };
  for (const ExtentCase& c : cases) {
    for (bool by_key : {false, true}) {
      test_document().clear();
      clear_dialog_buffers();
      CA_GLOBAL* a = select_line(c.line);
      point_at(kCx + c.dx, kCy + c.dy);
      const bool applies = c.extent[0] != '\0';
      const int result = by_key ? press(KEY_D, 'd') : send_canvas(MSG_MRELEASE);
      EXPECT_EQ(result, applies ? D_REDRAW : D_O_K) << c.line << (by_key ? " key" : " button");
      EXPECT_EQ(field(MAIN_EXTENT), c.extent) << c.line;
      EXPECT_EQ(field(MAIN_SIZE_Y), c.size_y) << c.line;
      const int type = a->get_type();
      if (type == CA_TYPE_POINTE || type == CA_TYPE_ELLIPSE) {
        EXPECT_DOUBLE_EQ(static_cast<CA_POINTE*>(a)->get_size_x(), std::strtod(c.extent, nullptr));
        EXPECT_DOUBLE_EQ(static_cast<CA_POINTE*>(a)->get_size_y(), std::strtod(c.size_y, nullptr));
      } else if (type == CA_TYPE_CIRCLE || type == CA_TYPE_CIRCLEF) {
        EXPECT_DOUBLE_EQ(static_cast<CA_CIRCLE*>(a)->get_ring_size(), std::strtod(c.extent, nullptr));
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Angle tool

TEST_F(Canvas, KeyATurnsTowardsThePointer) {
  const ToolCase cases[] = {
      {kBar0, -32, 0, "180.00000000"},   {kBar0, 0, 24, "90.00000000"},
      {kBar0, 0, -24, "270.00000000"},   {kBar90, 32, 0, "0.00000000"},
      {kBar90, 0, 0, "0.00000000"},      {kBar0, -32, -24, "225.00000000"},
      // Fractions, not pixels: 10 px right and 10 px below is not 45 degrees.
      {kBar0, 10, 10, "53.13010235"},
      {kPointE, -32, 0, "180.00000000"}, {kEllipse0, 0, 24, "90.00000000"},
      {kPoly90, -32, 0, "180.00000000"},
      {kPoint, -32, 0, ""},              {kCircle, 0, 24, ""},
      {kHBar, 0, 24, ""},                {kGlobal, 0, 24, ""},
  };
  for (const ToolCase& c : cases) {
    test_document().clear();
    clear_dialog_buffers();
    CA_GLOBAL* a = select_line(c.line);
    point_at(kCx + c.dx, kCy + c.dy);
    const bool applies = c.expected[0] != '\0';
    EXPECT_EQ(press(KEY_A, 'a'), applies ? D_REDRAW : D_O_K) << c.line;
    EXPECT_EQ(field(MAIN_ANGLE), c.expected) << c.line << " at " << c.dx << "," << c.dy;
    if (!applies) continue;
    double angle = 0.0;
    switch (a->get_type()) {
      case CA_TYPE_BAR: angle = static_cast<CA_BAR*>(a)->get_angle(); break;
      case CA_TYPE_POLYNOMIAL: angle = static_cast<CA_POLYNOMIAL*>(a)->get_angle(); break;
      default: angle = static_cast<CA_POINTE*>(a)->get_angle(); break;
    }
    EXPECT_NEAR(angle, std::strtod(c.expected, nullptr), 1e-12) << c.line;
  }
}

// ---------------------------------------------------------------------------
// Huge values

// A project file may place an attractor anywhere; the distance to it can be
// far longer than the field. The field then shows the shortest text of the
// tool's result, and the attractor holds the result itself.
TEST_F(Canvas, HugeResultsKeepTheirValue) {
  struct HugeCase {
    const char* line;
    int scancode, letter, field;
    double pos, result;
  };
  const double root2 = std::sqrt(2.0);
  const HugeCase cases[] = {
      {kPoint, KEY_R, 'r', MAIN_SIZE, 1e300, root2 * 1e300},
      {kHBar, KEY_R, 'r', MAIN_SIZE, -1e300, 1e300},
      {kPointE, KEY_D, 'd', MAIN_EXTENT, 1e300, 2e300},
      {kPointE, KEY_D, 'd', MAIN_SIZE_Y, -1e250, 2e250},
      {kCircle, KEY_D, 'd', MAIN_EXTENT, 1e300, root2 * 1e300},
  };
  for (const HugeCase& c : cases) {
    test_document().clear();
    clear_dialog_buffers();
    auto* p = static_cast<CA_POINT*>(select_line(c.line));
    p->set_pos_x(c.pos);
    p->set_pos_y(c.pos);
    point_at(kCx, kCy);
    EXPECT_EQ(press(c.scancode, c.letter), D_REDRAW) << c.line << " " << c.pos;
    const std::string text = field(c.field);
    EXPECT_NE(text.find('e'), std::string::npos) << text;
    EXPECT_LE(text.size(), 24u) << text;
    double stored = 0.0;
    ASSERT_TRUE(panel_row_value(test_document().get(0), c.field, stored)) << c.line;
    EXPECT_EQ(stored, ustrtod(field_text(main_dialog, c.field), nullptr)) << text;
    EXPECT_NEAR(stored / c.result, 1.0, 1e-12) << c.line << " " << c.pos;
  }
}

// ---------------------------------------------------------------------------
// What the tools refuse

// One tool with an attractor it would change on a sound test_document().
struct ToolUse {
  bool (*tool)(int, int, int);
  const char* line;
  int field;
};

const ToolUse kToolUses[] = {
    {canvas_move_tool, kPoint, MAIN_POS_X},   {canvas_move_tool, kPoint, MAIN_POS_Y},
    {canvas_size_tool, kPoint, MAIN_SIZE},    {canvas_extent_tool, kPointE, MAIN_EXTENT},
    {canvas_extent_tool, kPointE, MAIN_SIZE_Y}, {canvas_angle_tool, kBar0, MAIN_ANGLE},
};

// Loads a project of the given size with one attractor line and selects it.
CA_GLOBAL* load_project(const TempDir& dir, int w, int h, const char* line) {
  const std::string path =
      dir.write("sized.mivo", "\xEF\xBB\xBFname\r\ndescription\r\n" + std::to_string(w) + "\r\n" +
                                  std::to_string(h) + "\r\n" + line + "\r\n");
  EXPECT_EQ(test_document().load(path.c_str()), 0);
  EXPECT_EQ(test_document().get_width(), w);
  EXPECT_EQ(test_document().get_height(), h);
  main_dialog[MAIN_LIST].d1 = 0;
  return test_document().get(0);
}

TEST_F(Canvas, DocumentWithoutAreaChangesNothing) {
  // A project file may give a size below one pixel, and loading keeps it;
  // the fractions would be infinite or NaN.
  struct Size {
    int w, h;
  };
  TempDir dir;
  for (const Size s : {Size{0, 240}, Size{320, 0}, Size{0, 0}, Size{-5, 240}, Size{320, -1}}) {
    for (const ToolUse& u : kToolUses) {
      clear_dialog_buffers();
      CA_GLOBAL* a = load_project(dir, s.w, s.h, u.line);
      ASSERT_NE(a, nullptr);
      const std::string before = a->to_text();
      EXPECT_FALSE(u.tool(kCx + 32, kCy + 24, 0)) << s.w << "x" << s.h << " " << u.line;
      EXPECT_EQ(field(u.field), "") << s.w << "x" << s.h;
      EXPECT_EQ(a->to_text(), before) << s.w << "x" << s.h;
    }
    // Through the canvas as well.
    point_at(kCx + 32, kCy + 24);
    EXPECT_EQ(send_canvas(MSG_LRELEASE), D_O_K);
    EXPECT_EQ(send_canvas(MSG_RRELEASE), D_O_K);
    EXPECT_EQ(send_canvas(MSG_MRELEASE), D_O_K);
    EXPECT_EQ(press(KEY_A, 'a'), D_O_K);
  }
}

TEST_F(Canvas, RowWithoutAttractorChangesNothing) {
  for (const ToolUse& u : kToolUses) {
    test_document().clear();
    clear_dialog_buffers();
    select_line(u.line);
    for (int row : {-1, 1, 7}) EXPECT_FALSE(u.tool(kCx + 32, kCy + 24, row)) << row;
    EXPECT_EQ(field(u.field), "");
  }
  // Without attractors the list has no selection.
  test_document().clear();
  main_dialog[MAIN_LIST].d1 = -1;
  point_at(kCx + 32, kCy + 24);
  EXPECT_EQ(send_canvas(MSG_LRELEASE), D_O_K);
  EXPECT_EQ(press(KEY_R, 'r'), D_O_K);
}

}  // namespace
