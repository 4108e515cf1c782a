// The editor's own dialog procedures: change ids of fields and buttons, the
// number fields' key filters, self-placement and the frame of secondary
// dialogs, presenting a dialog during the library's mouse loops, message
// buttons and the attractor list.
#include <allegro.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "document/ca_list.h"
#include "editor/attractor_list.h"
#include "editor/controls.h"
#include "editor/selection.h"
#include "editor/gui_state.h"
#include "resources/data_file.h"
#include "editor/dialogs.h"
#include "tests/editor_fixture.h"

namespace {

// Runs during static initialisation, so the environment is registered before the test program
// starts the tests. GoogleTest takes ownership of the object; the pointer must not be deleted
// here.
const auto* const xvfb_env = ::testing::AddGlobalTestEnvironment(new XvfbAllegro);

using Proc = int (*)(int, DIALOG*, int);

// Allegro walks a dialog array until it meets an object with a null procedure, so each array
// handed to it or to a Player has to end with this entry.
const DIALOG kEnd = {nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr};

// Builds a DIALOG from the members these tests vary. The three zeros filled in are the foreground
// colour, the background colour and the shortcut key; a test that needs colours sets fg and bg
// afterwards.
DIALOG object(Proc proc, int x, int y, int w, int h, int flags = 0, int d1 = 0, int d2 = 0,
              void* dp = nullptr, void* dp2 = nullptr, void* dp3 = nullptr) {
  return {proc, x, y, w, h, 0, 0, 0, flags, d1, d2, dp, dp2, dp3};
}

// Delivers a key the way the dialog engine does: MSG_CHAR with scancode and
// character (characters above 255 as '^'), then MSG_UCHAR with the whole
// character unless the first message took the key. True when taken.
bool deliver(DIALOG& d, int scancode, int character) {
  // The scancode goes above the low byte and the character into it, so a wider character cannot be
  // passed here without spilling into the scancode bits. For U+5430 with scancode 0 the message
  // carries just '^', and the real character follows in MSG_UCHAR.
  const int combo = (scancode << 8) | (character <= 255 ? character : '^');
  int r = d.proc(MSG_CHAR, &d, combo);
  // The second result replaces the first, so the return value speaks for the last message sent. A
  // MSG_CHAR that answers D_CLOSE ends the delivery and counts as not taken.
  if ((r & (D_USED_CHAR | D_CLOSE)) == 0) r = d.proc(MSG_UCHAR, &d, character);
  return (r & D_USED_CHAR) != 0;
}

// Runs the library's dialog engine on a dialog; every key goes through one
// update_dialog step.
class Player {
 public:
  // init_dialog sends MSG_START to the objects and gives the focus to the object with this index;
  // -1 names none. The array must outlive the Player and stay where it is, because the library
  // keeps a pointer to it.
  Player(DIALOG* dialog, int focus) : player_(init_dialog(dialog, focus)) {}
  ~Player() {
    if (player_ != nullptr) shutdown_dialog(player_);
  }
  // The player structure is released by shutdown_dialog in the destructor, so a copy would shut
  // the same dialog down twice.
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  void key(int scancode, int character) {
    // The library takes the character first and the scancode second, the reverse of this method's
    // own parameters.
    simulate_ukeypress(character, scancode);
    ASSERT_TRUE(keypressed());
    update_dialog(player_);
    // A key still waiting would be mixed up with the next one. A failed ASSERT returns from this
    // helper alone: the test is marked as failed but its body goes on.
    ASSERT_FALSE(keypressed());
  }
  int focus() const { return player_->focus_obj; }

 private:
  DIALOG_PLAYER* player_;
};

class Controls : public EditorScreen {
 protected:
  // GTEST_SKIP in the base SetUp returns from that function only, so each derived SetUp has to ask
  // IsSkipped() itself before it touches anything that needs the screen. The pointer and
  // active_dialog are globals and start from a known state for each test.
  void SetUp() override {
    EditorScreen::SetUp();
    if (IsSkipped()) return;
    mouse_x = mouse_y = 0;
    active_dialog = nullptr;
  }
  // GoogleTest calls this after a failed or skipped SetUp too. data_file is cleared because a test
  // may have pointed it at a local array that no longer exists by now.
  void TearDown() override {
    active_dialog = nullptr;
    data_file = nullptr;
    mouse_x = mouse_y = 0;
    EditorScreen::TearDown();
  }

  // Adds n attractors whose red value is their index (blue marks them).
  void add_attractors(int n) {
    // The red value stays with an attractor when rows are swapped, so get_r() later tells which
    // index it was added at. add_line answers 0 on success; a failure leaves this helper early
    // with fewer attractors added.
    for (int i = 0; i < n; ++i)
      ASSERT_EQ(test_document().add_line("GLOBAL,ATTRACT," + std::to_string(i) + ",0,200,1.0"), 0);
  }

