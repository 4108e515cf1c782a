// The editor's history of the one document: every change the user makes is
// recorded here as one step, undo and redo give the steps back, and the
// document counts as unsaved exactly while it differs from what was last
// saved (or made new, or opened).
//
// Whatever changes the document records the change right after it:
// the dialog runner after each applied change id, the canvas tools after
// a release, the attractor list after moving a row. A record that finds the
// document as it was adds no step.
//
// For anyone who keeps a copy of the document (recovery copies): the
// revision changes with every change, undo, redo, new document and open;
// document_unsaved() says whether the file on disk is behind.
#pragma once

#include <allegro.h>

#include <string>

#include "document/ca_history.h"

// The attractor list's selection and first visible row as the list itself
// would use them now.
CA_HISTORY_VIEW list_view();

// After a new document or an open: the document as it is now is where undo
// stops, and it counts as saved.
void restart_history();

// After something may have changed the document: adds one step when it did.
// before is the list's view from before the change (default: as it is now).
// True when a step was added.
bool record_edit(const CA_HISTORY_VIEW& before);
bool record_edit();

// Applies every posted change id (pending_change), oldest first: each goes
// to dt_apply_changes and becomes one step.
void apply_posted_changes();

// Commits the value typed into a field as Enter would, then applies every
// posted change: called before anything saves, copies, replaces or ends the
// document, and before a button acts on it, so that what the user typed is
// in the document first. A text the field's setter refuses gives the field
// its stored value back, as Escape would, and nothing else is lost.
void commit_typed_value();

// The buffer that holds the document's file name (GUI text, size bytes):
// undo and redo of a replacement (below) change it with the document. The
// shell names its project path here before it records a replacement.
void follow_file_name_in(char* buffer, int size);

// After the document was replaced by one brought back from elsewhere (a
// recovery copy) and the followed file name became that document's: one
// step, like record_edit, which also carries the file name - undo gives
// back path_before (GUI text, as the buffer held it) and what counted as
// saved with it, redo brings the replacement's name forward again. The
// document counts as unsaved until it is saved.
void record_replacement(const CA_HISTORY_VIEW& before, const std::string& path_before);

// Whether a replacement was undone and its document is now reached only by
// redo; whether the document now descends from a replacement that undo
// could take back.
bool replacement_undone();
bool replacement_done();

// One step back or forward: the document, the list's selection and scroll,
// the field panel, the canvas size, (when automatic) the preview and, for a
// replacement, the file name as they were. Text typed into a field and not
// committed is dropped. False when there is no such step (or no memory to
// rebuild the document, after a box that says so).
bool undo_edit();
bool redo_edit();

// After a successful save: the document as it is now is what the file holds.
void mark_document_saved();

// The document differs from what was last saved, made new or opened.
bool document_unsaved();

// Changes with every change, undo, redo, new document and open.
unsigned long document_revision();

// For whoever keeps a copy of the work (recovery copies). The same as
// document_unsaved and document_revision, except that text typed into a
// field and not yet committed counts as a change; and the state of the
// document as it would be with that text committed, without touching the
// document or the field - while nothing is typed, the history's current
// state, shared, which costs next to nothing to take.
bool work_unsaved();
unsigned long work_revision();
CA_LIST_STATE work_state();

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
