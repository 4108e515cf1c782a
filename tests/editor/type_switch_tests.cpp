// The type switch: the line it writes, what carries over from the old
// attractor and the panel, and its banner for a bad type id.
#include "editor/type_switch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/dispatcher.h"
#include "editor/error_box.h"
#include "editor/panel.h"
#include "model/ca_bar.h"
#include "model/ca_circle.h"
#include "model/ca_point.h"
#include "model/ca_pointe.h"
#include "model/ca_polynomial.h"
#include "tests/editor_fixture.h"

namespace {

// Registered from a static initializer, which runs before main starts the tests, so the
// environment is set up before the first of them. gtest takes ownership of the object, so nothing
// here deletes it.
const auto* const xvfb_env = ::testing::AddGlobalTestEnvironment(new XvfbAllegro);

// TOCURVE is what matters here: a switch writes TOFUNCTIONVALUE, so a distance mode copied from
// the old attractor would show. After the size 0.1 come the mode, the degree 2 and its three
// coefficients.
const char* const kPolynomial =
    "POLYNOMIAL,ATTRACT,255,255,255,1.0,1.0,0.5,0.5,0.125,15,0.1,TOCURVE,2,1,0,1";

// Drives the switch through the same globals the editor uses: the document, the list selection,
// the panel's field texts and the chooser's index. A test usually calls reset_fields, then
// show_only, then switch_to or line_for. Resetting after show_only would blank the texts the panel
// has just been given.
class TypeSwitch : public EditorScreen {
 protected:
  void SetUp() override {
    EditorScreen::SetUp();
    // Set after the base SetUp, so this value holds whatever the base does.
    auto_render = false;
  }

  // Makes the line the only attractor, selected and shown in the panel, as
  // when the user clicks it in the list.
  static CA_GLOBAL* show_only(const std::string& line) {
    test_document().clear();
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has to
    // return a pointer.
    EXPECT_EQ(test_document().add_line(line), 0) << line;
    main_dialog[MAIN_LIST].d1 = 0;
    // Must follow the selection, which tells the panel what to show. Rows the new attractor lacks
    // keep their earlier text, and several tests call show_only twice to leave such a text behind.
    refresh_panel();
    return test_document().get(0);
  }
  // What new and open leave: every field text and coefficient empty.
  static void reset_fields() {
    clear_dialog_buffers();
    // The coefficients live in their own array beside the field texts, so they are zeroed
    // separately.
    for (double& c : edit_coefficients) c = 0.0;
  }
  // The OK of type_dialog with a type chosen.
  static CA_GLOBAL* switch_to(int type) {
    // The chooser's list index is used directly as the type id, which lets a test pass ids such as
    // 10 or -1 that name no type.
    type_dialog[CHOOSER_LIST].d1 = type;
    dt_apply_changes(MAIN_TYPE);
    // Fetched again after the switch, since the attractor show_only returned may have been
    // replaced. It suits tests whose attractor sits at index 0.
    return test_document().get(0);
  }
  static std::string line_for(int type) {
    // A refused type leaves the string alone, so "(none)" then turns up in the failed comparison.
    std::string line = "(none)";
    EXPECT_TRUE(type_switch_line(type, *test_document().get(0), line)) << type;
    return line;
  }

};

TEST_F(TypeSwitch, DefaultPointToCircleWithEmptyRingRow) {
  reset_fields();
  show_only(default_attractor_line);
  // The point has no ring size, so that number comes from the emptied row and reads as 0, while
  // the point's own 0.1 stays the size.
  EXPECT_EQ(line_for(CA_TYPE_CIRCLE),
            "CIRCLE ,ATTRACT ,255 ,255 ,255 ,1.00000000 ,1.00000000 ,0.50000000 ,0.50000000 "
            ",0.00000000 ,0.10000000\n");
  CA_GLOBAL* a = switch_to(CA_TYPE_CIRCLE);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(test_document().count(), 1);
  EXPECT_EQ(a->get_type(), CA_TYPE_CIRCLE);
  auto* c = dynamic_cast<CA_CIRCLE*>(a);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->get_ring_size(), 0.0);
  EXPECT_EQ(c->get_size(), 0.1);
  EXPECT_EQ(main_dialog[MAIN_LIST].d1, 0);
}