  // Expects dp to point at text in the GUI's encoding, as it does for the edit fields and not for
  // lists or pictures.
  std::string text_of(const DIALOG& d) { return ascii_string(static_cast<const char*>(d.dp)); }
};

// ---------------------------------------------------------------------------
// Commit protocol, through the library's engine

// The name and description fields and the strength field of main_dialog.
class FieldDialog : public Controls {
 protected:
  // The copies sit at indices 0, 1 and 2 but keep the dp and dp3 pointers of the originals. They
  // therefore post the MAIN_ ids, not their own index, and typing into them writes to the text
  // buffers of main_dialog.
  void SetUp() override {
    Controls::SetUp();
    if (IsSkipped()) return;
    dialog_ = {main_dialog[MAIN_NAME], main_dialog[MAIN_DESCRIPTION], main_dialog[MAIN_STRENGTH],
               kEnd};
  }
  // Must not be resized while a Player runs on it, since the library holds the address of its
  // elements.
  std::vector<DIALOG> dialog_;
};

TEST_F(FieldDialog, FieldsTakeTheFontHeight) {
  Player p(dialog_.data(), -1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(dialog_[i].h, text_height(font)) << i;
}

// Typing arms the field's id without posting it; Enter turns the armed id into a posted one and
// disarms it. The focus stays where it was, so the user can go on editing the same field.
TEST_F(FieldDialog, EnterCommitsTheTypedField) {
  Player p(dialog_.data(), 0);
  p.key(KEY_A, 'a');
  EXPECT_EQ(armed_change, MAIN_NAME);
  EXPECT_EQ(posted_change(), 0);
  p.key(KEY_ENTER, '\r');
  EXPECT_EQ(posted_change(), MAIN_NAME);
  EXPECT_EQ(armed_change, 0);
  EXPECT_EQ(p.focus(), 0);
  EXPECT_EQ(text_of(dialog_[0]), "a");
}

TEST_F(FieldDialog, TabAfterTypingCommitsOnceAndLeavingUntypedPostsNothing) {
  Player p(dialog_.data(), 2);
  p.key(KEY_1, '1');
  p.key(KEY_2, '2');
  EXPECT_EQ(text_of(dialog_[2]), "12");
  EXPECT_EQ(posted_change(), 0);
  EXPECT_EQ(armed_change, MAIN_STRENGTH);

  p.key(KEY_TAB, '\t');
  // Which object comes next is left to the library's focus search, so the test asks only that the
  // field was left. Leaving is what posts the id here, through MSG_LOSTFOCUS.
  EXPECT_NE(p.focus(), 2);
  EXPECT_EQ(posted_change(), MAIN_STRENGTH);
  EXPECT_EQ(armed_change, 0);

  // Reading posted_change() does not take the id away. Without this the check after the second Tab
  // would still see MAIN_STRENGTH from the first one.
  pending_change.clear();  // applied, as the runner does
  const int before = p.focus();
  p.key(KEY_TAB, '\t');
  EXPECT_NE(p.focus(), before);
  EXPECT_EQ(posted_change(), 0);
  EXPECT_EQ(armed_change, 0);
}

// The arrow must reach the engine as an unused key, since that is what makes it move the focus.
// The two empty texts show that no character was typed on the way, neither in the field left nor
// in the one entered.
TEST_F(FieldDialog, UpArrowInATextFieldMovesTheFocusWithoutArming) {
  Player p(dialog_.data(), 1);
  p.key(KEY_UP, 0);
  EXPECT_EQ(p.focus(), 0);
  EXPECT_EQ(armed_change, 0);
  EXPECT_EQ(posted_change(), 0);
  EXPECT_TRUE(nav_key_seen);
  EXPECT_EQ(text_of(dialog_[0]), "");
  EXPECT_EQ(text_of(dialog_[1]), "");
  // Leaving the field it went to without typing posts nothing either.
  p.key(KEY_TAB, '\t');
  EXPECT_EQ(p.focus(), 1);
  EXPECT_EQ(posted_change(), 0);
}

// An arrow key leaves a number field just as Tab does, so a typed value is committed on this way
// out as well. The key itself adds nothing to the text, which stays "5".
TEST_F(FieldDialog, UpArrowLeavesANumberFieldAndCommitsIt) {
  Player p(dialog_.data(), 2);
  p.key(KEY_5, '5');
  p.key(KEY_UP, 0);
  EXPECT_NE(p.focus(), 2);
  EXPECT_EQ(posted_change(), MAIN_STRENGTH);
  EXPECT_EQ(text_of(dialog_[2]), "5");
}

// ---------------------------------------------------------------------------
// Key filters, one key at a time

struct KeyCase {
  const char* name;
  Proc proc;
  const char* before;
  // Cursor position before the key, stored in d2, where Allegro's edit procedure keeps it. It
  // decides several cases: '0' is refused at position 0 of "12" but accepted at position 1 of "1".
  int cursor;
  // Some rows pass 0 for a character that has no key of its own, so the field has to decide by the
  // character alone.
  int scancode;
  int character;
  const char* after;  // null: just the typed character
  int cursor_after;
  bool taken;   // the engine sees the key as used (else it moves the focus or closes)
  int armed;    // armed_change afterwards (the field's id is 15)
  int posted;   // pending_change afterwards
};

TEST_F(Controls, FieldsFilterEachKey) {
  // The integer filter takes digits, but no zero at cursor position 0, since that would be a
  // leading zero. The real filter also takes a point, even a second one, and a minus at position
  // 0. Number fields pass Home and End on unused, while the text field handles Home itself. A row
  // with armed 0 and taken true is a key that moved the cursor without changing the text.
  const KeyCase cases[] = {
      {"int: 0 first", d_int_field_proc, "", 0, KEY_0, '0', "", 0, false, 0, 0},
      {"int: 0 after a digit", d_int_field_proc, "1", 1, KEY_0, '0', "10", 2, true, 15, 0},
      {"int: 0 in front of digits", d_int_field_proc, "12", 0, KEY_0, '0', "12", 0, false, 0, 0},
      {"int: digit", d_int_field_proc, "", 0, KEY_7, '7', "7", 1, true, 15, 0},
      {"int: minus", d_int_field_proc, "", 0, KEY_MINUS, '-', "", 0, false, 0, 0},
      {"int: point", d_int_field_proc, "1", 1, KEY_STOP, '.', "1", 1, false, 0, 0},
      {"int: letter", d_int_field_proc, "1", 1, KEY_E, 'e', "1", 1, false, 0, 0},
      {"int: dotless i is no digit", d_int_field_proc, "1", 1, 0, 0x131, "1", 1, false, 0, 0},
      {"int: backspace", d_int_field_proc, "12", 2, KEY_BACKSPACE, 8, "1", 1, true, 15, 0},
      {"int: del", d_int_field_proc, "12", 0, KEY_DEL, 0, "2", 0, true, 15, 0},
      // Keys that only move the cursor leave the text as it was: nothing to commit.
      {"int: left", d_int_field_proc, "12", 2, KEY_LEFT, 0, "12", 1, true, 0, 0},
      {"int: right", d_int_field_proc, "12", 0, KEY_RIGHT, 0, "12", 1, true, 0, 0},
      {"int: home", d_int_field_proc, "12", 2, KEY_HOME, 0, "12", 2, false, 0, 0},
      {"int: end", d_int_field_proc, "12", 0, KEY_END, 0, "12", 0, false, 0, 0},
      {"int: tab", d_int_field_proc, "12", 2, KEY_TAB, '\t', "12", 2, false, 0, 0},
      {"int: up", d_int_field_proc, "12", 2, KEY_UP, 0, "12", 2, false, 0, 0},
      {"int: down", d_int_field_proc, "12", 2, KEY_DOWN, 0, "12", 2, false, 0, 0},
      {"int: escape", d_int_field_proc, "12", 2, KEY_ESC, 27, "12", 2, false, 0, 0},
      // Enter in a field nobody typed into rewrites nothing.
      {"int: enter, untyped", d_int_field_proc, "12", 2, KEY_ENTER, '\r', "12", 2, false, 0, 0},
      {"real: minus first", d_real_field_proc, "", 0, KEY_MINUS, '-', "-", 1, true, 15, 0},
      {"real: minus in front", d_real_field_proc, "5", 0, KEY_MINUS, '-', "-5", 1, true, 15, 0},
      {"real: minus later", d_real_field_proc, "0", 1, KEY_MINUS, '-', "0", 1, false, 0, 0},
      {"real: 0 first", d_real_field_proc, "", 0, KEY_0, '0', "0", 1, true, 15, 0},
      {"real: point", d_real_field_proc, "0", 1, KEY_STOP, '.', "0.", 2, true, 15, 0},
      {"real: second point", d_real_field_proc, "1.", 2, KEY_STOP, '.', "1..", 3, true, 15, 0},
      {"real: letter", d_real_field_proc, "1", 1, KEY_E, 'e', "1", 1, false, 0, 0},
      {"real: home", d_real_field_proc, "1", 1, KEY_HOME, 0, "1", 1, false, 0, 0},
      {"real: tab", d_real_field_proc, "1", 1, KEY_TAB, '\t', "1", 1, false, 0, 0},
      {"real: enter, untyped", d_real_field_proc, "1", 1, KEY_ENTER, '\r', "1", 1, false, 0, 0},
      {"text: letter", d_text_field_proc, "", 0, KEY_E, 'e', "e", 1, true, 15, 0},
      {"text: home", d_text_field_proc, "ab", 2, KEY_HOME, 0, "ab", 0, true, 0, 0},
      {"text: up", d_text_field_proc, "ab", 2, KEY_UP, 0, "ab", 2, false, 0, 0},
      {"text: down", d_text_field_proc, "ab", 2, KEY_DOWN, 0, "ab", 2, false, 0, 0},
      {"text: page up", d_text_field_proc, "ab", 2, KEY_PGUP, 0, "ab", 2, false, 0, 0},
      {"text: page down", d_text_field_proc, "ab", 2, KEY_PGDN, 0, "ab", 2, false, 0, 0},
      {"text: tab", d_text_field_proc, "ab", 2, KEY_TAB, '\t', "ab", 2, false, 0, 0},
      {"text: enter, untyped", d_text_field_proc, "ab", 2, KEY_ENTER, '\r', "ab", 2, false, 0, 0},
      // A character whose high byte equals KEY_UP's scancode is typed, not
      // taken for the arrow key.
      {"text: U+5430", d_text_field_proc, "", 0, 0, 0x5430, nullptr, 1, true, 15, 0},
  };
  // One buffer serves all rows and is refilled for each. The text field rows use it as well, so
  // their texts have to fit a number field's size.
  char buffer[NUMBER_TEXT_SIZE];
  for (const KeyCase& k : cases) {
    SCOPED_TRACE(k.name);
    set_gui_text(buffer, sizeof buffer, k.before);
    // d1 is the length limit of the edit field and d2 its cursor. The change id is handed over by
    // address in dp3, borrowed here from the strength field, which is why the armed rows expect
    // that field's id.
    DIALOG d = object(k.proc, 10, 10, 160, 8, 0, 20, k.cursor, buffer, nullptr,
                      const_cast<int*>(static_cast<const int*>(main_dialog[MAIN_STRENGTH].dp3)));
    // These three are globals that outlive the row. An id left armed or posted by the row before
    // would be taken for the result of this key.
    pending_change.clear();
    armed_change = 0;
    nav_key_seen = false;
    EXPECT_EQ(deliver(d, k.scancode, k.character), k.taken);
    // The expected text cannot be written as a plain string for U+5430, so the buffer is read with
    // the Unicode calls: one character long, however many bytes it takes. Its high byte 0x54 is
    // 84, the value of KEY_UP, and no scancode accompanies it.
    if (k.after == nullptr) {  // the typed character itself
      ASSERT_EQ(ustrlen(buffer), 1);
      EXPECT_EQ(ugetat(buffer, 0), k.character);
    } else {
      EXPECT_EQ(ascii_string(buffer), k.after);
    }
    EXPECT_EQ(d.d2, k.cursor_after);
    EXPECT_EQ(armed_change, k.armed);
    EXPECT_EQ(posted_change(), k.posted);
  }
}

// A whole string typed into an empty field and what is left of it after the filter has refused
// some characters.
struct TypingCase {
  Proc proc;
  const char* typed;
  const char* shown;
};

TEST_F(Controls, NumberFieldsKeepSignsAndLeadingZerosOut) {
  // Refused characters are skipped and typing goes on behind them. "0012" loses both zeros, as
  // each arrives at position 0, and gives "12"; in "10" the zero comes after a digit and stays.
  // "1-2" drops the minus at position 1, and "--1" keeps the first minus only.
  const TypingCase cases[] = {
      {d_int_field_proc, "0012", "12"},   {d_int_field_proc, "10", "10"},
      {d_int_field_proc, "-3.5", "35"},   {d_real_field_proc, "-0.5", "-0.5"},
      {d_real_field_proc, "1-2", "12"},   {d_real_field_proc, "--1", "-1"},
      {d_real_field_proc, "1.2.3", "1.2.3"}, {d_real_field_proc, "2e5", "25"},
  };
  char buffer[NUMBER_TEXT_SIZE];
  for (const TypingCase& t : cases) {
    set_gui_text(buffer, sizeof buffer, "");
    // The same object takes the whole string, because its d2 carries the cursor from one key to
    // the next. dp3 stays null, so the field has no id to arm.
    DIALOG d = object(t.proc, 10, 10, 160, 8, 0, 20, 0, buffer);
    for (const char* p = t.typed; *p != '\0'; ++p) deliver(d, 0, *p);
    EXPECT_EQ(ascii_string(buffer), t.shown) << t.typed;
    // Without a change id nothing is armed or posted.
    EXPECT_EQ(armed_change, 0);
    EXPECT_EQ(posted_change(), 0);
  }
}

// The field calls its normalise function without arguments, so the count has to live outside the
// test. It is reset by the test before use.
int normalise_calls = 0;
void count_normalise() { ++normalise_calls; }

TEST_F(Controls, NumberFieldNormalisesOnLeavingAndAsksForARedraw) {
  char buffer[NUMBER_TEXT_SIZE];
  set_gui_text(buffer, sizeof buffer, "7");
  const void* id = main_dialog[MAIN_DEGREE].dp3;
  // dp2 holds the function that rewrites the text when the field is left, dp3 the change id.
  // Allegro's object has only void pointers for both, hence the casts.
  DIALOG with = object(d_int_field_proc, 10, 10, 160, 8, 0, 20, 1, buffer,
                       reinterpret_cast<void*>(count_normalise), const_cast<void*>(id));
  normalise_calls = 0;
  // Arms the id by hand in place of typing, so that the single MSG_LOSTFOCUS below shows both
  // effects of leaving: the normalise call and the post.
  armed_change = MAIN_DEGREE;
  const int r = with.proc(MSG_LOSTFOCUS, &with, 0);
  EXPECT_EQ(normalise_calls, 1);
  // The normalise function may have changed the text, so the field has to be drawn again. The
  // second field, which has no such function, asks for no redraw and leaves the count at 1.
  EXPECT_NE(r & D_REDRAW, 0);
  EXPECT_EQ(posted_change(), MAIN_DEGREE);
  EXPECT_EQ(armed_change, 0);

  DIALOG without = object(d_real_field_proc, 10, 10, 160, 8, 0, 20, 1, buffer);
  EXPECT_EQ(without.proc(MSG_LOSTFOCUS, &without, 0) & D_REDRAW, 0);
  EXPECT_EQ(normalise_calls, 1);
}

TEST_F(Controls, LeavingAFieldCommitsOnlyItsOwnArmedId) {
  DIALOG name = main_dialog[MAIN_NAME];
  // Another field's id is armed while the name field is left. It must be neither posted nor
  // disarmed, or the change typed in the description would be committed at the wrong moment or
  // lost.
  armed_change = MAIN_DESCRIPTION;
  name.proc(MSG_LOSTFOCUS, &name, 0);
  EXPECT_EQ(posted_change(), 0);
  EXPECT_EQ(armed_change, MAIN_DESCRIPTION);

  // A later post waits behind one not yet applied: both are applied, in
  // the order posted.
  pending_change.post(MAIN_STRENGTH);
  armed_change = MAIN_NAME;
  name.proc(MSG_LOSTFOCUS, &name, 0);
  // The whole queue is compared and not just one id: a post that replaced the waiting one would
  // lose the change to the strength field.
  EXPECT_EQ(pending_change.ids(), (std::vector<int>{MAIN_STRENGTH, MAIN_NAME}));
  EXPECT_EQ(armed_change, 0);
}

// A value the field shows rounded (the model holds 0.123456789012, the field
// "0.12345679") is rewritten only when the user really changed the text:
// keys that merely move the cursor, and typing that ends where it began,
// commit nothing. A changed text commits once, by Enter or by leaving.
TEST_F(FieldDialog, OnlyAChangedTextCommits) {
  struct Key {
    int scancode, character;
  };
  const Key left{KEY_LEFT, 0}, right{KEY_RIGHT, 0}, enter{KEY_ENTER, '\r'}, tab{KEY_TAB, '\t'},
      up{KEY_UP, 0}, five{KEY_5, '5'}, back{KEY_BACKSPACE, 8};
  // Each row is a sequence of keys starting at the end of the text. With {five, back} the text
  // grows to "0.123456795" and returns to "0.12345679", so it counts as unchanged; {back, up}
  // leaves "0.1234567" and must commit on leaving.
  const struct {
    const char* what;
    std::vector<Key> keys;
    int posted;
  } cases[] = {
      {"Enter", {enter}, 0},
      {"Tab", {tab}, 0},
      {"the arrow keys, then Tab", {left, left, right, tab}, 0},
      {"Up", {up}, 0},
      {"a digit typed and taken back, then Enter", {five, back, enter}, 0},
      {"a digit typed and taken back, then Tab", {five, back, tab}, 0},
      {"a digit, then Enter", {five, enter}, MAIN_STRENGTH},
      {"a digit, then Tab", {left, five, tab}, MAIN_STRENGTH},
      {"a digit removed, then Up", {back, up}, MAIN_STRENGTH},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Written through main_dialog, yet it is the text of dialog_[2] too, as both share the buffer.
    // It is set before the Player starts, so the field receives the focus with this text already
    // in place.
    set_gui_text(field_text(main_dialog, MAIN_STRENGTH), NUMBER_TEXT_SIZE, "0.12345679");
    // The text has ten characters, so 10 puts the cursor behind the last one. Backspace then
    // removes the 9, and a digit is appended unless the row moves left first.
    dialog_[2].d2 = 10;
    pending_change.clear();
    armed_change = 0;
    // A new Player for each row starts the dialog afresh with the focus on the strength field,
    // wherever the last row left it. It is destroyed after the checks, so shutting down cannot
    // influence them.
    Player p(dialog_.data(), 2);
    for (const Key& k : c.keys) p.key(k.scancode, k.character);
    EXPECT_EQ(posted_change(), c.posted);
    EXPECT_EQ(armed_change, 0);
    // Holds for both outcomes: a committed text is no longer pending, and one typed back to its
    // beginning never needs committing.
    EXPECT_FALSE(field_holds_typed_text());
  }
}

// A field holds typed work from the first key that changes its text until
// it commits or drops it; every change of that text is news for whoever
// keeps a copy of the work.
TEST_F(FieldDialog, TypedTextIsKnownUntilCommittedOrDropped) {
  Player p(dialog_.data(), 0);
  EXPECT_FALSE(field_holds_typed_text());
  // The revision is compared for being different only. Nothing here relies on its starting value
  // or on how far it moves with one change.
  const unsigned long start = typed_text_revision();
  p.key(KEY_A, 'a');
  EXPECT_TRUE(field_holds_typed_text());
  const unsigned long one = typed_text_revision();
  EXPECT_NE(one, start);
  p.key(KEY_LEFT, 0);
  EXPECT_EQ(typed_text_revision(), one) << "the text is as it was";
  p.key(KEY_B, 'b');
  EXPECT_NE(typed_text_revision(), one);
  // Left moved the cursor in front of the 'a', so the 'b' went in before it. This proves the key
  // was really handled although the revision stayed the same.
  EXPECT_EQ(text_of(dialog_[0]), "ba");

  // Dropping disarms the field and posts nothing, while the focus stays. The next key that changes
  // the text therefore starts typed work again, as the 'c' below shows.
  drop_typed_field();
  EXPECT_FALSE(field_holds_typed_text());
  EXPECT_EQ(armed_change, 0);
  EXPECT_TRUE(pending_change.empty()) << "dropped, not posted";

  p.key(KEY_C, 'c');
  EXPECT_TRUE(field_holds_typed_text());
  const unsigned long typed = typed_text_revision();
  EXPECT_TRUE(post_typed_field());
  EXPECT_EQ(posted_change(), MAIN_NAME);
  // A commit moves the revision as well as a key does. Whoever keeps a copy of the typed work thus
  // notices that it is no longer pending.
  EXPECT_NE(typed_text_revision(), typed);
  EXPECT_FALSE(field_holds_typed_text());
  // The return value tells whether there was something to commit. A second call must not queue the
  // id again.
  EXPECT_FALSE(post_typed_field()) << "nothing left to commit";
  EXPECT_EQ(posted_change(), MAIN_NAME);
}

// ---------------------------------------------------------------------------
// Buttons

struct ButtonCase {
  const char* name;
  // A copy of the real table entry, so the row tests the procedure and the id that the dialog
  // itself uses.
  DIALOG source;
  // MSG_KEY activates a button without the pointer; MSG_CLICK goes through the library's loop for
  // a held mouse button.
  int msg;
  bool released_inside;  // MSG_CLICK: where the pointer is while the button is held
  int posted;
  bool closes;
};

TEST_F(Controls, ButtonsPostTheirIdWhenActivated) {
  // Posting and closing are separate. Cancel and the buttons without an id close their dialog with
  // nothing posted, and a chooser's OK posts the id of the main dialog's button, such as
  // MAIN_TYPE. A click whose pointer has left the button does neither.
  const ButtonCase cases[] = {
      {"list button, key", main_dialog[MAIN_ADD], MSG_KEY, false, MAIN_ADD, true},
      {"list button, click", main_dialog[MAIN_DELETE], MSG_CLICK, true, MAIN_DELETE, true},
      {"list button, click taken back", main_dialog[MAIN_DELETE], MSG_CLICK, false, 0, false},
      {"chooser OK, key", type_dialog[CHOOSER_OK], MSG_KEY, false, MAIN_TYPE, true},
      {"chooser OK, click", colour_dialog[COLOUR_OK], MSG_CLICK, true, MAIN_COLOUR, true},
      {"chooser Cancel, key", type_dialog[CHOOSER_CANCEL], MSG_KEY, false, 0, true},
      {"change button without id", main_dialog[MAIN_TYPE], MSG_CLICK, true, 0, true},
      {"beside button without id", save_changes_dialog[SAVE_CHANGES_SAVE], MSG_KEY, false, 0, true},
  };
  for (const ButtonCase& b : cases) {
    SCOPED_TRACE(b.name);
    // Position and size are overwritten below, and on the shared table entry that would change the
    // dialog for later rows.
    DIALOG d = b.source;
    d.x = 200;
    d.y = 200;
    d.w = 60;
    d.h = 20;
    pending_change.clear();
    int r = 0;
    if (b.msg == MSG_CLICK) {
      // The button covers x from 200 to 259 and y from 200 to 219, so 210 lies on it and 100 to
      // the left of it.
      mouse_x = b.released_inside ? 210 : 100;
      mouse_y = 205;
      // Allegro's button procedure loops on MSG_CLICK while the mouse button is down and judges by
      // the pointer when it comes up. The object has to stay alive across the call below, so it
      // must not become an unnamed temporary.
      const HeldInput held = HeldInput::left_button();
      r = d.proc(MSG_CLICK, &d, 1);
    } else {
      r = d.proc(b.msg, &d, 0);
    }
    EXPECT_EQ(posted_change(), b.posted);
    EXPECT_EQ((r & D_CLOSE) != 0, b.closes);
  }
}

// Every object of main_dialog that can post a change id posts its own index
// (and the choosers' OK buttons the index of the button that opened them),
// so that no field or button can pass for another. Fields are typed into
// and left; buttons are pressed by key. Objects that post nothing are in
// the table too: a stray id on any of them shows.
TEST_F(Controls, EveryMainDialogControlPostsItsOwnIndex) {
  const Proc fields[] = {d_text_field_proc, d_int_field_proc, d_real_field_proc};
  // Collects the indices in table order, since the loop counts upwards. The comparison below
  // therefore catches a control that stopped posting as well as one that began to.
  std::vector<int> posting;
  for (int i = 0; i < MAIN_OBJECT_COUNT; ++i) {
    SCOPED_TRACE(::testing::Message() << "main_dialog object " << i);
    DIALOG d = main_dialog[i];
    // Objects are sorted by their procedure, not by index, so a new field or button in main_dialog
    // is tested without a change to the loop. It still has to be added to the expected list.
    const bool field = std::find(std::begin(fields), std::end(fields), d.proc) != std::end(fields);
    const bool button = d.proc == d_button_right_proc || d.proc == d_button_below_proc ||
                        d.proc == d_change_button_proc;
    if (!field && !button) {
      EXPECT_EQ(d.dp3, nullptr) << "a change id on an object that cannot post it";
      continue;
    }
    pending_change.clear();
    armed_change = 0;
    if (field) {
      // Chosen so that the field accepts it as the first character: the number fields refuse 'a',
      // and '0' would be refused by an integer field at position 0.
      const int character = d.proc == d_text_field_proc ? 'a' : '1';
      ASSERT_TRUE(deliver(d, 0, character));
      d.proc(MSG_LOSTFOCUS, &d, 0);
    } else {
      d.proc(MSG_KEY, &d, 0);
    }
    // A button without an id of its own, such as the one at MAIN_TYPE, posts nothing and is passed
    // over here. The comparison after the loop shows that it is meant to be missing.
    if (!pending_change.empty()) {
      EXPECT_EQ(posted_change(), i);
      posting.push_back(i);
    }
  }
  EXPECT_EQ(posting, (std::vector<int>{MAIN_NAME, MAIN_DESCRIPTION, MAIN_STRENGTH, MAIN_EXPONENT,
                                       MAIN_POS_X, MAIN_POS_Y, MAIN_EXTENT, MAIN_SIZE_Y, MAIN_SIZE,
                                       MAIN_ANGLE, MAIN_DEGREE, MAIN_X_UNIT, MAIN_ADD,
                                       MAIN_DUPLICATE, MAIN_DELETE}));

  // These ids are absent from the list above because the main dialog's buttons only open the
  // choosers. The change is posted when the chooser's OK is pressed, under the index of the button
  // that opened it.
  const struct {
    const char* name;
    const DIALOG& ok;
    int posted;
  } choosers[] = {
      {"type", type_dialog[CHOOSER_OK], MAIN_TYPE},
      {"mode", mode_dialog[CHOOSER_OK], MAIN_MODE},
      {"colour", colour_dialog[COLOUR_OK], MAIN_COLOUR},
      {"coefficients", poly_dialog[POLY_OK], MAIN_COEFFICIENTS},
      {"distance mode", distance_dialog[CHOOSER_OK], MAIN_DISTANCE},
      {"canvas size", canvas_size_dialog[CANVAS_SIZE_OK], MAIN_CANVAS_SIZE},
  };
  for (const auto& c : choosers) {
    SCOPED_TRACE(c.name);
    DIALOG d = c.ok;
    pending_change.clear();
    d.proc(MSG_KEY, &d, 0);
    EXPECT_EQ(posted_change(), c.posted);
  }
}

// ---------------------------------------------------------------------------
// Placement

struct PlacementCase {
  const char* name;
  Proc proc;
  bool with_text;
  // Extra gap for the label that places its link below: 20 + 8 + 2 + 40 = 70. The label under test
  // without it leaves the 2 pixels alone and gives 30.
  int d1;
  int own_w, own_h;      // expected size of the placing object
  int linked_x, linked_y;  // expected position of object 2
};

TEST_F(Controls, PlacementProceduresSizeThemselvesAndPlaceTheirLink) {
  // Five characters of the 8 x 8 font: 40 pixels.
  const std::string text = gui_string("words");
  // The expected numbers in the table are worked out from these two sizes. With another font the
  // test stops here and does not report a row of misleading positions.
  ASSERT_EQ(gui_strlen(text.c_str()), 40);
  ASSERT_EQ(text_height(font), 8);
  // A button is its text plus 8 pixels each way, 40 + 8 by 8 + 8, and a label adds 8 to the width
  // only. The link follows 8 pixels on: 10 + 48 + 8 = 66 to the right, 20 + 16 + 8 = 44 below. A
  // coordinate of 300 is one the procedure must leave alone. Without text the object keeps its 7
  // by 9, so the link goes to 10 + 7 + 8 = 25.
  const PlacementCase cases[] = {
      {"button right", d_button_right_proc, true, 0, 48, 16, 66, 300},
      {"button below", d_button_below_proc, true, 0, 48, 16, 300, 44},
      {"button beside", d_button_beside_proc, true, 0, 48, 16, 66, 20},
      {"label right", d_label_right_proc, true, 0, 48, 8, 66, 300},
      {"label beside", d_label_beside_proc, true, 0, 48, 8, 66, 20},
      {"label below with gap", d_label_below_proc, true, 40, 48, 8, 300, 70},
      {"label under", d_label_under_proc, true, 0, 48, 8, 10, 30},
      {"button without text", d_button_right_proc, false, 0, 7, 9, 25, 300},
  };
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The placing object names its target by index in d2, here 2. Index 0 means no link, which is
    // why a harmless box stands there and the target comes later.
    DIALOG dialog[] = {
        object(d_box_proc, 0, 0, 1, 1),
        object(c.proc, 10, 20, 7, 9, 0, c.d1, 2,
               c.with_text ? const_cast<char*>(text.c_str()) : nullptr),
        object(d_box_proc, 300, 300, 10, 10),
        kEnd,
    };
    // An index alone does not say which array it belongs to, so the dialog has to be made active
    // before MSG_START is sent by hand. init_dialog would otherwise see to that.
    active_dialog = dialog;
    dialog[1].proc(MSG_START, &dialog[1], 0);
    EXPECT_EQ(dialog[1].w, c.own_w);
    EXPECT_EQ(dialog[1].h, c.own_h);
    EXPECT_EQ(dialog[2].x, c.linked_x);
    EXPECT_EQ(dialog[2].y, c.linked_y);
    // Object 0 is not a link target here.
    EXPECT_EQ(dialog[0].x, 0);
    EXPECT_EQ(dialog[0].y, 0);
  }
}

TEST_F(Controls, PicturePlacesItsLinkBesideItAndWithoutLinkNothingMoves) {
  BITMAP* picture = create_bitmap(30, 12);
  ASSERT_NE(picture, nullptr);
  // Object 1 links to object 2; object 3 has 0 in d2 and thus no link. The picture's size replaces
  // the object's 0 by 0, and the link lands at 10 + 30 + 8 = 48.
  DIALOG dialog[] = {
      object(d_box_proc, 0, 0, 1, 1),
      object(d_picture_beside_proc, 10, 20, 0, 0, 0, 0, 2, picture),
      object(d_box_proc, 300, 300, 10, 10),
      object(d_button_beside_proc, 50, 60, 0, 0, 0, 0, 0, nullptr),
      kEnd,
  };
  active_dialog = dialog;
  dialog[1].proc(MSG_START, &dialog[1], 0);
  EXPECT_EQ(dialog[1].w, 30);
  EXPECT_EQ(dialog[1].h, 12);
  EXPECT_EQ(dialog[2].x, 48);
  EXPECT_EQ(dialog[2].y, 20);

  // Were the 0 taken for a real index, object 0 would be moved away from the corner.
  dialog[3].proc(MSG_START, &dialog[3], 0);
  EXPECT_EQ(dialog[0].x, 0);
  EXPECT_EQ(dialog[0].y, 0);
  EXPECT_EQ(dialog[2].x, 48);
  // The dialog object merely points at the picture and does not free it. The array is not used
  // after this.
  destroy_bitmap(picture);
}

// The chooser layout of the worked example: font height 8, every entry 40
// pixels wide, opened from the type button.
class Chooser : public Controls {
 protected:
  // The shared type_dialog receives pointers into ok_ and cancel_. These strings are members so
  // that they live as long as the test, and they must not be reassigned while the dialog uses
  // them.
  void SetUp() override {
    Controls::SetUp();
    if (IsSkipped()) return;
    ok_ = gui_string("abcde");
    cancel_ = gui_string("vwxyz");
    type_dialog[CHOOSER_OK].dp = &ok_[0];
    type_dialog[CHOOSER_CANCEL].dp = &cancel_[0];
    type_dialog[CHOOSER_LIST].dp = reinterpret_cast<void*>(rows);
  }

