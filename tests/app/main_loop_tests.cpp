// The main loop's decisions between two dialogs, the dialog runner, the
// menu actions that steer the loop, loading another language, and the
// shipped language files measured against the places their words go.
// Allegro's timer and keyboard run on a private Xvfb; a memory bitmap
// stands in for the screen (tests/editor_fixture.h).
#include <gtest/gtest.h>

#include <allegro.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/main_loop.h"
#include "app/main_loop_internal.h"
#include "app/menus.h"
#include "app/paths.h"
#include "app/screen_frame.h"
#include "document/ca_list.h"
#include "editor/controls.h"
#include "editor/dispatcher.h"
#include "editor/gui_mode.h"
#include "editor/gui_state.h"
#include "editor/preview.h"
#include "resources/data_file.h"
#include "editor/dialogs.h"
#include "resources/lang.h"
#include "resources/lang_library.h"
#include "app/menu_actions.h"
#include "tests/editor_fixture.h"
#include "tests/temp_dir.h"

namespace {

const auto* const xvfb_env = ::testing::AddGlobalTestEnvironment(new XvfbAllegro);

// The shipped language files lie side by side in the run folder.
std::string shipped_language(const std::string& name) {
  const std::string default_path = TALVORIC_DEFAULT_LANG;
  return default_path.substr(0, default_path.rfind('/') + 1) + name;
}

// The loop as it stands between two passes of the main dialog, with
// nothing unsaved and no request pending.
class MainLoop : public EditorScreen {
 protected:
  void SetUp() override {
    EditorScreen::SetUp();
    if (IsSkipped()) return;
    reset_loop();
  }
  void TearDown() override {
    reset_loop();
    EditorScreen::TearDown();
  }
  static void reset_loop() {
    quit_requested = false;
    next_view = VIEW_NONE;
    pending_action = ACTION_NONE;
    restart_history();
    modal_active = false;
    close_requested = false;
    close_unavailable = false;
    scroll_x = scroll_y = 0;
    scroll_flags = 0;
    auto_render = true;
    loop_position = {VIEW_MAIN, main_dialog, -1, -1};
    closing_focus = -1;
  }
  static void expect_main_view() {
    EXPECT_EQ(loop_position.view, VIEW_MAIN);
    EXPECT_EQ(loop_position.dialog, main_dialog);
    EXPECT_FALSE(quit_requested);
    EXPECT_FALSE(modal_active);
  }
  // The top-left corner position_dialog gave a dialog.
  static std::pair<int, int> corner(const DIALOG* d) {
    int x = INT_MAX, y = INT_MAX;
    for (int i = 0; d[i].proc != nullptr; ++i) {
      x = std::min(x, d[i].x);
      y = std::min(y, d[i].y);
    }
    return {x, y};
  }
  static int th() { return text_height(font); }
};

// ---------------------------------------------------------------------------
// One pass: what comes after the main dialog

TEST_F(MainLoop, TheButtonsOfTheMainDialogOpenTheirChoosersOnTheirCorner) {
  struct Case {
    int result;
    int view;
    DIALOG* chooser;
  };
  const Case cases[] = {{MAIN_TYPE, VIEW_TYPE, type_dialog},
                        {MAIN_MODE, VIEW_MODE, mode_dialog},
                        {MAIN_COLOUR, VIEW_COLOUR, colour_dialog},
                        {MAIN_COEFFICIENTS, VIEW_POLY, poly_dialog},
                        {MAIN_DISTANCE, VIEW_DISTANCE, distance_dialog},
                        {MAIN_CANVAS_SIZE, VIEW_CANVAS_SIZE, canvas_size_dialog}};
  for (const Case& c : cases) {
    reset_loop();
    settle_pass(c.result);
    EXPECT_EQ(loop_position.view, c.view) << c.result;
    EXPECT_EQ(loop_position.dialog, c.chooser) << c.result;
    EXPECT_EQ(loop_position.focus, -1) << c.result;
    EXPECT_TRUE(modal_active) << c.result;
    EXPECT_FALSE(quit_requested) << c.result;
    EXPECT_EQ(next_view, VIEW_NONE) << c.result;
    const std::pair<int, int> opener{main_dialog[c.result].x, main_dialog[c.result].y};
    EXPECT_EQ(corner(c.chooser), opener) << c.result;
  }
}

TEST_F(MainLoop, AnyOtherResultReopensTheMainDialog) {
  for (int result : {-1, 0, 3, 4, 15, 38, 39, 40, 42, 51, 56}) {
    reset_loop();
    settle_pass(result);
    expect_main_view();
    EXPECT_EQ(loop_position.focus, -1) << result;
  }
}

TEST_F(MainLoop, TheRenderButtonRendersThePreviewAndKeepsTheFocus) {
  ASSERT_EQ(create_canvas_bitmap(), 0);
  ASSERT_EQ(test_document().add_line("GLOBAL,ATTRACT, 0,0,255, 1.0"), 0);
  const int white = makecol(255, 255, 255);
  ASSERT_EQ(getpixel(canvas_bitmap, 100, 100), white);  // the empty canvas

  settle_pass(MAIN_RENDER);
  expect_main_view();
  EXPECT_EQ(loop_position.focus, MAIN_RENDER);
  EXPECT_EQ(getpixel(canvas_bitmap, 100, 100), makecol(0, 0, 255));

  // The next pass starts without it again.
  settle_pass(-1);
  EXPECT_EQ(loop_position.focus, -1);
}

TEST_F(MainLoop, ThePostedChangeIsAppliedAfterThePassAndMarksTheDocument) {
  pending_change.post(MAIN_NAME);
  settle_pass(-1);
  EXPECT_EQ(posted_change(), 0);
  EXPECT_TRUE(document_unsaved());
  expect_main_view();
}

// ---------------------------------------------------------------------------
// Menu actions and the wishes they leave

TEST_F(MainLoop, AboutOpensAtTheTopLeftAsAModalView) {
  EXPECT_EQ(open_about(), D_CLOSE);
  EXPECT_EQ(next_view, VIEW_ABOUT);
  settle_pass(MAIN_MENU);
  EXPECT_EQ(loop_position.view, VIEW_ABOUT);
  EXPECT_EQ(loop_position.dialog, about_dialog);
  EXPECT_TRUE(modal_active);
  EXPECT_EQ(corner(about_dialog), std::make_pair(2 * th(), 2 * th()));
  EXPECT_EQ(next_view, VIEW_NONE);
  EXPECT_EQ(loop_position.focus, ABOUT_OK) << "Enter closes it";

  // Closed in any way, it gives the main dialog back.
  settle_pass(-1);
  expect_main_view();
}

TEST_F(MainLoop, EveryModalViewReturnsToTheMainDialog) {
  const std::pair<int, DIALOG*> views[] = {
      {VIEW_ABOUT, about_dialog},       {VIEW_TYPE, type_dialog},         {VIEW_MODE, mode_dialog},
      {VIEW_COLOUR, colour_dialog},     {VIEW_POLY, poly_dialog},         {VIEW_DISTANCE, distance_dialog},
      {VIEW_CANVAS_SIZE, canvas_size_dialog}};
  for (const auto& v : views)
    for (int result : {-1, 1, 2}) {
      reset_loop();
      loop_position = {v.first, v.second, -1, -1};
      modal_active = true;
      settle_pass(result);
      expect_main_view();
    }
}

TEST_F(MainLoop, ExitWithoutUnsavedChangesEndsTheLoop) {
  EXPECT_EQ(flow_quit(), D_CLOSE);
  settle_pass(MAIN_MENU);
  EXPECT_TRUE(quit_requested);
  EXPECT_EQ(loop_position.dialog, nullptr);
}

TEST_F(MainLoop, ExitWithUnsavedChangesAsksWithTheViewAtTheTop) {
  mark_document_changed();
  scroll_x = 160;
  scroll_y = 120;
  EXPECT_EQ(flow_quit(), D_CLOSE);
  EXPECT_EQ(pending_action, ACTION_EXIT);
  settle_pass(MAIN_MENU);
  EXPECT_EQ(loop_position.view, VIEW_SAVE_CHANGES);
  EXPECT_EQ(loop_position.dialog, save_changes_dialog);
  EXPECT_EQ(corner(save_changes_dialog), std::make_pair(2 * th(), 2 * th()));
  EXPECT_EQ(scroll_x, 0);
  EXPECT_EQ(scroll_y, 0);
  EXPECT_FALSE(quit_requested);
  EXPECT_FALSE(modal_active);  // the close button stays live while it asks
  EXPECT_TRUE(document_unsaved());
}

TEST_F(MainLoop, TheInformationItemDoesNothing) {
  EXPECT_EQ(info_item(), D_O_K);
  EXPECT_EQ(next_view, VIEW_NONE);
  EXPECT_FALSE(quit_requested);
}

TEST_F(MainLoop, AutomaticRenderingTogglesWithItsCheckMark) {
  MENU& item = options_menu[OPTIONS_AUTO_RENDER_ITEM];
  item.flags = D_SELECTED;
  EXPECT_EQ(toggle_auto_render(), D_O_K);
  EXPECT_FALSE(auto_render);
  EXPECT_EQ(item.flags, 0);
  EXPECT_EQ(toggle_auto_render(), D_O_K);
  EXPECT_TRUE(auto_render);
  EXPECT_EQ(item.flags, D_SELECTED);
}

// ---------------------------------------------------------------------------
// The unsaved-changes question and the window's close button

// The question is open, asked by the given action.
struct Question {
  const char* what;
  int pending;
  int result;             // how the question closed
  bool close_button;      // the window's close button closed it
  bool ends;              // the loop ends after this pass
  // Giving the changes up lets the action go ahead but does not make the
  // document saved: only a new (or opened) document does.
  bool still_unsaved;
};

TEST_F(MainLoop, TheAnswersToTheQuestion) {
  const Question cases[] = {
      {"discard before exit", ACTION_EXIT, SAVE_CHANGES_DISCARD, false, true, true},
      {"Cancel before exit", ACTION_EXIT, SAVE_CHANGES_CANCEL, false, false, true},
      {"Escape before exit", ACTION_EXIT, -1, false, false, true},
      {"close button before exit", ACTION_EXIT, -1, true, true, true},
      {"close button before a new document", ACTION_NEW, -1, true, true, false},
      {"Cancel before a new document", ACTION_NEW, SAVE_CHANGES_CANCEL, false, false, true},
      {"discard with nothing pending", ACTION_NONE, SAVE_CHANGES_DISCARD, false, false, true},
  };
  for (const Question& q : cases) {
    reset_loop();
    mark_document_changed();
    pending_action = q.pending;
    loop_position = {VIEW_SAVE_CHANGES, save_changes_dialog, -1, -1};
    if (q.close_button) {
      // What the runner leaves when the close button ends a dialog.
      close_requested = true;
      quit_requested = true;
    }
    settle_pass(q.result);
    EXPECT_EQ(quit_requested, q.ends) << q.what;
    EXPECT_EQ(document_unsaved(), q.still_unsaved) << q.what;
    EXPECT_EQ(pending_action, ACTION_NONE) << q.what;
    EXPECT_EQ(next_view, VIEW_NONE) << q.what;
    if (!q.ends) {
      EXPECT_EQ(loop_position.view, VIEW_MAIN) << q.what;
      EXPECT_EQ(loop_position.dialog, main_dialog) << q.what;
    } else {
      EXPECT_NE(loop_position.dialog, main_dialog) << q.what;
    }
  }
}

TEST_F(MainLoop, DiscardingBeforeANewDocumentMakesTheNewDocument) {
  ASSERT_EQ(test_document().add_line("GLOBAL,ATTRACT, 0,0,255, 1.0"), 0);
  test_document().set_width(77);
  mark_document_changed();
  pending_action = ACTION_NEW;
  loop_position = {VIEW_SAVE_CHANGES, save_changes_dialog, -1, -1};
  settle_pass(SAVE_CHANGES_DISCARD);
  expect_main_view();
  EXPECT_FALSE(document_unsaved());
  EXPECT_EQ(test_document().count(), -1);  // empty
  EXPECT_EQ(test_document().get_width(), 320);
  EXPECT_EQ(test_document().get_height(), 240);
}

TEST_F(MainLoop, TheCloseButtonWithUnsavedChangesAsksFirst) {
  mark_document_changed();
  close_requested = true;
  quit_requested = true;  // as the runner leaves it
  settle_pass(-1);
  EXPECT_EQ(loop_position.view, VIEW_SAVE_CHANGES);
  EXPECT_EQ(loop_position.dialog, save_changes_dialog);
  EXPECT_EQ(pending_action, ACTION_EXIT);
  EXPECT_FALSE(close_requested);
  EXPECT_FALSE(quit_requested);
  EXPECT_TRUE(document_unsaved());
}

TEST_F(MainLoop, TheCloseButtonWithoutUnsavedChangesEndsTheLoop) {
  close_requested = true;
  quit_requested = true;
  settle_pass(-1);
  EXPECT_TRUE(quit_requested);
  EXPECT_EQ(loop_position.view, VIEW_NONE);
}

// ---------------------------------------------------------------------------
// The runner

// A dialog object that draws a colour pattern over the whole GUI bitmap and
// closes the dialog on its close_after-th idle message; it posts a change
// on its first idle message and notes whether the runner has handed it on
// by the next one.
struct Probe {
  static int idles;
  static int close_after;
  static int post;
  static bool change_handed_on;
  static int proc(int msg, DIALOG*, int) {
    if (msg == MSG_DRAW) {
      BITMAP* b = gui_get_screen();
      for (int y = 0; y < b->h; ++y)
        for (int x = 0; x < b->w; ++x) putpixel(b, x, y, pattern(x, y));
    }
    if (msg == MSG_IDLE) {
      ++idles;
      if (idles == 1 && post != 0) pending_change.post(post);
      if (idles == 2 && post != 0) change_handed_on = pending_change.empty() && document_unsaved();
      if (idles == close_after) return D_CLOSE;
    }
    return D_O_K;
  }
  static int pattern(int x, int y) { return makecol(x % 256, y % 256, (x / 256) * 64 + (y / 256)); }
  static void reset(int close, int posted = 0) {
    idles = 0;
    close_after = close;
    post = posted;
    change_handed_on = false;
  }
};
int Probe::idles = 0;
int Probe::close_after = 0;
int Probe::post = 0;
bool Probe::change_handed_on = false;

DIALOG probe_dialog[] = {
    {Probe::proc, 0, 0, 800, 600, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr},
    {nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr},
};

// A pointer sprite of its own for the runner to draw.
class Runner : public MainLoop {
 protected:
  void SetUp() override {
    MainLoop::SetUp();
    if (IsSkipped()) return;
    saved_sprite_ = mouse_sprite;
    sprite_ = create_bitmap(pointer_save->w, pointer_save->h);
    ASSERT_NE(sprite_, nullptr);
    clear_to_color(sprite_, makecol(255, 0, 255));  // the mask colour: not drawn
    rectfill(sprite_, 0, 0, 3, 3, makecol(250, 1, 2));
    mouse_sprite = sprite_;
  }
  void TearDown() override {
    mouse_sprite = saved_sprite_;
    if (sprite_ != nullptr) destroy_bitmap(sprite_);
    mouse_x = mouse_y = 0;
    key[KEY_END] = key[KEY_HOME] = key[KEY_PGUP] = key[KEY_PGDN] = 0;
    mode_w = kWidth;
    mode_h = kHeight;
    MainLoop::TearDown();
  }
  BITMAP* saved_sprite_ = nullptr;
  BITMAP* sprite_ = nullptr;
};

// No graphics mode is set here, so the library clips the GUI bitmap to
// nothing when a dialog starts: the picture only appears because the runner
// gives the dialog the whole buffer back.
TEST_F(Runner, ShowsTheScrolledViewWithItsPointerAndLeavesTheBufferClean) {
  mode_w = 640;
  mode_h = 480;
  scroll_x = 160;
  scroll_y = 120;
  mouse_x = 100;
  mouse_y = 50;
  clear_to_color(screen, makecol(0, 0, 0));
  Probe::reset(2);  // exactly one frame
  EXPECT_EQ(run_dialog(probe_dialog, -1), 0);
  EXPECT_EQ(Probe::idles, 2);

  const int pointer = makecol(250, 1, 2);
  for (int y = 0; y < 480; y += 7)
    for (int x = 0; x < 640; x += 7) {
      const bool under_pointer = x >= 100 && x <= 103 && y >= 50 && y <= 53;
      const int want = under_pointer ? pointer : Probe::pattern(x + 160, y + 120);
      ASSERT_EQ(getpixel(screen, x, y), want) << x << "," << y;
    }
  for (int y = 50; y <= 53; ++y)
    for (int x = 100; x <= 103; ++x) EXPECT_EQ(getpixel(screen, x, y), pointer) << x << "," << y;
  // Only the visible part is copied.
  EXPECT_EQ(getpixel(screen, 640, 100), makecol(0, 0, 0));
  EXPECT_EQ(getpixel(screen, 100, 480), makecol(0, 0, 0));
  // The pointer was drawn into the buffer only for the copy.
  for (int y = 168; y <= 175; ++y)
    for (int x = 258; x <= 265; ++x) EXPECT_EQ(getpixel(gui_buffer, x, y), Probe::pattern(x, y));
  // No edge is near and no key held: nothing to scroll.
  EXPECT_EQ(scroll_flags, 0);
}

// A frame copies only what changed since the last one: what the dialog
// drew and where the pointer was and is; nothing while nothing changed; the
// whole view after something else drew on the screen. A pixel painted on
// the screen alone shows which copies reached it.
TEST_F(Runner, AFrameCopiesOnlyWhatChanged) {
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) putpixel(gui_buffer, x, y, Probe::pattern(x, y));
  mouse_x = 100;
  mouse_y = 50;
  const int pointer = makecol(250, 1, 2), mark = makecol(7, 7, 7);
  clear_to_color(screen, makecol(0, 0, 0));
  forget_shown_frame();
  ASSERT_TRUE(present_frame_changes());
  EXPECT_EQ(getpixel(screen, 700, 500), Probe::pattern(700, 500));
  EXPECT_EQ(getpixel(screen, 101, 51), pointer);

