// Dragging on the preview canvas: the states of a drag (press, steps,
// release, Escape, a release outside the picture, a lost pointer), the one
// step it leaves in the history, the values that equal the release tool's,
// the live picture of the visible part, and the handles drawn over the
// picture. In-process, with a memory bitmap as the screen and a scripted
// pointer.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "document/ca_memory_raster.h"
#include "editor/canvas.h"
#include "editor/canvas_drag.h"
#include "editor/canvas_handles.h"
#include "model/ca_point.h"
#include "model/ca_text.h"
#include "tests/editor_fixture.h"

namespace {

const auto* const xvfb_env = ::testing::AddGlobalTestEnvironment(new XvfbAllegro);

// The pointer and buttons the canvas sees, through the library's GUI hooks.
int pointer_x = 0, pointer_y = 0, buttons = 0;
int fake_mouse_x() { return pointer_x; }
int fake_mouse_y() { return pointer_y; }
int fake_mouse_b() { return buttons; }

// What happens at each pause of the canvas while a button is held: the
// pointer moves to picture pixel (px, py) and the buttons become held;
// escape holds Escape down for that look.
struct LOOK {
  int px, py, held;
  bool escape = false;
};
std::vector<LOOK> script;
size_t next_look = 0;
int looks = 0;

DIALOG& canvas() { return main_dialog[MAIN_CANVAS]; }
int x0() { return canvas().x - canvas().d1; }
int y0() { return canvas().y - canvas().d2; }

void point_at(int px, int py) {
  pointer_x = x0() + px;
  pointer_y = y0() + py;
}

void scripted_pause(unsigned int) {
  ++looks;
  key[KEY_ESC] = 0;
  if (next_look >= script.size()) {
    buttons = 0;  // the script is over: the button comes up
    return;
  }
  const LOOK& l = script[next_look++];
  point_at(l.px, l.py);
  buttons = l.held;
  if (l.escape) key[KEY_ESC] = 1;
}

// The shell's answer to whether a drag may go on: yes until the look
// numbered lost_at (-1: always).
int asked = 0, lost_at = -1;
bool scripted_goes_on(int, bool pressed) {
  if (pressed) asked = 0;
  return lost_at < 0 || asked++ < lost_at;
}

const char* const kPoint = "POINT,ATTRACT,255,255,255,1,1,0.5,0.5,0.1";

std::string exact_line(const CA_LIST& list, int row) {
  const CA_EXACT_NUMBERS exact;
  return list.get_line(row);
}

class Drag : public EditorScreen {
 protected:
  void SetUp() override {
    EditorScreen::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    saved_x_ = gui_mouse_x;
    saved_y_ = gui_mouse_y;
    saved_b_ = gui_mouse_b;
    saved_pause_ = canvas_key_pause;
    gui_mouse_x = fake_mouse_x;
    gui_mouse_y = fake_mouse_y;
    gui_mouse_b = fake_mouse_b;
    canvas_key_pause = scripted_pause;
    drag_goes_on = scripted_goes_on;
    show_waiting_frame = nullptr;
    // No render gives up for its time but where a test asks for it: the
    // pictures do not depend on the machine's speed.
    saved_give_up_ = drag_give_up_ms;
    drag_give_up_ms = HUGE_VAL;
    lost_at = -1;
    buttons = 0;
    script.clear();
    next_look = 0;
    looks = 0;
    key[KEY_ESC] = 0;
    auto_render = false;
    ASSERT_EQ(create_canvas_bitmap(), 0);
    main_dialog[MAIN_LIST].d1 = -1;
  }

  void TearDown() override {
    if (saved_pause_ != nullptr) {
      gui_mouse_x = saved_x_;
      gui_mouse_y = saved_y_;
      gui_mouse_b = saved_b_;
      canvas_key_pause = saved_pause_;
    }
    drag_goes_on = nullptr;
    key[KEY_ESC] = 0;
    buttons = 0;
    cancel_canvas_drag();
    drag_give_up_ms = saved_give_up_;
    EditorScreen::TearDown();
  }