  // Follows Allegro's protocol for list callbacks: a negative index asks for the number of rows
  // through count, and any other index asks for that row's text. The string is static because the
  // library goes on using the returned pointer after the call.
  static char* rows(int index, int* count) {
    static std::string row = gui_string("row");
    if (index < 0) {
      *count = 10;
      return nullptr;
    }
    return &row[0];
  }

  struct Box {
    int x, y, w, h;
  };
  static void expect_box(const DIALOG& d, Box b, const char* what) {
    EXPECT_EQ(d.x, b.x) << what;
    EXPECT_EQ(d.y, b.y) << what;
    EXPECT_EQ(d.w, b.w) << what;
    EXPECT_EQ(d.h, b.h) << what;
  }

  std::string ok_, cancel_;
};

TEST_F(Chooser, TypeChooserLaysItselfOutAtTheTypeButton) {
  adjust_dialogs(kWidth, kHeight);
  // The chooser opens at the corner of the button that calls it. The two asserts pin that corner,
  // since the boxes below are written as plain numbers.
  const int x = main_dialog[MAIN_TYPE].x, y = main_dialog[MAIN_TYPE].y;
  ASSERT_EQ(x, 103);
  ASSERT_EQ(y, 120);
  // Opening turns object 0 from the content box into the frame, and closing turns it back. A
  // second round would show a frame that had grown by another margin or objects that had drifted.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "first opening" : "second opening");
    position_dialog(type_dialog, x, y);
    DIALOG_PLAYER* player = init_dialog(type_dialog, -1);
    // Cancel follows OK at 103 + 48 + 8 = 159, and the list starts at 120 + 16 + 8 = 144. The
    // content then spans x 103 to 303 and y 120 to 244, so a margin of 8 on each side gives a
    // frame at 95, 112 of 216 by 140.
    expect_box(type_dialog[CHOOSER_OK], {103, 120, 48, 16}, "OK");
    expect_box(type_dialog[CHOOSER_CANCEL], {159, 120, 48, 16}, "Cancel");
    expect_box(type_dialog[CHOOSER_LIST], {103, 144, 200, 100}, "list");
    expect_box(type_dialog[0], {95, 112, 216, 140}, "frame");
    // The frame opened the clipping to the whole bitmap.
    int cx1, cy1, cx2, cy2;
    get_clip_rect(gui_buffer, &cx1, &cy1, &cx2, &cy2);
    EXPECT_EQ(cx1, 0);
    EXPECT_EQ(cy1, 0);
    EXPECT_EQ(cx2, kWidth - 1);
    EXPECT_EQ(cy2, kHeight - 1);
    EXPECT_TRUE(get_clip_state(gui_buffer));
    shutdown_dialog(player);
    // Back to the content box.
    expect_box(type_dialog[0], {103, 120, 200, 124}, "content box");
  }
}

