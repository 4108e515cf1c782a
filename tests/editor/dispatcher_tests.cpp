// The change dispatcher: every change id's handler, the list rules of add,
// duplicate and delete, the canvas size, the error banner and the
// re-render rule.
#include "editor/dispatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/error_box.h"
#include "editor/panel.h"
#include "model/ca_point.h"
#include "model/ca_polynomial.h"
#include "tests/editor_fixture.h"
#include "tests/temp_dir.h"

namespace {

// The call runs during static initialisation, so the environment is registered before any test
// starts. GoogleTest takes ownership of the object and deletes it; the constant is not read again.
const auto* const xvfb_env = ::testing::AddGlobalTestEnvironment(new XvfbAllegro);

// A GLOBAL in pure red. Once rendered it turns the whole canvas red, which makes canvas_is_red a
// test of whether a render took place.
const char* const kRed = "GLOBAL,ATTRACT,255,0,0,1.0";

// Tests put values straight into the dialogs' fields and then call dt_apply_changes with the id,
// as if the user had made the change. The outcome is read from the document, the list and the
// canvas.
class Dispatcher : public EditorScreen {
 protected:
  // Automatic rendering goes off after the base set-up, so a canvas changes only in tests that
  // switch it on themselves.
  void SetUp() override {
    EditorScreen::SetUp();
    auto_render = false;
  }

  // ASSERT_EQ leaves only this helper when the line is rejected; the calling test is marked as
  // failed but goes on.
  static void add(const std::string& line) { ASSERT_EQ(test_document().add_line(line), 0) << line; }
  // Sets the list's row without refreshing the panel. Tests that need the fields and choosers to
  // match the selection call refresh_panel afterwards.
  static void select(int row) { main_dialog[MAIN_LIST].d1 = row; }
  static void type(DIALOG* dialog, int index, const std::string& ascii) {
    set_gui_text(field_text(dialog, index), NUMBER_TEXT_SIZE, ascii);
  }
  // A line of a POINT told apart by its size.
  static std::string point(int n) {
    // point(0) has size 0.1 and point(7) has 0.8. The lines differ as numbers only for n from 0 to
    // 8, because n = 9 gives 0.10, the same size as n = 0.
    return "POINT,ATTRACT,255,255,255,1.0,1.0,0.5,0.5,0." + std::to_string(n + 1);
  }

