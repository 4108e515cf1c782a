// The document's exact copies (CA_LIST_STATE) and the edit history built on
// them (CA_HISTORY): copies come back bit for bit, steps are added only for
// real changes, undo and redo walk them with their views, a change after an
// undo drops the redo steps, the byte limit drops the oldest, and the saved
// mark follows the content.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "document/ca_history.h"
#include "document/ca_list.h"
#include "model/ca_point.h"
#include "model/ca_polynomial.h"
#include "tests/same_bits.h"

namespace {

// One line of every type, with values that 8 decimals cannot hold.
const char* const kAwkwardLines[] = {
    "GLOBAL,ABSORB,1,2,3,0.1234567890123456789",
    "POINT,ATTRACT,255,255,255,1.000000001,1,0.3333333333333333,0.6666666666666666,1e-300",
    "POINTE,ATTRACT,1,2,3,0.5,2,0.1,0.2,0.30000000000000004,0.4,359.999999999",
    "HBAR,ABSORB,255,255,255,1e-9,-1,1e308,-1e308",
    "VBAR,ATTRACT,1,2,3,-0.0,0.5,0.000000005,0.5",
    "BAR,ATTRACT,1,2,3,0.5,2,0.1,0.2,-359.9999999999,0.3",
    "POLYNOMIAL,ABSORB,1,2,3,0.5,2,0.1,0.2,0.125,12.5,0.1,TOCURVE,3,1e-320,0.1,0.2,0.7",
    "CIRCLE,ATTRACT,255,255,255,1,1,0.5,0.5,0.123456789012,1e300",
    "CIRCLEF,ABSORB,255,255,255,1,-1,0.5,0.5,4.9e-324,0",
    "ELLIPSE,ATTRACT,1,2,3,0.5,2,0.1,0.2,0.3,0.4,-1e-12,0.0500000001",
};

// Leaves ten attractors in the order of the array, and tests rely on the positions: 1 is the
// POINT, 4 the VBAR and 6 the POLYNOMIAL. The function returns void because ASSERT_EQ needs that;
// a failure ends only this helper, not the calling test.
void fill(CA_LIST& list) {
  for (const char* line : kAwkwardLines) ASSERT_EQ(list.add_line(line), 0) << line;
  list.set_name(u"n\u00e9me \xd83d");  // a lone surrogate half, as a field may hold
  list.set_description(u"");
}

// States made here differ in nothing but the name, so a history test can tell them apart by one
// letter and needs no attractors.
CA_LIST_STATE state_with_name(const std::u16string& name) {
  CA_LIST_STATE s;
  s.name = name;
  s.width = 320;
  s.height = 240;
  return s;
}

CA_HISTORY_VIEW view(int selected, int first_row) { return CA_HISTORY_VIEW{selected, first_row}; }

// ---------------------------------------------------------------------------
// Exact copies of a document

TEST(ListState, ACopyComesBackBitForBit) {
  CA_LIST original;
  fill(original);
  const CA_LIST_STATE copy = original.capture_state();

  CA_LIST restored;
  ASSERT_EQ(restored.restore_state(copy), 0);
  // same_as is the check for the whole document; the single values below are compared too, so that
  // the test does not rest on same_as alone.
  EXPECT_TRUE(restored.capture_state().same_as(copy));
  EXPECT_EQ(restored.get_name(), original.get_name());
  EXPECT_EQ(restored.get_description(), u"");
  ASSERT_EQ(restored.count(), original.count());
  for (int i = 0; i < original.count(); ++i) {
    EXPECT_EQ(restored.get(i)->get_type(), original.get(i)->get_type()) << i;
    EXPECT_TRUE(same_bits(restored.get(i)->get_strength(), original.get(i)->get_strength())) << i;
  }
  // The cast is unchecked and holds only because position 1 was made from a POINT line. The same
  // goes for the POLYNOMIAL at position 6.
  const CA_POINT* p = static_cast<const CA_POINT*>(restored.get(1));
  EXPECT_TRUE(same_bits(p->get_pos_x(), 0.3333333333333333));
  EXPECT_TRUE(same_bits(p->get_size(), 1e-300));
  const CA_POLYNOMIAL* poly = static_cast<const CA_POLYNOMIAL*>(restored.get(6));
  // Coefficients are written from the highest power down: after the degree 3 comes 1e-320, so that
  // number is coefficient 3. It is a subnormal double, which a detour through 8 decimals would
  // turn into 0.
  EXPECT_TRUE(same_bits(poly->get_coefficient(3), 1e-320));
  // -0.0 == 0.0 is true in C++, so an ordinary comparison would not notice a lost sign.
  EXPECT_TRUE(std::signbit(restored.get(4)->get_strength()));  // -0.0 stays negative
}

TEST(ListState, SizeIsRestoredAsStoredAndTextsAreCompared) {
  CA_LIST list;
  // Starts from a captured state and changes only the sizes, so the names and the empty line list
  // are ones that the document itself produced.
  CA_LIST_STATE s = list.capture_state();
  s.width = 0;  // a project file may say so; set_width would make it 1
  s.height = -3;
  ASSERT_EQ(list.restore_state(s), 0);
  EXPECT_EQ(list.get_width(), 0);
  EXPECT_EQ(list.get_height(), -3);

  CA_LIST_STATE other = s;
  EXPECT_TRUE(other.same_as(s));
  other.description = u"x";
  EXPECT_FALSE(other.same_as(s));
  // Starts again from the equal state, so that the width is the only difference when it is
  // checked.
  other = s;
  other.width = 1;
  EXPECT_FALSE(other.same_as(s));
}

TEST(ListState, EightDecimalsApartIsADifferentDocument) {
  CA_LIST list;
  ASSERT_EQ(list.add_line("POINT,ATTRACT,1,2,3,1,1,0.5,0.5,0.1"), 0);
  const CA_LIST_STATE before = list.capture_state();
  // With 8 decimals both 0.5 and 0.5 + 1e-12 are written as 0.50000000, so this change shows up
  // only if a state keeps more digits than a written line does.
  static_cast<CA_POINT*>(list.get(0))->set_pos_x(0.5 + 1e-12);
  EXPECT_FALSE(list.capture_state().same_as(before));
}

TEST(ListState, EqualLinesAreSharedWithThePreviousCopy) {
  CA_LIST list;
  fill(list);
  const CA_LIST_STATE first = list.capture_state();
  ASSERT_EQ(list.remove(0), 0);  // every line moves up by one
  const CA_LIST_STATE second = list.capture_state(&first);
  ASSERT_EQ(second.lines.size(), first.lines.size() - 1);
  // Compares addresses, not texts: equal text in a second string would fail. All nine remaining
  // lines must be shared.
  for (size_t i = 0; i < second.lines.size(); ++i)
    EXPECT_EQ(second.lines[i].get(), first.lines[i + 1].get()) << i;
}

TEST(ListState, RestoreKeepsTheUnchangedAttractorsAndRemakesTheRest) {
  CA_LIST list;
  fill(list);
  const CA_LIST_STATE all = list.capture_state();
  ASSERT_EQ(list.remove(4), 0);
  static_cast<CA_POINT*>(list.get(1))->set_size(0.25);
  std::vector<const CA_GLOBAL*> before;
  // The pointers are noted after both edits. The list then holds nine attractors, with the changed
  // one at position 1 and the removed one missing before position 4.
  for (int i = 0; i < list.count(); ++i) before.push_back(list.get(i));

  ASSERT_EQ(list.restore_state(all), 0);
  EXPECT_TRUE(list.capture_state().same_as(all));
  EXPECT_EQ(list.get(0), before[0]);  // the same object: nothing to prepare again
  EXPECT_NE(list.get(1), before[1]);
  const int n = list.count();
  // The restored list is one longer, so the tail is compared from the end: position 9 must be the
  // former 8, and so on down to position 5, which must be the former 4.
  for (int back = 1; back <= 5; ++back)
    EXPECT_EQ(list.get(n - back), before[before.size() - back]) << back;
}

TEST(ListState, ALineThatCannotBeMadeLeavesTheDocumentAlone) {
  CA_LIST list;
  fill(list);
  const CA_LIST_STATE kept = list.capture_state();
  CA_LIST_STATE broken = kept;
  broken.name = u"other";
  // The bad line comes after two good ones and the name differs as well, so a restore that applied
  // things as it went would leave a visible trace. All lines must be made before the document is
  // changed.
  broken.lines.insert(broken.lines.begin() + 2, std::make_shared<const std::string>("NOTHING,1"));
  EXPECT_EQ(list.restore_state(broken), -1);
  EXPECT_TRUE(list.capture_state().same_as(kept));
}

TEST(ListState, MovingAnAttractorKeepsItsValuesExact) {
  CA_LIST list;
  fill(list);
  const CA_LIST_STATE before = list.capture_state();
  // Two swaps of the same places restore the order, so any difference left comes from the move
  // itself. Rounding to 8 decimals on the way would turn the POINT strength 1.000000001 into 1.
  ASSERT_EQ(list.swap(1, 2), 0);
  ASSERT_EQ(list.swap(1, 2), 0);
  EXPECT_TRUE(list.capture_state().same_as(before));
}

// ---------------------------------------------------------------------------
// The history

TEST(History, CommitAddsAStepOnlyForARealChange) {
  CA_HISTORY h;
  h.restart(state_with_name(u"a"));
  // The revision is compared only for being equal or different; its value and the size of its
  // steps are not relied on.
  const unsigned long r0 = h.revision();
  // An equal state is refused: commit returns false, and neither the steps, the revision nor the
  // saved mark move.
  EXPECT_FALSE(h.commit(state_with_name(u"a"), view(0, 0), view(0, 0)));
  EXPECT_EQ(h.undo_steps(), 0u);
  EXPECT_EQ(h.revision(), r0);
  EXPECT_FALSE(h.modified());

  EXPECT_TRUE(h.commit(state_with_name(u"b"), view(0, 0), view(1, 0)));
  EXPECT_EQ(h.undo_steps(), 1u);
  EXPECT_NE(h.revision(), r0);
  EXPECT_TRUE(h.modified());
  EXPECT_EQ(h.current().name, u"b");
}

TEST(History, UndoAndRedoWalkTheStepsWithTheirViews) {
  CA_HISTORY h;
  h.restart(state_with_name(u"a"));
  ASSERT_TRUE(h.commit(state_with_name(u"b"), view(0, 0), view(1, 0)));
  // Every step carries two views, one from before and one from after the change. All four differ
  // here, so a mixed-up view would show in the numbers below.
  ASSERT_TRUE(h.commit(state_with_name(u"c"), view(2, 1), view(3, 2)));

  CA_HISTORY_VIEW v;
  const CA_LIST_STATE* s = h.undo(&v);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->name, u"b");
  EXPECT_EQ(v.selected, 2);  // the view from just before the undone change
  EXPECT_EQ(v.first_row, 1);
  s = h.undo(&v);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->name, u"a");
  EXPECT_EQ(v.selected, 0);
  // With no step left, undo returns null and leaves the current state where it is, so a caller has
  // to test the result before using it.
  EXPECT_EQ(h.undo(&v), nullptr);
  EXPECT_EQ(h.current().name, u"a");
  EXPECT_EQ(h.redo_steps(), 2u);

  s = h.redo(&v);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->name, u"b");
  EXPECT_EQ(v.selected, 1);  // the view from just after the redone change
  s = h.redo(&v);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->name, u"c");
  EXPECT_EQ(v.selected, 3);
  EXPECT_EQ(v.first_row, 2);
  EXPECT_EQ(h.redo(&v), nullptr);
}

