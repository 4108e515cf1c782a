// Dragging on the preview canvas: a mouse button held over the picture
// moves (left), sizes (right) or stretches (middle) the selected attractor
// while the pointer moves, with the arithmetic of the tool that acts on the
// button's release. d_canvas_proc runs the drag (editor/canvas.h); the
// steps are here so that tests and the bench can take them one by one.
//
// While the pointer moves, the attractor holds the tool's values for the
// pointer as a live change of the edit history's door (edit_attractor_live):
// the panel's fields, the list row, the marker and the handles show them,
// and while rendering is automatic the part of the preview the canvas shows
// is rendered, at a coarser step when a frame would not hold it, and again
// at full resolution once the pointer rests. The release commits the values
// as the release tool gives them there: one step of the history, and the
// whole preview rendered, exactly as a release without a drag. A cancel
// (Escape, the pointer or focus lost, the editor asked to end) puts the
// values back and records nothing.
#pragma once

#include <allegro.h>

class CA_LIST;

// A value a tool gives a panel row (a main_dialog value control).
struct CANVAS_ROW_VALUE {
  int row;
  double value;
};

// The values of one use of a tool, in the order they are stored.
struct CANVAS_TOOL_VALUES {
  int count = 0;
  CANVAS_ROW_VALUE values[2];
};

// The values a tool gives the attractor in row of the document for the
// pointer at picture pixel (px, py); false when it gives none (no attractor
// there, a type it does not change, a document without area).
bool move_tool_values(int px, int py, int row, CANVAS_TOOL_VALUES& out);
bool size_tool_values(int px, int py, int row, CANVAS_TOOL_VALUES& out);
bool extent_tool_values(int px, int py, int row, CANVAS_TOOL_VALUES& out);

// Writes the values into their fields' texts ("%.8f", as if typed) and
// stores them into list's selected attractor with the fields' setters, which
// show the stored values and redraw the fields and the list.
void store_tool_values(CA_LIST& list, const CANVAS_TOOL_VALUES& values);

// The mouse_b bits of the three buttons.
enum { DRAG_LEFT = 1, DRAG_RIGHT = 2, DRAG_MIDDLE = 4 };

// Starts a drag of the attractor in row with button's tool from picture
// pixel (px, py) of the canvas object: nothing changes yet. False, and no
// drag, when a drag runs already or the tool gives nothing there.
bool begin_canvas_drag(DIALOG* canvas, int button, int px, int py, int row);

// Whether a drag runs; whether it has changed anything yet (the pointer
// moved since the press).
bool canvas_drag_active();
bool canvas_drag_moved();

// The pointer at picture pixel (px, py): the tool's values there, shown
// everywhere; the visible part of the preview rendered while rendering is
// automatic, and the canvas drawn.
void canvas_drag_to(int px, int py);

// Once the pointer rests: renders the visible part again at full
// resolution where the last step drew it coarser. False when there was
// nothing to refine (or the drag ended meanwhile).
bool refine_canvas_drag();

// Ends the drag at the button's release over picture pixel (px, py): with
// the pointer moved, one step of the history with what the release tool
// gives there, and the preview rendered whole while rendering is automatic;
// a drag that changed nothing yet ends without a trace (the release tool
// then acts as always on the release itself).
void finish_canvas_drag(int px, int py);

// Ends the drag without a trace: the values from before it back in the
// document, its fields and the list, and the preview as it was.
void cancel_canvas_drag();

// The step of the renders while the pointer moves: 1, 2 or 4 pixels. Each
// step starts fine and grows when the pixels of a render took more than a
// share of a frame, and shrinks again when they take little.
int canvas_drag_step();

// The step the next renders take after a render at step took pixel_ms
// milliseconds for its pixels.
int next_drag_step(int step, double pixel_ms);

// While a render of the drag takes long, its progress calls keep the screen
// alive: this is called at most every few tens of milliseconds, and a false
// answer stops the render (the drag is to end). Null: renders run through.
extern bool (*drag_render_goes_on)(bool refining);

// While the pointer moves, a render at a step finer than the coarsest whose
// pixels have taken this many milliseconds is given up, and the coarsest
// step taken at once (a crowded picture would otherwise stay behind the
// pointer for the whole of its first render). Its progress is looked at
// every few tens of milliseconds, so shorter times act only then.
extern double drag_give_up_ms;