  // A 16 x 12 canvas that shows the empty-canvas picture.
  static void make_canvas() {
    test_document().set_width(16);
    test_document().set_height(12);
    ASSERT_EQ(create_canvas_bitmap(), 0);
  }
  // A single pixel of another colour gives false. canvas_bitmap is used without a null check, so
  // the canvas has to exist before the call.
  static bool canvas_is_red() {
    const int red = makecol(255, 0, 0);
    for (int y = 0; y < canvas_bitmap->h; ++y)
      for (int x = 0; x < canvas_bitmap->w; ++x)
        if (getpixel(canvas_bitmap, x, y) != red) return false;
    return true;
  }

};

// A field's value stored into a copy of the document is what the change id
// stores into the document itself: the recovery copy of a value typed and
// not committed holds it exactly as committing would. Ids of no field
// store nothing.
TEST_F(Dispatcher, AFieldStoredIntoACopyIsWhatItsChangeStores) {
  // The texts include ones that are not plain numbers: 1.2.3 has a second point, and 1e999 lies
  // beyond the range of double. Both paths have to treat them alike.
  const struct {
    int field;
    const char* text;
  } cases[] = {
      {MAIN_NAME, "Dusk"},      {MAIN_DESCRIPTION, "late"}, {MAIN_STRENGTH, "0.25"},
      {MAIN_EXPONENT, "2"},     {MAIN_POS_X, "-0.5"},       {MAIN_POS_Y, "1.2.3"},
      {MAIN_EXTENT, "0.3"},     {MAIN_SIZE_Y, "0.4"},       {MAIN_ANGLE, "45"},
      {MAIN_DEGREE, "40"},      {MAIN_X_UNIT, "0.75"},      {MAIN_SIZE, "1e999"},
  };
  // Three types, so that the twelve fields also meet attractors without them, such as a degree
  // typed for an ellipse. That makes 36 combinations.
  const char* const lines[] = {
      "ELLIPSE,ABSORB,0,0,255,0.5,2,0.25,0.75,0.2,0.1,30,0.05",
      "POLYNOMIAL,ATTRACT,255,255,255,1,1,0.5,0.5,0.125,0,0.1,TOFUNCTIONVALUE,2,1,2,3",
      "POINT,ATTRACT,255,128,0,1.0,1.0,0.5,0.5,0.1"};
  for (const char* line : lines) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(line) + " / " + c.text);
      test_document().clear();
      add(line);
      select(0);
      // Has to come before the typed text, because the refresh writes the stored values into the
      // fields and would replace it.
      refresh_panel();
      set_gui_text(field_text(main_dialog, c.field),
                   c.field == MAIN_NAME || c.field == MAIN_DESCRIPTION ? DOCUMENT_TEXT_SIZE
                                                                       : NUMBER_TEXT_SIZE,
                   c.text);
      CA_LIST copy;
      // The copy is taken while the document still holds the old value. Taken after the change, it
      // would already contain the result and the comparison would prove nothing.
      ASSERT_EQ(copy.restore_state(test_document().capture_state()), 0);
      // The copy is stored first because dt_apply_changes may rewrite the field. A value such as
      // 0.123456789 is shown as 0.12345679 afterwards, and reading that would store a different
      // number.
      dt_apply_field_to(copy, c.field);
      dt_apply_changes(c.field);
      EXPECT_TRUE(copy.capture_state().same_as(test_document().capture_state()));
    }
  }
  test_document().clear();
  add(lines[0]);
  select(0);
  // Ids that are not a single text field: the call has to return false and leave the captured
  // state equal to the document's.
  for (int id : {MAIN_COEFFICIENTS, MAIN_ADD, MAIN_TYPE, MAIN_CANVAS_SIZE}) {
    CA_LIST copy;
    ASSERT_EQ(copy.restore_state(test_document().capture_state()), 0);
    EXPECT_FALSE(dt_apply_field_to(copy, id)) << id;
    EXPECT_TRUE(copy.capture_state().same_as(test_document().capture_state())) << id;
  }
}

TEST_F(Dispatcher, AddSelectsTheNewRowNearTheBottomOfTheList) {
  for (int i = 0; i < 8; ++i) add(point(i));
  // The list height decides how far the list scrolls: 153 / 26 is 5 in integer division, so the
  // new row 8 gives a first visible row of 8 - 5 = 3.
  main_dialog[MAIN_LIST].h = 153;
  select(2);
  dt_apply_changes(MAIN_ADD);
  ASSERT_EQ(test_document().count(), 9);
  EXPECT_EQ(main_dialog[MAIN_LIST].d1, 8);
  EXPECT_EQ(main_dialog[MAIN_LIST].d2, 3);
  // The default line goes through a list of its own, so both sides of the comparison are written
  // by get_line and differences in spacing or number format do not count.
  CA_LIST expected;
  ASSERT_EQ(expected.add_line(default_attractor_line), 0);
  EXPECT_EQ(test_document().get_line(8), expected.get_line(0));
}

TEST_F(Dispatcher, AddToAnEmptyDocument) {
  main_dialog[MAIN_LIST].h = 153;
  select(-1);
  dt_apply_changes(MAIN_ADD);
  EXPECT_EQ(test_document().count(), 1);
  EXPECT_EQ(main_dialog[MAIN_LIST].d1, 0);
  // The same rule as for a full list, without a lower limit: row 0 minus 5 gives -5.
  EXPECT_EQ(main_dialog[MAIN_LIST].d2, -5);
}

