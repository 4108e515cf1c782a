// The preview canvas of the main dialog (object 51): the rendered picture
// with axes, size labels and the selection marker, scrolled by keys and the
// arrow buttons, and the four tools that move, size, stretch and turn the
// selected attractor with the mouse.
//
// d1, d2 are the view offsets: the picture's top-left pixel is drawn at
// (x - d1, y - d2). dp is the preview target (CA_TARGET*).
#pragma once

#include <allegro.h>

int d_canvas_proc(int msg, DIALOG* d, int c);

// The pause between two looks at a held tool key or mouse button while the
// canvas waits for its release: the library's rest(). A test puts its own
// here to change the key, the button or the pointer between looks in a
// fixed order, without racing a clock.
extern void (*canvas_key_pause)(unsigned int ms);

// A tool key acts once it comes up. While it is held, the canvas asks the
// shell whether the keys have come to the editor all along since the key
// went down, so that its release is seen there (the window kept the
// keyboard focus, or the pointer stayed inside it where the focus follows
// the pointer); once they have not, the release went elsewhere or cannot be
// told from losing the focus, and the tool is given up rather than run
// late. Asked with pressed set as the key goes down, then while it is held.
// Null: they always do.
extern bool (*keys_come_here)(bool pressed);
// While a mouse button drags on the canvas (editor/canvas_drag.h), whether
// the drag may go on: the window has kept the focus since the button went
// down, the window system agrees that the button is still held (a release
// that another program took, with the pointer, ends the drag), and nothing
// asks the editor to end. Asked with pressed set as the drag begins, then
// at every look while the button is held; button is its mouse_b bit. A
// false answer cancels the drag. Null: it may always go on.
extern bool (*drag_goes_on)(int button, bool pressed);
// Shows one frame of the running dialog while the canvas waits or drags, so
// that the screen and its pointer stay alive. Null: nothing is shown.
extern void (*show_waiting_frame)();

// The tools: (px, py) is a pixel of the picture, row the selected row of the
// attractor list. Each works in fractions of the document's size, writes
// the new value ("%.8f") into the panel field, runs the field's setter,
// records the change in the edit history and re-renders the preview when
// automatic rendering is on; true when the attractor changed. Nothing changes without an attractor in that row, for
// a type the tool does not apply to, or for a document narrower or lower
// than one pixel.
bool canvas_move_tool(int px, int py, int row);    // left release: pos_x, pos_y
bool canvas_size_tool(int px, int py, int row);    // right release, key R: size
bool canvas_extent_tool(int px, int py, int row);  // middle release, key D: size_x/y, ring_size
bool canvas_angle_tool(int px, int py, int row);   // key A: angle