struct PushCase {
  const char* name;
  // The corner of the OK button, which is also the content's corner; the frame starts 8 pixels
  // further up and left.
  int x, y;            // where the opener puts the chooser
  int frame_x, frame_y;  // where its frame ends up
};

TEST_F(Chooser, FrameIsPushedBackInsideTheBitmap) {
  // The frame is 216 x 140; the OK button sits 8 pixels inside its corner.
  const PushCase cases[] = {
      {"inside", 300, 200, 292, 192},
      {"past the right edge", 700, 200, 799 - 216, 192},
      {"past the bottom", 300, 520, 292, 599 - 140},
      {"past the corner", 790, 590, 799 - 216, 599 - 140},
      {"before the top left", -40, -30, 0, 0},
  };
  for (const PushCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Opened again at the same place, the chooser must end up the same, so the shift of the first
    // opening may not add to the second.
    for (int round = 0; round < 2; ++round) {
      position_dialog(type_dialog, c.x, c.y);
      DIALOG_PLAYER* player = init_dialog(type_dialog, -1);
      expect_box(type_dialog[0], {c.frame_x, c.frame_y, 216, 140}, "frame");
      EXPECT_LE(type_dialog[0].x + type_dialog[0].w, 799);
      EXPECT_LE(type_dialog[0].y + type_dialog[0].h, 599);
      // Everything moved with the frame.
      EXPECT_EQ(type_dialog[CHOOSER_OK].x, c.frame_x + 8);
      EXPECT_EQ(type_dialog[CHOOSER_OK].y, c.frame_y + 8);
      // The list lies 24 pixels below the OK button: its height of 16 and a gap of 8.
      EXPECT_EQ(type_dialog[CHOOSER_LIST].y, c.frame_y + 8 + 24);
      shutdown_dialog(player);
    }
  }
}