TEST_F(Dispatcher, DuplicateAppendsACopyOfTheSelection) {
  for (int i = 0; i < 3; ++i) add(point(i));
  main_dialog[MAIN_LIST].h = 153;
  // A row in the middle, so that copying the last row instead of the selected one would be
  // noticed.
  select(1);
  dt_apply_changes(MAIN_DUPLICATE);
  ASSERT_EQ(test_document().count(), 4);
  EXPECT_EQ(test_document().get_line(3), test_document().get_line(1));
  EXPECT_NE(test_document().get_line(3), test_document().get_line(2));
  EXPECT_EQ(main_dialog[MAIN_LIST].d1, 3);
  EXPECT_EQ(main_dialog[MAIN_LIST].d2, 3 - 153 / 26);
}

TEST_F(Dispatcher, DuplicateCopiesValuesThatEightDecimalsCannotHold) {
  // A copy made by way of text with eight decimals would turn 1e-12 into 0 and round the strength
  // to 0.12345679. The comparisons below are exact for that reason.
  add("POINT,ATTRACT,1,2,3,0.1234567890123,1,0.3333333333333333,0.5,1e-12");
  select(0);
  dt_apply_changes(MAIN_DUPLICATE);
  ASSERT_EQ(test_document().count(), 2);
  const CA_POINT* const copy = static_cast<const CA_POINT*>(test_document().get(1));
  EXPECT_EQ(copy->get_strength(), 0.1234567890123);
  EXPECT_EQ(copy->get_pos_x(), 0.3333333333333333);
  EXPECT_EQ(copy->get_size(), 1e-12);
}

TEST_F(Dispatcher, DuplicateWithoutSelectionDoesNothing) {
  // The list selects a row whenever it has one: no selection means no
  // attractors.
  select(-1);
  dt_apply_changes(MAIN_DUPLICATE);
  // count() gives -1 for a document without attractors, not 0.
  EXPECT_EQ(test_document().count(), -1);
  EXPECT_EQ(main_dialog[MAIN_LIST].d1, -1);
}

TEST_F(Dispatcher, DeleteRemovesTheSelectionAndKeepsTheRow) {
  for (int i = 0; i < 5; ++i) add(point(i));
  // Read before the delete: row 3 moves up to row 2, and the selection staying on 2 then points at
  // this line.
  const std::string former_third = test_document().get_line(3);
  select(2);
  dt_apply_changes(MAIN_DELETE);
  ASSERT_EQ(test_document().count(), 4);
  EXPECT_EQ(test_document().get_line(2), former_third);
  EXPECT_EQ(main_dialog[MAIN_LIST].d1, 2);

  test_document().clear();
  add(point(0));
  select(0);
  // Deleting the only attractor takes count() from 1 straight to -1.
  dt_apply_changes(MAIN_DELETE);
  EXPECT_EQ(test_document().count(), -1);

  select(-1);
  dt_apply_changes(MAIN_DELETE);  // nothing to delete
  EXPECT_EQ(test_document().count(), -1);
}

TEST_F(Dispatcher, DocumentTextsTakeTheFields) {
  set_gui_text(field_text(main_dialog, MAIN_NAME), DOCUMENT_TEXT_SIZE, "Sunset");
  dt_apply_changes(MAIN_NAME);
  EXPECT_EQ(test_document().get_name(), u"Sunset");

  // Any character of the field, not only ASCII.
  char* description = field_text(main_dialog, MAIN_DESCRIPTION);
  set_gui_text(description, DOCUMENT_TEXT_SIZE, "caf?");
  // The text is set as ASCII first, with a question mark holding the place; usetat then puts the
  // accented character at index 3.
  usetat(description, 3, 0xE9);
  dt_apply_changes(MAIN_DESCRIPTION);
  EXPECT_EQ(test_document().get_description(), u"caf\u00e9");

  set_gui_text(description, DOCUMENT_TEXT_SIZE, "");
  dt_apply_changes(MAIN_DESCRIPTION);
  EXPECT_EQ(test_document().get_description(), u"");
}

