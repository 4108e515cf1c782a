// The edit history in the running editor: every kind of change marks the
// document unsaved and is one step that undo and redo take back and give
// again, a change that changes nothing is no step, undo shows the list and
// panel as they were, the keys work wherever the focus is, and the window
// title follows the test_document().
#include <gtest/gtest.h>

#include <allegro.h>

#include <functional>
#include <string>
#include <vector>

#include "app/document_title.h"
#include "app/file_flows.h"
#include "app/main_loop.h"
#include "app/main_loop_internal.h"
#include "app/paths.h"
#include "document/ca_list.h"
#include "document/render.h"
#include "editor/canvas.h"
#include "editor/canvas_drag.h"
#include "editor/edit_history.h"
#include "editor/panel.h"
#include "editor/preview.h"
#include "editor/window_title.h"
#include "model/ca_global.h"
#include "model/ca_point.h"
#include "model/ca_text.h"
#include "editor/dialogs.h"
#include "tests/editor_fixture.h"
#include "tests/temp_dir.h"

namespace {

// The initializer registers the environment before main runs, and GoogleTest then owns it and sets
// it up ahead of the first test. The variable itself isn't used again.
const auto* const xvfb_env = ::testing::AddGlobalTestEnvironment(new XvfbAllegro);

// Row 0 a point, 1 a polynomial, 2 an ellipse, 3 a ring: between them every
// row of the panel and every canvas tool has something to change.
const char* const kLines[] = {
    "POINT,ATTRACT,255,128,0,1.0,1.0,0.5,0.5,0.1",
    "POLYNOMIAL,ATTRACT,255,255,255,1,1,0.5,0.5,0.125,0,0.1,TOFUNCTIONVALUE,2,1,2,3",
    "ELLIPSE,ABSORB,0,0,255,0.5,2,0.25,0.75,0.2,0.1,30,0.05",
    "CIRCLE,ATTRACT,0,255,0,1,1,0.5,0.5,0.2,0.1",
};

struct Change {
  const char* what;
  int row;                     // the selected row when it happens
  std::function<void()> make;  // the change, the way the editor makes it
};

class EditHistory : public EditorScreen {
 protected:
  static std::vector<Change> every_kind_of_change();

  void SetUp() override {
    EditorScreen::SetUp();
    if (IsSkipped()) return;
    auto_render = false;
    active_dialog = nullptr;
    clear_paths();
    test_document().set_name(u"Dawn");
    test_document().set_description(u"first light");
    for (const char* line : kLines) ASSERT_EQ(test_document().add_line(line), 0) << line;
    ASSERT_EQ(create_canvas_bitmap(), 0);
    select(0, 0);
    restart_history();
  }
  void TearDown() override {
    key_shifts = 0;
    clear_keybuf();
    active_dialog = nullptr;
    clear_paths();
    EditorScreen::TearDown();
  }

  // Selects a row as a click would, with the panel showing it.
  static void select(int row, int first_row) {
    // As in Allegro's list procedure, d1 is the selected row and d2 the first row in view. The
    // panel is refreshed after both are set, so that its fields show the new row.
    main_dialog[MAIN_LIST].d1 = row;
    main_dialog[MAIN_LIST].d2 = first_row;
    refresh_panel();
  }

  // What a control does when it commits: posts its change id, which the
  // runner applies after the library's step.
  static void post(int change) {
    pending_change.post(change);
    apply_pending_change();
  }

  // Fills a field's buffer without committing it. UndoShowsTheListAndPanelAsTheyWere relies on
  // that to leave typed text pending.
  static void type_into(DIALOG* dialog, int field, const std::string& text) {
    // The name and description have larger buffers than the number fields, and the size passed on
    // must fit the field. The dialog is compared too, because an index has its meaning only within
    // its own dialog.
    const bool document_text =
        dialog == main_dialog && (field == MAIN_NAME || field == MAIN_DESCRIPTION);
    set_gui_text(field_text(dialog, field), document_text ? DOCUMENT_TEXT_SIZE : NUMBER_TEXT_SIZE,
                 text);
  }

