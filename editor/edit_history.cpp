// The one way into the document and its history: the door, recording, undo
// and redo, the saved state, and the keys that reach them from main_dialog.
//
// Sections: [the document and the door] [history] [keys]
#include "editor/edit_history.h"

#include <cstring>
#include <utility>

#include "document/ca_list.h"
#include "editor/change_queue.h"
#include "editor/controls.h"
#include "editor/dialogs.h"
#include "editor/edit_history_internal.h"
#include "editor/error_box.h"
#include "editor/gui_state.h"
#include "editor/panel.h"
#include "editor/preview.h"
#include "editor/selection.h"
#include "model/ca_text.h"

// ---------------------------------------------------------------------------
// [the document and the door]

namespace {

// The document itself. Nothing outside this file writes it: everyone else
// has the read-only `document`, and changes come through pass_door.
CA_LIST the_document;

CA_HISTORY history;

// Set while the door applies a change.
bool changing = false;

// The open live change: the row it changes and that attractor's exact line
// from before it began.
struct LIVE_CHANGE {
  bool open = false;
  int row = -1;
  std::string line_before;
};
LIVE_CHANGE live;

// The attractor of the live change back as it was, the change closed. The
// line goes in beside the changed attractor before that one goes, so that a
// line that cannot be made (no memory) leaves the document whole; then the
// history's last state, which holds the line too, is the way back.
void put_back_live() {
  if (!live.open) return;
  live.open = false;
  if (the_document.insert_line(live.row, live.line_before) == 0) {
    the_document.remove(live.row + 1);
  } else {
    the_document.restore_state(history.current());
  }
  live.line_before.clear();
}

// What every change passes: applied with the document itself, recorded by
// record (which says whether it added a step), and told to the shell. A
// change that did not go ahead is neither recorded nor told; one asked for
// while another is applied is refused. A live change still open is given up
// first: nothing is recorded on top of values that are no step.
bool pass_door(EDIT_KIND kind, const std::function<bool(CA_LIST&)>& change,
               const std::function<bool()>& record) {
  if (changing) return false;
  put_back_live();
  changing = true;
  const bool went_ahead = change(the_document);
  const bool recorded = went_ahead && record();
  changing = false;
  if (went_ahead && after_document_edit != nullptr) after_document_edit(kind, recorded);
  return recorded;
}

}  // namespace

const CA_LIST& document = the_document;

CA_LIST& test_document() { return the_document; }

void (*after_document_edit)(EDIT_KIND kind, bool recorded) = nullptr;

CA_HISTORY_VIEW list_view() {
  const DIALOG& list = main_dialog[MAIN_LIST];
  // The rows within the document, as the list itself keeps them before it
  // uses them; the list's own object is left as it is until then.
  const CA_LIST* const shown = static_cast<const CA_LIST*>(list.dp);
  CA_HISTORY_VIEW view{list.d1, list.d2};
  keep_list_rows_valid(shown != nullptr ? shown->count() : -1, view.selected, view.first_row);
  return view;
}

bool edit_document(EDIT_KIND kind, const std::function<bool(CA_LIST&)>& change,
                   const std::string* file_before) {
  if (changing) return false;
  const CA_HISTORY_VIEW before = list_view();
  return pass_door(kind, change, [&] {
    CA_LIST_STATE state = the_document.capture_state(&history.current());
    if (kind == EDIT_RESTORE && file_before != nullptr) {
      // Even when the document is the same: the file is another.
      history.commit_move(std::move(state), before, list_view(), *file_before);
      return true;
    }
    return history.commit(std::move(state), before, list_view());
  });
}

bool edit_attractor_live(int row, const std::function<bool(CA_LIST&)>& change) {
  if (changing || the_document.get(row) == nullptr) return false;
  if (live.open && live.row != row) return false;
  if (!live.open) {
    const CA_EXACT_NUMBERS exact;
    live.line_before = the_document.get_line(row);
    live.row = row;
    live.open = true;
  }
  changing = true;
  const bool changed = change(the_document);
  changing = false;
  return changed;
}

bool live_edit_open() { return live.open; }

void cancel_live_edit() {
  if (changing) return;
  put_back_live();
}

bool commit_live_edit(EDIT_KIND kind, const std::function<bool(CA_LIST&)>& change) {
  if (changing) return false;
  put_back_live();
  return edit_document(kind, change);
}

void start_document(const std::function<void(CA_LIST&)>& make) {
  pass_door(
      EDIT_START,
      [&](CA_LIST& d) {
        make(d);
        return true;
      },
      // Undo stops here: the document before belongs to another file.
      [] {
        history.restart(the_document.capture_state());
        return false;
      });
}

void restart_history() {
  start_document([](CA_LIST&) {});
}

int save_document(const char* path) {
  int result = -1;
  pass_door(
      EDIT_SAVE,
      [&](CA_LIST& d) {
        result = d.save(path);
        return true;
      },
      // A save is no step; what it saved counts as saved.
      [&] {
        if (result == 0) history.mark_saved();
        return false;
      });
  return result;
}

// ---------------------------------------------------------------------------
// [history]