  auto mark_screen = [&] {
    for (const int x : {300, 640, 150}) putpixel(screen, x, 300, mark);
  };
  auto marks_left = [&] {
    int n = 0;
    for (const int x : {300, 640, 150}) n += getpixel(screen, x, 300) == mark;
    return n;
  };
  mark_screen();
  EXPECT_FALSE(present_frame_changes());
  EXPECT_EQ(marks_left(), 3);

  // The dialog draws a rectangle: that, and only that, reaches the screen.
  rectfill(gui_buffer, 290, 295, 310, 305, makecol(0, 200, 0));
  EXPECT_TRUE(present_frame_changes());
  EXPECT_EQ(getpixel(screen, 300, 300), makecol(0, 200, 0));
  EXPECT_EQ(marks_left(), 2);
  EXPECT_FALSE(present_frame_changes());

  // The pointer moves: its old place shows the dialog again, its new place
  // the pointer; the marks elsewhere stay.
  mouse_x = 400;
  mouse_y = 200;
  EXPECT_TRUE(present_frame_changes());
  EXPECT_EQ(getpixel(screen, 101, 51), Probe::pattern(101, 51));
  EXPECT_EQ(getpixel(screen, 401, 201), pointer);
  EXPECT_EQ(marks_left(), 2);
  for (int y = 198; y <= 206; ++y)
    for (int x = 398; x <= 406; ++x)
      EXPECT_EQ(getpixel(gui_buffer, x, y), Probe::pattern(x, y)) << x << "," << y;

