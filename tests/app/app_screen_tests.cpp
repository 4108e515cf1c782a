// The shell's boxes and GUI modes, drawn into a memory bitmap that stands in
// for the screen, with Allegro's timer and keyboard on a private Xvfb.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "editor/gui_state.h"
#include "editor/error_box.h"
#include "editor/gui_mode.h"
#include "app/pointer_inside_window.h"
#include "tests/xvfb_allegro_env.h"

#include <xalleg.h>

#include <X11/Xlib.h>

namespace {

const auto* const xvfb_env = ::testing::AddGlobalTestEnvironment(new XvfbAllegro);

int red() { return makecol(255, 0, 0); }
int black() { return makecol(0, 0, 0); }

// Whether any pixel of row y, between x0 and x1, has colour c.
bool row_has(BITMAP* b, int y, int x0, int x1, int c) {
  for (int x = x0; x <= x1; ++x)
    if (getpixel(b, x, y) == c) return true;
  return false;
}

bool row_is(BITMAP* b, int y, int c) {
  for (int x = 0; x < b->w; ++x)
    if (getpixel(b, x, y) != c) return false;
  return true;
}

class CriticalBox : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_XVFB();
    gui_font = font;
  }
  void TearDown() override { gui_font = nullptr; }
};

TEST_F(CriticalBox, BannerRowsAndLinesAcrossTheFullWidth) {
  SKIP_WITHOUT_XVFB();
  ScreenStandIn s(640, 480);
  const int blue = makecol(0, 0, 255);
  clear_to_color(s.bmp, blue);
  const int th = text_height(font);
  const int top = 480 / 2 - 3 * th;
  const int bottom = 480 / 2 + 4 * th;
  {
    HeldInput esc = HeldInput::key_index(KEY_ESC);
    critical_box_ascii("First", "Second", nullptr, "Fourth", KEY_ESC);
  }

  EXPECT_TRUE(row_is(s.bmp, top - 1, blue));
  EXPECT_TRUE(row_is(s.bmp, bottom + 1, blue));
  for (int y = top; y <= top + th / 2; ++y) EXPECT_TRUE(row_is(s.bmp, y, red())) << y;
  for (int y = bottom - th / 2; y <= bottom; ++y) EXPECT_TRUE(row_is(s.bmp, y, red())) << y;
  for (int y = top + th / 2 + th + 4; y <= top + 2 * th + 4; ++y)
    EXPECT_TRUE(row_is(s.bmp, y, red())) << "rule under the first line, row " << y;

  // Text rows: red letters around the middle, black at the edges; the
  // missing third line leaves its rows black.
  const int text_top = top + th / 2;
  const int line_y[4] = {text_top + 2, text_top + 2 * th + 4, text_top + 3 * th + 4,
                         text_top + 4 * th + 4};
  for (int i : {0, 1, 3}) {
    bool red_text = false;
    for (int y = line_y[i]; y < line_y[i] + th; ++y) {
      red_text = red_text || row_has(s.bmp, y, 320 - 30, 320 + 30, red());
      EXPECT_EQ(getpixel(s.bmp, 0, y), black()) << "line " << i + 1 << " row " << y;
      EXPECT_EQ(getpixel(s.bmp, 639, y), black()) << "line " << i + 1 << " row " << y;
    }
    EXPECT_TRUE(red_text) << "line " << i + 1;
  }
  for (int y = line_y[2]; y < line_y[2] + th; ++y)
    EXPECT_FALSE(row_has(s.bmp, y, 0, 639, red())) << "third line row " << y;
}

TEST_F(CriticalBox, AClickOnTheBannerAlsoEndsIt) {
  SKIP_WITHOUT_XVFB();
  ScreenStandIn s(640, 480);
  BITMAP* const dialog_target = create_bitmap(64, 64);
  gui_set_screen(dialog_target);
  mouse_y = 240;
  {
    HeldInput click = HeldInput::left_button();
    critical_box_ascii("Clicked", nullptr, nullptr, nullptr, KEY_ESC);
  }
  EXPECT_EQ(gui_get_screen(), dialog_target) << "the GUI gets its target back";
  mouse_y = 0;
  gui_set_screen(nullptr);
  destroy_bitmap(dialog_target);
}