TEST_F(TypeSwitch, LinesOfEveryType) {
  reset_fields();
  show_only("POLYNOMIAL,ABSORB,1,2,3,0.5,2,0.25,0.75,0.125,30,0.1,TOCURVE,1,-1.5,2");
  // Rows the polynomial does not show: row 23 and 25.
  set_gui_text(field_text(main_dialog, MAIN_EXTENT), NUMBER_TEXT_SIZE, "0.3");
  // Both typed values show up below: 0.3 becomes the X size of POINTE and ELLIPSE and the ring
  // size of the circles, and 0.4 becomes the Y size. HBAR takes only the Y position 0.75, VBAR
  // only the X position 0.25.
  set_gui_text(field_text(main_dialog, MAIN_SIZE_Y), NUMBER_TEXT_SIZE, "0.4");
  const std::string head = " ,ABSORB ,1 ,2 ,3 ,0.50000000 ,";
  const struct {
    int type;
    const char* tail;
  } cases[] = {
      {CA_TYPE_GLOBAL, ""},
      {CA_TYPE_POINT, "2.00000000 ,0.25000000 ,0.75000000 ,0.10000000\n"},
      {CA_TYPE_POINTE,
       "2.00000000 ,0.25000000 ,0.75000000 ,0.30000000 ,0.40000000 ,30.00000000\n"},
      {CA_TYPE_HBAR, "2.00000000 ,0.75000000 ,0.10000000\n"},
      {CA_TYPE_VBAR, "2.00000000 ,0.25000000 ,0.10000000\n"},
      {CA_TYPE_BAR, "2.00000000 ,0.25000000 ,0.75000000 ,30.00000000 ,0.10000000\n"},
      {CA_TYPE_POLYNOMIAL,
       "2.00000000 ,0.25000000 ,0.75000000 ,0.12500000 ,30.00000000 ,0.10000000 "
       ",TOFUNCTIONVALUE ,1 ,-1.50000000 ,2.00000000\n"},
      {CA_TYPE_CIRCLE, "2.00000000 ,0.25000000 ,0.75000000 ,0.30000000 ,0.10000000\n"},
      {CA_TYPE_CIRCLEF, "2.00000000 ,0.25000000 ,0.75000000 ,0.30000000 ,0.10000000\n"},
      {CA_TYPE_ELLIPSE,
       "2.00000000 ,0.25000000 ,0.75000000 ,0.30000000 ,0.40000000 ,30.00000000 "
       ",0.10000000\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(line_for(c.type), type_name(c.type) + head + c.tail) << type_name(c.type);
    // Every line is one the document takes.
    CA_LIST check;
    // A fresh list each time, so every line is judged alone. The GLOBAL line ends in a comma
    // without a newline and must still be accepted.
    EXPECT_EQ(check.add_line(line_for(c.type)), 0) << type_name(c.type);
  }
  std::string untouched = "untouched";
  EXPECT_FALSE(type_switch_line(10, *test_document().get(0), untouched));
  EXPECT_FALSE(type_switch_line(-1, *test_document().get(0), untouched));
  EXPECT_EQ(untouched, "untouched");
}

TEST_F(TypeSwitch, PointToBarWithTheAngleRowNeverShown) {
  reset_fields();
  // All numbers differ, so two values swapped on the way to the bar would be noticed.
  show_only("POINT,ABSORB,10,20,30,0.8,1.5,0.3,0.6,0.2");
  auto* bar = dynamic_cast<CA_BAR*>(switch_to(CA_TYPE_BAR));
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->get_angle(), 0.0);
  EXPECT_EQ(bar->get_pos_x(), 0.3);
  EXPECT_EQ(bar->get_pos_y(), 0.6);
  EXPECT_EQ(bar->get_exponent(), 1.5);
  EXPECT_EQ(bar->get_size(), 0.2);
  EXPECT_EQ(bar->get_strength(), 0.8);
  EXPECT_EQ(bar->get_mode(), CA_MODE_ABSORB);
  EXPECT_EQ(bar->get_r(), 10);
  EXPECT_EQ(bar->get_g(), 20);
  EXPECT_EQ(bar->get_b(), 30);
}