TEST_F(Dispatcher, ChoosersWriteIntoTheSelection) {
  add(point(0));
  add("POLYNOMIAL,ATTRACT,255,255,255,1,1,0.5,0.5,0.125,0,0.1,TOFUNCTIONVALUE,1,2,3");
  select(0);
  // The row of the chooser list is used directly as the mode value.
  mode_dialog[CHOOSER_LIST].d1 = CA_MODE_ABSORB;
  dt_apply_changes(MAIN_MODE);
  EXPECT_EQ(test_document().get(0)->get_mode(), CA_MODE_ABSORB);

  colour_dialog[COLOUR_RED].d2 = 10;
  colour_dialog[COLOUR_GREEN].d2 = 20;
  // Beyond the range of a colour component; the stored blue has to be limited to 255.
  colour_dialog[COLOUR_BLUE].d2 = 300;
  dt_apply_changes(MAIN_COLOUR);
  EXPECT_EQ(test_document().get(0)->get_r(), 10);
  EXPECT_EQ(test_document().get(0)->get_g(), 20);
  EXPECT_EQ(test_document().get(0)->get_b(), 255);

  // The distance mode belongs to polynomials only.
  const std::string point_line = test_document().get_line(0);
  distance_dialog[CHOOSER_LIST].d1 = CA_DISTANCE_TOCURVE;
  // The selection is still the point, so its line has to stay the same although the chooser holds
  // another distance mode.
  dt_apply_changes(MAIN_DISTANCE);
  EXPECT_EQ(test_document().get_line(0), point_line);
  select(1);
  dt_apply_changes(MAIN_DISTANCE);
  EXPECT_EQ(dynamic_cast<CA_POLYNOMIAL*>(test_document().get(1))->get_distance_mode(),
            CA_DISTANCE_TOCURVE);
}

TEST_F(Dispatcher, ColourOkWithoutChangeWritesTheSameColour) {
  add("POINT,ABSORB,12,34,56,1.0,1.0,0.5,0.5,0.1");
  select(0);
  // The refresh loads colour and mode of the selection into the dialogs. Without it the two
  // changes would write whatever earlier use had left there.
  refresh_panel();
  const std::string before = test_document().get_line(0);
  dt_apply_changes(MAIN_COLOUR);
  dt_apply_changes(MAIN_MODE);
  EXPECT_EQ(test_document().get_line(0), before);
}

TEST_F(Dispatcher, ValueIdsRunTheirSetters) {
  add(point(0));
  add("POLYNOMIAL,ATTRACT,255,255,255,1,1,0.5,0.5,0.125,0,0.1,TOFUNCTIONVALUE,1,2,3");
  select(0);
  refresh_panel();
  set_gui_text(field_text(main_dialog, MAIN_POS_Y), NUMBER_TEXT_SIZE, "0.25");
  dt_apply_changes(MAIN_POS_Y);
  EXPECT_EQ(dynamic_cast<CA_POINT*>(test_document().get(0))->get_pos_y(), 0.25);
  EXPECT_EQ(ascii_string(field_text(main_dialog, MAIN_POS_Y)), "0.25000000");

  select(1);
  refresh_panel();
  // Index 0 is the constant term. The line lists the coefficients from the highest power down, so
  // 2 belongs to x^1 and 3 to x^0; only the 3 becomes 9.
  edit_coefficients[0] = 9.0;
  dt_apply_changes(MAIN_COEFFICIENTS);
  auto* p = dynamic_cast<CA_POLYNOMIAL*>(test_document().get(1));
  EXPECT_EQ(p->get_coefficient(0), 9.0);
  EXPECT_EQ(p->get_coefficient(1), 2.0);

  set_gui_text(field_text(main_dialog, MAIN_DEGREE), NUMBER_TEXT_SIZE, "3");
  dt_apply_changes(MAIN_DEGREE);
  // p is the pointer fetched before the degree change, so the test relies on the degree being
  // changed in the same object.
  EXPECT_EQ(p->get_degree(), 3u);
}