TEST(History, AChangeAfterAnUndoDropsTheRedoSteps) {
  CA_HISTORY h;
  h.restart(state_with_name(u"a"));
  ASSERT_TRUE(h.commit(state_with_name(u"b"), {}, {}));
  ASSERT_TRUE(h.commit(state_with_name(u"c"), {}, {}));
  // The view pointer may be null when the caller does not need the view.
  ASSERT_NE(h.undo(nullptr), nullptr);
  ASSERT_NE(h.undo(nullptr), nullptr);
  // The byte count includes the steps that can be redone, which is why dropping them must make it
  // smaller.
  const size_t bytes_with_redo = h.bytes();
  ASSERT_TRUE(h.commit(state_with_name(u"d"), {}, {}));
  EXPECT_EQ(h.redo_steps(), 0u);
  EXPECT_EQ(h.redo(nullptr), nullptr);
  EXPECT_LT(h.bytes(), bytes_with_redo);
  // The new step hangs on the state reached by the two undos, so undoing "d" leads to "a" and not
  // to "b" or "c".
  ASSERT_NE(h.undo(nullptr), nullptr);
  EXPECT_EQ(h.current().name, u"a");
}

TEST(History, RestartForgetsEverything) {
  CA_HISTORY h;
  h.restart(state_with_name(u"a"));
  ASSERT_TRUE(h.commit(state_with_name(u"b"), {}, {}));
  // After this undo there is a redo step waiting, which restart has to drop as well.
  ASSERT_NE(h.undo(nullptr), nullptr);
  const unsigned long r = h.revision();
  h.restart(state_with_name(u"new"));
  // The revision must change on a restart too, or code that compares revisions would take the new
  // document for the old one.
  EXPECT_NE(h.revision(), r);
  EXPECT_EQ(h.undo_steps(), 0u);
  EXPECT_EQ(h.redo_steps(), 0u);
  EXPECT_FALSE(h.modified());
  EXPECT_EQ(h.current().name, u"new");
}