TEST_F(CriticalBox, AsciiLinesLookLikeConvertedOnes) {
  SKIP_WITHOUT_XVFB();
  const char* const lines[4] = {"Internal error", "change id 999", nullptr, "Press Esc"};
  ScreenStandIn s(640, 480);
  BITMAP* converted_picture = create_bitmap(640, 480);
  ASSERT_NE(converted_picture, nullptr);

  char converted[4][512];
  const char* ptrs[4];
  for (int i = 0; i < 4; ++i)
    ptrs[i] = lines[i] ? uconvert_ascii(lines[i], converted[i]) : nullptr;
  clear_to_color(s.bmp, makecol(9, 9, 9));
  {
    HeldInput esc = HeldInput::key_index(KEY_ESC);
    critical_box(ptrs[0], ptrs[1], ptrs[2], ptrs[3], KEY_ESC);
  }
  blit(s.bmp, converted_picture, 0, 0, 0, 0, 640, 480);

  clear_to_color(s.bmp, makecol(9, 9, 9));
  {
    HeldInput esc = HeldInput::key_index(KEY_ESC);
    critical_box_ascii(lines[0], lines[1], lines[2], lines[3], KEY_ESC);
  }
  int differing = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      if (getpixel(s.bmp, x, y) != getpixel(converted_picture, x, y)) ++differing;
  EXPECT_EQ(differing, 0);
  destroy_bitmap(converted_picture);
}

// What the screen showed while the alert waited for its button.
struct AlertSnapshot {
  BITMAP* picture = nullptr;
  ~AlertSnapshot() {
    if (picture != nullptr) destroy_bitmap(picture);
  }
};

// The bounding box of the pixels of colour c; w < 0 when there are none.
struct Area {
  int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
  int w() const { return x1 - x0 + 1; }
};

Area find_colour(BITMAP* b, int c, Area within) {
  Area found{within.x1 + 1, within.y1 + 1, -1, -1};
  for (int y = within.y0; y <= within.y1; ++y)
    for (int x = within.x0; x <= within.x1; ++x)
      if (getpixel(b, x, y) == c) {
        found.x0 = std::min(found.x0, x);
        found.y0 = std::min(found.y0, y);
        found.x1 = std::max(found.x1, x);
        found.y1 = std::max(found.y1, y);
      }
  return found;
}

bool pictures_alike(BITMAP* a, BITMAP* b) {
  for (int y = 0; y < a->h; ++y)
    for (int x = 0; x < a->w; ++x)
      if (getpixel(a, x, y) != getpixel(b, x, y)) return false;
  return true;
}

// Watches the screen until the alert's pale yellow appears and the screen
// then holds still (two copies 20 ms apart alike: the alert has finished
// drawing, however slowly its thread is scheduled), keeps that copy, then
// presses the button's shortcut letter. Presses it anyway after a long
// while, so that a missing alert fails the test instead of hanging it.
void answer_alert(AlertSnapshot& snap) {
  const int pale = makecol(255, 255, 200);
  const Area whole{0, 0, screen->w - 1, screen->h - 1};
  BITMAP* last = nullptr;
  for (int tries = 0; tries < 2000; ++tries) {
    if (find_colour(screen, pale, whole).w() > 0) {
      BITMAP* now = create_bitmap(screen->w, screen->h);
      blit(screen, now, 0, 0, 0, 0, screen->w, screen->h);
      if (last != nullptr && pictures_alike(last, now)) {
        snap.picture = now;
        break;
      }
      if (last != nullptr) destroy_bitmap(last);
      last = now;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (last != nullptr) destroy_bitmap(last);
  simulate_ukeypress('o', KEY_O);
}

// A real window: the alert centres itself on the graphics mode's screen.
class ErrorBox : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_XVFB();
    ASSERT_EQ(set_gfx_mode(GFX_AUTODETECT_WINDOWED, 640, 480, 0, 0), 0) << allegro_error;
    clear_to_color(screen, makecol(0, 0, 0));
  }
  void TearDown() override {
    if (XvfbAllegro::running()) set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);
  }
};

