// The editor's history of the document: recording, undo and redo, the
// saved state, and the keys that reach them from main_dialog.
#include "editor/edit_history.h"

#include <cstring>

#include "document/ca_list.h"
#include "editor/controls.h"
#include "editor/dispatcher.h"
#include "editor/error_box.h"
#include "editor/gui_state.h"
#include "editor/panel.h"
#include "editor/preview.h"
#include "editor/dialogs.h"

namespace {

CA_HISTORY history;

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
bool show_state(const CA_LIST_STATE& state, const CA_HISTORY_VIEW& view) {
  const int w = document.get_width();
  const int h = document.get_height();
  if (document.restore_state(state) != 0) return false;
  DIALOG& list = main_dialog[MAIN_LIST];
  list.d1 = view.selected;
  list.d2 = view.first_row;
  // The panel is about to show the restored values; what was typed into a
  // field and not committed belongs to a document that is gone.
  drop_typed_field();
  if (document.get_width() != w || document.get_height() != h) create_canvas_bitmap();
  refresh_panel();
  if (auto_render) render_preview();
  return true;
}

void report_no_memory() {
  critical_box_ascii("ERROR!", "not enough memory to rebuild the document", "for undo or redo",
                     "(click or press esc)", KEY_ESC);
}

}  // namespace

CA_HISTORY_VIEW list_view() {
  DIALOG& list = main_dialog[MAIN_LIST];
  // Asking the list first keeps its rows within the document, as the list
  // itself would before using them.
  list.proc(MSG_GET_SELECTION, &list, 0);
  return CA_HISTORY_VIEW{list.d1, list.d2};
}

void restart_history() { history.restart(document.capture_state()); }

bool record_edit(const CA_HISTORY_VIEW& before) {
  return history.commit(document.capture_state(&history.current()), before, list_view());
}

bool record_edit() { return record_edit(list_view()); }

void apply_posted_changes() {
  while (!pending_change.empty()) {
    const int change = pending_change.take();
    const CA_HISTORY_VIEW before = list_view();
    dt_apply_changes(change);
    record_edit(before);
  }
}

void commit_typed_value() {
  post_typed_field();
  apply_posted_changes();
}

bool work_unsaved() { return document_unsaved() || field_holds_typed_text(); }

unsigned long work_revision() { return history.revision() + typed_text_revision(); }

void follow_file_name_in(char* buffer, int size) {
  file_buffer = size > 4 ? buffer : nullptr;
  file_buffer_size = size;
}

void record_replacement(const CA_HISTORY_VIEW& before, const std::string& path_before) {
  history.commit_move(document.capture_state(&history.current()), before, list_view(), path_before);
}

bool replacement_undone() { return history.move_ahead(); }

bool replacement_done() { return history.move_behind(); }

namespace {

// One step of the history in either direction, shown; the file name follows
// a replacement.
bool step(bool back) {
  CA_HISTORY_VIEW view;
  std::string file = file_name_now();
  std::string* const name = file_buffer != nullptr ? &file : nullptr;
  const CA_LIST_STATE* const state = back ? history.undo(&view, name) : history.redo(&view, name);
  if (state == nullptr) return false;
  if (!show_state(*state, view)) {
    if (back) {
      history.redo(nullptr, name);
    } else {
      history.undo(nullptr, name);
    }
    report_no_memory();
    return false;
  }
  if (name != nullptr && file != file_name_now()) set_file_name(file);
  return true;
}

}  // namespace

CA_LIST_STATE work_state() {
  if (!field_holds_typed_text()) return history.current();
  // A copy takes the value, so that neither the document, its history nor
  // the text under the user's cursor changes.
  CA_LIST copy;
  if (copy.restore_state(document.capture_state(&history.current())) != 0) return history.current();
  dt_apply_field_to(copy, armed_change);
  return copy.capture_state(&history.current());
}

bool undo_edit() { return step(true); }

bool redo_edit() { return step(false); }

void mark_document_saved() { history.mark_saved(); }

bool document_unsaved() { return history.modified(); }

unsigned long document_revision() { return history.revision(); }

const CA_HISTORY& edit_history() { return history; }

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
