// The preview canvas: the document rendered into canvas_bitmap (owned by the
// shell), with the progress banner that lets the user stop a long render.
#pragma once

#include "document/ca_target.h"

// Wraps canvas_bitmap; the target of every preview render.
extern CA_TARGET canvas_target;

// Called at the start of every preview render, before anything is drawn. A
// render can take seconds, and the change that asked for it is already in
// the document: whoever keeps a copy of the document takes it here (the
// recovery copy). Null: nothing is called.
extern void (*before_preview_render)();

// Re-renders canvas_bitmap from the document, with the progress banner;
// an empty, cancelled or failed render leaves the empty-canvas picture.
// The close button is ignored meanwhile. Always 0.
int render_preview();

// Whether canvas_bitmap shows the whole picture of the document as it is:
// the last preview render was of this very document and completed (or the
// document has no attractors and the picture is the empty canvas). A live
// change of the door (editor/edit_history.h) makes it false while it lasts.
bool preview_is_current();

// Makes canvas_bitmap again at the document's size, showing the empty
// canvas, and puts the canvas control's view back to its start (-60, -40).
// -1 when that size cannot be made (more pixels than 4096 x 4096, a side
// below 1, or out of memory): the canvas is then absent and every preview
// render does nothing.
int create_canvas_bitmap();

// Progress banner callbacks of the renderer, shown across the middle of the
// screen. Both return false - drawing nothing - when Esc is down or the
// banner is clicked; they then wait for the key and button to be released
// and empty the key buffer so the press reaches no dialog.
bool prepare_progress(int remaining, int type_id, int index);
bool pixel_progress(int remaining);

// The pause between two looks at Esc or the button while a stop waits for
// their release: the library's rest(). A test puts its own here to let the
// key go once the stop has been seen, without racing a clock.
extern void (*cancel_release_pause)(unsigned int ms);
