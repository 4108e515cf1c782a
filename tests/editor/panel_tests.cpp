// The field panel: rows per type, number formats, setters, choosers,
// the colour button and the coefficient editing of poly_dialog.
#include "editor/panel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "model/ca_bar.h"
#include "model/ca_circle.h"
#include "model/ca_point.h"
#include "model/ca_pointe.h"
#include "model/ca_polynomial.h"
#include "tests/editor_fixture.h"

namespace {

// Initialising this constant registers the environment before the tests run. GoogleTest owns the
// object from then on.
const auto* const xvfb_env = ::testing::AddGlobalTestEnvironment(new XvfbAllegro);

// The spaces after the commas are intended to be there: add_line has to accept them, which
// show_only checks.
const char* const kPoint = "POINT,ATTRACT, 255,255,255, 1.0,1.0, 0.5,0.5, 0.1";
// After the colour come strength, exponent, x, y, the two sizes and the angle. Nearly every number
// is different, so a row showing its neighbour's value would be noticed.
const char* const kPointE = "POINTE,ATTRACT,255,255,255,1.0,1.5,0.4,0.6,0.2,0.3,30";
// A horizontal bar has one position, the y of 0.7, followed by its size. kVBar has x in that place
// instead.
const char* const kHBar = "HBAR,ATTRACT,255,255,255,1.0,1.0,0.7,0.1";
const char* const kVBar = "VBAR,ATTRACT,255,255,255,1.0,1.0,0.3,0.1";
// The angle stands before the size here, as it does in kEllipse.
const char* const kBar = "BAR,ATTRACT,255,255,255,1.0,1.0,0.5,0.5,30,0.1";
const char* const kCircle = "CIRCLE,ATTRACT,255,255,255,1.0,1.0,0.5,0.5,0.3,0.1";
const char* const kCircleF = "CIRCLEF,ATTRACT,255,255,255,1.0,1.0,0.5,0.5,0.35,0.1";
const char* const kEllipse = "ELLIPSE,ATTRACT,255,255,255,1.0,1.0,0.5,0.5,0.2,0.3,30,0.1";
const char* const kGlobal = "GLOBAL,ATTRACT,255,0,0,0.75";
// x^2 + 1
const char* const kPolynomial =
    "POLYNOMIAL,ATTRACT,255,255,255,1.0,1.0,0.5,0.5,0.125,15,0.1,TOFUNCTIONVALUE,2,1,0,1";

// A polynomial of degree n whose coefficient of x^k is k + 1.
std::string polynomial_of_degree(int n) {
  // The degree is written last and the coefficients follow from the highest power down. For n = 40
  // the line ends in 40,41,40 and so on to 1, the constant term.
  std::string line = "POLYNOMIAL,ATTRACT,255,255,255,1.0,1.0,0.5,0.5,0.125,0,0.1,TOFUNCTIONVALUE," +
                     std::to_string(n);
  for (int k = n; k >= 0; --k) line += "," + std::to_string(k + 1);
  return line;
}

// The tests load one attractor, type into the panel's fields and call store_field, then compare
// the model with what the field shows.
class Panel : public EditorScreen {
 protected:

  // Adds a line as the only attractor, selects it and refreshes the panel.
  CA_GLOBAL* show_only(const std::string& line) {
    // Clearing first makes the new attractor row 0. It also means that a pointer returned by an
    // earlier call must not be used any more.
    test_document().clear();
    // EXPECT_EQ because a function that returns a value cannot use ASSERT_EQ; the test goes on
    // after a rejected line.
    EXPECT_EQ(test_document().add_line(line), 0) << line;
    // The row has to be selected before the refresh, since the panel is filled from the selection.
    main_dialog[MAIN_LIST].d1 = 0;
    refresh_panel();
    return test_document().get(0);
  }

  static std::string text(int row) { return ascii_string(field_text(main_dialog, row)); }
  // Changes only the text in the buffer. The model keeps its value until store_field is called for
  // the row.
  static void type(int row, const std::string& ascii) {
    set_gui_text(field_text(main_dialog, row), NUMBER_TEXT_SIZE, ascii);
  }