// A document of 50 points, each step moving one of them.
TEST(History, HoldsAThousandStepsOfAnOrdinaryDocument) {
  CA_LIST list;
  for (int i = 0; i < 50; ++i) ASSERT_EQ(list.add_line("POINT,ATTRACT,1,2,3,1,1,0.5,0.5,0.1"), 0);
  CA_HISTORY h;
  h.restart(list.capture_state());
  for (int step = 1; step <= 1000; ++step) {
    // Each point is moved 20 times, to a value larger than its previous one or, the first time,
    // different from 0.5. Every commit is therefore a real change and must return true.
    static_cast<CA_POINT*>(list.get(step % 50))->set_pos_x(step / 1000.0);
    // Capturing against the current state shares the 49 lines that did not move; only the changed
    // line needs new text.
    ASSERT_TRUE(h.commit(list.capture_state(&h.current()), {}, {})) << step;
  }
  EXPECT_EQ(h.undo_steps(), 1000u);
  EXPECT_LE(h.bytes(), h.byte_limit());
  // Shared lines: far less than 1,000 whole copies of the document.
  EXPECT_LT(h.bytes(), 1000u * 50u * 60u);
  for (int step = 0; step < 1000; ++step) ASSERT_NE(h.undo(nullptr), nullptr) << step;
  CA_LIST back;
  ASSERT_EQ(back.restore_state(h.current()), 0);
  // Point 1 was last moved in step 951, to 0.951; only undoing every step brings back its first
  // value.
  EXPECT_EQ(static_cast<CA_POINT*>(back.get(1))->get_pos_x(), 0.5);
}