TEST_F(TypeSwitch, PointEToEllipseTakesTheSizeFromTheLastShownText) {
  reset_fields();
  show_only("POINT,ATTRACT,255,255,255,1,1,0.5,0.5,0.25");  // row 27 now reads 0.25
  show_only("POINTE,ATTRACT,255,255,255,1,1,0.5,0.5,0.2,0.3,40");
  // An ellipse is also reachable as CA_POINTE, so the cast alone does not tell the two apart and
  // the type is checked as well. POINTE has no size of its own, hence the 0.25 left by the earlier
  // point.
  auto* e = dynamic_cast<CA_POINTE*>(switch_to(CA_TYPE_ELLIPSE));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->get_type(), CA_TYPE_ELLIPSE);
  EXPECT_EQ(e->get_size_x(), 0.2);
  EXPECT_EQ(e->get_size_y(), 0.3);
  EXPECT_EQ(e->get_angle(), 40.0);
  EXPECT_EQ(e->get_size(), 0.25);
}

TEST_F(TypeSwitch, RingSizeBecomesSizeX) {
  reset_fields();
  show_only("CIRCLE,ATTRACT,255,255,255,1,1,0.5,0.5,0.3,0.1");
  // Ring size and X size share one panel row, so the circle's 0.3 carries over. Its size 0.1 has
  // no place in a POINTE line.
  auto* e = dynamic_cast<CA_POINTE*>(switch_to(CA_TYPE_POINTE));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->get_size_x(), 0.3);
}

// The rows the old attractor shows carry its values from the model, exactly,
// whatever form the field shows them in; the rows it does not show still
// take the text they were left with.
TEST_F(TypeSwitch, CarriesTheModelsValuesNotTheFieldsTexts) {
  struct LongCase {
    const char* line;
    int new_type;
    double size, pos_x;
  };
  // In the last case HBAR has no X position, so 0.25 comes from the text the VBAR left, while the
  // huge size comes from the model. In the first, 1e300 and 1e41 must arrive exactly, despite the
  // "7" typed into the size field.
  const LongCase cases[] = {
      {"POINT,ATTRACT,255,255,255,1,1,1e41,0.5,1e300", CA_TYPE_CIRCLE, 1e300, 1e41},
      {"POINT,ATTRACT,255,255,255,1,1,-1.2345678901234567e300,0.5,1e20", CA_TYPE_BAR, 1e20,
       -1.2345678901234567e300},
      {"HBAR,ATTRACT,255,255,255,1,1,0.5,1.7976931348623157e308", CA_TYPE_POINT,
       1.7976931348623157e308, 0.25},
  };
  for (const LongCase& c : cases) {
    reset_fields();
    show_only("VBAR,ATTRACT,255,255,255,1,1,0.25,0.1");  // row 19 now reads 0.25
    show_only(c.line);
    // A field showing something else does not count for a row the model has.
    set_gui_text(field_text(main_dialog, MAIN_SIZE), NUMBER_TEXT_SIZE, "7");
    auto* p = dynamic_cast<CA_POINT*>(switch_to(c.new_type));
    ASSERT_NE(p, nullptr) << c.line;
    EXPECT_EQ(p->get_type(), c.new_type) << c.line;
    EXPECT_EQ(p->get_size(), c.size) << c.line;
    EXPECT_EQ(p->get_pos_x(), c.pos_x) << c.line;
  }
}