TEST_F(Controls, ColourSlidersStackUnderTheButtons) {
  position_dialog(colour_dialog, 100, 100);
  DIALOG_PLAYER* player = init_dialog(colour_dialog, -1);
  // With a font height of 8 the buttons end at 116. The sliders, each 20 pixels high with a gap of
  // 8, then start at 124, 152 and 180.
  const int button_bottom = 100 + text_height(font) + 8;
  EXPECT_EQ(colour_dialog[COLOUR_RED].y, button_bottom + 8);
  EXPECT_EQ(colour_dialog[COLOUR_GREEN].y, colour_dialog[COLOUR_RED].y + 20 + 8);
  EXPECT_EQ(colour_dialog[COLOUR_BLUE].y, colour_dialog[COLOUR_GREEN].y + 20 + 8);
  EXPECT_EQ(colour_dialog[COLOUR_RED].w, 255);
  shutdown_dialog(player);
}

// ---------------------------------------------------------------------------
// Presenting during the library's own loops

class Presenting : public Chooser {
 protected:
  // Buffer, screen and pointer each get a colour of their own, so a single pixel tells where it
  // was copied from.
  void SetUp() override {
    Chooser::SetUp();
    if (IsSkipped()) return;
    buffer_colour_ = makecol(0, 0, 150);
    screen_colour_ = makecol(90, 0, 0);
    pointer_colour_ = makecol(0, 250, 0);
    saved_sprite_ = mouse_sprite;
    // As large as pointer_save, the bitmap that keeps what lies under the pointer. The checks can
    // then cover the pointer's first and last pixel.
    sprite_ = create_bitmap(pointer_save->w, pointer_save->h);
    ASSERT_NE(sprite_, nullptr);
    clear_to_color(sprite_, pointer_colour_);
    mouse_sprite = sprite_;
  }
  // The library's mouse_sprite is set back before the bitmap is destroyed, so that it never points
  // at freed memory. The scroll offsets are globals too and would shift the next test's
  // coordinates.
  void TearDown() override {
    mouse_sprite = saved_sprite_;
    if (sprite_ != nullptr) destroy_bitmap(sprite_);
    scroll_x = scroll_y = 0;
    Chooser::TearDown();
  }

  // To be called after the dialog was started, right before the message under test: whatever
  // differs from these two colours afterwards was drawn or copied by that message.
  void paint() {
    clear_to_color(gui_buffer, buffer_colour_);
    clear_to_color(screen, screen_colour_);
  }
  int count_on_screen(int colour) {
    int n = 0;
    for (int y = 0; y < screen->h; ++y)
      for (int x = 0; x < screen->w; ++x)
        if (getpixel(screen, x, y) == colour) ++n;
    return n;
  }

  int buffer_colour_ = 0, screen_colour_ = 0, pointer_colour_ = 0;
  BITMAP* saved_sprite_ = nullptr;
  BITMAP* sprite_ = nullptr;
};