  // Something else drew on the screen: the next frame is whole.
  screen_drawn_elsewhere();
  EXPECT_TRUE(present_frame_changes());
  EXPECT_EQ(marks_left(), 0);
  EXPECT_EQ(getpixel(screen, 640, 300), Probe::pattern(640, 300));

  // So is the first frame after a scroll.
  mark_screen();
  mode_w = 640;
  mode_h = 480;
  scroll_x = 40;
  EXPECT_TRUE(present_frame_changes());
  EXPECT_EQ(getpixel(screen, 150, 300), Probe::pattern(190, 300));
  scroll_x = 0;
}

TEST_F(Runner, HeldKeysScrollOnlyWhenTheScreenIsSmaller) {
  mouse_x = 300;
  mouse_y = 200;
  key[KEY_END] = 1;
  key[KEY_PGDN] = 1;
  mode_w = 640;
  mode_h = 480;
  Probe::reset(3);
  run_dialog(probe_dialog, -1);
  EXPECT_EQ(scroll_flags, 1 | 2);

  // The whole buffer is visible: the flags are left alone.
  mode_w = kWidth;
  mode_h = kHeight;
  scroll_flags = 8;
  Probe::reset(3);
  run_dialog(probe_dialog, -1);
  EXPECT_EQ(scroll_flags, 8);
}