  // A document of the given size with one attractor, selected, as saved.
  static void lay_out(const char* line, int w = 320, int h = 240) {
    test_document().clear();
    test_document().set_width(w);
    test_document().set_height(h);
    ASSERT_EQ(test_document().add_line(line), 0) << line;
    ASSERT_EQ(create_canvas_bitmap(), 0);
    main_dialog[MAIN_LIST].d1 = 0;
    refresh_panel();
    restart_history();
  }

  static std::string field(int row) { return ascii_string(field_text(main_dialog, row)); }

  // What the release tool of button gives the attractor of line at picture
  // pixel (px, py) of a fresh document: its exact line afterwards.
  static std::string release_tool_gives(const char* line, int button, int px, int py) {
    lay_out(line);
    bool (*const tool)(int, int, int) = button == DRAG_LEFT    ? canvas_move_tool
                                        : button == DRAG_RIGHT ? canvas_size_tool
                                                               : canvas_extent_tool;
    EXPECT_TRUE(tool(px, py, 0));
    return exact_line(test_document(), 0);
  }

  // A press of button over the canvas at picture pixel (px, py), as the
  // dialog engine delivers it: the press, then the click that follows with
  // the buttons held; the script runs meanwhile. The click's result.
  static int press_and_click(int button, int px, int py) {
    point_at(px, py);
    buttons = button;
    const int press = button == DRAG_LEFT ? MSG_LPRESS : button == DRAG_RIGHT ? MSG_RPRESS : MSG_MPRESS;
    send(main_dialog, MAIN_CANVAS, press, buttons);
    return send(main_dialog, MAIN_CANVAS, MSG_CLICK, buttons);
  }

  static int release_message(int button) {
    const int msg =
        button == DRAG_LEFT ? MSG_LRELEASE : button == DRAG_RIGHT ? MSG_RRELEASE : MSG_MRELEASE;
    return send(main_dialog, MAIN_CANVAS, msg, buttons);
  }