TEST_F(Presenting, ChoiceListShowsTheFrameAreaWithThePointerAtOnce) {
  position_dialog(type_dialog, 300, 200);
  DIALOG_PLAYER* player = init_dialog(type_dialog, -1);
  ASSERT_EQ(type_dialog[0].x, 292);
  scroll_x = 10;
  scroll_y = 20;
  // The pointer over the frame, right of the Cancel button.
  mouse_x = 450;
  mouse_y = 180;
  paint();
  // The library sends MSG_DRAW like this from within its mouse loops, where the program's own
  // presenting step gets no turn. Drawing the list must therefore bring the picture to the screen
  // by itself.
  object_message(&type_dialog[CHOOSER_LIST], MSG_DRAW, 0);

  const int sw = sprite_->w, sh = sprite_->h;
  // Screen coordinates are buffer coordinates minus the scroll offsets, so the frame at 292, 192
  // appears at 282, 172. The copied area is wider and higher than the frame by one pointer size,
  // which lets a pointer overhanging the frame's right or bottom edge show whole.
  const int left = 292 - 10, top = 192 - 20, right = left + 216 + sw - 1, bottom = top + 140 + sh - 1;
  // Inside the copied area: what the buffer holds, the pointer included.
  EXPECT_EQ(getpixel(screen, left, top), buffer_colour_);
  EXPECT_EQ(getpixel(screen, right, bottom), buffer_colour_);
  EXPECT_EQ(getpixel(screen, 450, 180), pointer_colour_);
  EXPECT_EQ(getpixel(screen, 450 + sw - 1, 180 + sh - 1), pointer_colour_);
  const int list_x = type_dialog[CHOOSER_LIST].x - 10, list_y = type_dialog[CHOOSER_LIST].y - 20;
  // The same spot on both bitmaps: 100 + 10 and 50 + 20 add the scroll offsets to get from the
  // screen to the buffer.
  EXPECT_EQ(getpixel(screen, list_x + 100, list_y + 50),
            getpixel(gui_buffer, list_x + 110, list_y + 70));
  // Outside it: untouched.
  EXPECT_EQ(getpixel(screen, left - 1, top), screen_colour_);
  EXPECT_EQ(getpixel(screen, left, top - 1), screen_colour_);
  EXPECT_EQ(getpixel(screen, right + 1, bottom), screen_colour_);
  EXPECT_EQ(getpixel(screen, right, bottom + 1), screen_colour_);
  // The pointer is not left in the buffer.
  EXPECT_EQ(getpixel(gui_buffer, 460, 200), buffer_colour_);
  EXPECT_EQ(getpixel(gui_buffer, 460 + sw - 1, 200 + sh - 1), buffer_colour_);
  shutdown_dialog(player);
}

TEST_F(Presenting, NothingIsCopiedWhileTheGuiDrawsOnTheScreen) {
  position_dialog(type_dialog, 300, 200);
  DIALOG_PLAYER* player = init_dialog(type_dialog, -1);
  paint();
  gui_set_screen(screen);
  object_message(&type_dialog[CHOOSER_LIST], MSG_DRAW, 0);
  // Set back before the checks and the shutdown, as the GUI's target is a global that would
  // otherwise stay on the screen.
  gui_set_screen(gui_buffer);
  EXPECT_EQ(count_on_screen(buffer_colour_), 0);
  EXPECT_EQ(getpixel(screen, 460, 200), screen_colour_);
  shutdown_dialog(player);
}

TEST_F(Presenting, WithTheMainDialogActiveListsCopyNothing) {
  add_attractors(3);
  active_dialog = main_dialog;
  paint();
  send(main_dialog, MAIN_LIST, MSG_DRAW);
  // A copy, so that moving it leaves the chooser's table alone. The active dialog decides whether
  // something is shown, so even a chooser's list copies nothing while main_dialog is active.
  DIALOG chooser_list = type_dialog[CHOOSER_LIST];
  chooser_list.x = 500;
  chooser_list.y = 300;
  object_message(&chooser_list, MSG_DRAW, 0);
  // Compares the number of untouched pixels with the size of the whole screen, so a copy of any
  // place would be noticed.
  EXPECT_EQ(count_on_screen(screen_colour_), screen->w * screen->h);
  // The list did draw into the buffer.
  EXPECT_EQ(getpixel(gui_buffer, main_dialog[MAIN_LIST].x + 5, main_dialog[MAIN_LIST].y + 1),
            makecol(255, 255, 255));
}

TEST_F(Presenting, ColourSliderShowsTheSample) {
  position_dialog(colour_dialog, 100, 100);
  DIALOG_PLAYER* player = init_dialog(colour_dialog, -1);
  // A reference to the real object, because the slider's drawing has to find these colours in
  // colour_dialog itself.
  DIALOG& sample = colour_dialog[COLOUR_SAMPLE];
  sample.bg = makecol(10, 20, 30);
  sample.fg = makecol(0, 0, 0);
  paint();
  object_message(&colour_dialog[COLOUR_GREEN], MSG_DRAW, 0);
  // Nothing is scrolled in this test, so buffer and screen coordinates are the same. The message
  // went to the slider, yet the sample arrives as well, so the user sees the mixed colour while
  // dragging.
  EXPECT_EQ(getpixel(screen, sample.x + 10, sample.y + 10), makecol(10, 20, 30));
  // The slider itself came along.
  const DIALOG& green = colour_dialog[COLOUR_GREEN];
  EXPECT_EQ(getpixel(screen, green.x + 1, green.y + green.h / 2), getpixel(gui_buffer, green.x + 1, green.y + green.h / 2));
  EXPECT_NE(getpixel(screen, green.x + 1, green.y + green.h / 2), screen_colour_);

  // Another dialog's slider does not present.
  active_dialog = type_dialog;
  paint();
  object_message(&colour_dialog[COLOUR_GREEN], MSG_DRAW, 0);
  EXPECT_EQ(count_on_screen(screen_colour_), screen->w * screen->h);
  // Made active again before the shutdown, so the dialog is closed in the state in which it was
  // opened.
  active_dialog = colour_dialog;
  shutdown_dialog(player);
}

// ---------------------------------------------------------------------------
// Choice list callback

int selected_row = -99;
// Counts the calls, since the row number alone cannot tell a repeated report of the same row from
// no report.
int selection_calls = 0;
void note_selection(int row) {
  selected_row = row;
  ++selection_calls;
}

TEST_F(Chooser, ChoiceListReportsStartAndChangedSelection) {
  DIALOG list = type_dialog[CHOOSER_LIST];
  // dp3 of the choice list holds the function to call, not a change id as in the fields and
  // buttons. The list is a copy, so the chooser's own entry keeps its value.
  list.dp3 = reinterpret_cast<void*>(note_selection);
  list.d1 = 4;
  selection_calls = 0;
  // The selection is reported once at the start, so whatever depends on it is right before the
  // first key. The redraw lets the rest of the dialog show it.
  EXPECT_NE(list.proc(MSG_START, &list, 0) & D_REDRAW, 0);
  EXPECT_EQ(selection_calls, 1);
  EXPECT_EQ(selected_row, 4);

  EXPECT_NE(list.proc(MSG_CHAR, &list, KEY_DOWN << 8) & D_REDRAW, 0);
  EXPECT_EQ(selection_calls, 2);
  EXPECT_EQ(selected_row, 5);

  // A key that changes nothing calls nothing.
  EXPECT_EQ(list.proc(MSG_CHAR, &list, (KEY_A << 8) | 'a') & D_REDRAW, 0);
  EXPECT_EQ(selection_calls, 2);
}

// ---------------------------------------------------------------------------
// Message buttons

TEST_F(Controls, MessageButtonsForwardTheirMessage) {
  add_attractors(10);
  active_dialog = main_dialog;
  DIALOG& list = main_dialog[MAIN_LIST];
  // The list keeps the selected row in d1 and the first visible row in d2. Starting both at 5
  // leaves room to move either way.
  list.d1 = 5;
  list.d2 = 5;
  // Cleared so that the flag found set after the click can only come from the forwarded message.
  list.flags &= ~D_DIRTY;

  // The button answers D_O_K for itself, while the list's wish to be redrawn ends up as D_DIRTY on
  // the list. The result of the target is not passed on as the button's own.
  EXPECT_EQ(send(main_dialog, MAIN_LIST_SCROLL_UP, MSG_CLICK, 1), D_O_K);
  EXPECT_EQ(list.d2, 4);
  EXPECT_NE(list.flags & D_DIRTY, 0);  // the target asked to be redrawn

  // Space and Enter press the button as a click does; any other key is left unused for the engine.
  // The position goes from 4 to 5, then to 6, and stays there on 'a'.
  EXPECT_EQ(send(main_dialog, MAIN_LIST_SCROLL_DOWN, MSG_CHAR, (KEY_SPACE << 8) | ' '), D_USED_CHAR);
  EXPECT_EQ(list.d2, 5);
  EXPECT_EQ(send(main_dialog, MAIN_LIST_SCROLL_DOWN, MSG_CHAR, (KEY_ENTER << 8) | '\r'), D_USED_CHAR);
  EXPECT_EQ(list.d2, 6);
  EXPECT_EQ(send(main_dialog, MAIN_LIST_SCROLL_DOWN, MSG_CHAR, (KEY_A << 8) | 'a'), D_O_K);
  EXPECT_EQ(list.d2, 6);

  EXPECT_EQ(send(main_dialog, MAIN_LIST_MOVE_UP, MSG_CLICK, 1), D_O_K);
  EXPECT_EQ(list.d1, 4);
  // The attractor added at index 5 is now in row 4, so the forwarded message changed the document
  // and not only the selection.
  EXPECT_EQ(test_document().get(4)->get_r(), 5);
  EXPECT_EQ(send(main_dialog, MAIN_LIST_SCROLL_UP, MSG_WANTFOCUS), D_WANTFOCUS);
}

