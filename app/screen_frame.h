// The runner's frame: the visible part of gui_buffer with the drawn pointer,
// on the screen. Only what changed since the last frame is copied - the
// rows the dialog drew anew, where the pointer was and is - and nothing at
// all while nothing changed, so that an idle editor costs next to nothing.
// The whole view is copied again after anything else drew on the screen
// (screen_drawn_elsewhere, editor/gui_mode.h), when the view scrolled, and
// at the first frame of every dialog.
#pragma once

// Shows one frame; true when it copied anything to the screen. gui_buffer
// is left as it was.
bool present_frame_changes();

// The next frame copies the whole view (a dialog starts).
void forget_shown_frame();

// Releases what the frames keep; before the library shuts down.
void free_shown_frame();