TEST_F(ErrorBox, ShowsTheConvertedMessageInTheErrorColoursUntilItsKey) {
  gui_fg_color = makecol(1, 2, 3);
  gui_bg_color = makecol(4, 5, 6);
  const char* const message = "Error! Datafile not found.";

  AlertSnapshot snap;
  std::thread answer(answer_alert, std::ref(snap));
  error_box(message, "T&oo bad.", 'o');
  answer.join();

  EXPECT_EQ(gui_fg_color, makecol(0, 0, 0));
  EXPECT_EQ(gui_bg_color, makecol(255, 255, 255));
  ASSERT_NE(snap.picture, nullptr) << "no alert appeared";

  // Inside the pale box, the first line of red text is the message: as wide
  // as the converted text (an unconverted one would come out half as wide).
  const Area box = find_colour(snap.picture, makecol(255, 255, 200),
                               Area{0, 0, snap.picture->w - 1, snap.picture->h - 1});
  const int th = text_height(font);
  const Area inside{box.x0 + 1, box.y0 + 1, box.x1 - 1, box.y0 + 2 * th};
  const Area text = find_colour(snap.picture, red(), inside);
  char converted[128];
  const int expected_width = text_length(font, uconvert_ascii(message, converted));
  ASSERT_GT(text.w(), 0) << "no red text in the alert";
  EXPECT_NEAR(text.w(), expected_width, 8);
}

TEST_F(ErrorBox, FurtherLinesStandUnderTheMessageAndLongOnesAreShortenedToFit) {
  const char* const message = "Error! Datafile not found.";
  const std::string long_folder = "/" + std::string(150, 'x') + "/share/talvoric/";
  const std::vector<std::string> details = {"Looked for mivodata.dat in:", "/home/ann/",
                                            long_folder};

  AlertSnapshot snap;
  std::thread answer(answer_alert, std::ref(snap));
  error_box_lines(message, details, "T&oo bad.", 'o');
  answer.join();

  EXPECT_EQ(gui_fg_color, makecol(0, 0, 0));
  EXPECT_EQ(gui_bg_color, makecol(255, 255, 255));
  ASSERT_NE(snap.picture, nullptr) << "no box appeared (or its key did not close it)";

  // The box is centred and within the 640-pixel screen although the last
  // folder alone would be 1,350 pixels wide.
  const Area box = find_colour(snap.picture, makecol(255, 255, 200),
                               Area{0, 0, snap.picture->w - 1, snap.picture->h - 1});
  ASSERT_GT(box.w(), 0);
  EXPECT_GT(box.x0, 0);
  EXPECT_LT(box.x1, snap.picture->w - 1);
  EXPECT_NEAR(box.x0 + box.x1, snap.picture->w - 1, 8) << "centred";

  // One line of red text per line, each a text height below the one before;
  // the widths of the first three are those of their converted texts.
  const int th = text_height(font);
  const Area first = find_colour(snap.picture, red(), Area{box.x0 + 1, box.y0 + 1, box.x1 - 1,
                                                           box.y0 + th + th / 2});
  ASSERT_GT(first.w(), 0) << "no message";
  const int top = first.y0;
  const char* const lines[] = {message, details[0].c_str(), details[1].c_str()};
  for (int i = 0; i < 3; ++i) {
    const Area line = find_colour(snap.picture, red(),
                                  Area{box.x0 + 1, top + i * th, box.x1 - 1, top + i * th + th - 2});
    char converted[256];
    EXPECT_NEAR(line.w(), text_length(font, uconvert_ascii(lines[i], converted)), 8)
        << "line " << i;
  }
  const Area last = find_colour(snap.picture, red(),
                                Area{box.x0 + 1, top + 3 * th, box.x1 - 1, top + 4 * th - 2});
  EXPECT_GT(last.w(), 300) << "the long folder is shown, shortened";
  EXPECT_LT(last.w(), box.w()) << "and fits the box";
}

// Moves the X pointer to (x, y) of the root window, through a connection of
// the test's own.
void warp_pointer(int x, int y) {
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, x, y);
  XSync(d, False);
  XCloseDisplay(d);
}

