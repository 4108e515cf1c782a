// Where the keys go in the running editor: the main dialog run by the dialog
// runner while a "hand" on another thread moves the pointer, clicks and
// types, the way a person does. The focus moves by a click, Tab or an arrow
// key only; the pointer merely resting on an object gives it nothing.
// Allegro's timer and keyboard run on a private Xvfb; a memory bitmap stands
// in for the screen (tests/editor_fixture.h).
#include <gtest/gtest.h>

#include <allegro.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "app/main_loop.h"
#include "app/main_loop_internal.h"
#include "document/ca_list.h"
#include "editor/controls.h"
#include "editor/edit_history.h"
#include "editor/gui_state.h"
#include "model/ca_global.h"
#include "model/ca_point.h"
#include "editor/dialogs.h"
#include "tests/editor_fixture.h"

namespace {

const auto* const xvfb_env = ::testing::AddGlobalTestEnvironment(new XvfbAllegro);

using Clock = std::chrono::steady_clock;

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The pointer in the middle of an object of a dialog, or at its right edge
// (where a click puts a field's cursor after its text).
void rest_pointer_on(const DIALOG* dialog, int object, bool right_edge = false) {
  const DIALOG& d = dialog[object];
  mouse_x = right_edge ? d.x + d.w - 2 : d.x + d.w / 2;
  mouse_y = d.y + d.h / 2;
}

// A person at the keyboard and mouse while the runner runs a dialog on the
// test's thread. The script starts once the dialog runs and has drawn;
// every action waits until the dialog has taken it. Once the script is done
// the hand presses Escape until the test says the dialog has closed, so that
// a dialog that ignores the script fails the test instead of hanging it.
class Hand {
 public:
  Hand(DIALOG* dialog, std::function<void(Hand&)> script)
      : dialog_(dialog), thread_([this, script] {
          if (!wait_for([this] { return active_dialog == dialog_; }, 5000)) return;
          sleep_ms(100);
          script(*this);
          while (!closed_) {
            press(KEY_ESC, 27);
            sleep_ms(200);
          }
        }) {}
  ~Hand() { dialog_closed(); }
  Hand(const Hand&) = delete;
  Hand& operator=(const Hand&) = delete;

  // The test's thread, once run_dialog has returned.
  void dialog_closed() {
    closed_ = true;
    if (thread_.joinable()) thread_.join();
  }

  void move_to(int object, bool right_edge = false) {
    rest_pointer_on(dialog_, object, right_edge);
    sleep_ms(100);  // several frames with the pointer there
  }

  // Presses and releases the left button over an object and waits out the
  // library's double-click detection. Every object clicked here takes the
  // focus: the button stays down until it has (a busy machine may let a
  // short press pass between two frames).
  void click(int object, bool right_edge = false) {
    move_to(object, right_edge);
    mouse_b = 1;
    DIALOG* const target = &dialog_[object];
    wait_for([target] { return (target->flags & D_GOTFOCUS) != 0; }, 3000);
    sleep_ms(40);
    mouse_b = 0;
    sleep_ms(400);
  }

  void press(int scancode, int character) {
    simulate_ukeypress(character, scancode);
    wait_for([] { return !keypressed(); }, 2000);
    sleep_ms(40);
  }

  void type(const std::string& ascii) {
    for (char c : ascii) press(0, static_cast<unsigned char>(c));
  }

  static bool wait_for(const std::function<bool()>& condition, int ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < deadline) {
      if (condition()) return true;
      sleep_ms(5);
    }
    return false;
  }

 private:
  DIALOG* const dialog_;
  std::atomic<bool> closed_{false};
  std::thread thread_;
};

class Focus : public EditorScreen {
 protected:
  void SetUp() override {
    EditorScreen::SetUp();
    if (IsSkipped()) return;
    auto_render = false;
    restart_history();
    close_requested = false;
    close_unavailable = false;
    quit_requested = false;
    mouse_x = mouse_y = 0;
    mouse_b = 0;
    clear_keybuf();
    active_dialog = nullptr;
  }
  void TearDown() override {
    mouse_x = mouse_y = 0;
    mouse_b = 0;
    restart_history();
    active_dialog = nullptr;
    closing_focus = -1;
    EditorScreen::TearDown();
  }

  // The default POINT, selected.
  static CA_POINT* add_point() {
    EXPECT_EQ(test_document().add_line("POINT,ATTRACT, 255,255,255, 1.0,1.0, 0.5,0.5, 0.1"), 0);
    main_dialog[MAIN_LIST].d1 = test_document().count() - 1;
    return static_cast<CA_POINT*>(test_document().get(test_document().count() - 1));
  }