TEST_F(Runner, HandsAPostedChangeOnBeforeTheNextEvent) {
  Probe::reset(3, MAIN_NAME);
  run_dialog(probe_dialog, -1);
  EXPECT_TRUE(Probe::change_handed_on);
  EXPECT_EQ(posted_change(), 0);
  EXPECT_TRUE(document_unsaved());
}

TEST_F(Runner, TheCloseButtonEndsItAtOnceUnlessItCannotBeHooked) {
  close_requested = true;
  Probe::reset(1000);
  EXPECT_EQ(run_dialog(probe_dialog, -1), -1);
  EXPECT_TRUE(quit_requested);
  EXPECT_LT(Probe::idles, 5);

  // Without the hook the flag means nothing; the dialog closes itself.
  quit_requested = false;
  close_unavailable = true;
  Probe::reset(3);
  EXPECT_EQ(run_dialog(probe_dialog, -1), 0);
  EXPECT_FALSE(quit_requested);
}

// The close button pressed while a chooser or the about dialog runs is
// neither dropped nor allowed to tear the dialog away: the request waits,
// and once the dialog has closed the main dialog answers it - with the
// question when changes are unsaved.
TEST_F(Runner, TheCloseButtonDuringAModalDialogIsAnsweredWhenItEnds) {
  mark_document_changed();
  loop_position = {VIEW_TYPE, type_dialog, -1, -1};
  modal_active = true;
  close_requested = true;
  Probe::reset(3);
  EXPECT_EQ(run_dialog(probe_dialog, -1), 0) << "the modal dialog ends by itself";
  EXPECT_EQ(Probe::idles, 3);
  EXPECT_FALSE(quit_requested);
  EXPECT_TRUE(close_requested) << "remembered";

  settle_pass(CHOOSER_CANCEL);
  expect_main_view();
  Probe::reset(1000);
  EXPECT_EQ(run_dialog(probe_dialog, -1), -1);
  EXPECT_LT(Probe::idles, 5);
  EXPECT_TRUE(quit_requested);
  settle_pass(-1);
  EXPECT_EQ(loop_position.view, VIEW_SAVE_CHANGES);
  EXPECT_EQ(pending_action, ACTION_EXIT);
  EXPECT_FALSE(close_requested);
}

