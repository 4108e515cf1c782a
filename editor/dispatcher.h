// The change dispatcher: carries a committed value from the dialogs into the
// document and the selected attractor, then re-renders the preview while
// automatic rendering is on.
#pragma once

// The line of a new attractor: a white POINT at the canvas centre.
extern const char* const default_attractor_line;

// Applies one change id (an index of main_dialog, see resources/dialogs.h).
// Unknown ids show an error banner.
void dt_apply_changes(int change_id);