  // Runs a dialog with the focus asked for while the hand follows the
  // script; the index that closed it.
  static int run(DIALOG* dialog, int focus, std::function<void(Hand&)> script) {
    Hand hand(dialog, std::move(script));
    const int result = run_dialog(dialog, focus);
    hand.dialog_closed();
    return result;
  }
  static int run_main(int focus, std::function<void(Hand&)> script) {
    return run(main_dialog, focus, std::move(script));
  }

  static std::string text_of(int object) { return text_of(main_dialog, object); }
  static std::string text_of(DIALOG* dialog, int object) {
    return ascii_string(field_text(dialog, object));
  }
};

// The user types a value, heads for the Delete button and presses Enter
// before he gets there. The button still held the focus from before; his
// click on the field took it.
TEST_F(Focus, EnterWithThePointerOverDeleteCommitsTheFocusedField) {
  CA_POINT* const point = add_point();
  const int result = run_main(MAIN_ADD, [](Hand& h) {
    h.click(MAIN_STRENGTH, true);
    for (int i = 0; i < 12; ++i) h.press(KEY_BACKSPACE, 8);
    h.type("0.4");
    h.move_to(MAIN_DELETE);
    h.press(KEY_ENTER, 13);
  });
  EXPECT_EQ(result, -1);  // closed by the hand's Escape, by no button
  ASSERT_EQ(test_document().count(), 1);
  EXPECT_EQ(test_document().get(0), point);
  EXPECT_DOUBLE_EQ(point->get_strength(), 0.4);
  EXPECT_EQ(text_of(MAIN_STRENGTH), "0.40000000");
  EXPECT_TRUE(document_unsaved());
  EXPECT_EQ(closing_focus, MAIN_STRENGTH);
}

// Passing over other objects takes the focus from nobody: the field keeps
// its typed text uncommitted until it really loses the focus.
TEST_F(Focus, AFieldDoesNotCommitWhenThePointerSlidesOff) {
  CA_POINT* const point = add_point();
  std::string text_after_sliding;
  int armed_after_sliding = -1, posted_after_sliding = -1;
  bool unsaved_after_sliding = true;
  const int result = run_main(-1, [&](Hand& h) {
    h.click(MAIN_STRENGTH, true);
    for (int i = 0; i < 12; ++i) h.press(KEY_BACKSPACE, 8);
    h.type("-");
    for (int object : {MAIN_STRENGTH_LABEL, MAIN_EXPONENT, MAIN_DELETE, MAIN_CANVAS, MAIN_LIST})
      h.move_to(object);
    text_after_sliding = text_of(MAIN_STRENGTH);
    armed_after_sliding = armed_change;
    posted_after_sliding = posted_change();
    unsaved_after_sliding = document_unsaved();
    // A click on another field is a real loss of the focus.
    h.click(MAIN_EXPONENT);
  });
  EXPECT_EQ(result, -1);
  EXPECT_EQ(text_after_sliding, "-");
  EXPECT_EQ(armed_after_sliding, MAIN_STRENGTH);
  EXPECT_EQ(posted_after_sliding, 0);
  EXPECT_FALSE(unsaved_after_sliding);
  // "-" reads as 0.
  EXPECT_DOUBLE_EQ(point->get_strength(), 0.0);
  EXPECT_EQ(text_of(MAIN_STRENGTH), "0.00000000");
  EXPECT_TRUE(document_unsaved());
  EXPECT_EQ(closing_focus, MAIN_EXPONENT);
}

// A dialog started without a focus gives it to nobody, also not to the
// button under the pointer; one started with the focus on a field that the
// panel hides for the selected type does the same.
TEST_F(Focus, NoObjectGetsTheFocusFromThePointerWhenTheDialogStarts) {
  struct Case {
    const char* name;
    int focus;
  };
  const Case cases[] = {{"no focus asked for", -1}, {"a hidden field asked for", MAIN_X_UNIT}};
  for (const Case& c : cases) {
    test_document().clear();
    clear_dialog_buffers();
    add_point();
    // Shown until the panel is filled for the POINT, as after a polynomial.
    main_dialog[MAIN_X_UNIT].flags &= ~D_HIDDEN;
    main_dialog[MAIN_X_UNIT_LABEL].flags &= ~D_HIDDEN;
    restart_history();
    rest_pointer_on(main_dialog, MAIN_ADD);
    const int result = run_main(c.focus, [](Hand& h) {
      h.type("5");
      h.press(KEY_ENTER, 13);
    });
    EXPECT_EQ(result, -1) << c.name;
    EXPECT_EQ(test_document().count(), 1) << c.name;
    EXPECT_EQ(text_of(MAIN_X_UNIT), "") << c.name;
    EXPECT_FALSE(document_unsaved()) << c.name;
    EXPECT_EQ(closing_focus, -1) << c.name;
  }
}