  int (*saved_x_)() = nullptr;
  int (*saved_y_)() = nullptr;
  int (*saved_b_)() = nullptr;
  void (*saved_pause_)(unsigned int) = nullptr;
  double saved_give_up_ = 0.0;
};

// ---------------------------------------------------------------------------
// The steps of a drag

TEST(DragStep, GrowsWhenThePixelsTakeLongAndShrinksWhenTheyTakeLittle) {
  const struct {
    int step;
    double ms;
    int next;
  } cases[] = {
      {1, 0.5, 1},  {1, 9.9, 1},  {1, 10.5, 2}, {1, 39.0, 2}, {1, 41.0, 4},
      {1, 500.0, 4}, {2, 30.0, 4}, {4, 200.0, 4},
      {4, 1.0, 2},  {4, 1.3, 4},  {2, 0.2, 1},  {2, 5.0, 2},  {2, -1.0, 2},
  };
  for (const auto& c : cases)
    EXPECT_EQ(next_drag_step(c.step, c.ms), c.next) << c.step << " after " << c.ms << " ms";
}

TEST_F(Drag, APressAloneChangesNothing) {
  lay_out(kPoint);
  const std::string before = exact_line(test_document(), 0);
  ASSERT_TRUE(begin_canvas_drag(&canvas(), DRAG_LEFT, 40, 30, 0));
  EXPECT_TRUE(canvas_drag_active());
  EXPECT_FALSE(canvas_drag_moved());
  EXPECT_FALSE(live_edit_open());
  finish_canvas_drag(40, 30);
  EXPECT_FALSE(canvas_drag_active());
  EXPECT_EQ(exact_line(test_document(), 0), before);
  EXPECT_EQ(edit_history().undo_steps(), 0u);

  // Nothing to drag: no drag at all (the release tool alone decides).
  EXPECT_FALSE(begin_canvas_drag(&canvas(), DRAG_RIGHT, 40, 30, 5));
  lay_out("GLOBAL,ATTRACT,255,255,255,1");
  EXPECT_FALSE(begin_canvas_drag(&canvas(), DRAG_LEFT, 40, 30, 0));
  EXPECT_FALSE(canvas_drag_active());
}

TEST_F(Drag, StepsShowTheLiveValuesEverywhereAndRecordNothing) {
  lay_out(kPoint);
  const unsigned long revision = document_revision();
  ASSERT_TRUE(begin_canvas_drag(&canvas(), DRAG_LEFT, 160, 120, 0));
  canvas_drag_to(100, 90);
  canvas_drag_to(80, 60);
  EXPECT_TRUE(canvas_drag_moved());
  EXPECT_TRUE(live_edit_open());
  const auto* p = static_cast<const CA_POINT*>(document.get(0));
  EXPECT_EQ(p->get_pos_x(), 0.25);
  EXPECT_EQ(p->get_pos_y(), 0.25);
  EXPECT_EQ(field(MAIN_POS_X), "0.25000000");
  EXPECT_EQ(field(MAIN_POS_Y), "0.25000000");
  EXPECT_NE(document.describe(0).find("0.25,0.25"), std::string::npos) << document.describe(0);
  EXPECT_EQ(document_revision(), revision);
  EXPECT_EQ(edit_history().undo_steps(), 0u);
  EXPECT_FALSE(document_unsaved());
}

// The release commits what the release tool gives at the release point, bit
// for bit, as one step; one undo gives back the attractor from before.
TEST_F(Drag, TheReleaseIsOneStepWithTheReleaseToolsValues) {
  const struct {
    const char* line;
    int button;
  } cases[] = {
      {kPoint, DRAG_LEFT},
      {kPoint, DRAG_RIGHT},
      {"HBAR,ATTRACT,255,255,255,1,1,0.5,0.3", DRAG_LEFT},
      {"BAR,ATTRACT,255,255,255,1,1,0.5,0.5,33,0.3", DRAG_RIGHT},
      {"POINTE,ATTRACT,255,255,255,1,1,0.5,0.5,0.6,0.7,20", DRAG_MIDDLE},
      {"ELLIPSE,ATTRACT,255,255,255,1,1,0.3,0.6,0.2,0.4,30,0.3", DRAG_RIGHT},
      {"ELLIPSE,ATTRACT,255,255,255,1,1,0.3,0.6,0.2,0.4,30,0.3", DRAG_MIDDLE},
      {"CIRCLE,ATTRACT,255,255,255,1,1,0.5,0.5,0.05,0.3", DRAG_MIDDLE},
      {"CIRCLEF,ATTRACT,255,255,255,1,1,0.5,0.5,0.3,0.3", DRAG_RIGHT},
      {"POLYNOMIAL,ATTRACT,255,255,255,1,1,0.5,0.5,0.1,90,0.3,TOFUNCTIONVALUE,2,1,0,0", DRAG_LEFT},
  };
  // Release points inside the picture, on its edge and outside it: a point
  // off the picture gives fractions beyond 0..1, used as they are.
  const struct {
    int x, y;
  } releases[] = {{203, 77}, {0, 239}, {-37, 281}, {999, -5}};
  for (const auto& c : cases) {
    for (const auto& r : releases) {
      SCOPED_TRACE(::testing::Message() << c.line << " button " << c.button << " released at "
                                        << r.x << "," << r.y);
      const std::string wanted = release_tool_gives(c.line, c.button, r.x, r.y);
      lay_out(c.line);
      const std::string before = exact_line(test_document(), 0);
      ASSERT_TRUE(begin_canvas_drag(&canvas(), c.button, 150, 110, 0));
      for (const auto& step : {std::make_pair(151, 111), std::make_pair(260, 30),
                               std::make_pair(r.x + 3, r.y - 2)})
        canvas_drag_to(step.first, step.second);
      finish_canvas_drag(r.x, r.y);
      EXPECT_FALSE(live_edit_open());
      EXPECT_EQ(exact_line(test_document(), 0), wanted);
      EXPECT_EQ(edit_history().undo_steps(), 1u);
      EXPECT_TRUE(document_unsaved());
      ASSERT_TRUE(undo_edit());
      EXPECT_EQ(exact_line(test_document(), 0), before);
      EXPECT_FALSE(document_unsaved());
    }
  }
}

TEST_F(Drag, ACancelPutsTheValuesBackAndRecordsNothing) {
  lay_out("ELLIPSE,ATTRACT,255,255,255,1,1,0.3,0.6,0.2,0.4,30,0.3");
  const std::string before = exact_line(test_document(), 0);
  const std::string width = field(MAIN_EXTENT), height = field(MAIN_SIZE_Y);
  const unsigned long revision = document_revision();
  ASSERT_TRUE(begin_canvas_drag(&canvas(), DRAG_MIDDLE, 150, 110, 0));
  canvas_drag_to(20, 30);
  EXPECT_NE(field(MAIN_EXTENT), width);
  cancel_canvas_drag();
  EXPECT_FALSE(canvas_drag_active());
  EXPECT_FALSE(live_edit_open());
  EXPECT_EQ(exact_line(test_document(), 0), before);
  EXPECT_EQ(field(MAIN_EXTENT), width);
  EXPECT_EQ(field(MAIN_SIZE_Y), height);
  EXPECT_EQ(document_revision(), revision);
  EXPECT_EQ(edit_history().undo_steps(), 0u);
  EXPECT_FALSE(document_unsaved());
}

// ---------------------------------------------------------------------------
// Through the canvas procedure, as the dialog engine drives it

TEST_F(Drag, PressMovesAndReleaseThroughTheProcedure) {
  lay_out(kPoint);
  const std::string wanted = release_tool_gives(kPoint, DRAG_LEFT, 64, 48);
  lay_out(kPoint);
  script = {{150, 110, DRAG_LEFT}, {100, 80, DRAG_LEFT}, {64, 48, DRAG_LEFT}, {64, 48, 0}};
  EXPECT_EQ(press_and_click(DRAG_LEFT, 160, 120), D_REDRAW);
  EXPECT_EQ(exact_line(test_document(), 0), wanted);
  EXPECT_EQ(edit_history().undo_steps(), 1u);
  // The release message that follows is the drag's: it does nothing more.
  EXPECT_EQ(release_message(DRAG_LEFT), D_O_K);
  EXPECT_EQ(edit_history().undo_steps(), 1u);
  EXPECT_EQ(exact_line(test_document(), 0), wanted);

  // A press and release without a move: the release tool, as always.
  const std::string again = release_tool_gives(kPoint, DRAG_LEFT, 200, 40);
  lay_out(kPoint);
  script = {{200, 40, 0}};
  EXPECT_EQ(press_and_click(DRAG_LEFT, 200, 40), D_O_K);
  EXPECT_EQ(edit_history().undo_steps(), 0u);
  point_at(200, 40);
  EXPECT_EQ(release_message(DRAG_LEFT), D_REDRAW);
  EXPECT_EQ(exact_line(test_document(), 0), again);
  EXPECT_EQ(edit_history().undo_steps(), 1u);
}

TEST_F(Drag, EscapeOrALostPointerCancelsThroughTheProcedure) {
  for (const bool escape : {true, false}) {
    SCOPED_TRACE(escape ? "Escape" : "pointer lost");
    lay_out(kPoint);
    const std::string before = exact_line(test_document(), 0);
    script = {{150, 110, DRAG_RIGHT}, {250, 110, DRAG_RIGHT}, {250, 110, DRAG_RIGHT, escape},
              {260, 110, DRAG_RIGHT}, {260, 110, 0}};
    lost_at = escape ? -1 : 3;
    next_look = 0;
    EXPECT_EQ(press_and_click(DRAG_RIGHT, 160, 120), D_REDRAW);
    EXPECT_FALSE(canvas_drag_active());
    EXPECT_EQ(exact_line(test_document(), 0), before);
    EXPECT_EQ(edit_history().undo_steps(), 0u);
    // The button's release, whenever it comes, changes nothing either.
    buttons = 0;
    EXPECT_EQ(release_message(DRAG_RIGHT), D_O_K);
    EXPECT_EQ(exact_line(test_document(), 0), before);
    EXPECT_EQ(edit_history().undo_steps(), 0u);
    lost_at = -1;
  }
}

TEST_F(Drag, EscapeBeforeAnyMoveAlsoTakesTheRelease) {
  lay_out(kPoint);
  const std::string before = exact_line(test_document(), 0);
  script = {{160, 120, DRAG_LEFT, true}, {160, 120, DRAG_LEFT}};
  EXPECT_EQ(press_and_click(DRAG_LEFT, 160, 120), D_REDRAW);
  buttons = 0;
  point_at(10, 10);
  EXPECT_EQ(release_message(DRAG_LEFT), D_O_K);
  EXPECT_EQ(exact_line(test_document(), 0), before);
}

// ---------------------------------------------------------------------------
// The picture while dragging

// The whole picture a full render gives a copy of the document.
std::vector<int> full_picture(const CA_LIST& list) {
  CA_MEMORY_RASTER raster(list.get_width(), list.get_height());
  CA_LIST copy;
  EXPECT_EQ(copy.restore_state(list.capture_state()), 0);
  copy.set_width(list.get_width());
  copy.set_height(list.get_height());
  EXPECT_EQ(copy.render_all(raster, 0.0, nullptr, 250.0, nullptr, 250.0), 0);
  return raster.pixels();
}

std::vector<int> canvas_picture() {
  CA_TARGET t(canvas_bitmap);
  std::vector<int> out;
  for (int y = 0; y < t.height(); ++y)
    for (int x = 0; x < t.width(); ++x) out.push_back(t.get_rgb(x, y));
  return out;
}

TEST_F(Drag, TheVisiblePartFollowsLiveAndTheReleaseRendersTheWhole) {
  // Larger than the canvas shows: 640 x 480, the view at its start.
  lay_out("POINT,ATTRACT,255,200,100,1,1,0.5,0.5,0.3", 640, 480);
  auto_render = true;
  render_preview();
  const std::vector<int> start = canvas_picture();
  ASSERT_EQ(start, full_picture(test_document()));

  ASSERT_TRUE(begin_canvas_drag(&canvas(), DRAG_LEFT, 320, 240, 0));
  canvas_drag_to(100, 90);
  // Pixels 0..338 x 0..258 are in view (the control's inside ends 338 and
  // 258 pixels right of and below the picture's corner); in view the live
  // document's picture, bit for bit, the rest as it was.
  const std::vector<int> live = full_picture(test_document());
  const std::vector<int> shown = canvas_picture();
  int wrong = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const size_t i = static_cast<size_t>(y) * 640 + x;
      const bool in_view = x <= 338 && y <= 258;
      if (shown[i] != (in_view ? live[i] : start[i]) && ++wrong <= 3)
        ADD_FAILURE() << "pixel " << x << "," << y;
    }
  EXPECT_EQ(wrong, 0);