namespace {

// The followed file name's buffer (follow_file_name_in).
char* file_buffer = nullptr;
int file_buffer_size = 0;

// The followed file name as the history keeps it: the GUI text's bytes.
std::string file_name_now() {
  if (file_buffer == nullptr) return std::string();
  return std::string(file_buffer, static_cast<size_t>(ustrsize(file_buffer)));
}

void set_file_name(const std::string& name) {
  if (file_buffer == nullptr) return;
  std::memset(file_buffer, 0, static_cast<size_t>(file_buffer_size));
  // Room for the terminator of any text format.
  const size_t room = static_cast<size_t>(file_buffer_size) - 4;
  std::memcpy(file_buffer, name.data(), name.size() < room ? name.size() : room);
}

// Puts the document, the list and everything that shows them back to a
// state of the history. False, with nothing changed, when the document
// could not be rebuilt.
bool show_state(CA_LIST& d, const CA_LIST_STATE& state, const CA_HISTORY_VIEW& view) {
  const int w = d.get_width();
  const int h = d.get_height();
  if (d.restore_state(state) != 0) return false;
  DIALOG& list = main_dialog[MAIN_LIST];
  list.d1 = view.selected;
  list.d2 = view.first_row;
  // The panel is about to show the restored values; what was typed into a
  // field and not committed belongs to a document that is gone.
  drop_typed_field();
  if (d.get_width() != w || d.get_height() != h) create_canvas_bitmap();
  refresh_panel();
  if (auto_render) render_preview();
  return true;
}

void report_no_memory() {
  critical_box_ascii("ERROR!", "not enough memory to rebuild the document", "for undo or redo",
                     "(click or press esc)", KEY_ESC);
}

// One step of the history in either direction, through the door and shown;
// the file name follows a restore.
bool step(bool back) {
  CA_HISTORY_VIEW view;
  std::string file = file_name_now();
  std::string* const name = file_buffer != nullptr ? &file : nullptr;
  bool no_memory = false;
  const bool stepped = pass_door(
      back ? EDIT_UNDO : EDIT_REDO,
      [&](CA_LIST& d) {
        const CA_LIST_STATE* const state =
            back ? history.undo(&view, name) : history.redo(&view, name);
        if (state == nullptr) return false;
        if (!show_state(d, *state, view)) {
          // Back where the history was, with the document as it was.
          if (back) {
            history.redo(nullptr, name);
          } else {
            history.undo(nullptr, name);
          }
          no_memory = true;
          return false;
        }
        return true;
      },
      // The history has moved already: moving is what records the step.
      [] { return true; });
  if (no_memory) report_no_memory();
  if (!stepped) return false;
  if (name != nullptr && file != file_name_now()) set_file_name(file);
  return true;
}

}  // namespace

void follow_file_name_in(char* buffer, int size) {
  file_buffer = size > 4 ? buffer : nullptr;
  file_buffer_size = size;
}

bool replacement_undone() { return history.move_ahead(); }

bool replacement_done() { return history.move_behind(); }

bool undo_edit() { return step(true); }

bool redo_edit() { return step(false); }

void mark_document_saved() { history.mark_saved(); }

bool document_unsaved() { return history.modified(); }

unsigned long document_revision() { return history.revision(); }

const CA_HISTORY& edit_history() { return history; }

// ---------------------------------------------------------------------------
// [keys]

int history_key(int scancode, int shifts) {
  if ((shifts & KB_CTRL_FLAG) == 0 || (shifts & KB_ALT_FLAG) != 0) return 0;
  const bool shift = (shifts & KB_SHIFT_FLAG) != 0;
  if (scancode == KEY_Z) return shift ? 1 : -1;
  if (scancode == KEY_Y && !shift) return 1;
  return 0;
}

namespace {

// The characters the keyboard gives Ctrl+Z and Ctrl+Y.
constexpr int kCtrlZ = 26;
constexpr int kCtrlY = 25;

}  // namespace

int history_key_as_pressed(int character, int* scancode) {
  if (scancode == nullptr) return character;
  const int step = history_key(*scancode, key_shifts);
  if (step < 0) {
    *scancode = KEY_Z;
    return kCtrlZ;
  }
  if (step > 0) {
    *scancode = KEY_Y;
    return kCtrlY;
  }
  // Ctrl+Shift+Y, or either letter with Alt too: not to be taken for a
  // history key when it is handled.
  if ((*scancode == KEY_Z || *scancode == KEY_Y) && (character == kCtrlZ || character == kCtrlY))
    return 0;
  return character;
}

void read_history_keys_as_pressed() { keyboard_ucallback = history_key_as_pressed; }

int history_step_of(int scancode, int character) {
  if (scancode == KEY_Z && character == kCtrlZ) return -1;
  if (scancode == KEY_Y && character == kCtrlY) return 1;
  return 0;
}

int d_history_keys_proc(int msg, DIALOG* d, int c) {
  if (msg == MSG_XCHAR) {
    const int step = history_step_of((c >> 8) & 0xff, c & 0xff);
    if (step == 0) return D_O_K;
    // The key is used even when there is nothing to undo: it has no other
    // meaning here.
    if (step < 0 ? undo_edit() : redo_edit()) return D_USED_CHAR | D_REDRAW;
    return D_USED_CHAR;
  }
  return d_yield_proc(msg, d, c);
}