TEST_F(TypeSwitch, ToPolynomialRightAfterOpen) {
  reset_fields();
  show_only("BAR,ATTRACT,255,255,255,1,1,0.5,0.5,20,0.1");
  auto* p = dynamic_cast<CA_POLYNOMIAL*>(switch_to(CA_TYPE_POLYNOMIAL));
  ASSERT_NE(p, nullptr);
  // Bar shows neither degree nor coefficients, so the emptied degree reads as 0 and leaves a
  // single constant term of 0. The angle 20 does come from the bar.
  EXPECT_EQ(p->get_degree(), 0u);
  EXPECT_EQ(p->get_coefficient(0), 0.0);
  EXPECT_EQ(p->get_x_unit(), 0.0);
  EXPECT_EQ(p->get_angle(), 20.0);
  EXPECT_EQ(p->get_distance_mode(), CA_DISTANCE_TOFUNCTIONVALUE);
}

TEST_F(TypeSwitch, ToGlobalKeepsOnlyModeColourAndStrength) {
  reset_fields();
  show_only("ELLIPSE,ABSORB,1,2,3,0.7,1,0.5,0.5,0.2,0.3,30,0.1");
  EXPECT_EQ(line_for(CA_TYPE_GLOBAL), "GLOBAL ,ABSORB ,1 ,2 ,3 ,0.70000000 ,");
  CA_GLOBAL* g = switch_to(CA_TYPE_GLOBAL);
  ASSERT_NE(g, nullptr);
  // get_line formats differently from the switch line: a comma and space between fields and no
  // trailing comma. Hence the two expected texts for the same attractor.
  EXPECT_EQ(test_document().get_line(0), "GLOBAL, ABSORB, 1, 2, 3, 0.70000000");
}

TEST_F(TypeSwitch, PolynomialToPolynomialResetsTheDistanceMode) {
  reset_fields();
  show_only(kPolynomial);
  auto* p = dynamic_cast<CA_POLYNOMIAL*>(switch_to(CA_TYPE_POLYNOMIAL));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->get_distance_mode(), CA_DISTANCE_TOFUNCTIONVALUE);
  EXPECT_EQ(p->get_degree(), 2u);
  EXPECT_EQ(p->get_coefficient(2), 1.0);
  EXPECT_EQ(p->get_coefficient(1), 0.0);
  EXPECT_EQ(p->get_coefficient(0), 1.0);
  EXPECT_EQ(p->get_angle(), 15.0);
}

TEST_F(TypeSwitch, DegreeIsLimitedToTheCoefficientTable) {
  reset_fields();
  show_only(default_attractor_line);
  set_gui_text(field_text(main_dialog, MAIN_DEGREE), NUMBER_TEXT_SIZE, "40");
  // Each coefficient equals its index, so the written numbers reveal their order. Degree 40 is cut
  // to 31, and the values run from 31 down to 0.
  for (int k = 0; k < EDIT_COEFFICIENT_COUNT; ++k) edit_coefficients[k] = k;
  const std::string line = line_for(CA_TYPE_POLYNOMIAL);
  // Only the part from the distance mode on is compared. If that word were absent, substr would
  // throw and the test would fail.
  const std::string tail = line.substr(line.find("TOFUNCTIONVALUE"));
  std::string expected = "TOFUNCTIONVALUE ,31";
  for (int k = 31; k >= 0; --k) expected += " ," + std::to_string(k) + ".00000000";
  EXPECT_EQ(tail, expected + "\n");
}