  finish_canvas_drag(90, 80);
  EXPECT_EQ(canvas_picture(), full_picture(test_document()));
  EXPECT_TRUE(preview_is_current());

  // A cancelled drag leaves the picture of the document as it is again.
  const std::vector<int> committed = canvas_picture();
  ASSERT_TRUE(begin_canvas_drag(&canvas(), DRAG_RIGHT, 90, 80, 0));
  canvas_drag_to(300, 200);
  EXPECT_FALSE(preview_is_current());
  EXPECT_NE(canvas_picture(), committed);
  cancel_canvas_drag();
  EXPECT_EQ(canvas_picture(), committed);
  EXPECT_TRUE(preview_is_current());
}

TEST_F(Drag, ARenderTooSlowForTheDragGivesWayToTheCoarsestStep) {
  // A POINT among 150 turned polynomial bands: at full
  // resolution the part in view takes far longer than the first look at
  // its progress, which gives it up at once.
  test_document().clear();
  test_document().set_width(1024);
  test_document().set_height(1024);
  ASSERT_EQ(test_document().add_line("POINT,ATTRACT,255,255,255,4,1,0.1,0.1,0.05"), 0);
  for (int i = 0; i < 150; ++i) {
    const std::string band = "POLYNOMIAL,ATTRACT,40,30,20,0.01,1,0.2,0.1,0.125," +
                             std::to_string(i % 90 + 1) + ",0.1,TOCURVE,3,1,0.5,0.2,0";
    ASSERT_EQ(test_document().add_line(band.c_str()), 0);
  }
  ASSERT_EQ(create_canvas_bitmap(), 0);
  main_dialog[MAIN_LIST].d1 = 0;
  refresh_panel();
  restart_history();
  auto_render = true;

  ASSERT_TRUE(begin_canvas_drag(&canvas(), DRAG_LEFT, 100, 100, 0));
  drag_give_up_ms = 0.0;
  canvas_drag_to(120, 110);
  EXPECT_EQ(canvas_drag_step(), 4);
  // In view (pixels 0..338 x 0..258): the live document at every 4th pixel.
  CA_MEMORY_RASTER wanted(1024, 1024);
  ASSERT_EQ(test_document().render_part(wanted, 0, 0, 339, 259, 4, nullptr, 250.0, nullptr, 250.0),
            0);
  const CA_TARGET shown(canvas_bitmap);
  int wrong = 0;
  for (int y = 0; y < 259; ++y)
    for (int x = 0; x < 339; ++x)
      if (shown.get_rgb(x, y) != wanted.get_rgb(x, y) && ++wrong <= 3)
        ADD_FAILURE() << "pixel " << x << "," << y;
  EXPECT_EQ(wrong, 0);
  // The whole picture is not rendered again on the way out.
  auto_render = false;
  cancel_canvas_drag();
}