TEST(History, TheByteLimitDropsTheOldestStepsAndKeepsTheNewest) {
  CA_LIST list;
  for (int i = 0; i < 20; ++i) ASSERT_EQ(list.add_line("POINT,ATTRACT,1,2,3,1,1,0.5,0.5,0.1"), 0);
  CA_HISTORY h(16 * 1024);
  h.restart(list.capture_state());
  for (int step = 1; step <= 400; ++step) {
    // The size is the step number, so the attractor changed last tells which step a state belongs
    // to.
    static_cast<CA_POINT*>(list.get(step % 20))->set_size(step);
    ASSERT_TRUE(h.commit(list.capture_state(&h.current()), {}, {}));
    // The limit has to hold after every commit, not only once all the steps are in.
    ASSERT_LE(h.bytes(), h.byte_limit()) << step;
  }
  const size_t kept = h.undo_steps();
  EXPECT_GT(kept, 10u);
  EXPECT_LT(kept, 400u);
  // The newest steps are the ones kept: undoing all of them leaves the
  // document as it was after step 400 - kept.
  for (size_t i = 0; i < kept; ++i) ASSERT_NE(h.undo(nullptr), nullptr);
  EXPECT_EQ(h.undo(nullptr), nullptr);
  CA_LIST back;
  ASSERT_EQ(back.restore_state(h.current()), 0);
  const int oldest = 400 - static_cast<int>(kept);
  // If 100 steps were kept, undoing them would lead to the state after step 300, which set the
  // size of point 300 % 20 = 0 to 300. The bounds on kept ensure that this step number is at least
  // 1.
  EXPECT_EQ(static_cast<CA_POINT*>(back.get(oldest % 20))->get_size(), oldest);
  for (size_t i = 0; i < kept; ++i) ASSERT_NE(h.redo(nullptr), nullptr);
  EXPECT_TRUE(h.current().same_as(list.capture_state()));
}