TEST_F(Controls, MessageButtonTakesItsPictureSizeAndDrawsByFocus) {
  BITMAP* normal = create_bitmap(24, 18);
  BITMAP* focused = create_bitmap(24, 18);
  ASSERT_TRUE(normal != nullptr && focused != nullptr);
  clear_to_color(normal, makecol(1, 2, 3));
  clear_to_color(focused, makecol(4, 5, 6));
  // The 5 by 5 given here is replaced by the pictures' 24 by 18 on MSG_START. dp is drawn without
  // the focus and dp2 with it.
  DIALOG d = object(d_message_button_proc, 50, 60, 5, 5, 0, 42, MSG_SCROLL_UP, normal, focused);
  d.proc(MSG_START, &d, 0);
  EXPECT_EQ(d.w, 24);
  EXPECT_EQ(d.h, 18);
  d.proc(MSG_DRAW, &d, 0);
  EXPECT_EQ(getpixel(gui_buffer, 60, 70), makecol(1, 2, 3));
  d.flags |= D_GOTFOCUS;
  d.proc(MSG_DRAW, &d, 0);
  EXPECT_EQ(getpixel(gui_buffer, 60, 70), makecol(4, 5, 6));

  // Without pictures: a filled rectangle one pixel larger than the object.
  DIALOG plain = object(d_message_button_proc, 100, 100, 10, 10);
  plain.fg = makecol(200, 0, 0);
  plain.bg = makecol(0, 0, 200);
  plain.proc(MSG_DRAW, &plain, 0);
  EXPECT_EQ(getpixel(gui_buffer, 105, 105), plain.bg);
  EXPECT_EQ(getpixel(gui_buffer, 110, 110), plain.fg);
  plain.flags |= D_GOTFOCUS;
  plain.proc(MSG_DRAW, &plain, 0);
  EXPECT_EQ(getpixel(gui_buffer, 105, 105), plain.fg);
  EXPECT_EQ(getpixel(gui_buffer, 110, 110), plain.bg);
  destroy_bitmap(normal);
  destroy_bitmap(focused);
}

// ---------------------------------------------------------------------------
// Attractor list

struct IndexCase {
  int attractors;
  // Selection and first visible row as they may be left over from a longer or empty list.
  int d1, d2;
  int want_d1, want_d2;
};

TEST_F(Controls, AttractorListKeepsItsRowsInsideTheList) {
  // An empty list has -1 for both. With three attractors -1 becomes row 0, and a row past the end
  // becomes row 2. The first visible row is not treated on its own: it stays 1 when the selection
  // was 3, but moves to 2 when the selection was 7.
  const IndexCase cases[] = {
      {0, 5, 5, -1, -1}, {0, -1, -1, -1, -1}, {3, -1, -1, 0, 0}, {3, 7, 1, 2, 2},
      {3, 3, 1, 2, 1},   {3, 1, 5, 1, 2},     {3, 2, 0, 2, 0},
  };
  DIALOG& list = main_dialog[MAIN_LIST];
  for (const IndexCase& c : cases) {
    test_document().clear();
    add_attractors(c.attractors);
    list.d1 = c.d1;
    list.d2 = c.d2;
    // Asking for the selection corrects both indices in the object before it answers, so a caller
    // can use the result as an index unless it is -1.
    EXPECT_EQ(send(main_dialog, MAIN_LIST, MSG_GET_SELECTION), c.want_d1)
        << c.attractors << " " << c.d1 << " " << c.d2;
    EXPECT_EQ(list.d2, c.want_d2);
  }
  // Without a document there is no selection either.
  list.dp = nullptr;
  // Both would be valid rows of the document just tested, so the -1 answers come from the missing
  // document.
  list.d1 = list.d2 = 1;
  EXPECT_EQ(send(main_dialog, MAIN_LIST, MSG_GET_SELECTION), -1);
  EXPECT_EQ(list.d2, -1);
  EXPECT_EQ(selected_attractor(), nullptr);
}

TEST_F(Controls, SelectedAttractorIsTheListsSelection) {
  EXPECT_EQ(selected_attractor(), nullptr);
  add_attractors(3);
  main_dialog[MAIN_LIST].d1 = 1;
  ASSERT_NE(selected_attractor(), nullptr);
  EXPECT_EQ(selected_attractor(), test_document().get(1));
}

struct ReleaseCase {
  int first_visible;
  // Rows are 25 pixels high and begin one pixel below the list's edge, under the outline. Pixel 25
  // is therefore still row 0 and 26 is row 1.
  int below_top;  // pointer, pixels below the list's top edge
  int selected;
};

TEST_F(Controls, ReleasingTheButtonOverARowSelectsIt) {
  add_attractors(3);
  DIALOG& list = main_dialog[MAIN_LIST];
  // The row is the first visible one plus (below_top - 1) / 25, kept within the list. For {1, 30}
  // that is 1 + 29 / 25 = 2; for {0, 149} it would be 5 and becomes the last row, 2; a pointer
  // above the list gives the first visible row.
  const ReleaseCase cases[] = {
      {0, 60, 2}, {0, 1, 0},  {0, 25, 0},  {0, 26, 1},  {0, 149, 2},
      {0, -30, 0}, {1, 30, 2}, {1, 5, 1},  {2, 1, 2},
  };
  for (const ReleaseCase& c : cases) {
    list.d1 = 0;
    list.d2 = c.first_visible;
    mouse_y = list.y + c.below_top;
    EXPECT_EQ(send(main_dialog, MAIN_LIST, MSG_LRELEASE, 0), D_REDRAW);
    EXPECT_EQ(list.d1, c.selected) << c.first_visible << " " << c.below_top;
    EXPECT_EQ(list.d2, c.first_visible);
  }
}

TEST_F(Controls, WheelScrollsByItsDeltaWithinTheList) {
  add_attractors(10);
  DIALOG& list = main_dialog[MAIN_LIST];
  // Start, wheel delta and expected first row. A positive delta scrolls towards the top: 3 - 2 =
  // 1, while 3 + 20 stops at 9. Even the last row may come to the top, and the list asks for a
  // redraw also when it did not move.
  const int cases[][3] = {{3, 2, 1}, {3, 5, 0}, {3, -4, 7}, {3, -20, 9}, {9, -1, 9}, {0, 0, 0}};
  for (const auto& c : cases) {
    list.d1 = 0;
    list.d2 = c[0];
    EXPECT_EQ(send(main_dialog, MAIN_LIST, MSG_WHEEL, c[1]), D_REDRAWME);
    EXPECT_EQ(list.d2, c[2]) << c[0] << " " << c[1];
  }
}

TEST_F(Controls, KeysScrollAndSelectTheFirstVisibleRow) {
  add_attractors(5);
  DIALOG& list = main_dialog[MAIN_LIST];
  list.d1 = 0;
  list.d2 = 2;
  EXPECT_EQ(send(main_dialog, MAIN_LIST, MSG_CHAR, KEY_UP << 8), D_USED_CHAR);
  EXPECT_EQ(list.d2, 1);
  EXPECT_EQ(send(main_dialog, MAIN_LIST, MSG_CHAR, KEY_DOWN << 8), D_USED_CHAR);
  EXPECT_EQ(send(main_dialog, MAIN_LIST, MSG_CHAR, KEY_DOWN << 8), D_USED_CHAR);
  EXPECT_EQ(list.d2, 3);
  EXPECT_EQ(list.d1, 0);  // scrolling leaves the selection
  // Space and Enter select the first visible row, since the arrows move the view and there is no
  // other cursor in the list.
  EXPECT_EQ(send(main_dialog, MAIN_LIST, MSG_CHAR, (KEY_SPACE << 8) | ' '), D_USED_CHAR);
  EXPECT_EQ(list.d1, 3);
  list.d2 = 4;
  EXPECT_EQ(send(main_dialog, MAIN_LIST, MSG_CHAR, (KEY_ENTER << 8) | '\r'), D_USED_CHAR);
  EXPECT_EQ(list.d1, 4);
  EXPECT_EQ(send(main_dialog, MAIN_LIST, MSG_CHAR, (KEY_A << 8) | 'a'), D_O_K);
  // The view already starts at the last of five rows, so it stays at 4, though the answer is the
  // same as for a real scroll.
  EXPECT_EQ(send(main_dialog, MAIN_LIST, MSG_SCROLL_DOWN), D_REDRAWME);
  EXPECT_EQ(list.d2, 4);
  EXPECT_EQ(send(main_dialog, MAIN_LIST, MSG_SCROLL_UP), D_REDRAWME);
  EXPECT_EQ(list.d2, 3);
  // The list never posts a change id.
  EXPECT_EQ(posted_change(), 0);
}

struct MoveCase {
  const char* name;
  int msg;
  int d1, d2;
  int result;
  int want_d1, want_d2;
  // On the first or last row both are equal, as nothing moves there.
  int moved_from, moved_to;  // the attractor that was at moved_from is now at moved_to
};