TEST_F(Drag, WithoutAutomaticRenderingThePictureWaits) {
  lay_out(kPoint);
  clear_to_color(canvas_bitmap, makecol(1, 2, 3));
  const std::vector<int> before = canvas_picture();
  ASSERT_TRUE(begin_canvas_drag(&canvas(), DRAG_LEFT, 160, 120, 0));
  canvas_drag_to(10, 10);
  EXPECT_EQ(canvas_picture(), before);
  finish_canvas_drag(10, 10);
  EXPECT_EQ(canvas_picture(), before);
  EXPECT_EQ(edit_history().undo_steps(), 1u);
}

// ---------------------------------------------------------------------------
// Handles

class Handles : public Drag {
 protected:
  // The canvas drawn with the focus, over a picture of one colour.
  void draw_with_focus(int picture) {
    clear_to_color(canvas_bitmap, picture);
    canvas().flags |= D_GOTFOCUS;
    send(main_dialog, MAIN_CANVAS, MSG_DRAW);
  }
  static int at(int px, int py) { return getpixel(gui_buffer, x0() + px, y0() + py); }
  static int black() { return makecol(0, 0, 0); }
  static int white() { return makecol(255, 255, 255); }
};

// A POINT of size 0.1 at the centre of 320 x 240: a circle of 32 pixels,
// black with white just outside, on light and dark pictures alike.
TEST_F(Handles, APointShowsItsCircle) {
  lay_out(kPoint);
  for (const int picture : {makecol(0, 0, 0), makecol(255, 255, 255), makecol(128, 128, 128)}) {
    draw_with_focus(picture);
    EXPECT_EQ(at(160 + 32, 120), black());
    EXPECT_EQ(at(160 + 33, 120), white());
    EXPECT_EQ(at(160 - 32, 120), black());
    EXPECT_EQ(at(160, 120 - 32), black());
    EXPECT_EQ(at(160, 120 + 33), white());
    EXPECT_EQ(at(160 + 20, 120 + 20), picture);  // inside
    EXPECT_EQ(at(160 + 40, 120 + 40), picture);  // outside
  }
  // Never into the picture itself, and not without the focus.
  for (int y = 0; y < canvas_bitmap->h; ++y)
    for (int x = 0; x < canvas_bitmap->w; ++x)
      ASSERT_EQ(getpixel(canvas_bitmap, x, y), makecol(128, 128, 128));
  canvas().flags &= ~D_GOTFOCUS;
  send(main_dialog, MAIN_CANVAS, MSG_DRAW);
  EXPECT_EQ(at(160 + 32, 120), makecol(128, 128, 128));
}