// What the oldest kept step shared with a dropped one it now holds alone:
// the history counts exactly the bytes of a fresh history that starts at
// the oldest kept state and holds the same steps after it.
TEST(History, AfterDroppingOldStepsItCountsWhatAFreshHistoryOfTheKeptStatesWould) {
  CA_LIST list;
  for (int i = 0; i < 20; ++i) ASSERT_EQ(list.add_line("POINT,ATTRACT,1,2,3,1,1,0.5,0.5,0.1"), 0);
  list.set_name(u"a name too long to be held inside its string object");
  CA_HISTORY h(16 * 1024);
  h.restart(list.capture_state());
  for (int step = 1; step <= 400; ++step) {
    static_cast<CA_POINT*>(list.get(step % 20))->set_pos_y(step / 1000.0);
    ASSERT_TRUE(h.commit(list.capture_state(&h.current()), {}, {}));
  }
  const size_t kept = h.undo_steps();
  ASSERT_LT(kept, 400u);  // old steps were dropped

  // The kept states, oldest first; copies share the lines with the history.
  std::vector<CA_LIST_STATE> states(kept + 1);
  states[kept] = h.current();
  for (size_t i = kept; i > 0; --i) states[i - 1] = *h.undo(nullptr);
  for (size_t i = 0; i < kept; ++i) ASSERT_NE(h.redo(nullptr), nullptr);

  CA_HISTORY fresh;
  fresh.restart(states[0]);
  for (size_t i = 1; i <= kept; ++i) ASSERT_TRUE(fresh.commit(states[i], {}, {})) << i;
  ASSERT_EQ(fresh.undo_steps(), kept);
  EXPECT_EQ(h.bytes(), fresh.bytes());
}

// The limit is what the history may hold: steps that need exactly that
// many bytes are all kept, one byte less drops the oldest.
TEST(History, StepsThatFillTheLimitExactlyAreAllKept) {
  std::vector<CA_LIST_STATE> states;
  for (const char16_t* name : {u"first name, long enough for the heap", u"second name, as long",
                               u"third name, as long too"})
    states.push_back(state_with_name(name));
  CA_HISTORY measured;
  measured.restart(states[0]);
  for (size_t i = 1; i < states.size(); ++i) ASSERT_TRUE(measured.commit(states[i], {}, {}));
  for (const size_t less : {size_t{0}, size_t{1}}) {
    SCOPED_TRACE(less);
    CA_HISTORY h(measured.bytes() - less);
    h.restart(states[0]);
    for (size_t i = 1; i < states.size(); ++i) ASSERT_TRUE(h.commit(states[i], {}, {}));
    EXPECT_EQ(h.undo_steps(), less == 0 ? 2u : 1u);
    EXPECT_LE(h.bytes(), h.byte_limit());
  }
}

TEST(History, AStateLargerThanTheLimitIsStillTheCurrentOne) {
  CA_LIST list;
  for (int i = 0; i < 50; ++i) ASSERT_EQ(list.add_line("POINT,ATTRACT,1,2,3,1,1,0.5,0.5,0.1"), 0);
  // 256 bytes cannot hold the text of 50 points, so the limit is already exceeded by the new state
  // alone. commit still returns true and takes it over, at the price of the undo step.
  CA_HISTORY h(256);
  h.restart(CA_LIST_STATE());
  ASSERT_TRUE(h.commit(list.capture_state(), {}, {}));
  EXPECT_EQ(h.undo_steps(), 0u);  // no room for the step back
  EXPECT_EQ(h.current().lines.size(), 50u);
}

