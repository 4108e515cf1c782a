// The change dispatcher: carries a committed value from the dialogs into the
// document and the selected attractor, through the edit history's one way in
// (editor/edit_history.h), then re-renders the preview while automatic
// rendering is on. Also the commit of typed values and the applying of
// posted change ids.
#pragma once

#include "document/ca_list_state.h"

class CA_LIST;

// The line of a new attractor: a white POINT at the canvas centre.
extern const char* const default_attractor_line;

// Applies one change id (an index of main_dialog, see editor/dialogs.h) as
// one step of the edit history. Unknown ids show an error banner.
void dt_apply_changes(int change_id);

// The value of a field of main_dialog (the document texts and the value
// rows) stored into list - a copy of the document with the same rows - as
// dt_apply_changes would store it into the document, with nothing drawn,
// rendered or shown. False for ids of no field, or when the selected row's
// attractor in list does not show that field.
bool dt_apply_field_to(CA_LIST& list, int change_id);

// Applies every posted change id (pending_change), oldest first: each is
// dt_apply_changes and so one step.
void apply_posted_changes();

// Commits the value typed into a field as Enter would, then applies every
// posted change: called before anything saves, copies, replaces or ends the
// document, and before a button acts on it, so that what the user typed is
// in the document first. A text the field's setter refuses gives the field
// its stored value back, as Escape would, and nothing else is lost.
void commit_typed_value();

// For whoever keeps a copy of the work (recovery copies). The same as
// document_unsaved and document_revision, except that text typed into a
// field and not yet committed counts as a change; and the state of the
// document as it would be with that text committed, without touching the
// document or the field - while nothing is typed, the history's current
// state, shared, which costs next to nothing to take.
bool work_unsaved();
unsigned long work_revision();
CA_LIST_STATE work_state();