TEST_F(TypeSwitch, OtherAttractorsStayInPlace) {
  reset_fields();
  test_document().clear();
  ASSERT_EQ(test_document().add_line("GLOBAL,ATTRACT,1,1,1,1"), 0);
  ASSERT_EQ(test_document().add_line(default_attractor_line), 0);
  ASSERT_EQ(test_document().add_line("GLOBAL,ATTRACT,3,3,3,1"), 0);
  // The neighbours differ in colour, so swapping them or putting the new attractor in the wrong
  // place changes one of these lines.
  const std::string first = test_document().get_line(0), last = test_document().get_line(2);
  main_dialog[MAIN_LIST].d1 = 1;
  refresh_panel();
  type_dialog[CHOOSER_LIST].d1 = CA_TYPE_HBAR;
  dt_apply_changes(MAIN_TYPE);
  ASSERT_EQ(test_document().count(), 3);
  EXPECT_EQ(test_document().get(1)->get_type(), CA_TYPE_HBAR);
  EXPECT_EQ(test_document().get_line(0), first);
  EXPECT_EQ(test_document().get_line(2), last);
  EXPECT_EQ(main_dialog[MAIN_LIST].d1, 1);
}

// The line that would be refused (a mode outside the table, which the
// mode chooser stores unchecked) never takes the old attractor away.
TEST_F(TypeSwitch, UnusableLineChangesNothing) {
  show_only(default_attractor_line);
  test_document().get(0)->set_mode(5);
  const std::string before = test_document().get_line(0);
  switch_to(CA_TYPE_BAR);
  ASSERT_EQ(test_document().count(), 1);
  // The count alone would not notice a replacement, since one attractor swapped for another still
  // counts as 1.
  EXPECT_EQ(test_document().get_line(0), before);
}

// Reads the whole screen row by row in a fixed order, so two results are equal only if every pixel
// matches.
std::vector<int> screen_pixels() {
  std::vector<int> pixels;
  for (int y = 0; y < screen->h; ++y)
    for (int x = 0; x < screen->w; ++x) pixels.push_back(getpixel(screen, x, y));
  return pixels;
}

TEST_F(TypeSwitch, BadTypeIdShowsItsBannerAndChangesNothing) {
  const int background = makecol(9, 9, 9);
  clear_to_color(screen, background);
  {
    HeldInput esc = HeldInput::key_index(KEY_ESC);
    // Draws the reference picture by calling the box directly. These texts must match the switch's
    // banner letter for letter, and Esc is held because the box waits for a key or click.
    critical_box_ascii("ERROR!", "unknown TYPE ID received", "in dt_set_type",
                       "(click or press esc)", KEY_ESC);
  }
  const std::vector<int> expected = screen_pixels();

  show_only(default_attractor_line);
  const std::string before = test_document().get_line(0);
  for (int bad : {10, -1, 1000}) {
    // Wipes the banner of the previous pass. Otherwise a pass that drew nothing would still match
    // the reference.
    clear_to_color(screen, background);
    {
      HeldInput esc = HeldInput::key_index(KEY_ESC);
      switch_to(bad);
    }
    EXPECT_TRUE(screen_pixels() == expected) << bad;
    EXPECT_EQ(test_document().count(), 1);
    EXPECT_EQ(test_document().get_line(0), before);
  }
}

TEST_F(TypeSwitch, WithoutSelectionNothingHappensAndNothingShows) {
  const int background = makecol(9, 9, 9);
  // The comma operator clears the screen first and then takes the picture.
  const std::vector<int> before = (clear_to_color(screen, background), screen_pixels());
  main_dialog[MAIN_LIST].d1 = -1;
  // The braces turn the type into an int, as the list needs one element type. Even the bad id 10
  // must show no banner when nothing is selected.
  for (int type : {int{CA_TYPE_POINT}, 10}) {
    // Esc is held so that a banner, were one shown, could not wait forever.
    HeldInput esc = HeldInput::key_index(KEY_ESC);
    switch_to(type);
    // With no attractor added, count() is expected to give -1, not 0, though it gives 1 and 3 for
    // one and three attractors.
    EXPECT_EQ(test_document().count(), -1);
  }
  EXPECT_TRUE(screen_pixels() == before);
}

}  // namespace
