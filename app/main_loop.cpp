// The main loop and the dialog runner.
//
// Sections: [state] [runner] [one pass] [loop] [menu actions]
//
// The loop runs one dialog at a time. A dialog that closes hands its closing
// index to settle_pass, which decides what runs next: the main dialog, a
// chooser opened from it, the about dialog, or the question about unsaved
// changes. Menu actions cannot run another dialog while the menu's own
// dialog runs, so they only leave a wish in next_view and close the main
// dialog; the loop then carries the wish out.
#include "app/main_loop.h"

#include <allegro.h>

#include <chrono>

#include "app/app_init.h"
#include "app/document_title.h"
#include "app/exit_signals.h"
#include "app/file_flows.h"
#include "app/main_loop_internal.h"
#include "app/menu_actions.h"
#include "app/menus.h"
#include "app/paths.h"
#include "app/pointer_inside_window.h"
#include "app/recovery.h"
#include "app/screen_frame.h"
#include "app/settings.h"
#include "editor/canvas.h"
#include "editor/change_queue.h"
#include "editor/controls.h"
#include "editor/dialogs.h"
#include "editor/dispatcher.h"
#include "editor/edit_history.h"
#include "editor/gui_mode.h"
#include "editor/gui_state.h"
#include "editor/preview.h"

// ---------------------------------------------------------------------------
// [state]

bool quit_requested = false;
int next_view = VIEW_NONE;
int pending_action = ACTION_NONE;

LOOP_POSITION loop_position = {VIEW_NONE, nullptr, -1, -1};