TEST_F(Handles, ARingShowsBothEdgesAndABarItsTwoEdges) {
  const int grey = makecol(90, 90, 90);
  // Ring radius 0.2 (64 px), band 0.05 (16 px): edges at 48 and 80.
  lay_out("CIRCLE,ATTRACT,255,255,255,1,1,0.5,0.5,0.2,0.05");
  draw_with_focus(grey);
  EXPECT_EQ(at(160 + 48, 120), black());
  EXPECT_EQ(at(160 + 80, 120), black());
  EXPECT_EQ(at(160 + 64, 120), grey);
  // A filled circle: its radius and where it has faded out.
  lay_out("CIRCLEF,ATTRACT,255,255,255,1,1,0.5,0.5,0.2,0.05");
  draw_with_focus(grey);
  EXPECT_EQ(at(160 + 64, 120), black());
  EXPECT_EQ(at(160 + 80, 120), black());
  EXPECT_EQ(at(160 + 48, 120), grey);
  // A horizontal bar of half-width 0.1 of the height: 24 px above and below.
  lay_out("HBAR,ATTRACT,255,255,255,1,1,0.5,0.1");
  draw_with_focus(grey);
  for (const int x : {-50, 0, 100, 300}) {
    EXPECT_EQ(at(x, 120 - 24), black()) << x;
    EXPECT_EQ(at(x, 120 - 25), white()) << x;
    EXPECT_EQ(at(x, 120 + 24), black()) << x;
    EXPECT_EQ(at(x, 120 + 25), white()) << x;
  }
  // A bar turned by 90 degrees: its edges run down, 0.1 of the width away.
  lay_out("BAR,ATTRACT,255,255,255,1,1,0.5,0.5,90,0.1");
  draw_with_focus(grey);
  for (const int y : {0, 50, 200}) {
    EXPECT_EQ(at(160 - 32, y), black()) << y;
    EXPECT_EQ(at(160 + 32, y), black()) << y;
  }
}