  // Indices of main_dialog 8..37 without D_HIDDEN.
  static std::set<int> visible_objects() {
    std::set<int> shown;
    for (int i = MAIN_TYPE_LABEL; i <= MAIN_X_UNIT; ++i)
      if (!(main_dialog[i].flags & D_HIDDEN)) shown.insert(i);
    return shown;
  }
};

// One attractor line and the rows its type adds to the four that the types share.
struct RowsCase {
  const char* line;
  std::set<int> value_rows;  // controls besides type, mode, colour, strength
};

TEST_F(Panel, EachTypeShowsItsRowsAndHidesTheOthers) {
  const RowsCase cases[] = {
      {kGlobal, {}},
      {kPoint, {MAIN_EXPONENT, MAIN_POS_X, MAIN_POS_Y, MAIN_SIZE}},
      {kPointE, {MAIN_EXPONENT, MAIN_POS_X, MAIN_POS_Y, MAIN_EXTENT, MAIN_SIZE_Y, MAIN_ANGLE}},
      {kHBar, {MAIN_EXPONENT, MAIN_POS_Y, MAIN_SIZE}},
      {kVBar, {MAIN_EXPONENT, MAIN_POS_X, MAIN_SIZE}},
      {kBar, {MAIN_EXPONENT, MAIN_POS_X, MAIN_POS_Y, MAIN_SIZE, MAIN_ANGLE}},
      {kPolynomial,
       {MAIN_EXPONENT, MAIN_POS_X, MAIN_POS_Y, MAIN_SIZE, MAIN_ANGLE, MAIN_DEGREE,
        MAIN_COEFFICIENTS, MAIN_DISTANCE, MAIN_X_UNIT}},
      {kCircle, {MAIN_EXPONENT, MAIN_POS_X, MAIN_POS_Y, MAIN_EXTENT, MAIN_SIZE}},
      {kCircleF, {MAIN_EXPONENT, MAIN_POS_X, MAIN_POS_Y, MAIN_EXTENT, MAIN_SIZE}},
      {kEllipse,
       {MAIN_EXPONENT, MAIN_POS_X, MAIN_POS_Y, MAIN_EXTENT, MAIN_SIZE_Y, MAIN_SIZE, MAIN_ANGLE}},
  };
  for (const RowsCase& c : cases) {
    // Everything visible before: the refresh must hide what the type lacks.
    for (int i = MAIN_TYPE_LABEL; i <= MAIN_X_UNIT; ++i) main_dialog[i].flags &= ~D_HIDDEN;
    CA_GLOBAL* a = show_only(c.line);
    ASSERT_NE(a, nullptr);
    std::set<int> expected;
    // These four rows appear for every type in the table; a GLOBAL has no others.
    for (int row : {MAIN_TYPE, MAIN_MODE, MAIN_COLOUR, MAIN_STRENGTH}) {
      // A label sits one index before its control and has to be shown and hidden together with it.
      expected.insert(row - 1);
      expected.insert(row);
    }
    for (int row : c.value_rows) {
      expected.insert(row - 1);
      expected.insert(row);
    }
    EXPECT_EQ(visible_objects(), expected) << c.line;
    // The type names are the language entries from 60 on, in the order of the type values, so type
    // 9 uses entry 69.
    EXPECT_EQ(main_dialog[MAIN_TYPE].dp, lang_entry(60 + a->get_type())) << c.line;
    // The lines in the table are in ATTRACT mode, whose name is entry 70.
    EXPECT_EQ(main_dialog[MAIN_MODE].dp, lang_entry(70)) << c.line;
    EXPECT_EQ(type_dialog[CHOOSER_LIST].d1, a->get_type()) << c.line;
  }
}

// A line, the row to look at and the exact text expected there.
struct ValueCase {
  const char* line;
  int row;
  const char* shown;
};

TEST_F(Panel, ValuesAreWrittenWithEightDecimals) {
  // The degree is the exception to the eight decimals: it is a whole number and shows as plain 2.
  const ValueCase cases[] = {
      {kGlobal, MAIN_STRENGTH, "0.75000000"},   {kPointE, MAIN_EXPONENT, "1.50000000"},
      {kPointE, MAIN_POS_X, "0.40000000"},      {kPointE, MAIN_POS_Y, "0.60000000"},
      {kPointE, MAIN_EXTENT, "0.20000000"},     {kPointE, MAIN_SIZE_Y, "0.30000000"},
      {kPointE, MAIN_ANGLE, "30.00000000"},     {kHBar, MAIN_POS_Y, "0.70000000"},
      {kVBar, MAIN_POS_X, "0.30000000"},        {kCircle, MAIN_EXTENT, "0.30000000"},
      {kCircleF, MAIN_EXTENT, "0.35000000"},    {kBar, MAIN_ANGLE, "30.00000000"},
      {kPolynomial, MAIN_X_UNIT, "0.12500000"}, {kPolynomial, MAIN_ANGLE, "15.00000000"},
      {kPolynomial, MAIN_DEGREE, "2"},          {kEllipse, MAIN_SIZE, "0.10000000"},
      {"POINT,ATTRACT,1,2,3,-2,1,0.5,0.5,0.1", MAIN_STRENGTH, "-2.00000000"},
  };
  for (const ValueCase& c : cases) {
    show_only(c.line);
    EXPECT_EQ(text(c.row), c.shown) << c.line << " row " << c.row;
  }
}

TEST_F(Panel, SharedRowTwentyThreeNamesItsValue) {
  // Row MAIN_EXTENT holds the horizontal size of POINTE and ELLIPSE but the ring size of the
  // circles, and its label is entry 39 or 40 accordingly. Switching back and forth shows that the
  // label is set again on refresh, not just once.
  show_only(kPointE);
  EXPECT_EQ(main_dialog[MAIN_EXTENT_LABEL].dp, lang_entry(39));
  show_only(kCircle);
  EXPECT_EQ(main_dialog[MAIN_EXTENT_LABEL].dp, lang_entry(40));
  show_only(kEllipse);
  EXPECT_EQ(main_dialog[MAIN_EXTENT_LABEL].dp, lang_entry(39));
  show_only(kCircleF);
  EXPECT_EQ(main_dialog[MAIN_EXTENT_LABEL].dp, lang_entry(40));
}

TEST_F(Panel, HiddenRowsKeepTheirLastText) {
  show_only(kPoint);
  // A point does not show an angle, so this text goes into a row that is already hidden, and the
  // next refresh has to leave it alone.
  type(MAIN_ANGLE, "12");
  show_only(kHBar);  // hides pos_x and the angle
  EXPECT_EQ(text(MAIN_POS_X), "0.50000000");
  EXPECT_EQ(text(MAIN_ANGLE), "12");
}

TEST_F(Panel, WithoutSelectionOnlyTheDocumentRowsAndSizesAreFilled) {
  test_document().set_name(u"Sunset");
  test_document().set_description(u"warm");
  test_document().set_width(640);
  test_document().set_height(480);
  // Any colour but black, so that the reset to black checked below cannot be there by chance. The
  // rows are made visible for the same reason.
  main_dialog[MAIN_COLOUR].bg = makecol(1, 2, 3);
  for (int i = MAIN_TYPE_LABEL; i <= MAIN_X_UNIT; ++i) main_dialog[i].flags &= ~D_HIDDEN;
  main_dialog[MAIN_LIST].d1 = -1;
  refresh_panel();
  EXPECT_TRUE(visible_objects().empty());
  EXPECT_EQ(text(MAIN_NAME), "Sunset");
  EXPECT_EQ(text(MAIN_DESCRIPTION), "warm");
  for (int row : {MAIN_TYPE, MAIN_MODE, MAIN_COLOUR})
    EXPECT_EQ(ascii_string(static_cast<char*>(main_dialog[row].dp)), ".") << row;
  EXPECT_EQ(main_dialog[MAIN_COLOUR].bg, makecol(0, 0, 0));
  EXPECT_EQ(ascii_string(field_text(canvas_size_dialog, CANVAS_SIZE_WIDTH)), "640");
  EXPECT_EQ(ascii_string(field_text(canvas_size_dialog, CANVAS_SIZE_HEIGHT)), "480");
}

TEST_F(Panel, LongDocumentTextsAreCutToTheBuffer) {
  test_document().set_name(std::u16string(200, u'n'));
  test_document().set_description(u"d\u00e9j\u00e0");
  refresh_panel();
  // The buffer size is in bytes and a character takes two, so the terminator leaves room for
  // DOCUMENT_TEXT_SIZE / 2 - 1 of the 200 characters.
  EXPECT_EQ(ustrlen(field_text(main_dialog, MAIN_NAME)), DOCUMENT_TEXT_SIZE / 2 - 1);
  EXPECT_EQ(ugetat(field_text(main_dialog, MAIN_DESCRIPTION), 1), 0xE9);
  EXPECT_EQ(ustrlen(field_text(main_dialog, MAIN_DESCRIPTION)), 4);
}

TEST_F(Panel, ChoosersArePreselected) {
  // ABSORB and TOCURVE are the second entries of their lists, so a chooser left on row 0 would
  // fail the test.
  show_only(
      "POLYNOMIAL,ABSORB,255,255,255,1.0,1.0,0.5,0.5,0.125,0,0.1,TOCURVE,1,1,0");
  EXPECT_EQ(type_dialog[CHOOSER_LIST].d1, CA_TYPE_POLYNOMIAL);
  EXPECT_EQ(mode_dialog[CHOOSER_LIST].d1, CA_MODE_ABSORB);
  EXPECT_EQ(distance_dialog[CHOOSER_LIST].d1, CA_DISTANCE_TOCURVE);
  EXPECT_EQ(main_dialog[MAIN_MODE].dp, lang_entry(71));
  EXPECT_EQ(main_dialog[MAIN_DISTANCE].dp, lang_entry(73));

  int count = 0;
  // This is Allegro's convention for list callbacks: index -1 asks for the number of rows, which
  // goes into count, and the return value is null.
  EXPECT_EQ(type_list_text(-1, &count), nullptr);
  EXPECT_EQ(count, 10);
  EXPECT_EQ(type_list_text(9, &count), lang_entry(69));
  EXPECT_EQ(mode_list_text(-1, &count), nullptr);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(mode_list_text(1, &count), lang_entry(71));
  EXPECT_EQ(distance_list_text(-1, &count), nullptr);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(distance_list_text(0, &count), lang_entry(72));
}

// A colour and whether its caption should be white; black is expected otherwise.
struct CaptionCase {
  int r, g, b;
  bool white;
};

TEST_F(Panel, ColourButtonTextIsWhiteOnlyOnDarkColours) {
  // The L values fit two formulas. Colours that are not grey use (r + 1.5 g + b) / 255, so
  // 1,239,23 gives (1 + 358.5 + 23) / 255 = 1.5. Greys use 2.9 times the level / 255, so 131 gives
  // 1.49 and 132 gives 1.50. Text is white below 1.5 and black from 1.5 on.
  const CaptionCase cases[] = {
      {255, 0, 0, true},     // L = 1.0
      {255, 255, 255, false},  // grey: L = 2.9
      {0, 200, 0, true},     // L = 1.18
      {0, 255, 0, false},    // L = 1.5 exactly
      {1, 239, 23, false},   // a hair below 1.5 in double, 1.5 as float
      {3, 175, 117, false},
      {131, 131, 131, true},   // grey: L = 1.49
      {132, 132, 132, false},  // grey: L = 1.50
      {0, 0, 0, true},
      {200, 0, 200, false},  // L = 1.57
  };
  for (const CaptionCase& c : cases) {
    EXPECT_EQ(colour_caption_is_white(c.r, c.g, c.b), c.white) << c.r << "," << c.g << "," << c.b;
    // The same colour goes through a real refresh, to check that button, sliders and sample agree
    // with the function tested above.
    show_only("GLOBAL,ATTRACT," + std::to_string(c.r) + "," + std::to_string(c.g) + "," +
              std::to_string(c.b) + ",1.0");
    const DIALOG& button = main_dialog[MAIN_COLOUR];
    EXPECT_EQ(button.dp, lang_entry(46));
    EXPECT_EQ(button.bg, makecol(c.r, c.g, c.b));
    EXPECT_EQ(button.fg, c.white ? makecol(255, 255, 255) : makecol(0, 0, 0));
    EXPECT_EQ(colour_dialog[COLOUR_RED].d2, c.r);
    EXPECT_EQ(colour_dialog[COLOUR_GREEN].d2, c.g);
    EXPECT_EQ(colour_dialog[COLOUR_BLUE].d2, c.b);
    EXPECT_EQ(colour_dialog[COLOUR_SAMPLE].bg, makecol(c.r, c.g, c.b));
  }
}

TEST_F(Panel, ColourSampleFollowsTheSliders) {
  colour_dialog[COLOUR_RED].d2 = 10;
  colour_dialog[COLOUR_GREEN].d2 = 20;
  colour_dialog[COLOUR_BLUE].d2 = 30;
  // The new colour comes from the three sliders, not from the arguments, so 99 has no effect on
  // it. D_REDRAW asks Allegro to draw the dialog again.
  EXPECT_EQ(colour_sample_update(nullptr, 99), D_REDRAW);
  EXPECT_EQ(colour_dialog[COLOUR_SAMPLE].bg, makecol(10, 20, 30));
}

// ---------------------------------------------------------------------------
// Setters

struct SetterCase {
  // What is typed into a row, what the field shows afterwards and what the model then holds. The
  // last two can differ, because the text is rounded to eight decimals and the stored value is
  // not.
  const char* line;
  int row;
  const char* typed;
  const char* shown;  // the field afterwards
  double stored;
  double (*get)(CA_GLOBAL*);
};

// The getters below cast without checking the result, so a case must pair its line with a getter
// that its class supports; a wrong pair would dereference null.
double strength_of(CA_GLOBAL* a) { return a->get_strength(); }
double exponent_of(CA_GLOBAL* a) { return dynamic_cast<CA_POINT*>(a)->get_exponent(); }
double pos_x_of(CA_GLOBAL* a) { return dynamic_cast<CA_POINT*>(a)->get_pos_x(); }
double pos_y_of(CA_GLOBAL* a) { return dynamic_cast<CA_POINT*>(a)->get_pos_y(); }
double size_of(CA_GLOBAL* a) { return dynamic_cast<CA_POINT*>(a)->get_size(); }
double size_x_of(CA_GLOBAL* a) { return dynamic_cast<CA_POINTE*>(a)->get_size_x(); }
double size_y_of(CA_GLOBAL* a) { return dynamic_cast<CA_POINTE*>(a)->get_size_y(); }
double ring_of(CA_GLOBAL* a) { return dynamic_cast<CA_CIRCLE*>(a)->get_ring_size(); }
// Used for POINTE and ELLIPSE alike, which works because the ellipse can be cast to CA_POINTE.
double pointe_angle_of(CA_GLOBAL* a) { return dynamic_cast<CA_POINTE*>(a)->get_angle(); }
double bar_angle_of(CA_GLOBAL* a) { return dynamic_cast<CA_BAR*>(a)->get_angle(); }
double poly_angle_of(CA_GLOBAL* a) { return dynamic_cast<CA_POLYNOMIAL*>(a)->get_angle(); }
double x_unit_of(CA_GLOBAL* a) { return dynamic_cast<CA_POLYNOMIAL*>(a)->get_x_unit(); }

TEST_F(Panel, SettersStoreTheTextAndShowTheStoredValue) {
  // Angles are reduced by whole turns and keep their sign: 450 becomes 90, -370 becomes -10 and
  // 725 becomes 5, while 180 stays. Reading stops at the first character that does not fit, so
  // 1.2.3 gives 1.2, and an empty text gives 0.
  const SetterCase cases[] = {
      {kPoint, MAIN_POS_X, "0.123456789", "0.12345679", 0.123456789, pos_x_of},
      {kBar, MAIN_ANGLE, "450", "90.00000000", 90.0, bar_angle_of},
      {kPoint, MAIN_STRENGTH, "1.2.3", "1.20000000", 1.2, strength_of},
      {kGlobal, MAIN_STRENGTH, "", "0.00000000", 0.0, strength_of},
      {kPoint, MAIN_EXPONENT, "-2", "-2.00000000", -2.0, exponent_of},
      {kHBar, MAIN_POS_Y, "0.25", "0.25000000", 0.25, pos_y_of},
      {kVBar, MAIN_SIZE, "0.05", "0.05000000", 0.05, size_of},
      {kPointE, MAIN_EXTENT, "0.7", "0.70000000", 0.7, size_x_of},
      {kEllipse, MAIN_SIZE_Y, "0.8", "0.80000000", 0.8, size_y_of},
      {kCircle, MAIN_EXTENT, "0.45", "0.45000000", 0.45, ring_of},
      {kCircleF, MAIN_EXTENT, "0.15", "0.15000000", 0.15, ring_of},
      {kPointE, MAIN_ANGLE, "-370", "-10.00000000", -10.0, pointe_angle_of},
      {kEllipse, MAIN_ANGLE, "725", "5.00000000", 5.0, pointe_angle_of},
      {kPolynomial, MAIN_ANGLE, "180", "180.00000000", 180.0, poly_angle_of},
      {kPolynomial, MAIN_X_UNIT, "0.5", "0.50000000", 0.5, x_unit_of},
  };
  for (const SetterCase& c : cases) {
    CA_GLOBAL* a = show_only(c.line);
    type(c.row, c.typed);
    store_field(test_document(), c.row);
    // Fetched again after storing, so the check does not depend on the object still being the one
    // that show_only returned.
    a = test_document().get(0);
    EXPECT_EQ(c.get(a), c.stored) << c.line << " row " << c.row;
    EXPECT_EQ(text(c.row), c.shown) << c.line << " row " << c.row;
  }
}

TEST_F(Panel, SetterOfARowTheTypeDoesNotShowStoresNothing) {
  // Each pair names a row that is hidden for its type, such as the y position of a vertical bar.
  const struct {
    const char* line;
    int row;
  } cases[] = {{kPoint, MAIN_ANGLE},  {kHBar, MAIN_POS_X},   {kVBar, MAIN_POS_Y},
               {kGlobal, MAIN_SIZE},  {kPointE, MAIN_SIZE},  {kPoint, MAIN_EXTENT},
               {kBar, MAIN_SIZE_Y},   {kPoint, MAIN_X_UNIT}, {kCircle, MAIN_DEGREE}};
  for (const auto& c : cases) {
    show_only(c.line);
    const std::string before = test_document().get_line(0);
    // A valid number, so only the missing row can be the reason that nothing is stored.
    type(c.row, "7");
    store_field(test_document(), c.row);
    EXPECT_EQ(test_document().get_line(0), before) << c.line << " row " << c.row;
    EXPECT_EQ(text(c.row), "7") << "the field is not rewritten";
  }
}

TEST_F(Panel, SetterWithoutSelectionDoesNothing) {
  type(MAIN_STRENGTH, "3");
  main_dialog[MAIN_LIST].d1 = -1;
  store_field(test_document(), MAIN_STRENGTH);
  // The text stays as typed; with a value stored it would read 3.00000000.
  EXPECT_EQ(text(MAIN_STRENGTH), "3");
  EXPECT_EQ(test_document().count(), -1);
}

TEST_F(Panel, SetterRedrawsItsField) {
  show_only(kPoint);
  const int marker = makecol(1, 2, 3);
  // Filled after show_only, so that drawing done during the refresh does not count. Any pixel that
  // no longer has the marker colour was painted by store_field.
  clear_to_color(gui_buffer, marker);
  type(MAIN_SIZE, "0.2");
  store_field(test_document(), MAIN_SIZE);
  const DIALOG& f = main_dialog[MAIN_SIZE];
  int repainted = 0;
  for (int y = f.y; y < f.y + f.h; ++y)
    for (int x = f.x; x < f.x + f.w; ++x)
      if (getpixel(gui_buffer, x, y) != marker) ++repainted;
  // d_edit_proc paints one text line across the whole width.
  EXPECT_GE(repainted, f.w * text_height(font));
}

TEST_F(Panel, TextThatIsNoFiniteNumberKeepsTheValue) {
  // A canvas tool dividing by a document width of 0 writes such a text.
  for (const char* typed : {"inf", "-inf", "nan", "-nan"}) {
    // Loading the point again for each text brings the position back to 0.5.
    show_only(kPoint);
    type(MAIN_POS_X, typed);
    store_field(test_document(), MAIN_POS_X);
    EXPECT_EQ(pos_x_of(test_document().get(0)), 0.5) << typed;
    EXPECT_EQ(text(MAIN_POS_X), "0.50000000") << typed;
  }
}

// True when a field draws its text from the first character: its own
// drawing (without the focus, in black on white) matches the text drawn
// from its start, over the whole characters that fit the field.
bool shows_text_from_its_start(DIALOG& f) {
  // The function changes the field's colours, height and focus flag and does not restore them, so
  // it belongs at the end of a check.
  const int black = makecol(0, 0, 0), white = makecol(255, 255, 255);
  f.fg = black;
  f.bg = white;
  f.h = text_height(font);
  // Without the focus the edit field draws no cursor, which would count as mismatching pixels.
  f.flags &= ~D_GOTFOCUS;
  clear_to_color(gui_buffer, makecol(1, 2, 3));
  object_message(&f, MSG_DRAW, 0);
  const char* const text = static_cast<const char*>(f.dp);
  char one[8];
  const int cell = text_length(font, uconvert_ascii("0", one));
  // Only whole characters are compared, since one cut off at the right edge may be drawn
  // differently. The width of a zero is taken for any character, which needs a font of fixed
  // width.
  const int chars = std::min(ustrlen(text), f.w / cell);
  BITMAP* ref = create_bitmap(f.w, f.h);
  // Without a reference nothing can be compared, so the answer is false and the calling test
  // fails.
  if (ref == nullptr) return false;
  clear_to_color(ref, white);
  textout_ex(ref, font, text, 0, 0, black, white);
  int mismatches = 0;
  for (int y = 0; y < f.h; ++y)
    for (int x = 0; x < chars * cell; ++x)
      if (getpixel(gui_buffer, f.x + x, f.y + y) != getpixel(ref, x, y)) ++mismatches;
  destroy_bitmap(ref);
  return mismatches == 0;
}

// A value whose 8-decimal text would not show whole in its field (a project
// file may hold any) is shown in the shortest text that reads back as
// exactly that value; the field shows that text from its start. What fits
// keeps the 8 decimals.
TEST_F(Panel, LongValuesShowInTheShortestExactForm) {
  struct LongCase {
    double value;
    const char* shown;
    bool exact;  // the text reads back as the value itself
  };
  // The limit lies between the third and fourth case: 1234567890 with eight decimals takes 10 + 1
  // + 8 = 19 characters, while 12345678901 would take 20 and changes to the short form.
  const LongCase cases[] = {
      {0.5, "0.50000000", true},
      {-2.0, "-2.00000000", true},
      {1234567890.0, "1234567890.00000000", true},  // 19 characters: fits
      {12345678901.0, "12345678901", true},
      {123456789012.5, "123456789012.5", true},
      {1e20, "1e+20", true},
      {1e41, "1e+41", true},
      {1e300, "1e+300", true},
      {-1e300, "-1e+300", true},
      {1.2345678901234567e300, "1.2345678901234567e+300", true},  // wider than the field
      {-1.7976931348623157e308, "-1.7976931348623157e+308", true},
      {1e-9, "0.00000000", false},  // fits: rounded to 8 decimals as ever
  };
  for (const LongCase& c : cases) {
    char line[128];
    // Seventeen significant digits are enough to give back any double exactly, so the model starts
    // with precisely c.value.
    std::snprintf(line, sizeof line, "POINT,ATTRACT,1,2,3,1,1,%.17g,0.5,0.1", c.value);
    show_only(line);
    EXPECT_EQ(text(MAIN_POS_X), c.shown) << line;
    if (c.exact) {
      EXPECT_EQ(ustrtod(field_text(main_dialog, MAIN_POS_X), nullptr), c.value) << line;
    }
    EXPECT_TRUE(shows_text_from_its_start(main_dialog[MAIN_POS_X])) << line;
    // Stored again as shown, the value stays.
    store_field(test_document(), MAIN_POS_X);
    // 1e-9 is left out here: its text is 0.00000000, so storing it as shown cannot give the old
    // value back.
    if (c.exact) {
      EXPECT_EQ(dynamic_cast<CA_POINT*>(test_document().get(0))->get_pos_x(), c.value) << line;
    }
  }
}

// 20 nines (the most the field takes) read as 1e20; after Enter the field
// shows "1e+20" from its start, not the end of a 30-character text.
TEST_F(Panel, AValueTypedAndEnteredShowsWholeAfterwards) {
  show_only(kPoint);
  DIALOG& f = main_dialog[MAIN_STRENGTH];
  // An empty text with the cursor at position 0, so that the keys below build the whole text.
  type(MAIN_STRENGTH, "");
  f.d2 = 0;
  for (int i = 0; i < 20; ++i) {
    // Allegro offers a key first as MSG_CHAR, with the scancode in the high byte, and then as
    // MSG_UCHAR with the character. The ASSERT after the loop makes sure that a nine is not
    // entered twice.
    f.proc(MSG_CHAR, &f, (KEY_9 << 8) | '9');
    f.proc(MSG_UCHAR, &f, '9');
  }
  ASSERT_EQ(text(MAIN_STRENGTH), std::string(20, '9'));
  f.proc(MSG_CHAR, &f, (KEY_ENTER << 8) | 13);
  // Enter only posts the id of the field; nothing is stored yet. The test then does the storing
  // itself.
  ASSERT_EQ(posted_change(), MAIN_STRENGTH);
  store_field(test_document(), MAIN_STRENGTH);
  // Doubles near 1e20 lie 16384 apart, so twenty nines, just 1 below 1e20, round to 1e20 exactly.
  EXPECT_EQ(test_document().get(0)->get_strength(), 1e20);
  EXPECT_EQ(text(MAIN_STRENGTH), "1e+20");
  EXPECT_TRUE(shows_text_from_its_start(f));
}

// The coefficient list and field of poly_dialog use the same form, and
// leaving the field stores back exactly what it showed.
TEST_F(Panel, LongCoefficientsKeepTheirValueThroughTheCoefficientField) {
  show_only("POLYNOMIAL,ATTRACT,255,255,255,1,1,0.5,0.5,0.125,0,0.1,TOFUNCTIONVALUE,1,-1e300,2");
  int count = 0;
  EXPECT_EQ(ascii_string(coefficient_line(0, &count)), "-1e+300*(x^1)+");
  // coefficient_stored takes no argument and finds its row through the list's selection, so d1 has
  // to be set as well as passing the row to coefficient_selected.
  poly_dialog[POLY_LIST].d1 = 0;
  coefficient_selected(0);
  EXPECT_EQ(ascii_string(field_text(poly_dialog, POLY_FIELD)), "-1e+300");
  coefficient_stored();
  // The array is indexed by power, not by row: row 0 of a polynomial of degree 1 is x^1.
  EXPECT_EQ(edit_coefficients[1], -1e300);
  EXPECT_EQ(edit_coefficients[0], 2.0);
}

// ---------------------------------------------------------------------------
// Degree and coefficients

double coefficient(int k) {
  // Works only while the first attractor is a polynomial; for another type the cast gives null.
  // The same holds for degree() below.
  return dynamic_cast<CA_POLYNOMIAL*>(test_document().get(0))->get_coefficient(static_cast<uint32_t>(k));
}
uint32_t degree() { return dynamic_cast<CA_POLYNOMIAL*>(test_document().get(0))->get_degree(); }

TEST_F(Panel, DegreeAboveThirtyOneIsLimitedAndKeepsTheCoefficients) {
  show_only(kPolynomial);
  EXPECT_EQ(text(MAIN_DEGREE), "2");
  type(MAIN_DEGREE, "40");
  store_field(test_document(), MAIN_DEGREE);
  EXPECT_EQ(degree(), 31u);
  // The polynomial is x^2 + 1, so powers 0 and 2 keep their 1.0, and the powers added up to 31 are
  // 0.
  for (int k = 0; k <= 31; ++k) EXPECT_EQ(coefficient(k), k == 0 || k == 2 ? 1.0 : 0.0) << k;
  EXPECT_EQ(text(MAIN_DEGREE), "31");
}

TEST_F(Panel, DegreeZeroShowsAnEmptyField) {
  show_only(kPolynomial);
  // An empty text reads as degree 0, and degree 0 is shown as an empty text again.
  set_gui_text(field_text(main_dialog, MAIN_DEGREE), NUMBER_TEXT_SIZE, "");
  store_field(test_document(), MAIN_DEGREE);
  EXPECT_EQ(degree(), 0u);
  EXPECT_EQ(coefficient(0), 1.0);
  const char* field = field_text(main_dialog, MAIN_DEGREE);
  // The entire buffer has to be zero, not just the first character, so no digits of an earlier
  // text remain behind the terminator.
  for (int i = 0; i < NUMBER_TEXT_SIZE; ++i) ASSERT_EQ(field[i], 0) << "byte " << i;

  // Leaves digits in the buffer for the refresh of the next polynomial, whose degree is 0, to
  // clear.
  type(MAIN_DEGREE, "99");
  show_only("POLYNOMIAL,ATTRACT,255,255,255,1,1,0.5,0.5,0.125,0,0.1,TOFUNCTIONVALUE,0,4");
  for (int i = 0; i < NUMBER_TEXT_SIZE; ++i) ASSERT_EQ(field[i], 0) << "byte " << i;
}

TEST_F(Panel, LoweringAndRaisingTheDegreeRestoresTheEditedCoefficients) {
  show_only(kPolynomial);
  type(MAIN_DEGREE, "1");
  store_field(test_document(), MAIN_DEGREE);
  EXPECT_EQ(degree(), 1u);
  EXPECT_EQ(coefficient(0), 1.0);
  // A power above the degree reads as 0.0 in the model.
  EXPECT_EQ(coefficient(2), 0.0);
  type(MAIN_DEGREE, "2");
  store_field(test_document(), MAIN_DEGREE);
  EXPECT_EQ(degree(), 2u);
  // The 1.0 of x^2 is back although the model no longer gave it at degree 1. Raising the degree
  // takes it from the editor's own copy of the coefficients, so no refresh may come in between.
  EXPECT_EQ(coefficient(2), 1.0);
}

TEST_F(Panel, PolyDialogListsTheCoefficientsHighestFirst) {
  show_only("POLYNOMIAL,ATTRACT,255,255,255,1,1,0.5,0.5,0.125,0,0.1,TOFUNCTIONVALUE,2,2,0,3");
  // A value that the callback cannot return by itself, to show that count is really written.
  int count = -7;
  EXPECT_EQ(coefficient_line(-1, &count), nullptr);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(ascii_string(coefficient_line(0, &count)), "2.00000000*(x^2)+");
  EXPECT_EQ(ascii_string(coefficient_line(1, &count)), "0.00000000*(x^1)+");
  EXPECT_EQ(ascii_string(coefficient_line(2, &count)), "3.00000000*(x^0)+");
  // The texts are kept by power, so the last row, x^0, is found at index 0.
  EXPECT_EQ(coefficient_line(2, &count), coefficient_lines[0]);
  coefficient_selected(2);
  // The edit field takes just the number, without the factor that the list line adds.
  EXPECT_EQ(ascii_string(field_text(poly_dialog, POLY_FIELD)), "3.00000000");
  coefficient_selected(0);
  EXPECT_EQ(ascii_string(field_text(poly_dialog, POLY_FIELD)), "2.00000000");
}

TEST_F(Panel, EditedCoefficientReachesTheModelOnlyWithOk) {
  show_only(kPolynomial);
  // With degree 2, row 1 stands for power 2 - 1 = 1.
  poly_dialog[POLY_LIST].d1 = 1;  // x^1
  coefficient_selected(1);
  set_gui_text(field_text(poly_dialog, POLY_FIELD), NUMBER_TEXT_SIZE, "-4.5");
  // Goes into edit_coefficients only. The list line is built from that copy and changes at once,
  // while the model waits for store_field.
  coefficient_stored();
  EXPECT_EQ(edit_coefficients[1], -4.5);
  int count = 0;
  EXPECT_EQ(ascii_string(coefficient_line(1, &count)), "-4.50000000*(x^1)+");
  EXPECT_EQ(coefficient(1), 0.0) << "not before OK";

  store_field(test_document(), MAIN_COEFFICIENTS);  // OK
  EXPECT_EQ(coefficient(1), -4.5);
  EXPECT_EQ(coefficient(2), 1.0);
  EXPECT_EQ(coefficient(0), 1.0);

  // A cancelled edit stays in the copy until the next refresh.
  set_gui_text(field_text(poly_dialog, POLY_FIELD), NUMBER_TEXT_SIZE, "8");
  coefficient_stored();
  EXPECT_EQ(edit_coefficients[1], 8.0);
  // The refresh copies the model's coefficients over the edited ones, so the abandoned 8 gives way
  // to -4.5.
  refresh_panel();
  EXPECT_EQ(edit_coefficients[1], -4.5);
}

TEST_F(Panel, PolyDialogOfAnotherTypeShowsNothing) {
  show_only(kPoint);
  int count = -1;
  EXPECT_EQ(coefficient_line(-1, &count), nullptr);
  // No rows for a type without coefficients; a row asked for all the same gives a single dot.
  EXPECT_EQ(count, 0);
  EXPECT_EQ(ascii_string(coefficient_line(0, &count)), ".");
  set_gui_text(field_text(poly_dialog, POLY_FIELD), NUMBER_TEXT_SIZE, "5");
  coefficient_selected(0);
  EXPECT_EQ(ascii_string(field_text(poly_dialog, POLY_FIELD)), "0.00000000");
  // A known value in the copy: it has to survive coefficient_stored although the field says 5.
  edit_coefficients[0] = 2.0;
  set_gui_text(field_text(poly_dialog, POLY_FIELD), NUMBER_TEXT_SIZE, "5");
  coefficient_stored();
  EXPECT_EQ(edit_coefficients[0], 2.0);
  store_field(test_document(), MAIN_COEFFICIENTS);
  // Searching backwards from position 0 finds the word only at the very start, so this checks that
  // the line still begins with POINT.
  EXPECT_EQ(test_document().get_line(0).rfind("POINT", 0), 0u);
}

// A polynomial from a file may go beyond the editor's 32 powers. The panel
// shows its real degree, poly_dialog lists every power (the high ones from
// the model, read-only), and nothing drops them until the user asks for
// another degree. Under ASan any look into the 32-entry tables beyond
// power 31 would stop the test.
TEST_F(Panel, PowersAboveThirtyOneAreShownAndKept) {
  show_only(polynomial_of_degree(40));
  EXPECT_EQ(text(MAIN_DEGREE), "40");
  // The copy has room for powers 0 to 31. Powers 32 to 40 stay in the model alone.
  for (int k = 0; k < 32; ++k) EXPECT_EQ(edit_coefficients[k], k + 1.0) << k;

  int count = 0;
  EXPECT_EQ(coefficient_line(-1, &count), nullptr);
  ASSERT_EQ(count, 41);
  for (int row = 0; row < count; ++row) {
    const int k = 40 - row;
    EXPECT_EQ(ascii_string(coefficient_line(row, &count)),
              std::to_string(k + 1) + ".00000000*(x^" + std::to_string(k) + ")+")
        << row;
  }
  // A degree of 40 gives rows 0 to 40, so row 41 is the first one past the end.
  EXPECT_EQ(ascii_string(coefficient_line(41, &count)), ".");

  // A high power shows its value but does not take an edit.
  poly_dialog[POLY_LIST].d1 = 0;
  coefficient_selected(0);
  EXPECT_EQ(ascii_string(field_text(poly_dialog, POLY_FIELD)), "41.00000000");
  set_gui_text(field_text(poly_dialog, POLY_FIELD), NUMBER_TEXT_SIZE, "7");
  coefficient_stored();
  // The typed 7 is thrown away and the field shows the model's value again.
  EXPECT_EQ(ascii_string(field_text(poly_dialog, POLY_FIELD)), "41.00000000");
  // A low power takes it.
  poly_dialog[POLY_LIST].d1 = 35;  // x^5
  // Row 35 of degree 40 is power 5, whose coefficient is 6.
  coefficient_selected(35);
  EXPECT_EQ(ascii_string(field_text(poly_dialog, POLY_FIELD)), "6.00000000");
  set_gui_text(field_text(poly_dialog, POLY_FIELD), NUMBER_TEXT_SIZE, "9.5");
  coefficient_stored();
  EXPECT_EQ(edit_coefficients[5], 9.5);

  store_field(test_document(), MAIN_COEFFICIENTS);  // OK of poly_dialog
  EXPECT_EQ(degree(), 40u);
  EXPECT_EQ(coefficient(5), 9.5);
  // OK writes the edited low powers into the model and has to leave the nine powers above them
  // untouched.
  for (int k = 32; k <= 40; ++k) EXPECT_EQ(coefficient(k), k + 1.0) << k;

  // Committing the degree field with the same degree keeps every power.
  type(MAIN_DEGREE, "40");
  // The limit of 31 applies only when the degree changes. Typing the 40 that is already there must
  // not cut the polynomial.
  store_field(test_document(), MAIN_DEGREE);
  EXPECT_EQ(degree(), 40u);
  EXPECT_EQ(text(MAIN_DEGREE), "40");
  for (int k = 32; k <= 40; ++k) EXPECT_EQ(coefficient(k), k + 1.0) << k;
  EXPECT_EQ(coefficient(5), 9.5);
}

TEST_F(Panel, AnotherDegreeOnAHighPolynomialKeepsTheEditedPowers) {
  show_only(polynomial_of_degree(40));
  // 35 is not the present degree, so it counts as a change and is limited to 31, which drops the
  // powers from 32 on.
  type(MAIN_DEGREE, "35");
  store_field(test_document(), MAIN_DEGREE);
  EXPECT_EQ(degree(), 31u);
  EXPECT_EQ(text(MAIN_DEGREE), "31");
  for (int k = 0; k <= 31; ++k) EXPECT_EQ(coefficient(k), k + 1.0) << k;

  show_only(polynomial_of_degree(40));
  type(MAIN_DEGREE, "3");
  store_field(test_document(), MAIN_DEGREE);
  EXPECT_EQ(degree(), 3u);
  for (int k = 0; k <= 3; ++k) EXPECT_EQ(coefficient(k), k + 1.0) << k;
}

// ---------------------------------------------------------------------------
// Size fields

TEST_F(Panel, SizeFieldsAreLimitedWhenTheyLoseTheFocus) {
  // The valid range is 1 to 4096. The text of twenty nines exceeds the range of a 32-bit int and
  // still has to end at 4096; 12x keeps its leading number, and abc has none and becomes 1.
  const struct {
    const char* typed;
    const char* shown;
  } cases[] = {{"", "1"},     {"0", "1"},       {"320", "320"}, {"4096", "4096"},
               {"4097", "4096"}, {"99999999999999999999", "4096"}, {"abc", "1"},
               {"12x", "12"}};
  // Ties a size field to the function that is called when it loses the focus.
  struct Field {
    DIALOG* dialog;
    int index;
    void (*normalise)();
  };
  const Field fields[] = {{canvas_size_dialog, CANVAS_SIZE_WIDTH, normalise_canvas_width_text},
                          {canvas_size_dialog, CANVAS_SIZE_HEIGHT, normalise_canvas_height_text},
                          {image_size_dialog, IMAGE_SIZE_WIDTH, normalise_image_width_text},
                          {image_size_dialog, IMAGE_SIZE_HEIGHT, normalise_image_height_text}};
  for (const Field& f : fields) {
    for (const auto& c : cases) {
      // The other fields keep their texts.
      for (const Field& other : fields)
        set_gui_text(field_text(other.dialog, other.index), NUMBER_TEXT_SIZE, "77");
      // Replaces the 77 just written into the field under test; the other three keep theirs.
      set_gui_text(field_text(f.dialog, f.index), NUMBER_TEXT_SIZE, c.typed);
      f.normalise();
      EXPECT_EQ(ascii_string(field_text(f.dialog, f.index)), c.shown) << c.typed;
      for (const Field& other : fields) {
        // The field under test was changed on purpose, so only the others are checked for their
        // 77.
        if (&other == &f) continue;
        EXPECT_EQ(ascii_string(field_text(other.dialog, other.index)), "77");
      }
    }
  }
}

}  // namespace