TEST_F(Runner, EscapeClosesWithoutAnObject) {
  clear_keybuf();
  simulate_keypress((KEY_ESC << 8) | 27);
  Probe::reset(1000);
  EXPECT_EQ(run_dialog(probe_dialog, -1), -1);
  EXPECT_LT(Probe::idles, 1000);
}

TEST(EdgeScroll, ThePointerNearAnEdgeOrAHeldKeyGivesItsFlag) {
  struct Case {
    int x, y;
    bool home, end, up, down;
    int flags;
  };
  // A 640 x 480 screen: edge zones are x < 20, x > 620, y < 20, y > 460.
  const Case cases[] = {
      {320, 240, false, false, false, false, 0}, {19, 240, false, false, false, false, 4},
      {20, 240, false, false, false, false, 0},  {621, 240, false, false, false, false, 1},
      {620, 240, false, false, false, false, 0}, {320, 19, false, false, false, false, 8},
      {320, 461, false, false, false, false, 2}, {320, 460, false, false, false, false, 0},
      {0, 0, false, false, false, false, 4 | 8}, {639, 479, false, false, false, false, 1 | 2},
      {320, 240, true, false, false, false, 4},  {320, 240, false, true, false, false, 1},
      {320, 240, false, false, true, false, 8},  {320, 240, false, false, false, true, 2},
      {320, 240, true, true, true, true, 15},
  };
  for (const Case& c : cases)
    EXPECT_EQ(edge_scroll_flags(c.x, c.y, 640, 480, c.home, c.end, c.up, c.down), c.flags)
        << c.x << "," << c.y << " keys " << c.home << c.end << c.up << c.down;
}