TEST_F(Dispatcher, HandlersWithoutSelectionChangeNothing) {
  // Without attractors the list has no selection; every handler that needs
  // one leaves the document as it is.
  select(-1);
  // Steps of two skip the labels, which sit one index before their controls. The two excluded rows
  // have no number typed into them. A valid 3 in the others gives a handler something to store if
  // it ignored the missing selection.
  for (int row = MAIN_STRENGTH; row <= MAIN_X_UNIT; row += 2)
    if (row != MAIN_COEFFICIENTS && row != MAIN_DISTANCE)
      set_gui_text(field_text(main_dialog, row), NUMBER_TEXT_SIZE, "3");
  for (int id : {MAIN_TYPE, MAIN_MODE, MAIN_COLOUR, MAIN_STRENGTH, MAIN_EXPONENT, MAIN_POS_X,
                 MAIN_POS_Y, MAIN_EXTENT, MAIN_SIZE_Y, MAIN_SIZE, MAIN_ANGLE, MAIN_DEGREE,
                 MAIN_COEFFICIENTS, MAIN_DISTANCE, MAIN_X_UNIT, MAIN_DUPLICATE, MAIN_DELETE}) {
    dt_apply_changes(id);
    EXPECT_EQ(test_document().count(), -1) << id;
    EXPECT_EQ(main_dialog[MAIN_LIST].d1, -1) << id;
  }
}

TEST_F(Dispatcher, CanvasSizeComesFromTheSizeDialog) {
  make_canvas();
  // Starting from 9, the values -60 and -40 checked below can only come from the size change.
  main_dialog[MAIN_CANVAS].d1 = main_dialog[MAIN_CANVAS].d2 = 9;
  type(canvas_size_dialog, CANVAS_SIZE_WIDTH, "640");
  type(canvas_size_dialog, CANVAS_SIZE_HEIGHT, "480");
  dt_apply_changes(MAIN_CANVAS_SIZE);
  EXPECT_EQ(test_document().get_width(), 640);
  EXPECT_EQ(test_document().get_height(), 480);
  ASSERT_NE(canvas_bitmap, nullptr);
  EXPECT_EQ(canvas_bitmap->w, 640);
  EXPECT_EQ(canvas_bitmap->h, 480);
  EXPECT_EQ(main_dialog[MAIN_CANVAS].d1, -60);
  EXPECT_EQ(main_dialog[MAIN_CANVAS].d2, -40);
}

TEST_F(Dispatcher, ClearedSizeFieldsGiveAOneByOneDocument) {
  make_canvas();
  type(canvas_size_dialog, CANVAS_SIZE_WIDTH, "");
  type(canvas_size_dialog, CANVAS_SIZE_HEIGHT, "");
  // Leaving each field normalises it before OK is clicked.
  normalise_canvas_width_text();
  normalise_canvas_height_text();
  EXPECT_EQ(ascii_string(field_text(canvas_size_dialog, CANVAS_SIZE_WIDTH)), "1");
  dt_apply_changes(MAIN_CANVAS_SIZE);
  EXPECT_EQ(test_document().get_width(), 1);
  EXPECT_EQ(test_document().get_height(), 1);
  ASSERT_NE(canvas_bitmap, nullptr);
  EXPECT_EQ(canvas_bitmap->w, 1);
}

// Nothing is normalised here before the change, so the limits 1 and 4096 have to be applied by
// dt_apply_changes itself: 4097 becomes 4096, and abc becomes 1.
TEST_F(Dispatcher, SizeTextsOutsideTheLimitsAreLimited) {
  const struct {
    const char* w;
    const char* h;
    int width, height;
  } cases[] = {{"0", "abc", 1, 1}, {"99999", "4097", 4096, 4096}, {"12", "7", 12, 7}};
  for (const auto& c : cases) {
    type(canvas_size_dialog, CANVAS_SIZE_WIDTH, c.w);
    type(canvas_size_dialog, CANVAS_SIZE_HEIGHT, c.h);
    dt_apply_changes(MAIN_CANVAS_SIZE);
    EXPECT_EQ(test_document().get_width(), c.width) << c.w;
    EXPECT_EQ(test_document().get_height(), c.height) << c.h;
  }
}