  static void commit_field(int field, const std::string& text) {
    type_into(main_dialog, field, text);
    // For these fields of the main dialog the index is also the change id.
    post(field);
  }
};

// ---------------------------------------------------------------------------
// Every kind of change

// Every kind of change the user can make, each as the editor makes it.
std::vector<Change> EditHistory::every_kind_of_change() {
  return {
      {"name", 0, [] { commit_field(MAIN_NAME, "Dusk"); }},
      {"description", 0, [] { commit_field(MAIN_DESCRIPTION, "last light"); }},
      {"strength", 0, [] { commit_field(MAIN_STRENGTH, "0.25"); }},
      {"exponent", 0, [] { commit_field(MAIN_EXPONENT, "3"); }},
      {"position x", 0, [] { commit_field(MAIN_POS_X, "0.125"); }},
      {"position y", 0, [] { commit_field(MAIN_POS_Y, "0.875"); }},
      {"size", 0, [] { commit_field(MAIN_SIZE, "0.3"); }},
      {"ellipse width", 2, [] { commit_field(MAIN_EXTENT, "0.4"); }},
      {"ellipse height", 2, [] { commit_field(MAIN_SIZE_Y, "0.6"); }},
      {"angle", 2, [] { commit_field(MAIN_ANGLE, "45"); }},
      {"ring size", 3, [] { commit_field(MAIN_EXTENT, "0.33"); }},
      {"degree", 1, [] { commit_field(MAIN_DEGREE, "3"); }},
      {"x unit", 1, [] { commit_field(MAIN_X_UNIT, "0.5"); }},
      {"coefficients", 1,
       [] {
         edit_coefficients[0] = 0.75;
         post(MAIN_COEFFICIENTS);
       }},
      {"distance mode", 1,
       [] {
         distance_dialog[CHOOSER_LIST].d1 = 1;
         post(MAIN_DISTANCE);
       }},
      {"type", 0,
       [] {
         type_dialog[CHOOSER_LIST].d1 = CA_TYPE_CIRCLE;
         post(MAIN_TYPE);
       }},
      {"mode", 0,
       [] {
         mode_dialog[CHOOSER_LIST].d1 = CA_MODE_ABSORB;
         post(MAIN_MODE);
       }},
      {"colour", 0,
       [] {
         colour_dialog[COLOUR_RED].d2 = 10;
         colour_dialog[COLOUR_GREEN].d2 = 20;
         colour_dialog[COLOUR_BLUE].d2 = 30;
         post(MAIN_COLOUR);
       }},
      {"canvas size", 0,
       [] {
         type_into(canvas_size_dialog, CANVAS_SIZE_WIDTH, "100");
         type_into(canvas_size_dialog, CANVAS_SIZE_HEIGHT, "50");
         post(MAIN_CANVAS_SIZE);
       }},
      {"add", 1, [] { post(MAIN_ADD); }},
      {"duplicate", 2, [] { post(MAIN_DUPLICATE); }},
      {"delete", 1, [] { post(MAIN_DELETE); }},
      {"move tool", 0, [] { EXPECT_TRUE(canvas_move_tool(32, 200, 0)); }},
      {"size tool", 0, [] { EXPECT_TRUE(canvas_size_tool(300, 10, 0)); }},
      {"stretch tool", 2, [] { EXPECT_TRUE(canvas_extent_tool(10, 10, 2)); }},
      {"ring tool", 3, [] { EXPECT_TRUE(canvas_extent_tool(10, 10, 3)); }},
      {"turn tool", 2, [] { EXPECT_TRUE(canvas_angle_tool(300, 230, 2)); }},
      {"drag", 2,
       [] {
         ASSERT_TRUE(begin_canvas_drag(&main_dialog[MAIN_CANVAS], DRAG_MIDDLE, 100, 100, 2));
         canvas_drag_to(120, 110);
         canvas_drag_to(30, 200);
         finish_canvas_drag(10, 10);
       }},
      {"row down", 0, [] { object_message(&main_dialog[MAIN_LIST], MSG_MOVE_DOWN, 0); }},
      {"row up", 3, [] { object_message(&main_dialog[MAIN_LIST], MSG_MOVE_UP, 0); }},
  };
}

TEST_F(EditHistory, EveryKindOfChangeIsOneStepThatUndoAndRedoTakeBackAndGiveAgain) {
  for (const Change& c : every_kind_of_change()) {
    SCOPED_TRACE(c.what);
    test_document().clear();
    test_document().set_name(u"Dawn");
    for (const char* line : kLines) ASSERT_EQ(test_document().add_line(line), 0);
    select(c.row, 0);
    restart_history();
    const CA_LIST_STATE before = test_document().capture_state();

    c.make();
    const CA_LIST_STATE after = test_document().capture_state();
    ASSERT_FALSE(after.same_as(before)) << "the change changed nothing";
    EXPECT_TRUE(document_unsaved());
    EXPECT_EQ(edit_history().undo_steps(), 1u);

    ASSERT_TRUE(undo_edit());
    EXPECT_TRUE(test_document().capture_state().same_as(before));
    EXPECT_FALSE(document_unsaved());
    EXPECT_EQ(main_dialog[MAIN_LIST].d1, c.row);
    EXPECT_FALSE(undo_edit());

    ASSERT_TRUE(redo_edit());
    EXPECT_TRUE(test_document().capture_state().same_as(after));
    EXPECT_TRUE(document_unsaved());
    EXPECT_FALSE(redo_edit());
  }
}

// The door of editor/edit_history.h: every change passes it once, of its
// kind, and is recorded once - one step, one revision of the history; a
// change that leaves the document as it was passes without a step.
class EditDoor : public EditHistory {
 protected:
  struct Pass {
    EDIT_KIND kind;
    bool recorded;
  };
  static std::vector<Pass>& passes() {
    static std::vector<Pass> seen;
    return seen;
  }
  static void watch(EDIT_KIND kind, bool recorded) { passes().push_back({kind, recorded}); }

  void SetUp() override {
    EditHistory::SetUp();
    if (IsSkipped()) return;
    after_document_edit = watch;
  }
  void TearDown() override {
    after_document_edit = nullptr;
    passes().clear();
    EditHistory::TearDown();
  }