// ---------------------------------------------------------------------------
// Loading another language

// Presses Return every so often while an action runs its file selector and
// boxes, so that each takes the preset answer; before each press it looks
// whether the error boxes' pale yellow is on the screen.
class Answering {
 public:
  Answering()
      : error_colour_(makecol(255, 255, 200)), thread_([this] {
          while (!done_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            if (error_box_seen()) saw_error_box_ = true;
            simulate_keypress((KEY_ENTER << 8) | 13);
          }
        }) {}
  ~Answering() {
    done_ = true;
    thread_.join();
    clear_keybuf();
  }
  bool saw_error_box() const { return saw_error_box_; }

 private:
  bool error_box_seen() const {
    for (int y = 0; y < SCREEN_H; y += 4)
      for (int x = 0; x < SCREEN_W; x += 4)
        if (getpixel(screen, x, y) == error_colour_) return true;
    return false;
  }
  const int error_colour_;
  std::atomic<bool> done_{false};
  std::atomic<bool> saw_error_box_{false};
  std::thread thread_;
};

// A real window: the file selector and the boxes size themselves to the
// screen's mode.
class LanguageReload : public MainLoop {
 protected:
  void SetUp() override {
    MainLoop::SetUp();
    if (IsSkipped()) return;
    ASSERT_EQ(set_gfx_mode(GFX_AUTODETECT_WINDOWED, kWidth, kHeight, 0, 0), 0) << allegro_error;
    clear_paths();
    file_ext_clear();
    ASSERT_EQ(file_ext_build(), 0);
    lang_set_library_texts();
  }
  void TearDown() override {
    if (XvfbAllegro::running()) {
      file_ext_free();
      set_gfx_mode(GFX_TEXT, 0, 0, 0, 0);
    }
    MainLoop::TearDown();
  }
  void choose(const std::string& path) { set_gui_text(language_path, PATH_SIZE, path); }
};

