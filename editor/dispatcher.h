// The change dispatcher: carries a committed value from the dialogs into the
// document and the selected attractor, then re-renders the preview while
// automatic rendering is on.
#pragma once

class CA_LIST;

// The line of a new attractor: a white POINT at the canvas centre.
extern const char* const default_attractor_line;

// Applies one change id (an index of main_dialog, see editor/dialogs.h).
// Unknown ids show an error banner.
void dt_apply_changes(int change_id);

// The value of a field of main_dialog (the document texts and the value
// rows) stored into list - a copy of the document with the same rows - as
// dt_apply_changes would store it into the document, with nothing drawn,
// rendered or shown. False for ids of no field, or when the selected row's
// attractor in list does not show that field.
bool dt_apply_field_to(CA_LIST& list, int change_id);