TEST_F(Controls, MovingUpAndDownSwapsAndFollowsTheAttractor) {
  // The view follows a selection that would leave it. Starting at row 0 it shows rows 0 to 5
  // whole, so moving row 4 down needs no scrolling, while row 5 becomes row 6 and the first
  // visible row 1. Moving up past the top takes the first row along, from 7 to 6. With no
  // neighbour to swap with the answer is D_O_K and no redraw.
  const MoveCase cases[] = {
      {"up inside the view", MSG_MOVE_UP, 9, 7, D_REDRAWME, 8, 7, 9, 8},
      {"up out of the view", MSG_MOVE_UP, 7, 7, D_REDRAWME, 6, 6, 7, 6},
      {"up on the first row", MSG_MOVE_UP, 0, 0, D_O_K, 0, 0, 0, 0},
      // 153 pixels show 6 whole rows.
      {"down inside the view", MSG_MOVE_DOWN, 4, 0, D_REDRAWME, 5, 0, 4, 5},
      {"down out of the view", MSG_MOVE_DOWN, 5, 0, D_REDRAWME, 6, 1, 5, 6},
      {"down on the last row", MSG_MOVE_DOWN, 9, 7, D_O_K, 9, 7, 9, 9},
  };
  DIALOG& list = main_dialog[MAIN_LIST];
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The moves change the order in the document, so each case starts from ten attractors whose
    // red values match their rows again.
    test_document().clear();
    add_attractors(10);
    list.d1 = c.d1;
    list.d2 = c.d2;
    EXPECT_EQ(send(main_dialog, MAIN_LIST, c.msg), c.result);
    EXPECT_EQ(list.d1, c.want_d1);
    EXPECT_EQ(list.d2, c.want_d2);
    // Checked in both directions: the two neighbours must have changed places, so no attractor is
    // overwritten or duplicated.
    EXPECT_EQ(test_document().get(c.moved_to)->get_r(), c.moved_from);
    EXPECT_EQ(test_document().get(c.moved_from)->get_r(), c.moved_to);
    EXPECT_EQ(test_document().count(), 10);
    EXPECT_EQ(posted_change(), 0);
  }
}

TEST_F(Controls, AttractorListDrawsRowsSelectionSwatchesAndText) {
  ASSERT_EQ(test_document().add_line("POINT,ATTRACT,255,128,0,1.0,1.0,0.3,0.6,0.7"), 0);
  ASSERT_EQ(test_document().add_line("GLOBAL,ABSORB,10,200,30,0.5"), 0);
  // Ten rows in all, more than the six that fit, so the drawing has to stop at the bottom edge,
  // which is checked further down.
  add_attractors(8);
  DIALOG& list = main_dialog[MAIN_LIST];
  list.d1 = 1;
  list.d2 = 0;
  // A colour that the list does not use, so a pixel of it proves that nothing was drawn there.
  const int outside = makecol(7, 7, 7);
  clear_to_color(gui_buffer, outside);
  // A clipping rectangle unlike the full bitmap, so the checks after the drawing can tell whether
  // the caller's one was restored or merely reset.
  set_clip_rect(gui_buffer, 1, 2, 790, 500);
  send(main_dialog, MAIN_LIST, MSG_DRAW);

  int cx1, cy1, cx2, cy2;
  get_clip_rect(gui_buffer, &cx1, &cy1, &cx2, &cy2);
  EXPECT_EQ(cx1, 1);
  EXPECT_EQ(cy1, 2);
  EXPECT_EQ(cx2, 790);
  EXPECT_EQ(cy2, 500);

  const int x = list.x, y = list.y, w = list.w, h = list.h;
  const int white = makecol(255, 255, 255), black = makecol(0, 0, 0), bar = makecol(255, 196, 0);
  EXPECT_EQ(getpixel(gui_buffer, x, y), black);  // no focus: black outline
  EXPECT_EQ(getpixel(gui_buffer, x + w - 1, y + h - 1), black);
  EXPECT_EQ(getpixel(gui_buffer, x + w, y + h), outside);
  // Row 0: white, its swatch; row 1: the selection bar, its swatch.
  // (Below the text line, so that long labels cannot hide the bar.)
  EXPECT_EQ(getpixel(gui_buffer, x + w - 3, y + 21), white);
  // The swatch shows the attractor's own colour inside a black border. Row 1 repeats the layout 25
  // pixels further down.
  EXPECT_EQ(getpixel(gui_buffer, x + 10, y + 10), makecol(255, 128, 0));
  EXPECT_EQ(getpixel(gui_buffer, x + 2, y + 10), black);
  EXPECT_EQ(getpixel(gui_buffer, x + w - 3, y + 25 + 21), bar);
  EXPECT_EQ(getpixel(gui_buffer, x + 1, y + 25 + 2), bar);
  EXPECT_EQ(getpixel(gui_buffer, x + 10, y + 25 + 10), makecol(10, 200, 30));
  // No data file: no icons.
  EXPECT_EQ(getpixel(gui_buffer, x + 31, y + 5), white);
  // Each row's text is written in black right of the icons.
  for (int row = 0; row < 2; ++row) {
    // Counts black pixels and compares no letters, so the check does not depend on the wording of
    // the labels. It starts at x + 80, to the right of swatch and icons, and stays clear of the
    // black outline.
    int dark = 0;
    for (int py = y + row * 25 + 2; py < y + row * 25 + 25; ++py)
      for (int px = x + 80; px < x + w - 2; ++px)
        if (getpixel(gui_buffer, px, py) == black) ++dark;
    EXPECT_GT(dark, 20) << "row " << row;
  }
  // Rows stop at the bottom edge: nothing below the box.
  for (int px = x; px < x + w; ++px) EXPECT_EQ(getpixel(gui_buffer, px, y + h), outside);

  // With the focus the outline is green.
  list.flags |= D_GOTFOCUS;
  send(main_dialog, MAIN_LIST, MSG_DRAW);
  EXPECT_EQ(getpixel(gui_buffer, x, y), makecol(128, 255, 128));
}

TEST_F(Controls, AttractorListShowsTheDataFileIconsThatArePictures) {
  ASSERT_EQ(test_document().add_line("POINT,ATTRACT,255,128,0,1.0,1.0,0.3,0.6,0.7"), 0);
  ASSERT_EQ(test_document().add_line("GLOBAL,ABSORB,10,200,30,0.5"), 0);
  BITMAP* type_icon = create_bitmap(20, 20);
  BITMAP* mode_icon = create_bitmap(20, 20);
  ASSERT_TRUE(type_icon != nullptr && mode_icon != nullptr);
  clear_to_color(type_icon, makecol(250, 0, 0));
  clear_to_color(mode_icon, makecol(0, 0, 250));
  // Each object begins as plain data without contents, which the list must not draw as an icon.
  // The additional last entry ends the array in the way Allegro marks the end of a data file.
  std::vector<DATAFILE> objects(DATA_OBJECT_COUNT + 1, DATAFILE{nullptr, DAT_DATA, 0, nullptr});
  objects[DATA_OBJECT_COUNT].type = DAT_END;
  objects[DATA_TYPE_ICON + CA_TYPE_POINT] = DATAFILE{type_icon, DAT_BITMAP, 0, nullptr};
  objects[DATA_MODE_ICON + CA_MODE_ATTRACT] = DATAFILE{mode_icon, DAT_BITMAP, 0, nullptr};
  // Points into the local vector, so it has to be cleared before the vector goes out of scope at
  // the end of the test.
  data_file = objects.data();

  DIALOG& list = main_dialog[MAIN_LIST];
  list.d1 = 0;
  list.d2 = 0;
  send(main_dialog, MAIN_LIST, MSG_DRAW);
  const int x = list.x, y = list.y;
  // Both icons are 20 pixels square, so 19 further on is their last pixel. The type icon starts at
  // x + 28 and the mode icon at x + 54, each 2 pixels below the top of its row.
  EXPECT_EQ(getpixel(gui_buffer, x + 28, y + 2), makecol(250, 0, 0));
  EXPECT_EQ(getpixel(gui_buffer, x + 28 + 19, y + 2 + 19), makecol(250, 0, 0));
  EXPECT_EQ(getpixel(gui_buffer, x + 54, y + 2), makecol(0, 0, 250));
  EXPECT_EQ(getpixel(gui_buffer, x + 54 + 19, y + 2 + 19), makecol(0, 0, 250));
  // Row 1: GLOBAL and ABSORB have no pictures in this data file.
  EXPECT_EQ(getpixel(gui_buffer, x + 35, y + 25 + 8), makecol(255, 255, 255));
  EXPECT_EQ(getpixel(gui_buffer, x + 60, y + 25 + 8), makecol(255, 255, 255));

  // Cleared before the bitmaps are destroyed, so the global does not lead to freed pictures.
  data_file = nullptr;
  destroy_bitmap(type_icon);
  destroy_bitmap(mode_icon);
}

TEST_F(Controls, EmptyListDrawsAnEmptyBox) {
  DIALOG& list = main_dialog[MAIN_LIST];
  send(main_dialog, MAIN_LIST, MSG_DRAW);
  // Drawing corrects the indices as well, so the selection is -1 after the first picture of an
  // empty list.
  EXPECT_EQ(list.d1, -1);
  EXPECT_EQ(getpixel(gui_buffer, list.x + 10, list.y + 10), makecol(255, 255, 255));
  // Each of these messages would move or select a row in a filled list. Here they give their usual
  // kind of answer, except that nothing can be moved, and both indices have to remain -1 so that
  // no row of an empty document is ever asked for.
  EXPECT_EQ(send(main_dialog, MAIN_LIST, MSG_MOVE_DOWN), D_O_K);
  EXPECT_EQ(send(main_dialog, MAIN_LIST, MSG_WHEEL, -3), D_REDRAWME);
  EXPECT_EQ(send(main_dialog, MAIN_LIST, MSG_CHAR, (KEY_SPACE << 8) | ' '), D_USED_CHAR);
  mouse_y = list.y + 40;
  send(main_dialog, MAIN_LIST, MSG_LRELEASE);
  EXPECT_EQ(list.d1, -1);
  EXPECT_EQ(list.d2, -1);
}

}  // namespace