TEST_F(LanguageReload, AnIncompleteFileShowsItsBoxAndChangesNothing) {
  TempDir dir;
  std::ifstream in(TALVORIC_DEFAULT_LANG);
  std::string line, first_50;
  for (int i = 0; i < 50 && std::getline(in, line); ++i) first_50 += line + "\n";
  choose(dir.write("broken.sarnix_lang", first_50));

  // Compared as addresses: the texts themselves must not be read if freed.
  const std::vector<const void*> before(lang_text, lang_text + LANG_ENTRY_COUNT);
  const std::string file_title = ascii_string(main_menu[0].text);
  int result;
  bool box = false;
  {
    Answering answers;
    result = on_load_language();
    box = answers.saw_error_box();
  }
  EXPECT_TRUE(box);
  EXPECT_EQ(result, D_O_K);
  ASSERT_EQ(std::vector<const void*>(lang_text, lang_text + LANG_ENTRY_COUNT), before);
  EXPECT_EQ(main_menu[0].text, lang_text[0]);
  EXPECT_EQ(ascii_string(main_menu[0].text), file_title);
  EXPECT_EQ(main_dialog[MAIN_RENDER].dp, lang_text[55]);
  EXPECT_EQ(ascii_string(get_config_text("Cancel")), ascii_string(lang_text[25]));
  EXPECT_FALSE(modal_active);
  EXPECT_EQ(gui_get_screen(), gui_buffer);
}

TEST_F(LanguageReload, TheGermanFileTakesEffectEverywhereAtOnce) {
  choose(shipped_language("deutsch.sarnix_lang"));
  int result;
  bool box = true;
  {
    Answering answers;
    result = on_load_language();
    box = answers.saw_error_box();
  }
  EXPECT_FALSE(box);
  EXPECT_EQ(result, D_REDRAW);
  EXPECT_EQ(ascii_string(main_menu[0].text), "&Datei");
  EXPECT_EQ(ascii_string(file_menu[FILE_EXIT_ITEM].text), "B&eenden");
  EXPECT_EQ(ascii_string(file_menu[FILE_OPEN_RECENT_ITEM].text), "&Zuletzt ge\xF6" "ffnet");
  EXPECT_EQ(ascii_string(file_menu[FILE_EXPORT_PNG_ITEM].text), "PN&G exportieren...");
  EXPECT_EQ(ascii_string(static_cast<char*>(png_depth_dialog[PNG_DEPTH_HEADING].dp)),
            "PNG-Farbtiefe");
  EXPECT_EQ(ascii_string(static_cast<char*>(main_dialog[MAIN_RENDER].dp)), "Berechnen");
  EXPECT_EQ(ascii_string(get_config_text("Cancel")), "Abbrechen");
  EXPECT_FALSE(modal_active);
  EXPECT_EQ(gui_get_screen(), gui_buffer);
}

// A file picked from the selector's own list loads whatever letters its
// folder and name hold: the path goes to the file system in the library's
// file-name encoding, as for project files.
TEST_F(LanguageReload, AFileAtANonAsciiPathLoads) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("spr\xC3\xA4" "che"));
  const std::string utf8_path = dir.file("spr\xC3\xA4" "che/deutsch-\xE2\x82\xAC.sarnix_lang");
  std::filesystem::copy_file(shipped_language("deutsch.sarnix_lang"), utf8_path);
  do_uconvert(utf8_path.c_str(), U_UTF8, language_path, U_CURRENT, PATH_SIZE);
  int result;
  bool box = true;
  {
    Answering answers;
    result = on_load_language();
    box = answers.saw_error_box();
  }
  EXPECT_FALSE(box);
  EXPECT_EQ(result, D_REDRAW);
  EXPECT_EQ(ascii_string(main_menu[0].text), "&Datei");
}