// A dialog of a button under the pointer, a disabled button, a text and an
// object that looks, in the dialog's first frame, at which objects carry
// the focus, then closes it.
struct FocusLook {
  static DIALOG* dialog;
  static int idles;
  static int focused;  // the one object with the focus flag; -1: none; -2: several
  static int proc(int msg, DIALOG*, int) {
    if (msg != MSG_IDLE) return D_O_K;
    if (++idles > 1) return D_CLOSE;
    focused = -1;
    for (int i = 0; dialog[i].proc != nullptr; ++i)
      if ((dialog[i].flags & D_GOTFOCUS) != 0) focused = focused == -1 ? i : -2;
    return D_O_K;
  }
};
DIALOG* FocusLook::dialog = nullptr;
int FocusLook::idles = 0;
int FocusLook::focused = 0;

// The focus asked for goes only to an object that is shown, enabled and
// wants it; otherwise no object has it, not even the one under the pointer.
TEST_F(Focus, ADialogStartsWithTheFocusAskedForOnlyWhereItCanGo) {
  static char ok[] = "OK", off[] = "Off", words[] = "words";
  static DIALOG dialog[] = {
      {d_button_proc, 10, 10, 60, 20, 0, 0, 0, 0, 0, 0, ok, nullptr, nullptr},
      {d_button_proc, 10, 40, 60, 20, 0, 0, 0, D_DISABLED, 0, 0, off, nullptr, nullptr},
      {d_text_proc, 10, 70, 60, 20, 0, 0, 0, 0, 0, 0, words, nullptr, nullptr},
      {FocusLook::proc, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr},
      {nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr},
  };
  struct Case {
    const char* what;
    int asked, focused;
  } const cases[] = {{"none asked for", -1, -1},
                     {"the button under the pointer", 0, 0},
                     {"a disabled button", 1, -1},
                     {"a text, which takes no focus", 2, -1},
                     {"past the end", 7, -1}};
  FocusLook::dialog = dialog;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rest_pointer_on(dialog, 0);
    FocusLook::idles = 0;
    FocusLook::focused = -3;
    run_dialog(dialog, c.asked);
    EXPECT_EQ(FocusLook::focused, c.focused);
    EXPECT_EQ(closing_focus, c.focused);
  }
}

// Emptied, the height field of the canvas-size chooser becomes 1 when it
// really loses the focus, and shows it; the pointer passing over other
// objects changes nothing. Back in the field the cursor stands after the 1.
TEST_F(Focus, AnEmptiedSizeFieldBecomesOneOnlyWhenLeftAndShowsIt) {
  const int black = makecol(0, 0, 0);
  set_dialog_color(canvas_size_dialog, black, makecol(255, 255, 255));
  set_gui_text(field_text(canvas_size_dialog, CANVAS_SIZE_WIDTH), NUMBER_TEXT_SIZE, "320");
  set_gui_text(field_text(canvas_size_dialog, CANVAS_SIZE_HEIGHT), NUMBER_TEXT_SIZE, "240");
  position_dialog(canvas_size_dialog, 100, 100);
  const DIALOG& height = canvas_size_dialog[CANVAS_SIZE_HEIGHT];
  // Black pixels where the height field shows its text (it shows no cursor
  // once it has lost the focus).
  auto ink = [&height, black] {
    int n = 0;
    for (int y = height.y; y < height.y + height.h; ++y)
      for (int x = height.x; x < height.x + height.w; ++x)
        if (getpixel(gui_buffer, x, y) == black) ++n;
    return n;
  };
  std::string after_sliding, after_leaving;
  int ink_left = -1;
  const int result = run(canvas_size_dialog, -1, [&](Hand& h) {
    h.click(CANVAS_SIZE_HEIGHT, true);
    for (int i = 0; i < 3; ++i) h.press(KEY_BACKSPACE, 8);
    for (int object : {1, 2, 3, 4, 5}) h.move_to(object);  // OK, Cancel, both width objects, the label
    after_sliding = text_of(canvas_size_dialog, CANVAS_SIZE_HEIGHT);
    h.click(CANVAS_SIZE_WIDTH);
    after_leaving = text_of(canvas_size_dialog, CANVAS_SIZE_HEIGHT);
    ink_left = ink();
    h.press(KEY_TAB, 9);  // back to the height field
    h.type("5");
  });
  EXPECT_EQ(result, -1);
  EXPECT_EQ(after_sliding, "");
  EXPECT_EQ(after_leaving, "1");
  EXPECT_GT(ink_left, 0);
  EXPECT_EQ(text_of(canvas_size_dialog, CANVAS_SIZE_HEIGHT), "15");
}