// An ellipse 0.5 x 0.5 of 320 x 240 (semi-axes 80 and 60) turned by 90
// degrees: its first axis runs down the screen.
TEST_F(Handles, AnEllipseShowsItsOutlineAndAxesAtItsAngle) {
  const int grey = makecol(90, 90, 90);
  lay_out("ELLIPSE,ATTRACT,255,255,255,1,1,0.5,0.5,0.5,0.5,90,0.1");
  draw_with_focus(grey);
  EXPECT_EQ(at(160, 120 + 80), black());
  EXPECT_EQ(at(160, 120 - 80), black());
  EXPECT_EQ(at(160 + 60, 120), black());
  EXPECT_EQ(at(160, 120 + 40), black());  // on the first axis
  EXPECT_EQ(at(160 + 30, 120), black());  // on the second
  EXPECT_EQ(at(160 + 30, 120 + 40), grey);
}

TEST_F(Handles, HugeOrOddValuesDrawNothingAndDoNotFail) {
  const int grey = makecol(90, 90, 90);
  for (const char* line : {"POINT,ATTRACT,255,255,255,1,1,0.5,0.5,1e300",
                           "POINT,ATTRACT,255,255,255,1,1,1e300,0.5,0.1",
                           "ELLIPSE,ATTRACT,255,255,255,1,1,0.5,0.5,0,0,1e300,0.1",
                           "BAR,ATTRACT,255,255,255,1,1,-1e9,1e9,45,0.1",
                           "GLOBAL,ATTRACT,255,255,255,1"}) {
    SCOPED_TRACE(line);
    lay_out(line);
    draw_with_focus(grey);
    EXPECT_EQ(at(160 + 32, 120 + 17), grey);
  }
}

}  // namespace
