// The parts of the main loop that its tests drive one by one: the loop's
// position between two passes, the decisions of a pass once its dialog has
// closed, and the pieces of one runner frame.
#pragma once

#include <allegro.h>

// Which dialog the next pass runs and with which focus.
struct LOOP_POSITION {
  int view;        // VIEW of the dialog that runs (0 while none)
  DIALOG* dialog;  // null once the loop is to end
  int focus;       // object given the focus when the dialog starts (-1: none)
  // The object that had the focus when main_dialog last closed (-1: none).
  int main_focus = -1;
};
extern LOOP_POSITION loop_position;

// The object that had the focus when the dialog run last closed (-1: none).
extern int closing_focus;

// Everything a pass does after its dialog closed with result: the posted
// change, the render button, the answer to the question, and the choice of
// the next dialog. Sets quit_requested when the loop is to end.
void settle_pass(int result);

// Scroll-timer flags for one frame: 4 left, 1 right, 8 up, 2 down, from the
// pointer within 20 pixels of an edge of the visible w x h screen or the
// Home, End, PgUp and PgDn keys.
int edge_scroll_flags(int pointer_x, int pointer_y, int visible_w, int visible_h, bool home,
                      bool end, bool page_up, bool page_down);

// Shows one frame: the visible part of gui_buffer with the drawn pointer on
// the screen; gui_buffer is left as it was.
void present_frame();

// Hands a posted change id, if any, to the dispatcher and records what it
// changed in the edit history.
void apply_pending_change();
