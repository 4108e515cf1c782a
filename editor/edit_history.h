// The one way into the document, and its history.
//
// The editor's one document is read by everyone through `document`, which
// is read-only. It is changed only here: every change - a change id applied
// by the dispatcher, a canvas tool, a row moved in the attractor list, the
// restore of a recovery copy, undo and redo, a new or opened document, a
// save - passes through one door in edit_history.cpp, which is the only
// place that holds the document itself. The door applies the change,
// records it in the history as one step (none when the document ended as it
// was), which decides the unsaved mark, and tells whoever watches
// (after_document_edit). A change cannot be applied without being recorded,
// nor recorded twice. The shell's dialog runner shows the mark in the window
// title and hands the document to the recovery copy at its next frame.
//
// The history counts the document as unsaved exactly while it differs from
// what was last saved (or made new, or opened). For anyone who keeps a copy
// of the document (recovery copies): the revision changes with every
// change, undo, redo, new document and open; document_unsaved() says whether
// the file on disk is behind.
#pragma once

#include <allegro.h>

#include <functional>
#include <string>

#include "document/ca_history.h"

class CA_LIST;

// The gradient document: exists before main and is destroyed after it.
// Read-only: see edit_document.
extern const CA_LIST& document;

// The kinds of change that pass the door.
enum EDIT_KIND {
  EDIT_CHANGE_ID,   // a committed value: dt_apply_changes with one change id
  EDIT_CANVAS_TOOL, // a canvas tool on the preview
  EDIT_ROW_MOVE,    // the attractor list moved the selected row up or down
  EDIT_RESTORE,     // a recovery copy brought back under its project's name
  EDIT_UNDO,        // one step back
  EDIT_REDO,        // one step forward
  EDIT_START,       // a new or opened document: the history starts again
  EDIT_SAVE         // a save, which gives empty texts the "." they are saved as
};

// The attractor list's selection and first visible row as the list itself
// would use them now.
CA_HISTORY_VIEW list_view();

// The door for a change of the document: calls change with the document
// itself, and unless it returns false (it changed nothing, or could not
// go ahead) records what it changed as one step, with the list's view from
// before and after it. For EDIT_RESTORE, file_before is the project's name
// from before (GUI text, as the followed file name buffer held it, see
// follow_file_name_in): the step carries the name and what counted as saved
// with it, so undo gives both back and redo brings the new name forward; the
// document counts as unsaved until it is saved. True when a step was added.
// A change asked for while another is being applied (from inside change) is
// refused: false, nothing done.
bool edit_document(EDIT_KIND kind, const std::function<bool(CA_LIST&)>& change,
                   const std::string* file_before = nullptr);

// Live changes. A change of one attractor that the user is still making - a
// drag on the preview - shows in the document at once, so that the
// preview, the panel and the list follow the pointer, but it is no step:
// the history, the unsaved mark and the revision (and so the recovery copy)
// stay as they were until it is committed, and a cancel leaves the document
// as it was before the change began. Any other change asked of the door
// while one is open cancels it first.
//
// Applies change to the document, as the door does, and records nothing;
// the first call keeps the attractor of row as it is (its exact line). False,
// with nothing done, for a row without an attractor, while the door applies
// another change, or while a live change of another row is open; also when
// change returns false.
bool edit_attractor_live(int row, const std::function<bool(CA_LIST&)>& change);

// Whether a live change is open.
bool live_edit_open();

// Puts the attractor back as it was before the live change began and closes
// the change; nothing is recorded. Nothing when none is open.
void cancel_live_edit();

// Closes the live change and passes change through the door as one step
// (edit_document with kind) from the document as it was before the live
// change began: the attractor is put back first, so that change sees what
// it would have seen without the live change. Without an open live change,
// just edit_document. True when a step was added.
bool commit_live_edit(EDIT_KIND kind, const std::function<bool(CA_LIST&)>& change);

// A new or opened document: make builds it in the document (emptied, loaded
// from a file), and the history starts again from it: it is where undo
// stops, and it counts as saved.
void start_document(const std::function<void(CA_LIST&)>& make);

// The document as it is now is where undo stops, and it counts as saved.
void restart_history();

// Saves the document under path (an 8-bit file name, CA_LIST::save); what it
// saved counts as saved from then on. 0 on success, -1 on failure.
int save_document(const char* path);

// Called by the door after every change it let through, with its kind and
// whether it added a step. Null: nobody is told.
extern void (*after_document_edit)(EDIT_KIND kind, bool recorded);

// The buffer that holds the document's file name (GUI text, size bytes):
// undo and redo of a restore (EDIT_RESTORE) change it with the document.
// The shell names its project path here before it restores.
void follow_file_name_in(char* buffer, int size);

// Whether a restore was undone and its document is now reached only by
// redo; whether the document now descends from a restore that undo could
// take back.
bool replacement_undone();
bool replacement_done();

// One step back or forward through the door: the document, the list's
// selection and scroll, the field panel, the canvas size, (when automatic)
// the preview and, for a restore, the file name as they were. Text typed
// into a field and not committed is dropped. False when there is no such
// step (or no memory to rebuild the document, after a box that says so).
bool undo_edit();
bool redo_edit();

// After a successful save: the document as it is now is what the file holds.
void mark_document_saved();

// The document differs from what was last saved, made new or opened.
bool document_unsaved();

// Changes with every change, undo, redo, new document and open.
unsigned long document_revision();

// The history itself, for tests and for whoever needs its counts.
const CA_HISTORY& edit_history();

// Which history key a key press is: -1 undo (Ctrl+Z), 1 redo (Ctrl+Y,
// Ctrl+Shift+Z), 0 neither. scancode and shifts as the library gives them
// (KB_CTRL_FLAG, KB_SHIFT_FLAG, KB_ALT_FLAG).
int history_key(int scancode, int shifts);

// Makes the library keep every history key as it was pressed: the library
// gives a key its modifiers only as they are when the key is handled, which
// may be after Ctrl came up again (a quick chord, keys pressed during a long
// render). From then on each key goes into the keyboard buffer with the
// step it meant at its press - undo as Ctrl+Z (character 26), redo as
// Ctrl+Y (character 25) - and Ctrl+Y or Ctrl+Z that meant neither without
// its character. Install once the keyboard is.
void read_history_keys_as_pressed();

// The library's keyboard_ucallback that does it: called as each key is
// pressed, with its character and scancode and the modifiers as they are.
int history_key_as_pressed(int character, int* scancode);

// The history step a key from the buffer asks for (scancode and character
// as the dialog engine gives them, after history_key_as_pressed): -1 undo,
// 1 redo, 0 none.
int history_step_of(int scancode, int character);

// main_dialog's idle object: the library's yield procedure, which also
// takes the undo and redo keys that no focused object used, so undo and
// redo work wherever the focus is; each chord counts once, however long
// after its press it is handled.
int d_history_keys_proc(int msg, DIALOG* d, int c);