// The banner as critical_box_ascii draws it with the four lines given.
std::vector<int> banner_picture(const char* l1, const char* l2, const char* l3, const char* l4) {
  // The tests clear the screen to this same colour, so the pixels around the banner agree and only
  // its text can make a difference.
  clear_to_color(screen, makecol(9, 9, 9));
  {
    // Esc has to be down before the box opens, because the box waits for it. The inner block
    // releases the key as soon as the box is closed.
    HeldInput esc = HeldInput::key_index(KEY_ESC);
    critical_box_ascii(l1, l2, l3, l4, KEY_ESC);
  }
  std::vector<int> pixels;
  for (int y = 0; y < screen->h; ++y)
    for (int x = 0; x < screen->w; ++x) pixels.push_back(getpixel(screen, x, y));
  return pixels;
}

// Reads row by row in the same order as banner_picture, so the two vectors can be compared
// directly.
std::vector<int> screen_pixels() {
  std::vector<int> pixels;
  for (int y = 0; y < screen->h; ++y)
    for (int x = 0; x < screen->w; ++x) pixels.push_back(getpixel(screen, x, y));
  return pixels;
}

TEST_F(Dispatcher, UnknownIdShowsTheBannerAndChangesNothing) {
  const std::vector<int> expected = banner_picture("ERROR!", "unknown CHANGE ID received",
                                                   "in dt_apply_changes", "(click or press esc)");
  // A second banner with other words. If both pictures were equal, the check in the loop could not
  // tell a wrong message from the right one.
  const std::vector<int> other = banner_picture("ERROR!", "unknown TYPE ID received",
                                                "in dt_set_type", "(click or press esc)");
  ASSERT_NE(expected, other) << "the comparison must tell the lines apart";

  add(point(0));
  select(0);
  const std::string before = test_document().get_line(0);
  // Ids without a handler, including 0, a negative one and a large one.
  for (int id : {5, 0, 41, 54, 999, -1}) {
    clear_to_color(screen, makecol(9, 9, 9));
    {
      HeldInput esc = HeldInput::key_index(KEY_ESC);
      dt_apply_changes(id);
    }
    EXPECT_TRUE(screen_pixels() == expected) << "banner of id " << id;
    EXPECT_EQ(test_document().count(), 1);
    EXPECT_EQ(test_document().get_line(0), before);
  }
}

TEST_F(Dispatcher, UnknownIdStillRendersWithAutomaticRendering) {
  make_canvas();
  add(kRed);
  select(0);
  auto_render = true;
  // A click ends the banner. It is held just inside the banner's top edge,
  // above the band where a click would stop the render that follows.
  mouse_y = screen->h / 2 - 3 * text_height(font) + 1;
  {
    // The button counts as held only inside this block, long enough to end the banner.
    HeldInput click = HeldInput::left_button();
    dt_apply_changes(5);
  }
  // mouse_y is global to Allegro, so it is put back for the tests that follow.
  mouse_y = 0;
  EXPECT_TRUE(canvas_is_red());
}