// The unsaved-changes question answers to the letters its buttons
// underline (S, a and D in English, either case); with no button focused
// Enter answers nothing, and Escape cancels.
TEST_F(Focus, TheQuestionAnswersToItsUnderlinedLetters) {
  struct Case {
    int scancode, character, result;
  };
  const Case cases[] = {{KEY_S, 's', SAVE_CHANGES_SAVE},       {KEY_A, 'a', SAVE_CHANGES_SAVE_AS},
                        {KEY_A, 'A', SAVE_CHANGES_SAVE_AS},    {KEY_D, 'd', SAVE_CHANGES_DISCARD},
                        {KEY_D, 'D', SAVE_CHANGES_DISCARD},    {KEY_ENTER, 13, -1}};
  for (const Case& c : cases) {
    const int th = text_height(font);
    position_dialog(save_changes_dialog, 2 * th, 2 * th);
    rest_pointer_on(save_changes_dialog, SAVE_CHANGES_DISCARD);
    const int result = run(save_changes_dialog, -1, [&c](Hand& h) {
      h.press(c.scancode, c.character);
    });
    EXPECT_EQ(result, c.result) << static_cast<char>(c.character);
  }
}

// ---------------------------------------------------------------------------
// A value typed and not committed

// Typed into a field, then Add clicked: both the value and the new row
// arrive, in that order, each its own step; the main dialog then opens
// with the focus on nothing, so the digits and the Enter typed next press
// nothing.
TEST_F(Focus, AValueTypedBeforeAddIsKeptAndAddIsNotPressedAgain) {
  CA_POINT* const point = add_point();
  restart_history();
  const int result = run_main(-1, [](Hand& h) {
    h.click(MAIN_STRENGTH, true);
    for (int i = 0; i < 12; ++i) h.press(KEY_BACKSPACE, 8);
    h.type("0.4");
    h.click(MAIN_ADD);
  });
  EXPECT_EQ(result, MAIN_ADD);
  loop_position = {VIEW_MAIN, main_dialog, -1, -1};
  settle_pass(result);
  ASSERT_EQ(test_document().count(), 2);
  EXPECT_EQ(test_document().get(0), point);
  EXPECT_DOUBLE_EQ(point->get_strength(), 0.4);
  EXPECT_EQ(edit_history().undo_steps(), 2u);
  EXPECT_EQ(loop_position.focus, -1);

  const int again = run_main(loop_position.focus, [](Hand& h) {
    h.type("5");
    h.press(KEY_ENTER, 13);
  });
  EXPECT_EQ(again, -1);
  EXPECT_EQ(test_document().count(), 2);
  modal_active = false;
  next_view = VIEW_NONE;
}

// The window's close button while a field holds a typed value: the value
// goes in and the question comes. Escape instead gives the field back its
// stored value.
TEST_F(Focus, TheCloseButtonCommitsATypedValueAndEscapeDropsIt) {
  add_point();
  test_document().set_name(u"Dawn");
  refresh_panel();
  restart_history();
  loop_position = {VIEW_MAIN, main_dialog, -1, -1};
  const int closed = run_main(-1, [](Hand& h) {
    h.click(MAIN_NAME, true);
    h.type("!");
    close_requested = true;
    // The runner answers it; the hand's Escape must not come first.
    Hand::wait_for([] { return quit_requested; }, 3000);
  });
  EXPECT_EQ(closed, -1);
  settle_pass(closed);
  EXPECT_EQ(test_document().get_name(), u"Dawn!");
  EXPECT_EQ(loop_position.view, VIEW_SAVE_CHANGES);
  EXPECT_EQ(pending_action, ACTION_EXIT);

  restart_history();
  close_requested = false;
  quit_requested = false;
  pending_action = ACTION_NONE;
  loop_position = {VIEW_MAIN, main_dialog, -1, -1};
  const int escaped = run_main(-1, [](Hand& h) {
    h.click(MAIN_NAME, true);
    h.type("?");
  });  // the hand's Escape ends it
  EXPECT_EQ(escaped, -1);
  EXPECT_FALSE(field_holds_typed_text());
  settle_pass(escaped);
  EXPECT_EQ(test_document().get_name(), u"Dawn!");
  EXPECT_FALSE(document_unsaved());
  EXPECT_EQ(loop_position.view, VIEW_MAIN);
  modal_active = false;
  next_view = VIEW_NONE;
}