  static void lay_out(int row) {
    test_document().clear();
    test_document().set_name(u"Dawn");
    for (const char* line : kLines) ASSERT_EQ(test_document().add_line(line), 0);
    select(row, 0);
    restart_history();
    passes().clear();
  }

  // The change passed the door once as kind and added one step.
  static void expect_one_recorded_pass(EDIT_KIND kind, unsigned long revision) {
    ASSERT_EQ(passes().size(), 1u);
    EXPECT_EQ(passes()[0].kind, kind);
    EXPECT_TRUE(passes()[0].recorded);
    EXPECT_EQ(edit_history().revision(), revision + 1);
  }
};

TEST_F(EditDoor, EveryKindOfChangePassesOnceAndIsRecordedOnce) {
  const struct {
    const char* what;
    EDIT_KIND kind;
  } kinds[] = {{"row down", EDIT_ROW_MOVE}, {"row up", EDIT_ROW_MOVE},
               {"move tool", EDIT_CANVAS_TOOL}, {"size tool", EDIT_CANVAS_TOOL},
               {"stretch tool", EDIT_CANVAS_TOOL}, {"ring tool", EDIT_CANVAS_TOOL},
               {"turn tool", EDIT_CANVAS_TOOL}, {"drag", EDIT_CANVAS_TOOL}};
  size_t walked = 0;
  for (const Change& c : every_kind_of_change()) {
    SCOPED_TRACE(c.what);
    lay_out(c.row);
    EDIT_KIND kind = EDIT_CHANGE_ID;
    for (const auto& k : kinds)
      if (std::string(k.what) == c.what) kind = k.kind;
    const unsigned long revision = edit_history().revision();
    c.make();
    expect_one_recorded_pass(kind, revision);
    EXPECT_EQ(edit_history().undo_steps(), 1u);
    ++walked;

    // Undo and redo pass it once each, and move the history one step.
    passes().clear();
    ASSERT_TRUE(undo_edit());
    expect_one_recorded_pass(EDIT_UNDO, revision + 1);
    EXPECT_EQ(edit_history().undo_steps(), 0u);
    passes().clear();
    ASSERT_TRUE(redo_edit());
    expect_one_recorded_pass(EDIT_REDO, revision + 2);
    EXPECT_EQ(edit_history().undo_steps(), 1u);
    // Nothing to undo past the start, nothing to redo past the end: no pass.
    passes().clear();
    EXPECT_FALSE(redo_edit());
    EXPECT_TRUE(passes().empty());
  }
  EXPECT_EQ(walked, every_kind_of_change().size());
}

TEST_F(EditDoor, TheRestoreOfACopyPassesOnceWithItsFileName) {
  lay_out(0);
  set_gui_text(project_path, PATH_SIZE, "/tmp/dawn.mivo");
  CA_LIST copy;
  ASSERT_EQ(copy.add_line("GLOBAL,ATTRACT,1,2,3,0.5"), 0);
  const unsigned long revision = edit_history().revision();
  ASSERT_TRUE(restore_project(copy, "/tmp/dusk.mivo"));
  expect_one_recorded_pass(EDIT_RESTORE, revision);
  EXPECT_EQ(edit_history().undo_steps(), 1u);
  EXPECT_TRUE(replacement_done());
  EXPECT_EQ(ascii_string(project_path), "/tmp/dusk.mivo");
  passes().clear();
  ASSERT_TRUE(undo_edit());
  expect_one_recorded_pass(EDIT_UNDO, revision + 1);
  EXPECT_EQ(ascii_string(project_path), "/tmp/dawn.mivo");
  follow_file_name_in(nullptr, 0);
}

TEST_F(EditDoor, ANewOrOpenedDocumentAndASavePassWithoutAStep) {
  lay_out(0);
  commit_field(MAIN_STRENGTH, "0.25");
  ASSERT_EQ(edit_history().undo_steps(), 1u);
  passes().clear();
  TempDir dir;
  ASSERT_EQ(save_document(dir.file("dawn.mivo").c_str()), 0);
  ASSERT_EQ(passes().size(), 1u);
  EXPECT_EQ(passes()[0].kind, EDIT_SAVE);
  EXPECT_FALSE(passes()[0].recorded);
  EXPECT_FALSE(document_unsaved());
  EXPECT_EQ(edit_history().undo_steps(), 1u);

  passes().clear();
  start_new_document();
  ASSERT_EQ(passes().size(), 1u);
  EXPECT_EQ(passes()[0].kind, EDIT_START);
  EXPECT_FALSE(passes()[0].recorded);
  EXPECT_EQ(edit_history().undo_steps(), 0u);
  EXPECT_EQ(test_document().count(), -1);
}

TEST_F(EditDoor, AChangeThatChangesNothingPassesWithoutAStep) {
  lay_out(0);
  const unsigned long revision = edit_history().revision();
  commit_field(MAIN_NAME, "Dawn");
  ASSERT_EQ(passes().size(), 1u);
  EXPECT_EQ(passes()[0].kind, EDIT_CHANGE_ID);
  EXPECT_FALSE(passes()[0].recorded);
  EXPECT_EQ(edit_history().revision(), revision);
  EXPECT_FALSE(document_unsaved());
}

TEST_F(EditDoor, AChangeAskedForWhileAnotherIsAppliedIsRefused) {
  lay_out(0);
  bool inner = true;
  EXPECT_TRUE(edit_document(EDIT_CHANGE_ID, [&](CA_LIST& d) {
    d.set_name(u"Dusk");
    inner = edit_document(EDIT_CHANGE_ID, [](CA_LIST& again) {
      again.set_name(u"Noon");
      return true;
    });
    return true;
  }));
  EXPECT_FALSE(inner);
  EXPECT_EQ(test_document().get_name(), u"Dusk");
  EXPECT_EQ(edit_history().undo_steps(), 1u);
  ASSERT_EQ(passes().size(), 1u);
}

// ---------------------------------------------------------------------------
// Live changes (a drag on the preview)

namespace {

std::string exact_line(int row) {
  const CA_EXACT_NUMBERS exact;
  return test_document().get_line(row);
}

std::function<bool(CA_LIST&)> place_x(double x) {
  return [x](CA_LIST& d) {
    static_cast<CA_POINT*>(d.get(0))->set_pos_x(x);
    return true;
  };
}

double pos_x() { return static_cast<const CA_POINT*>(document.get(0))->get_pos_x(); }

}  // namespace

TEST_F(EditDoor, ALiveChangeIsNoStepUntilItIsCommittedAsOne) {
  lay_out(0);
  const std::string before = exact_line(0);
  const unsigned long revision = edit_history().revision();
  for (const double x : {0.1, 0.2, 0.3}) EXPECT_TRUE(edit_attractor_live(0, place_x(x)));
  EXPECT_EQ(pos_x(), 0.3);
  EXPECT_TRUE(live_edit_open());
  // Nothing is told, recorded or marked while it lasts.
  EXPECT_TRUE(passes().empty());
  EXPECT_EQ(edit_history().revision(), revision);
  EXPECT_EQ(edit_history().undo_steps(), 0u);
  EXPECT_FALSE(document_unsaved());
  // One attractor at a time, and only one that exists.
  EXPECT_FALSE(edit_attractor_live(1, [](CA_LIST&) { return true; }));
  EXPECT_FALSE(edit_attractor_live(9, [](CA_LIST&) { return true; }));

  // The commit sees the attractor as it was before the live change.
  double seen = -1.0;
  EXPECT_TRUE(commit_live_edit(EDIT_CANVAS_TOOL, [&](CA_LIST& d) {
    seen = static_cast<CA_POINT*>(d.get(0))->get_pos_x();
    return place_x(0.7)(d);
  }));
  EXPECT_EQ(seen, 0.5);
  EXPECT_FALSE(live_edit_open());
  expect_one_recorded_pass(EDIT_CANVAS_TOOL, revision);
  EXPECT_EQ(edit_history().undo_steps(), 1u);
  EXPECT_TRUE(document_unsaved());
  EXPECT_EQ(pos_x(), 0.7);
  ASSERT_TRUE(undo_edit());
  EXPECT_EQ(exact_line(0), before);
  EXPECT_FALSE(document_unsaved());
}

TEST_F(EditDoor, ACancelledLiveChangeLeavesTheDocumentAsItWas) {
  lay_out(0);
  // A value no text of 8 decimals holds: it comes back exactly.
  ASSERT_TRUE(edit_document(EDIT_CHANGE_ID, place_x(0.1 + 1e-12)));
  passes().clear();
  const std::string before = exact_line(0);
  const unsigned long revision = edit_history().revision();
  EXPECT_TRUE(edit_attractor_live(0, place_x(0.9)));
  cancel_live_edit();
  EXPECT_FALSE(live_edit_open());
  EXPECT_EQ(exact_line(0), before);
  EXPECT_EQ(test_document().count(), 4);
  EXPECT_TRUE(passes().empty());
  EXPECT_EQ(edit_history().revision(), revision);
  EXPECT_EQ(edit_history().undo_steps(), 1u);
  // Nothing to cancel: nothing happens.
  cancel_live_edit();
  EXPECT_EQ(exact_line(0), before);
}

TEST_F(EditDoor, AnyOtherChangeGivesAnOpenLiveChangeUpFirst) {
  lay_out(0);
  const std::string before = exact_line(0);
  EXPECT_TRUE(edit_attractor_live(0, place_x(0.3)));
  commit_field(MAIN_STRENGTH, "0.25");
  EXPECT_FALSE(live_edit_open());
  EXPECT_EQ(pos_x(), 0.5);
  EXPECT_EQ(test_document().get(0)->get_strength(), 0.25);
  EXPECT_EQ(edit_history().undo_steps(), 1u);

  // Undo as well: the live change goes, then the step is taken back.
  EXPECT_TRUE(edit_attractor_live(0, place_x(0.3)));
  ASSERT_TRUE(undo_edit());
  EXPECT_FALSE(live_edit_open());
  EXPECT_EQ(exact_line(0), before);
  EXPECT_EQ(edit_history().undo_steps(), 0u);
}

TEST_F(EditHistory, AChangeThatLeavesTheDocumentAsItWasIsNoStep) {
  // These values repeat what the document holds. Strength "1" equals the 1.0 in row 0's line, and
  // the point at 0.5, 0.5 of a 320x240 canvas already stands at 160, 120. The document isn't
  // rebuilt between rows, since none of them may alter it.
  const Change changes[] = {
      {"same name", 0, [] { commit_field(MAIN_NAME, "Dawn"); }},
      {"same strength, written otherwise", 0, [] { commit_field(MAIN_STRENGTH, "1"); }},
      {"same mode", 0,
       [] {
         mode_dialog[CHOOSER_LIST].d1 = CA_MODE_ATTRACT;
         post(MAIN_MODE);
       }},
      {"same colour", 0,
       [] {
         colour_dialog[COLOUR_RED].d2 = 255;
         colour_dialog[COLOUR_GREEN].d2 = 128;
         colour_dialog[COLOUR_BLUE].d2 = 0;
         post(MAIN_COLOUR);
       }},
      {"same canvas size", 0,
       [] {
         type_into(canvas_size_dialog, CANVAS_SIZE_WIDTH, "320");
         type_into(canvas_size_dialog, CANVAS_SIZE_HEIGHT, "240");
         post(MAIN_CANVAS_SIZE);
       }},
      {"the top row up", 0, [] { object_message(&main_dialog[MAIN_LIST], MSG_MOVE_UP, 0); }},
      {"move to where it is", 0, [] { canvas_move_tool(160, 120, 0); }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    select(c.row, 0);
    // Taken after the selection and compared with itself later: its actual value doesn't matter,
    // only that the change leaves it alone.
    const unsigned long revision = document_revision();
    // The result of canvas_move_tool is not checked here, unlike in the test above; what counts is
    // that the document stays the same.
    c.make();
    EXPECT_FALSE(document_unsaved());
    EXPECT_EQ(edit_history().undo_steps(), 0u);
    EXPECT_EQ(document_revision(), revision);
  }
}

TEST_F(EditHistory, UndoShowsTheListAndPanelAsTheyWere) {
  for (int i = 0; i < 12; ++i)
    ASSERT_EQ(test_document().add_line("GLOBAL,ATTRACT," + std::to_string(i) + ",0,0,0.5"), 0);
  select(9, 6);
  restart_history();
  post(MAIN_DELETE);
  ASSERT_EQ(test_document().count(), 15);

  // Elsewhere in the list, with the strength field typed into but not
  // committed.
  select(2, 0);
  type_into(main_dialog, MAIN_STRENGTH, "0.9");
  armed_change = MAIN_STRENGTH;

  ASSERT_TRUE(undo_edit());
  EXPECT_EQ(test_document().count(), 16);
  EXPECT_EQ(main_dialog[MAIN_LIST].d1, 9);
  EXPECT_EQ(main_dialog[MAIN_LIST].d2, 6);
  EXPECT_EQ(test_document().get(9)->get_r(), 5);  // "GLOBAL,ATTRACT,5,..." is back
  EXPECT_EQ(ascii_string(field_text(main_dialog, MAIN_STRENGTH)), "0.50000000");
  EXPECT_EQ(armed_change, 0) << "the typed text was dropped with the panel's refresh";

  // Redo shows the list as the delete left it.
  ASSERT_TRUE(redo_edit());
  EXPECT_EQ(test_document().count(), 15);
  EXPECT_EQ(main_dialog[MAIN_LIST].d1, 9);
  EXPECT_EQ(test_document().get(9)->get_r(), 6);
}

TEST_F(EditHistory, UndoOfACanvasSizeRemakesTheCanvasAndRendersWhenAutomatic) {
  auto_render = true;
  type_into(canvas_size_dialog, CANVAS_SIZE_WIDTH, "64");
  type_into(canvas_size_dialog, CANVAS_SIZE_HEIGHT, "48");
  post(MAIN_CANVAS_SIZE);
  ASSERT_EQ(canvas_bitmap->w, 64);
  post(MAIN_DELETE);  // the point at row 0

  ASSERT_TRUE(undo_edit());
  ASSERT_TRUE(undo_edit());
  ASSERT_NE(canvas_bitmap, nullptr);
  EXPECT_EQ(canvas_bitmap->w, 320);
  EXPECT_EQ(canvas_bitmap->h, 240);
  EXPECT_EQ(ascii_string(field_text(canvas_size_dialog, CANVAS_SIZE_WIDTH)), "320");

  // The preview is the picture of the document as it is again.
  BITMAP* const expected = create_bitmap(320, 240);
  ASSERT_NE(expected, nullptr);
  CA_TARGET target(expected);
  ASSERT_EQ(test_document().render_all(target, 0.0, nullptr, 250.0, nullptr, 250.0), 0);
  CA_TARGET shown(canvas_bitmap);
  int differing = 0;
  for (int y = 0; y < 240; y += 3)
    for (int x = 0; x < 320; x += 3) differing += shown.get_rgb(x, y) != target.get_rgb(x, y);
  EXPECT_EQ(differing, 0);
  destroy_bitmap(expected);
}

// A change of one side only remakes the canvas too, on undo and on redo.
TEST_F(EditHistory, UndoOfOneSideOfTheCanvasSizeRemakesTheCanvas) {
  struct Case {
    const char *width, *height;
    int w, h;
  } const cases[] = {{"320", "100", 320, 100}, {"100", "240", 100, 240}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h);
    type_into(canvas_size_dialog, CANVAS_SIZE_WIDTH, c.width);
    type_into(canvas_size_dialog, CANVAS_SIZE_HEIGHT, c.height);
    post(MAIN_CANVAS_SIZE);
    ASSERT_NE(canvas_bitmap, nullptr);
    ASSERT_EQ(canvas_bitmap->w, c.w);
    ASSERT_EQ(canvas_bitmap->h, c.h);

    ASSERT_TRUE(undo_edit());
    ASSERT_NE(canvas_bitmap, nullptr);
    EXPECT_EQ(canvas_bitmap->w, 320);
    EXPECT_EQ(canvas_bitmap->h, 240);
    ASSERT_TRUE(redo_edit());
    ASSERT_NE(canvas_bitmap, nullptr);
    EXPECT_EQ(canvas_bitmap->w, c.w);
    EXPECT_EQ(canvas_bitmap->h, c.h);
    ASSERT_TRUE(undo_edit());
  }
}

TEST_F(EditHistory, ANewDocumentStartsAnEmptyHistory) {
  // The add and its undo fill the redo side. The delete then gives something to undo and marks the
  // document unsaved, so the new document has real history to drop.
  post(MAIN_ADD);
  ASSERT_TRUE(undo_edit());
  ASSERT_EQ(edit_history().redo_steps(), 1u);
  post(MAIN_DELETE);
  ASSERT_TRUE(document_unsaved());
  // What New does once the question is answered.
  start_new_document();
  EXPECT_FALSE(document_unsaved());
  EXPECT_EQ(edit_history().undo_steps(), 0u);
  EXPECT_EQ(edit_history().redo_steps(), 0u);
  EXPECT_FALSE(undo_edit());
}

// ---------------------------------------------------------------------------
// The keys, through the library's dialog engine

class HistoryKeys : public EditHistory {
 protected:
  void SetUp() override {
    EditHistory::SetUp();
    if (IsSkipped()) return;
    // As the editor does once the keyboard is installed.
    read_history_keys_as_pressed();
  }
  void TearDown() override {
    keyboard_ucallback = nullptr;
    EditHistory::TearDown();
  }
  // One key through one step of the engine, with the modifiers held.
  static void press(DIALOG_PLAYER* player, int scancode, int character, int shifts) {
    key_shifts = shifts;
    simulate_ukeypress(character, scancode);
    ASSERT_TRUE(keypressed());
    update_dialog(player);
    EXPECT_FALSE(keypressed());
    key_shifts = 0;
  }
  // A key pressed with these modifiers; it waits in the keyboard buffer.
  static void press_only(int scancode, int character, int shifts) {
    key_shifts = shifts;
    simulate_ukeypress(character, scancode);
    key_shifts = 0;
  }
  // The engine's steps until the keyboard buffer is empty, with the
  // modifiers as they are then.
  static void handle_keys(DIALOG_PLAYER* player, int shifts_now) {
    key_shifts = shifts_now;
    for (int i = 0; i < 20 && keypressed(); ++i) update_dialog(player);
    EXPECT_FALSE(keypressed());
    key_shifts = 0;
  }
};

TEST_F(HistoryKeys, UndoAndRedoWorkWhereverTheFocusIs) {
  const struct {
    const char* what;
    int focus;
  } focuses[] = {
      {"nothing", -1},         {"the name field", MAIN_NAME}, {"a number field", MAIN_STRENGTH},
      {"the list", MAIN_LIST}, {"the preview", MAIN_CANVAS},  {"a button", MAIN_ADD}};
  // Keys go where the focus is, not to what the pointer rests on.
  const int mouse_focus = gui_mouse_focus;
  gui_mouse_focus = FALSE;
  for (const auto& f : focuses) {
    SCOPED_TRACE(f.what);
    select(0, 0);
    restart_history();
    const CA_LIST_STATE start = test_document().capture_state();
    commit_field(MAIN_STRENGTH, "0.5");
    post(MAIN_DELETE);
    const CA_LIST_STATE end = test_document().capture_state();

    DIALOG_PLAYER* const player = init_dialog(main_dialog, f.focus);
    ASSERT_NE(player, nullptr);
    press(player, KEY_Z, 26, KB_CTRL_FLAG);
    press(player, KEY_Z, 26, KB_CTRL_FLAG);
    EXPECT_TRUE(test_document().capture_state().same_as(start));
    EXPECT_EQ(ascii_string(field_text(main_dialog, MAIN_NAME)), "Dawn") << "nothing typed";
    press(player, KEY_Y, 25, KB_CTRL_FLAG);
    press(player, KEY_Z, 26, KB_CTRL_FLAG | KB_SHIFT_FLAG);
    EXPECT_TRUE(test_document().capture_state().same_as(end));
    // Without Ctrl the letters are no history keys.
    press(player, KEY_Z, 'z', 0);
    EXPECT_TRUE(test_document().capture_state().same_as(end));
    EXPECT_EQ(player->focus_obj, f.focus);
    shutdown_dialog(player);
    pending_change.clear();
    armed_change = 0;
  }
  gui_mouse_focus = mouse_focus;
}

// A chord counts as it was pressed, however late the engine handles it: a
// macro tool's Ctrl comes up before the dialog looks, and keys pressed
// during a long render wait in the buffer until it ends. Each counts
// exactly once.
TEST_F(HistoryKeys, ChordsCountAsPressedWhenTheModifiersAreUpBeforeTheyAreHandled) {
  const int mouse_focus = gui_mouse_focus;
  gui_mouse_focus = FALSE;
  select(0, 0);
  restart_history();
  const CA_LIST_STATE s0 = test_document().capture_state();
  commit_field(MAIN_STRENGTH, "0.5");
  const CA_LIST_STATE s1 = test_document().capture_state();
  post(MAIN_DELETE);
  const CA_LIST_STATE s2 = test_document().capture_state();
  DIALOG_PLAYER* const player = init_dialog(main_dialog, MAIN_NAME);
  ASSERT_NE(player, nullptr);

  press_only(KEY_Z, 26, KB_CTRL_FLAG);
  handle_keys(player, 0);
  EXPECT_TRUE(test_document().capture_state().same_as(s1)) << "one undo with Ctrl up when handled";

  // Two undos and a redo queued during a render, handled at its end.
  press_only(KEY_Z, 26, KB_CTRL_FLAG);
  press_only(KEY_Y, 25, KB_CTRL_FLAG);
  press_only(KEY_Z, 26, KB_CTRL_FLAG);
  handle_keys(player, 0);
  EXPECT_TRUE(test_document().capture_state().same_as(s0)) << "undo, redo, undo";

  // Ctrl+Shift+Z is redo even when Shift came up first, or Shift alone is
  // still down when it is handled.
  press_only(KEY_Z, 26, KB_CTRL_FLAG | KB_SHIFT_FLAG);
  handle_keys(player, KB_SHIFT_FLAG);
  EXPECT_TRUE(test_document().capture_state().same_as(s1));
  press_only(KEY_Z, 26, KB_CTRL_FLAG | KB_SHIFT_FLAG);
  handle_keys(player, 0);
  EXPECT_TRUE(test_document().capture_state().same_as(s2));

  // A letter pressed without Ctrl is no chord because Ctrl is down when it
  // is handled; nor is Ctrl+Shift+Y, nor a chord with Alt.
  press_only(KEY_Z, 'z', 0);
  press_only(KEY_Y, 25, KB_CTRL_FLAG | KB_SHIFT_FLAG);
  press_only(KEY_Z, 0, KB_CTRL_FLAG | KB_ALT_FLAG);
  handle_keys(player, KB_CTRL_FLAG);
  EXPECT_TRUE(test_document().capture_state().same_as(s2));
  EXPECT_EQ(ascii_string(field_text(main_dialog, MAIN_NAME)), "Dawnz")
      << "the letter went to the focused field";
  shutdown_dialog(player);
  pending_change.clear();
  drop_typed_field();
  gui_mouse_focus = mouse_focus;
}

TEST(HistoryKeyOf, TheKeyCarriesItsStepFromItsPress) {
  struct Case {
    int scancode, character, shifts;
    int scancode_after, character_after;
  };
  const Case cases[] = {
      {KEY_Z, 26, KB_CTRL_FLAG, KEY_Z, 26},
      {KEY_Z, 26, KB_CTRL_FLAG | KB_SHIFT_FLAG, KEY_Y, 25},
      {KEY_Y, 25, KB_CTRL_FLAG, KEY_Y, 25},
      {KEY_Y, 25, KB_CTRL_FLAG | KB_SHIFT_FLAG, KEY_Y, 0},
      {KEY_Z, 0, KB_CTRL_FLAG | KB_ALT_FLAG, KEY_Z, 0},
      {KEY_Z, 'z', 0, KEY_Z, 'z'},
      {KEY_Y, 'Y', KB_SHIFT_FLAG, KEY_Y, 'Y'},
      {KEY_X, 24, KB_CTRL_FLAG, KEY_X, 24},
  };
  for (const Case& c : cases) {
    key_shifts = c.shifts;
    int scancode = c.scancode;
    const int character = history_key_as_pressed(c.character, &scancode);
    EXPECT_EQ(scancode, c.scancode_after) << c.scancode << " " << c.shifts;
    EXPECT_EQ(character, c.character_after) << c.scancode << " " << c.shifts;
  }
  key_shifts = 0;
  EXPECT_EQ(history_step_of(KEY_Z, 26), -1);
  EXPECT_EQ(history_step_of(KEY_Y, 25), 1);
  EXPECT_EQ(history_step_of(KEY_Z, 'z'), 0);
  EXPECT_EQ(history_step_of(KEY_Y, 0), 0);
  EXPECT_EQ(history_step_of(KEY_Z, 25), 0);
}

TEST(HistoryKeyOf, OnlyCtrlZYAndCtrlShiftZ) {
  EXPECT_EQ(history_key(KEY_Z, KB_CTRL_FLAG), -1);
  EXPECT_EQ(history_key(KEY_Y, KB_CTRL_FLAG), 1);
  EXPECT_EQ(history_key(KEY_Z, KB_CTRL_FLAG | KB_SHIFT_FLAG), 1);
  EXPECT_EQ(history_key(KEY_Z, KB_CTRL_FLAG | KB_NUMLOCK_FLAG), -1);
  EXPECT_EQ(history_key(KEY_Z, 0), 0);
  EXPECT_EQ(history_key(KEY_Y, KB_SHIFT_FLAG), 0);
  EXPECT_EQ(history_key(KEY_Y, KB_CTRL_FLAG | KB_SHIFT_FLAG), 0);
  EXPECT_EQ(history_key(KEY_Z, KB_CTRL_FLAG | KB_ALT_FLAG), 0);
  EXPECT_EQ(history_key(KEY_X, KB_CTRL_FLAG), 0);
}

// ---------------------------------------------------------------------------
// The window title

TEST(DocumentTitle, NameAndMark) {
  const std::string program = main_window_title;
  char path[PATH_SIZE];
  // An empty path stands for a document that has no file yet.
  set_gui_text(path, PATH_SIZE, "");
  EXPECT_EQ(document_title(path, false), program + " - untitled");
  EXPECT_EQ(document_title(path, true), program + " - untitled *");
  set_gui_text(path, PATH_SIZE, "/home/me/work/sunset.mivo");
  EXPECT_EQ(document_title(path, false), program + " - sunset.mivo");
  EXPECT_EQ(document_title(path, true), program + " - sunset.mivo *");

  // A long name gives way in the middle; the mark stays.
  const std::string long_name = "a-very-" + std::string(200, 'x') + "-long-name.mivo";
  set_gui_text(path, PATH_SIZE, "/tmp/" + long_name);
  const std::string title = document_title(path, true);
  EXPECT_EQ(title.size(), static_cast<size_t>(DOCUMENT_TITLE_MAX));
  // The 10 characters after the program's name are " - " and "a-very-", 3 + 7.
  EXPECT_EQ(title.substr(0, program.size() + 10), program + " - a-very-");
  // 17 characters: the 15 of "-long-name.mivo" and the 2 of the mark.
  EXPECT_EQ(title.substr(title.size() - 17), "-long-name.mivo *");
  EXPECT_NE(title.find("..."), std::string::npos);
}

// A name exactly as long as the title's room is shown whole; one character
// longer, it is shortened to exactly the title's limit, with or without the
// mark.
TEST(DocumentTitle, ANameThatJustFitsIsWholeAndOneMoreIsShortenedToTheLimit) {
  const std::string program = main_window_title;
  char path[PATH_SIZE];
  for (const bool unsaved : {false, true}) {
    SCOPED_TRACE(unsaved ? "unsaved" : "saved");
    const std::string mark = unsaved ? " *" : "";
    const size_t room = DOCUMENT_TITLE_MAX - (program.size() + 3) - mark.size();
    const std::string fits = std::string(room - 5, 'f') + ".mivo";
    set_gui_text(path, PATH_SIZE, "/tmp/" + fits);
    EXPECT_EQ(document_title(path, unsaved), program + " - " + fits + mark);

    const std::string longer = "g" + fits;
    set_gui_text(path, PATH_SIZE, "/tmp/" + longer);
    const std::string title = document_title(path, unsaved);
    EXPECT_EQ(title.size(), static_cast<size_t>(DOCUMENT_TITLE_MAX));
    EXPECT_EQ(title.substr(0, program.size() + 4), program + " - g");
    EXPECT_EQ(title.substr(title.size() - 5 - mark.size()), ".mivo" + mark);
    EXPECT_NE(title.find("..."), std::string::npos);
  }
}

// A dialog whose only object closes it at its second idle message: one
// whole frame of the runner.
struct OneFrame {
  // The library calls proc through a plain function pointer, so the count has to be static; run()
  // resets it, which lets a test run several frames one after another.
  static int idles;
  static int proc(int msg, DIALOG*, int) {
    if (msg != MSG_IDLE) return D_O_K;
    // The first idle message falls inside the first pass. By the second, the runner has finished
    // whatever it does after the library's step, such as applying a pending change and updating
    // the title.
    return ++idles == 2 ? D_CLOSE : D_O_K;
  }
  static int run() {
    DIALOG dialog[] = {
        {proc, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr},
        {nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr},
    };
    idles = 0;
    return run_dialog(dialog, -1);
  }
};
int OneFrame::idles = 0;

TEST_F(EditHistory, TheTitleFollowsTheDocumentFromFrameToFrame) {
  const std::string program = main_window_title;
  OneFrame::run();
  EXPECT_EQ(current_main_window_title(), program + " - untitled");

  pending_change.post(MAIN_ADD);  // applied by the runner after its step
  OneFrame::run();
  EXPECT_EQ(current_main_window_title(), program + " - untitled *");

  set_gui_text(project_path, PATH_SIZE, "/tmp/dawn.mivo");
  mark_document_saved();  // what a successful save does
  OneFrame::run();
  EXPECT_EQ(current_main_window_title(), program + " - dawn.mivo");

  ASSERT_TRUE(undo_edit());
  OneFrame::run();
  EXPECT_EQ(current_main_window_title(), program + " - dawn.mivo *");
}

}  // namespace