TEST_F(Dispatcher, OnlyDocumentTextsSkipTheRender) {
  const struct {
    int id;
    bool renders;
  } cases[] = {{MAIN_NAME, false},     {MAIN_DESCRIPTION, false}, {MAIN_MODE, true},
               {MAIN_COLOUR, true},    {MAIN_STRENGTH, true},     {MAIN_DISTANCE, true},
               {MAIN_DUPLICATE, true},    {MAIN_TYPE, true},
               {MAIN_COEFFICIENTS, true}, {MAIN_X_UNIT, true}};
  for (const auto& c : cases) {
    for (bool automatic : {true, false}) {
      test_document().clear();
      // The canvas is made anew for each run; red left over from the run before would otherwise
      // pass for a render.
      make_canvas();
      add(kRed);
      select(0);
      // Loads red and the other values of the GLOBAL into the dialogs, so that MAIN_COLOUR writes
      // red again and the result stays recognisable.
      refresh_panel();
      type_dialog[CHOOSER_LIST].d1 = 0;  // the type switch keeps the GLOBAL
      auto_render = automatic;
      dt_apply_changes(c.id);
      // Red is expected only when both conditions hold: MAIN_NAME stays unrendered even in
      // automatic mode, while MAIN_X_UNIT renders although a GLOBAL has no such value.
      EXPECT_EQ(canvas_is_red(), c.renders && automatic)
          << "id " << c.id << (automatic ? " automatic" : " manual");
    }
  }
}

TEST_F(Dispatcher, AddAndCanvasSizeRender) {
  test_document().clear();
  make_canvas();
  add(kRed);
  auto_render = true;
  type(canvas_size_dialog, CANVAS_SIZE_WIDTH, "20");
  type(canvas_size_dialog, CANVAS_SIZE_HEIGHT, "10");
  dt_apply_changes(MAIN_CANVAS_SIZE);
  ASSERT_NE(canvas_bitmap, nullptr);
  EXPECT_EQ(canvas_bitmap->w, 20);
  // The new bitmap is 20 x 10, so red in all its pixels shows that the render came after the
  // canvas was replaced.
  EXPECT_TRUE(canvas_is_red());
}

// A project file may hold a width or height below 1; loading keeps it. The
// canvas then cannot be made, and a canvas tool's fraction px / width is
// infinite or not a number: none of it may reach the attractor.
TEST_F(Dispatcher, DocumentOfWidthZeroNeverStoresNaN) {
  TempDir dir;
  const std::string path = dir.write(
      "zero.mivo", "\xEF\xBB\xBFname\r\ndescription\r\n0\r\n-3\r\n" + point(1) + "\r\n");
  ASSERT_EQ(test_document().load(path.c_str()), 0);
  ASSERT_EQ(test_document().get_width(), 0);
  ASSERT_EQ(test_document().get_height(), -3);
  EXPECT_EQ(create_canvas_bitmap(), -1);
  auto_render = true;
  select(0);
  refresh_panel();
  // The field shows the document's real width; the limit of 1 is applied only when the size is
  // committed.
  EXPECT_EQ(ascii_string(field_text(canvas_size_dialog, CANVAS_SIZE_WIDTH)), "0");

  // With a width of 0 the first quotient is infinity and the second, 0 / 0, is not a number.
  const double fx = 160.0 / test_document().get_width();
  const double fy = 0.0 / test_document().get_width();
  char format[16];
  uszprintf(field_text(main_dialog, MAIN_POS_X), NUMBER_TEXT_SIZE, uconvert_ascii("%.8f", format),
            fx);
  uszprintf(field_text(main_dialog, MAIN_POS_Y), NUMBER_TEXT_SIZE, uconvert_ascii("%.8f", format),
            fy);
  dt_apply_changes(MAIN_POS_X);
  dt_apply_changes(MAIN_POS_Y);
  auto* p = dynamic_cast<CA_POINT*>(test_document().get(0));
  // Both texts are refused: the point keeps 0.5, and the field goes back to showing the stored
  // value.
  EXPECT_EQ(p->get_pos_x(), 0.5);
  EXPECT_EQ(p->get_pos_y(), 0.5);
  EXPECT_EQ(ascii_string(field_text(main_dialog, MAIN_POS_X)), "0.50000000");

  // OK of the size dialog as it was filled gives a usable size.
  dt_apply_changes(MAIN_CANVAS_SIZE);
  // The fields held 0 and -3, and both are raised to the lower limit of 1, so the canvas can be
  // made at last.
  EXPECT_EQ(test_document().get_width(), 1);
  EXPECT_EQ(test_document().get_height(), 1);
  ASSERT_NE(canvas_bitmap, nullptr);
}

}  // namespace