TEST(PointerInsideWindow, FollowsTheSystemPointerAcrossTheWindowEdge) {
  SKIP_WITHOUT_XVFB();
  EXPECT_FALSE(pointer_inside_window()) << "no window yet";
  ASSERT_EQ(set_gfx_mode(GFX_AUTODETECT_WINDOWED, 640, 480, 0, 0), 0) << allegro_error;
  // Without a window manager the window sits at the screen's top-left corner.
  struct Spot {
    int x, y;
    bool inside;
  };
  const Spot spots[] = {{100, 100, true}, {0, 0, true},    {639, 479, true}, {700, 100, false},
                        {100, 600, false}, {1000, 760, false}, {320, 240, true}};
  for (const Spot& s : spots) {
    warp_pointer(s.x, s.y);
    EXPECT_EQ(pointer_inside_window(), s.inside) << s.x << "," << s.y;
  }
  set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);
}

// Whether the keys come to the editor's window: they do while the focus is
// on it, wherever the pointer is; where the focus follows the pointer (the
// root window, PointerRoot) only while the pointer is inside. Each loss of
// the focus is counted, as the library sees it.
TEST(KeyboardFocus, TheKeysComeHereWithTheFocusOrWithThePointerWhereItLeadsThem) {
  SKIP_WITHOUT_XVFB();
  ASSERT_EQ(set_gfx_mode(GFX_AUTODETECT_WINDOWED, 640, 480, 0, 0), 0) << allegro_error;
  watch_keyboard_focus();
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  const Window root = DefaultRootWindow(d);
  // A window of another program, beside the editor's.
  const Window other = XCreateSimpleWindow(d, root, 700, 100, 200, 200, 0, 0, 0);
  XMapWindow(d, other);
  XSync(d, False);
  auto focus_on = [d](Window w) {
    XSetInputFocus(d, w, RevertToPointerRoot, CurrentTime);
    XSync(d, False);
  };
  struct Case {
    const char* what;
    Window focus;
    int x, y;
    bool keys_here;
  };
  const Case cases[] = {
      {"focus on the root, pointer inside", root, 100, 100, true},
      {"focus on the root, pointer outside", root, 800, 300, false},
      {"PointerRoot, pointer inside", PointerRoot, 320, 240, true},
      {"PointerRoot, pointer outside", PointerRoot, 100, 600, false},
      {"focus on the editor, pointer outside", _xwin.wm_window, 800, 300, true},
      {"focus on the editor, pointer inside", _xwin.wm_window, 100, 100, true},
      {"focus on another window, pointer outside", other, 800, 300, false},
      {"no focus at all", None, 100, 100, false},
  };
  for (const Case& c : cases) {
    focus_on(c.focus);
    XWarpPointer(d, None, root, 0, 0, 0, 0, c.x, c.y);
    XSync(d, False);
    EXPECT_EQ(window_has_keyboard(), c.keys_here) << c.what;
  }

  // The library counts the focus going from its window to another one.
  focus_on(_xwin.wm_window);
  const unsigned long before = keyboard_focus_losses();
  focus_on(other);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (keyboard_focus_losses() == before && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_GT(keyboard_focus_losses(), before);

  focus_on(PointerRoot);
  XDestroyWindow(d, other);
  XCloseDisplay(d);
  set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);
}

TEST(GuiModes, ScreenModeReportsThePointerBufferModeAddsTheScroll) {
  SKIP_WITHOUT_XVFB();
  ScreenStandIn s(640, 480);
  gui_buffer = create_bitmap(800, 600);
  ASSERT_NE(gui_buffer, nullptr);
  mouse_x = 30;
  mouse_y = 40;
  scroll_x = 100;
  scroll_y = 60;

  use_buffer_gui();
  EXPECT_EQ(gui_get_screen(), gui_buffer);
  EXPECT_EQ(gui_mouse_x(), 130);
  EXPECT_EQ(gui_mouse_y(), 100);

  use_screen_gui();
  EXPECT_EQ(gui_get_screen(), screen);
  EXPECT_EQ(gui_mouse_x(), 30);
  EXPECT_EQ(gui_mouse_y(), 40);

  scroll_x = scroll_y = 0;
  mouse_x = mouse_y = 0;
  gui_set_screen(nullptr);
  destroy_bitmap(gui_buffer);
  gui_buffer = nullptr;
}

}  // namespace