TEST(History, TheSavedMarkFollowsTheContent) {
  CA_HISTORY h;
  h.restart(state_with_name(u"a"));
  EXPECT_FALSE(h.modified());
  ASSERT_TRUE(h.commit(state_with_name(u"b"), {}, {}));
  EXPECT_TRUE(h.modified());
  h.mark_saved();  // "b" is in the file now
  EXPECT_FALSE(h.modified());

  ASSERT_NE(h.undo(nullptr), nullptr);  // back to "a"
  EXPECT_TRUE(h.modified());
  ASSERT_NE(h.redo(nullptr), nullptr);  // exactly what was saved
  EXPECT_FALSE(h.modified());

  ASSERT_TRUE(h.commit(state_with_name(u"c"), {}, {}));
  EXPECT_TRUE(h.modified());
  // This adds a third step instead of going back to the earlier one, so the mark has to compare
  // contents and not positions in the history.
  ASSERT_TRUE(h.commit(state_with_name(u"b"), {}, {}));  // changed back by hand
  EXPECT_FALSE(h.modified());

  // The saved state may also lie on a redo branch that a change drops.
  ASSERT_NE(h.undo(nullptr), nullptr);
  ASSERT_NE(h.undo(nullptr), nullptr);
  // The states were a, b, c, b, and two undos led back to the first "b". Adding "d" drops "c" and
  // the second "b", while the first one stays below it.
  ASSERT_TRUE(h.commit(state_with_name(u"d"), {}, {}));
  EXPECT_TRUE(h.modified());
  ASSERT_NE(h.undo(nullptr), nullptr);
  EXPECT_FALSE(h.modified());  // "b" again
}

// A step that moves the document to another file (a restore from a
// recovery copy under its project's name): undo gives back the file's name
// and what counted as saved with the document, redo brings both forward.
TEST(History, AMoveToAnotherFileTakesTheNameAndTheSavedMarkAlong) {
  CA_HISTORY h;
  h.restart(state_with_name(u"untitled"));
  std::string file = "/home/u/";
  h.commit_move(state_with_name(u"restored"), view(0, 0), view(1, 0), file);
  file = "/home/u/sky.mivo";  // what the caller now names the document
  EXPECT_TRUE(h.modified()) << "what the file holds is not known: unsaved until a save";
  EXPECT_FALSE(h.move_ahead());
  EXPECT_TRUE(h.move_behind());

  ASSERT_NE(h.undo(nullptr, &file), nullptr);
  EXPECT_EQ(file, "/home/u/") << "the name before the move";
  EXPECT_FALSE(h.modified()) << "the document before counted as saved, and does again";
  EXPECT_TRUE(h.move_ahead());
  EXPECT_FALSE(h.move_behind());

  ASSERT_NE(h.redo(nullptr, &file), nullptr);
  EXPECT_EQ(file, "/home/u/sky.mivo");
  EXPECT_TRUE(h.modified());

  // Saved after the move, changed, saved under another name on the other
  // side: each side keeps its own name and saved state.
  h.mark_saved();
  EXPECT_FALSE(h.modified());
  ASSERT_TRUE(h.commit(state_with_name(u"restored and changed"), {}, {}));
  ASSERT_NE(h.undo(nullptr, &file), nullptr);
  EXPECT_FALSE(h.modified()) << "back to what was saved";
  ASSERT_NE(h.undo(nullptr, &file), nullptr);
  EXPECT_EQ(file, "/home/u/");
  EXPECT_FALSE(h.modified());
  file = "/home/u/other.mivo";
  h.mark_saved();
  ASSERT_NE(h.redo(nullptr, &file), nullptr);
  EXPECT_EQ(file, "/home/u/sky.mivo");
  EXPECT_FALSE(h.modified()) << "what was saved on this side";
  ASSERT_NE(h.undo(nullptr, &file), nullptr);
  EXPECT_EQ(file, "/home/u/other.mivo");
  EXPECT_FALSE(h.modified());

  // A move to the same document is still a step: its name changes.
  CA_HISTORY same;
  same.restart(state_with_name(u"a"));
  same.commit_move(state_with_name(u"a"), {}, {}, "");
  EXPECT_EQ(same.undo_steps(), 1u);
  EXPECT_TRUE(same.modified());

  // A change after undoing the move drops it with the other redo steps.
  EXPECT_TRUE(h.move_ahead());
  ASSERT_TRUE(h.commit(state_with_name(u"something else"), {}, {}));
  EXPECT_FALSE(h.move_ahead());
  EXPECT_FALSE(h.move_behind());
}

}  // namespace