// An arrow button beside the list acts at once, inside the dialog: a value
// typed before the click goes into the attractor it was typed for first,
// and undo takes the row move back before the value.
TEST_F(Focus, AValueTypedBeforeAListMoveGoesInFirst) {
  add_point();
  add_point();
  main_dialog[MAIN_LIST].d1 = 0;
  refresh_panel();
  restart_history();
  const std::string first_line = test_document().get_line(0);
  run_main(-1, [](Hand& h) {
    h.click(MAIN_STRENGTH, true);
    for (int i = 0; i < 12; ++i) h.press(KEY_BACKSPACE, 8);
    h.type("0.25");
    h.click(MAIN_LIST_MOVE_DOWN);
  });
  // The typed value went into row 0, whose attractor is row 1 now.
  EXPECT_DOUBLE_EQ(static_cast<CA_POINT*>(test_document().get(1))->get_strength(), 0.25);
  EXPECT_DOUBLE_EQ(static_cast<CA_POINT*>(test_document().get(0))->get_strength(), 1.0);
  EXPECT_EQ(edit_history().undo_steps(), 2u);
  ASSERT_TRUE(undo_edit());
  EXPECT_DOUBLE_EQ(static_cast<CA_POINT*>(test_document().get(0))->get_strength(), 0.25);
  ASSERT_TRUE(undo_edit());
  EXPECT_EQ(test_document().get_line(0), first_line);
}

// A value the field shows rounded is left exactly as stored when the user
// merely passes through the field with Enter, the arrow keys and Tab: no
// mark, and the step to redo stays.
TEST_F(Focus, PassingThroughAFieldRewritesNoValue) {
  CA_POINT* const point = add_point();
  point->set_strength(0.123456789012);
  refresh_panel();
  ASSERT_EQ(text_of(MAIN_STRENGTH), "0.12345679");
  restart_history();
  test_document().set_name(u"Dawn");
  record_edit();
  ASSERT_TRUE(undo_edit());
  ASSERT_EQ(edit_history().redo_steps(), 1u);
  run_main(-1, [](Hand& h) {
    h.click(MAIN_STRENGTH, true);
    h.press(KEY_ENTER, 13);
    h.press(KEY_LEFT, 0);
    h.press(KEY_RIGHT, 0);
    h.press(KEY_ENTER, 13);
    h.press(KEY_TAB, 9);
    h.press(KEY_UP, 0);
  });
  EXPECT_EQ(point->get_strength(), 0.123456789012);
  EXPECT_FALSE(document_unsaved());
  EXPECT_EQ(edit_history().redo_steps(), 1u);
}

// The main dialog opens again with the focus where the user left it: on the
// button he pressed, also after the chooser it opened - except the list's
// Add, Duplicate and Delete, which would take the digits and the Enter
// typed next.
TEST_F(Focus, TheMainDialogOpensAgainWithItsFocus) {
  add_point();
  struct Step {
    int closing_focus, result;
    DIALOG* next;
    int focus;
  };
  const Step steps[] = {
      {MAIN_ADD, MAIN_ADD, main_dialog, -1},
      {MAIN_DUPLICATE, MAIN_DUPLICATE, main_dialog, -1},
      {MAIN_DELETE, MAIN_DELETE, main_dialog, -1},
      {MAIN_RENDER, MAIN_RENDER, main_dialog, MAIN_RENDER},
      {MAIN_TYPE, MAIN_TYPE, type_dialog, -1},
      {CHOOSER_OK, CHOOSER_OK, main_dialog, MAIN_TYPE},
      {MAIN_STRENGTH, -1, main_dialog, MAIN_STRENGTH},
      {-1, -1, main_dialog, -1},
  };
  loop_position = {VIEW_MAIN, main_dialog, -1, -1};
  for (const Step& s : steps) {
    closing_focus = s.closing_focus;
    settle_pass(s.result);
    EXPECT_EQ(loop_position.dialog, s.next) << s.result;
    EXPECT_EQ(loop_position.focus, s.focus) << s.result;
  }
  modal_active = false;
  next_view = VIEW_NONE;
}

}  // namespace
