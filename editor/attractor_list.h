// The attractor list of the main dialog (object 42).
//
// DIALOG fields: d1 selected row, d2 first visible row (-1: none), dp the
// document (CA_LIST*). Messages (editor/controls.h): MSG_GET_SELECTION,
// MSG_REFRESH_PANEL, MSG_SCROLL_UP and MSG_SCROLL_DOWN, MSG_MOVE_UP and
// MSG_MOVE_DOWN. A row move is a change of the document and goes through the
// edit history's one way in (editor/edit_history.h); the list never writes
// the document itself.
#pragma once

#include <allegro.h>

// Height of one row of the attractor list, in pixels.
enum { ATTRACTOR_ROW_HEIGHT = 25 };

int d_attractor_list_proc(int msg, DIALOG* d, int c);
