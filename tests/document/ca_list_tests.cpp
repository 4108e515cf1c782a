/*
 * Checks how a document's list turns text lines into attractors and back, and how it keeps their
 * order. Lines go in through add_line, insert_line or replace_line, and the results are read as
 * objects through get or as normalised text through get_line. Most tests feed the written text in
 * again, so reading and writing are held to each other. Edits report 0 for success and -1 for
 * failure, and an empty list has the count -1. Where only the order matters, the red value of a
 * GLOBAL line serves as its label.
 */
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "document/ca_list.h"
#include "model/ca_bar.h"
#include "model/ca_circle.h"
#include "model/ca_circlef.h"
#include "model/ca_ellipsep.h"
#include "model/ca_hbar.h"
#include "model/ca_point.h"
#include "model/ca_pointe.h"
#include "model/ca_polynomial.h"
#include "model/ca_vbar.h"
#include "tests/document/default_point.h"

namespace {

// The normalised form: whole numbers for the colour, 8 decimals for the rest, and a comma with one
// space between fields.
const char* const kDefaultPointWritten =
    "POINT, ATTRACT, 255, 255, 255, 1.00000000, 1.00000000, 0.50000000, 0.50000000, 0.10000000";

std::string global_line(int red) {
  return "GLOBAL,ATTRACT," + std::to_string(red) + ",0,0,1.0";
}

// The index must be valid, since get returns null for a missing attractor and the result is used
// unchecked.
int red_of(const CA_LIST& list, int index) { return list.get(index)->get_r(); }

TEST(ListBasics, DefaultsResetAndSizes) {
  CA_LIST list;
  // Being -1, the count of an empty list still makes a loop from 0 up to it run zero times. After
  // the first line it is 1.
  EXPECT_EQ(list.count(), -1);
  EXPECT_EQ(list.get_name(), u"...");
  EXPECT_EQ(list.get_description(), u"...");
  EXPECT_EQ(list.get_width(), 320);
  EXPECT_EQ(list.get_height(), 240);
  EXPECT_EQ(list.get(0), nullptr);
  EXPECT_EQ(list.get_line(0), "empty attractor list!");

  // The setters raise anything below 1 to 1, so neither 0 nor -5 is stored.
  list.set_width(0);
  list.set_height(-5);
  EXPECT_EQ(list.get_width(), 1);
  EXPECT_EQ(list.get_height(), 1);
  list.set_width(4096);
  EXPECT_EQ(list.get_width(), 4096);
  list.set_name(u"n\u00e9");
  list.set_description(u"");
  ASSERT_EQ(list.add_line(kDefaultPoint), 0);
  // reset brings back the default texts and size but keeps the attractors; it takes clear to
  // remove them.
  list.reset();
  EXPECT_EQ(list.get_name(), u"...");
  EXPECT_EQ(list.get_width(), 320);
  EXPECT_EQ(list.count(), 1);
  list.clear();
  EXPECT_EQ(list.count(), -1);
}

TEST(ListLines, DefaultPointLine) {
  CA_LIST list;
  ASSERT_EQ(list.add_line(kDefaultPoint), 0);
  EXPECT_EQ(list.count(), 1);
  EXPECT_NE(dynamic_cast<CA_POINT*>(list.get(0)), nullptr);
  EXPECT_EQ(list.get_line(0), kDefaultPointWritten);
  // A bad index in a filled list gives another text than the empty list does. Both are ordinary
  // strings, so a caller cannot tell them from a line by type.
  EXPECT_EQ(list.get_line(1), "no such attractor!");
  EXPECT_EQ(list.get_line(-1), "no such attractor!");
  // The written line reads back to the same line.
  ASSERT_EQ(list.add_line(list.get_line(0)), 0);
  EXPECT_EQ(list.get_line(1), kDefaultPointWritten);
}

TEST(ListLines, RejectedLinesLeaveTheListUnchanged) {
  const char* bad[] = {
      "",
      " ,;\t ",
      "point,ATTRACT, 255,255,255, 1.0,1.0, 0.5,0.5, 0.1",
      "POINTX,ATTRACT, 255,255,255, 1.0,1.0, 0.5,0.5, 0.1",
      "POINT",
      "POINT,",
      "POINT ,",
      "POINT,attract, 255,255,255, 1.0,1.0, 0.5,0.5, 0.1",
      "POINT,ATTRACT, 255,255,255, 1.0,1.0, 0.5,0.5",
      "GLOBAL,ATTRACT,1,2,3",
      "\xEF\xBB\xBFGLOBAL,ATTRACT,1,2,3,4",
  };
  CA_LIST list;
  // One attractor labelled 7 is in place first, so that a failed insert at position 0 would be
  // seen if it moved or replaced it.
  ASSERT_EQ(list.add_line(global_line(7)), 0);
  for (const char* line : bad) {
    EXPECT_EQ(list.add_line(line), -1) << line;
    EXPECT_EQ(list.insert_line(0, line), -1) << line;
    EXPECT_EQ(list.count(), 1) << line;
    EXPECT_EQ(red_of(list, 0), 7);
  }
}

TEST(ListLines, SeparatorsAroundTheTypeName) {
  const char* good[] = {
      "GLOBAL,ATTRACT,1,2,3,4",
      "  GLOBAL ATTRACT 1 2 3 4",
      ";;GLOBAL;ATTRACT;1;2;3;4",
      "\tGLOBAL\tATTRACT\t1\t2\t3\t4\tjunk",
      "GLOBAL,,ATTRACT,1,2,3,4",
  };
  // Commas, blanks, tabs and semicolons all separate, several in a row count as one, and text
  // after the last needed number is ignored. Each spelling gets its own list, so the result is at
  // index 0.
  for (const char* line : good) {
    CA_LIST list;
    EXPECT_EQ(list.add_line(line), 0) << line;
    EXPECT_EQ(list.get_line(0), "GLOBAL, ATTRACT, 1, 2, 3, 4.00000000") << line;
  }
}

TEST(ListLines, EveryTypeNameCreatesItsClass) {
  struct Case {
    const char* line;
    // Held as a reference because std::type_info cannot be copied; the objects that typeid names
    // live until the program ends.
    const std::type_info& type;
    int id;
    const char* written;
  };
  const Case cases[] = {
      {"GLOBAL,ATTRACT,1,2,3,0.5", typeid(CA_GLOBAL), 0,
       "GLOBAL, ATTRACT, 1, 2, 3, 0.50000000"},
      {"POINT,ATTRACT,1,2,3,0.5,2,0.1,0.2,0.3", typeid(CA_POINT), 1,
       "POINT, ATTRACT, 1, 2, 3, 0.50000000, 2.00000000, 0.10000000, 0.20000000, 0.30000000"},
      {"POINTE,ATTRACT,1,2,3,0.5,2,0.1,0.2,0.3,0.4,370", typeid(CA_POINTE), 2,
       "POINTE, ATTRACT, 1, 2, 3, 0.50000000, 2.00000000, 0.10000000, 0.20000000, 0.30000000, "
       "0.40000000, 10.00000000"},
      {"HBAR,ATTRACT,1,2,3,0.5,2,0.1,0.2", typeid(CA_HBAR), 3,
       "HBAR, ATTRACT, 1, 2, 3, 0.50000000, 2.00000000, 0.10000000, 0.20000000"},
      {"VBAR,ABSORB,1,2,3,0.5,2,0.1,0.2", typeid(CA_VBAR), 4,
       "VBAR, ABSORB, 1, 2, 3, 0.50000000, 2.00000000, 0.10000000, 0.20000000"},
      {"BAR,ATTRACT,1,2,3,0.5,2,0.1,0.2,450,0.3", typeid(CA_BAR), 5,
       "BAR, ATTRACT, 1, 2, 3, 0.50000000, 2.00000000, 0.10000000, 0.20000000, 90.00000000, "
       "0.30000000"},
      {"POLYNOMIAL,ATTRACT,1,2,3,0.5,2,0.1,0.2,0.125,0,0.1,TOCURVE,1,2,3", typeid(CA_POLYNOMIAL),
       6,
       "POLYNOMIAL, ATTRACT, 1, 2, 3, 0.50000000, 2.00000000, 0.10000000, 0.20000000, "
       "0.12500000, 0.00000000, 0.10000000, TOCURVE, 1, 2.00000000, 3.00000000"},
      {"CIRCLE,ATTRACT,1,2,3,0.5,2,0.1,0.2,0.3,0.4", typeid(CA_CIRCLE), 7,
       "CIRCLE, ATTRACT, 1, 2, 3, 0.50000000, 2.00000000, 0.10000000, 0.20000000, 0.30000000, "
       "0.40000000"},
      {"CIRCLEF,ATTRACT,1,2,3,0.5,2,0.1,0.2,0.3,0.4", typeid(CA_CIRCLEF), 8,
       "CIRCLEF, ATTRACT, 1, 2, 3, 0.50000000, 2.00000000, 0.10000000, 0.20000000, 0.30000000, "
       "0.40000000"},
      {"ELLIPSE,ATTRACT,1,2,3,0.5,2,0.1,0.2,0.3,0.4,-30,0.05", typeid(CA_ELLIPSEP), 9,
       "ELLIPSE, ATTRACT, 1, 2, 3, 0.50000000, 2.00000000, 0.10000000, 0.20000000, 0.30000000, "
       "0.40000000, -30.00000000, 0.05000000"},
      {"ELLIPSEP,ATTRACT,1,2,3,0.5,2,0.1,0.2,0.3,0.4,-30,0.05", typeid(CA_ELLIPSEP), 9,
       "ELLIPSE, ATTRACT, 1, 2, 3, 0.50000000, 2.00000000, 0.10000000, 0.20000000, 0.30000000, "
       "0.40000000, -30.00000000, 0.05000000"},
  };
  CA_LIST list;
  for (const Case& c : cases) {
    ASSERT_EQ(list.add_line(c.line), 0) << c.line;
    // Each case adds two attractors, the second from the written text, so the index runs 0, 2, 4
    // and so on.
    const int at = list.count() - 1;
    CA_GLOBAL* made = list.get(at);
    // typeid of the dereferenced pointer gives the exact class of the object, where a dynamic_cast
    // would also accept a class derived from it.
    EXPECT_EQ(typeid(*made), c.type) << c.line;
    EXPECT_EQ(made->get_type(), c.id) << c.line;
    // Some texts differ from the input on purpose: 370 degrees is written as 10 and 450 as 90,
    // while -30 stays, and ELLIPSEP comes back under the name ELLIPSE with the same class and
    // number.
    EXPECT_EQ(list.get_line(at), c.written) << c.line;
    // The written line creates the same attractor again.
    ASSERT_EQ(list.add_line(list.get_line(at)), 0) << c.line;
    EXPECT_EQ(typeid(*list.get(at + 1)), c.type) << c.line;
    EXPECT_EQ(list.get_line(at + 1), c.written) << c.line;
  }
  // Other spellings of the names are no types.
  const char* const unknown[] = {
      "hbar,ATTRACT,1,2,3,0.5,2,0.1,0.2",
      "Ellipse,ATTRACT,1,2,3,0.5,2,0.1,0.2,0.3,0.4,-30,0.05",
      "ELLIPSES,ATTRACT,1,2,3,0.5,2,0.1,0.2,0.3,0.4,-30,0.05",
  };
  for (const char* line : unknown) EXPECT_EQ(list.add_line(line), -1) << line;
}

TEST(ListOrder, InsertPositions) {
  CA_LIST list;
  ASSERT_EQ(list.insert_line(3, global_line(1)), 0);   // empty list: appended
  ASSERT_EQ(list.insert_line(-1, global_line(2)), 0);  // end
  ASSERT_EQ(list.insert_line(0, global_line(0)), 0);   // beginning
  ASSERT_EQ(list.insert_line(5, global_line(3)), 0);   // past the end: appended
  ASSERT_EQ(list.insert_line(1, global_line(9)), 0);   // before index 1
  // The labels grow as 1, then 1 2, then 0 1 2, then 0 1 2 3, and the last insert puts 9 before
  // index 1.
  const int expected[] = {0, 9, 1, 2, 3};
  ASSERT_EQ(list.count(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(red_of(list, i), expected[i]) << i;
}

TEST(ListOrder, RemoveReplaceSwap) {
  CA_LIST list;
  // On an empty list even index 0 is out of range, and replace_line must not turn into an append.
  EXPECT_EQ(list.remove(0), -1);
  EXPECT_EQ(list.swap(0, 0), -1);
  EXPECT_EQ(list.replace_line(0, global_line(1)), -1);
  EXPECT_EQ(list.count(), -1);

  for (int red = 10; red <= 13; ++red) ASSERT_EQ(list.add_line(global_line(red)), 0);
  // With four attractors, index 4 is the first one past the end.
  EXPECT_EQ(list.remove(4), -1);
  EXPECT_EQ(list.remove(-1), -1);
  EXPECT_EQ(list.swap(0, 4), -1);
  EXPECT_EQ(list.swap(-1, 1), -1);
  EXPECT_EQ(list.count(), 4);

  // Swapping goes through text: both places hold freshly parsed attractors,
  // which have not been prepared yet.
  list.get(0)->needs_update(10, 10);
  list.get(3)->needs_update(10, 10);
  ASSERT_EQ(list.swap(0, 3), 0);
  EXPECT_EQ(red_of(list, 0), 13);
  EXPECT_EQ(red_of(list, 3), 10);
  EXPECT_TRUE(list.get(0)->is_dirty());
  EXPECT_TRUE(list.get(3)->is_dirty());

  ASSERT_EQ(list.replace_line(1, kDefaultPoint), 0);
  EXPECT_EQ(list.get_line(1), kDefaultPointWritten);
  EXPECT_EQ(list.count(), 4);

  // A replacement that does not parse leaves the list one shorter.
  EXPECT_EQ(list.replace_line(1, "POINT,ATTRACT"), -1);
  EXPECT_EQ(list.count(), 3);
  // The labels were 13, the point, 12, 10. The point was removed before its replacement failed to
  // parse, so 12 moved up to index 1.
  EXPECT_EQ(red_of(list, 1), 12);

  ASSERT_EQ(list.remove(0), 0);
  // After the first removal 12 and 10 are left, so index 1 is now the last one; the next removal
  // then empties the list.
  ASSERT_EQ(list.remove(1), 0);
  ASSERT_EQ(list.remove(0), 0);
  EXPECT_EQ(list.count(), -1);
}

TEST(ListLines, LineWithEmbeddedNulEndsThere) {
  CA_LIST list;
  // The length 23 is given because a string built from the bare literal would already stop at the
  // zero byte: 18 characters, the zero, then 4 more. Reading ends at the zero, which leaves two of
  // the four numbers that GLOBAL needs, so the line is refused.
  EXPECT_EQ(list.add_line(std::string("GLOBAL,ATTRACT,1,2\0,3,4", 23)), -1);
  EXPECT_EQ(list.count(), -1);
}

}  // namespace