namespace {

// The chooser of each view and the main_dialog button that opens it; the
// chooser opens with its first button on that button's corner.
struct Chooser {
  int view;
  DIALOG* dialog;
  int opener;
};
const Chooser kChoosers[] = {
    {VIEW_TYPE, type_dialog, MAIN_TYPE},
    {VIEW_MODE, mode_dialog, MAIN_MODE},
    {VIEW_COLOUR, colour_dialog, MAIN_COLOUR},
    {VIEW_POLY, poly_dialog, MAIN_COEFFICIENTS},
    {VIEW_DISTANCE, distance_dialog, MAIN_DISTANCE},
    {VIEW_CANVAS_SIZE, canvas_size_dialog, MAIN_CANVAS_SIZE},
};

const Chooser* chooser_of_view(int view) {
  for (const Chooser& c : kChoosers)
    if (c.view == view) return &c;
  return nullptr;
}

bool is_list_button(int object) {
  return object == MAIN_ADD || object == MAIN_DUPLICATE || object == MAIN_DELETE;
}

const Chooser* chooser_opened_by(int object) {
  for (const Chooser& c : kChoosers)
    if (c.opener == object) return &c;
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// [runner]

void apply_pending_change() { apply_posted_changes(); }

int edge_scroll_flags(int pointer_x, int pointer_y, int visible_w, int visible_h, bool home,
                      bool end, bool page_up, bool page_down) {
  int flags = 0;
  if (pointer_x < 20 || home) flags |= 4;
  if (pointer_x > visible_w - 20 || end) flags |= 1;
  if (pointer_y < 20 || page_up) flags |= 8;
  if (pointer_y > visible_h - 20 || page_down) flags |= 2;
  return flags;
}

namespace {

// True when object index of the dialog is there to take the focus.
bool can_take_focus(const DIALOG* dialog, int index) {
  if (index < 0) return false;
  for (int i = 0; dialog[i].proc != nullptr; ++i)
    if (i == index) return (dialog[i].flags & (D_HIDDEN | D_DISABLED)) == 0;
  return false;
}

// Starts a dialog with the focus on the object asked for, or on none. Left
// to itself the library gives a dialog started without a focus to the
// object that happens to lie under the pointer. The focus is settled after
// the objects' start, which shows and hides the rows of the field panel: a
// hidden field must not keep the keys.
DIALOG_PLAYER* start_dialog(DIALOG* dialog, int focus) {
  DIALOG_PLAYER* const player = init_dialog(dialog, -1);
  if (player == nullptr) return nullptr;
  if (player->focus_obj >= 0) {
    dialog[player->focus_obj].flags &= ~D_GOTFOCUS;
    player->focus_obj = -1;
  }
  if (can_take_focus(dialog, focus) &&
      (object_message(&dialog[focus], MSG_WANTFOCUS, 0) & D_WANTFOCUS) != 0) {
    dialog[focus].flags |= D_GOTFOCUS;
    player->focus_obj = focus;
  }
  return player;
}

// An idle editor waits for the window system rather than looking at the
// input sixty times a second: after this many frames in a row that copied
// nothing, with no key waiting, no button held, no scrolling and no change
// to apply (long enough for the library's double-click wait and a menu's
// opening delay to have passed). It looks again at least every
// kLongestWaitMs; an exit signal wakes it at once.
constexpr int kQuietFramesBeforeWaiting = 30;
constexpr int kLongestWaitMs = 500;

bool frame_was_quiet(bool drawn) {
  return !drawn && !keypressed() && mouse_b == 0 && scroll_flags == 0 && pending_change.empty();
}

}  // namespace

int closing_focus = -1;

int run_dialog(DIALOG* dialog, int focus) {
  use_buffer_gui();
  DIALOG_PLAYER* player = start_dialog(dialog, focus);
  closing_focus = -1;
  if (player == nullptr) {
    use_screen_gui();
    return -1;
  }
  // The library clips the GUI bitmap to the screen's size when a dialog
  // starts. The buffer is larger than a small screen, and a dialog opened
  // in the part that only scrolling shows would not be drawn at all.
  set_clip_rect(gui_buffer, 0, 0, gui_buffer->w - 1, gui_buffer->h - 1);
  show_document_title();
  forget_shown_frame();
  int quiet_frames = 0;
  bool ended_from_outside = false;
  while (update_dialog(player)) {
    // A signal ends the editor without a question: the work goes to the
    // recovery copy on the way out.
    if (exit_signal() != 0) {
      ended_from_outside = true;
      break;
    }
    // A close asked for while something modal ran (a box, a render) waits
    // for it to end, and is answered here.
    if (!close_unavailable && close_requested && !modal_active) {
      quit_requested = true;
      ended_from_outside = true;
      break;
    }
    if (mouse_needs_poll()) poll_mouse();
    if (keyboard_needs_poll()) poll_keyboard();
    if (mode_w < buffer_w || mode_h < buffer_h)
      scroll_flags = edge_scroll_flags(mouse_x, mouse_y, mode_w, mode_h, key[KEY_HOME],
                                       key[KEY_END], key[KEY_PGUP], key[KEY_PGDN]);
    quiet_frames = frame_was_quiet(present_frame_changes()) ? quiet_frames + 1 : 0;
    if (quiet_frames < kQuietFramesBeforeWaiting) {
      rest(16);
    } else {
      const int waited = wait_for_input(kLongestWaitMs, exit_signal_fd());
      if (waited < 0) rest(16);
      // Input came: frames follow at the usual pace until it is dealt with.
      if (waited > 0) quiet_frames = 0;
    }
    apply_pending_change();
    show_document_title();
    follow_unsaved_mark();
  }
  use_screen_gui();
  const int result = ended_from_outside ? -1 : player->obj;
  // Whatever ends the dialog, a value typed into a field goes into the
  // document first - except Escape, which gives the field its stored value
  // back.
  if (ended_from_outside || player->obj >= 0)
    post_typed_field();
  else
    drop_typed_field();
  closing_focus = player->focus_obj;
  shutdown_dialog(player);
  return result;
}

// ---------------------------------------------------------------------------
// [one pass]

namespace {

// The answer to the unsaved-changes question, then the action that asked
// for it once the changes are saved or given up.
//
// Giving them up (Discard, or the window's close button) only lets the
// action go ahead; it does not make the document saved. The changes are
// gone once a new or opened document replaces them, or the editor ends;
// when the action does not happen after all (the file selector of an open
// is cancelled), the document on screen still has them and still counts as
// unsaved.
void settle_question(int result) {
  bool go_ahead = false;
  switch (result) {
    case SAVE_CHANGES_SAVE:
      flow_save();
      go_ahead = !document_unsaved();
      break;
    case SAVE_CHANGES_SAVE_AS:
      flow_save_as();
      go_ahead = !document_unsaved();
      break;
    case SAVE_CHANGES_DISCARD: go_ahead = true; break;
    default:
      // Cancel or Escape drop the action; the window's close button insists.
      if (close_requested)
        go_ahead = true;
      else
        quit_requested = false;
      break;
  }
  next_view = VIEW_MAIN;
  if (go_ahead) {
    switch (pending_action) {
      case ACTION_NEW: start_new_document(); break;
      case ACTION_OPEN: open_project(); break;
      case ACTION_OPEN_RECENT: open_pending_recent_project(); break;
      case ACTION_EXIT: next_view = VIEW_NONE; break;
      default: break;
    }
  }
  pending_action = ACTION_NONE;
}

void open_view(int view, DIALOG* dialog) {
  loop_position.view = view;
  loop_position.dialog = dialog;
}

}  // namespace

void settle_pass(int result) {
  DIALOG* const closed = loop_position.dialog;
  // The main dialog opens again with the focus where the user left it, so
  // that keys keep going to the object he chose - but not on a list button
  // he pressed: digits typed next for the new row, and the Enter after them,
  // would press it again.
  if (closed == main_dialog)
    loop_position.main_focus = is_list_button(result) ? -1 : closing_focus;
  loop_position.focus = -1;
  apply_pending_change();
  if (result == MAIN_RENDER && closed == main_dialog) {
    render_preview();
    loop_position.focus = MAIN_RENDER;
  }

  const int view = loop_position.view;
  if (view == VIEW_MAIN) {
    // A menu action closes the dialog through the menu (object 2) and has
    // already chosen the next view; anything else comes back here.
    if (result != MAIN_MENU) next_view = VIEW_MAIN;
    if (const Chooser* c = chooser_opened_by(result)) next_view = c->view;
  } else if (view == VIEW_SAVE_CHANGES) {
    settle_question(result);
  } else if (view == VIEW_ABOUT || chooser_of_view(view) != nullptr) {
    modal_active = false;
    next_view = VIEW_MAIN;
  }
  loop_position.view = VIEW_NONE;

  // The window's close button with changes unsaved asks first - unless it
  // was pressed while the question itself was shown, which gives them up.
  if (quit_requested && view != VIEW_SAVE_CHANGES && document_unsaved()) {
    close_requested = false;
    pending_action = ACTION_EXIT;
    next_view = VIEW_SAVE_CHANGES;
  }

  const int th = text_height(font);
  if (next_view == VIEW_NONE) {
    quit_requested = true;
    loop_position.dialog = nullptr;
  } else if (next_view == VIEW_SAVE_CHANGES) {
    // The question stands at the top-left corner: show it there.
    position_dialog(save_changes_dialog, 2 * th, 2 * th);
    scroll_x = 0;
    scroll_y = 0;
    open_view(VIEW_SAVE_CHANGES, save_changes_dialog);
    quit_requested = false;
  } else if (next_view == VIEW_ABOUT) {
    position_dialog(about_dialog, 2 * th, 2 * th);
    open_view(VIEW_ABOUT, about_dialog);
    // Enter closes it, as OK.
    loop_position.focus = ABOUT_OK;
    modal_active = true;
    quit_requested = false;
  } else if (const Chooser* c = chooser_of_view(next_view)) {
    position_dialog(c->dialog, main_dialog[c->opener].x, main_dialog[c->opener].y);
    open_view(c->view, c->dialog);
    modal_active = true;
    quit_requested = false;
  } else if (!quit_requested) {
    open_view(VIEW_MAIN, main_dialog);
    // Projects that have gone meanwhile show greyed.
    update_recent_menu();
    if (loop_position.focus < 0) loop_position.focus = loop_position.main_focus;
  }
  next_view = VIEW_NONE;
}

// ---------------------------------------------------------------------------
// [loop]

namespace {

// While a canvas tool key is held: the keys have come to the window since
// it went down (it has not lost the focus meanwhile, which lets go of every
// key), and no signal asks the editor to end.
bool tool_keys_come_here(bool pressed) {
  static unsigned long losses_at_press = 0;
  if (pressed) losses_at_press = keyboard_focus_losses();
  return exit_signal() == 0 && keyboard_focus_losses() == losses_at_press &&
         window_has_keyboard();
}

// While a drag on the canvas goes on: the window has kept the keyboard
// focus since the button went down, no signal or close button asks the
// editor to end, and the window system still holds the button. The library
// hears of a release a little after the window system: only a release it
// has not heard of for a while is taken for one that went elsewhere (another
// program took the pointer), and the window system is asked at most every
// kButtonLookMs.
constexpr int kButtonLookMs = 50;
constexpr int kReleaseUnheardMs = 200;

bool drag_still_here(int button, bool pressed) {
  typedef std::chrono::steady_clock wall;
  static unsigned long losses_at_press = 0;
  static wall::time_point last_look;
  static wall::time_point released_since;
  static bool released = false;
  const wall::time_point now = wall::now();
  if (pressed) {
    losses_at_press = keyboard_focus_losses();
    released = false;
    last_look = now - std::chrono::milliseconds(kButtonLookMs);
  }
  if (exit_signal() != 0 || (close_requested && !close_unavailable)) return false;
  if (keyboard_focus_losses() != losses_at_press) return false;
  if (now - last_look >= std::chrono::milliseconds(kButtonLookMs)) {
    last_look = now;
    const int held = window_system_buttons();
    if (held >= 0 && (held & button) == 0) {
      if (!released) released_since = now;
      released = true;
    } else {
      released = false;
    }
  }
  return !released || now - released_since < std::chrono::milliseconds(kReleaseUnheardMs);
}

}  // namespace

void prepare_editor() {
  keys_come_here = tool_keys_come_here;
  drag_goes_on = drag_still_here;
  show_waiting_frame = present_frame;
  clear_paths();
  start_selectors(shipped_language_folder());
  gui_fg_color = makecol(0, 0, 0);
  gui_mg_color = makecol(128, 128, 128);
  gui_bg_color = makecol(255, 255, 255);
  adjust_dialogs(buffer_w, buffer_h);
  adjust_menus();
  position_mouse(0, 0);
  // Nothing is unsaved yet, so this empties the document, makes it
  // 320 x 240 and creates the preview canvas.
  flow_new();
  loop_position = {VIEW_MAIN, main_dialog, -1, -1};
}

void run_main_loop() {
  while (!quit_requested && exit_signal() == 0) {
    int result = -1;
    if (loop_position.dialog != nullptr)
      result = run_dialog(loop_position.dialog, loop_position.focus);
    else
      quit_requested = true;
    // Nothing more is asked or opened once a signal came.
    if (exit_signal() != 0) {
      apply_pending_change();
      break;
    }
    settle_pass(result);
    follow_unsaved_mark();
  }
}

// ---------------------------------------------------------------------------
// [menu actions]

int flow_quit() {
  commit_typed_value();
  if (document_unsaved()) {
    pending_action = ACTION_EXIT;
    next_view = VIEW_SAVE_CHANGES;
  } else {
    next_view = VIEW_NONE;
  }
  return D_CLOSE;
}

int toggle_auto_render() {
  auto_render = !auto_render;
  options_menu[OPTIONS_AUTO_RENDER_ITEM].flags = auto_render ? D_SELECTED : 0;
  remember_auto_render(auto_render);
  return D_O_K;
}

int info_item() { return D_O_K; }

int open_about() {
  // The main dialog starts again behind the about box, and its fields then
  // show the stored values.
  commit_typed_value();
  next_view = VIEW_ABOUT;
  return D_CLOSE;
}