// A dialog whose first object loads a language on its first idle message,
// the way the options menu does inside the running main dialog, and whose
// second object sizes itself to the render button's word when the dialog
// starts.
struct Reloader {
  static int starts, result;
  static int proc(int msg, DIALOG*, int) {
    if (msg == MSG_START) ++starts;
    if (msg == MSG_IDLE && result == -1) {
      result = on_load_language();
      return D_CLOSE;
    }
    return D_O_K;
  }
  static int sized_proc(int msg, DIALOG* d, int) {
    if (msg == MSG_START) d->w = gui_strlen(lang_entry(55)) + 8;
    return D_O_K;
  }
};
int Reloader::starts = 0;
int Reloader::result = -1;

TEST_F(LanguageReload, FromTheRunningDialogItStartsItAgainWithTheNewWords) {
  DIALOG reloading[] = {
      {Reloader::proc, 0, 0, 10, 10, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr},
      {Reloader::sized_proc, 0, 20, 0, 10, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr},
      {nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr},
  };
  struct Case {
    std::string file;
    int result, starts;
    const char* render_word;
  };
  TempDir dir;
  const Case cases[] = {{shipped_language("deutsch.sarnix_lang"), D_REDRAW, 2, "Berechnen"},
                        {dir.file("missing.sarnix_lang"), D_O_K, 1, "Render"}};
  for (const Case& c : cases) {
    lang_free(lang_text);
    ASSERT_EQ(lang_load(TALVORIC_DEFAULT_LANG, lang_text), 0);
    lang_distribute();
    choose(c.file);
    Reloader::starts = 0;
    Reloader::result = -1;
    {
      Answering answers;
      run_dialog(reloading, -1);
    }
    EXPECT_EQ(Reloader::result, c.result) << c.file;
    EXPECT_EQ(Reloader::starts, c.starts) << c.file;
    EXPECT_EQ(reloading[1].w, text_length(font, gui_string(c.render_word).c_str()) + 8) << c.file;
  }
}

// ---------------------------------------------------------------------------
// The shipped languages in their places

// The width in pixels an entry takes in the GUI font (an "&" marks the next
// letter and takes no room).
int entry_width(char** table, int n) { return gui_strlen(table[n]); }

TEST(ShippedLanguages, EveryEntryFitsItsPlace) {
  SKIP_WITHOUT_XVFB();
  for (const char* name : {"default.sarnix_lang", "deutsch.sarnix_lang"}) {
    char* table[LANG_ENTRY_COUNT];
    lang_clear(table);
    ASSERT_EQ(lang_load(shipped_language(name).c_str(), table), 0) << name;
    for (int n = 0; n < LANG_ENTRY_COUNT; ++n) ASSERT_GT(ustrlen(table[n]), 0) << name << n;

    // Right-aligned labels of main_dialog, their table widths.
    struct Place {
      int entry, width;
    };
    const Place labels[] = {{29, 87},  {30, 87},  {32, 87},  {33, 87},  {34, 87},  {35, 157},
                            {36, 157}, {37, 157}, {38, 157}, {39, 157}, {40, 157}, {41, 157},
                            {42, 157}, {43, 157}, {44, 157}, {45, 157}, {47, 157}, {48, 157},
                            // headings of the fields, the list and the canvas
                            {31, 329}, {52, 400}, {53, 150},
                            // the width and height labels of the size dialogs
                            {39, 100}, {41, 100},
                            // type, mode and distance names in the 200-pixel lists
                            // (less their scroll bar) and on the 232-pixel buttons
                            {60, 180}, {61, 180}, {62, 180}, {63, 180}, {64, 180}, {65, 180},
                            {66, 180}, {67, 180}, {68, 180}, {69, 180}, {70, 180}, {71, 180},
                            {72, 150}, {73, 150}};
    for (const Place& p : labels)
      EXPECT_LE(entry_width(table, p.entry), p.width) << name << " entry " << p.entry;

    // Self-sizing buttons (text + 8) in the room the main dialog leaves them.
    const int gap = 8;  // between the three buttons
    const int list_row = (entry_width(table, 49) + 8) + gap + (entry_width(table, 50) + 8) +
                         gap + (entry_width(table, 51) + 8);
    EXPECT_LE(list_row, 398) << name << ": add, duplicate, delete";
    EXPECT_LE(368 + entry_width(table, 54) + 8, 548) << name << ": canvas size";
    EXPECT_LE(603 + entry_width(table, 55) + 8, 800) << name << ": render";
    EXPECT_LE(173 + entry_width(table, 46) + 8, 365) << name << ": coefficients";
    lang_free(table);
  }
}

}  // namespace
