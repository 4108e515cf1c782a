// The main loop: runs one dialog at a time on the GUI buffer, decides which
// dialog comes next, hands posted change ids to the dispatcher and asks
// about unsaved changes before they would be lost.
#pragma once

#include <allegro.h>

// Views: the dialog a pass of the loop runs.
enum VIEW {
  VIEW_NONE = 0,  // end the loop
  VIEW_MAIN = 1,
  VIEW_SAVE_CHANGES = 2,
  VIEW_ABOUT = 8,
  VIEW_TYPE = 9,
  VIEW_MODE = 10,
  VIEW_COLOUR = 11,
  VIEW_POLY = 12,
  VIEW_DISTANCE = 13,
  VIEW_CANVAS_SIZE = 14
};

// What to do once the unsaved-changes question is settled.
enum PENDING_ACTION {
  ACTION_NONE = 0,
  ACTION_NEW = 1,
  ACTION_OPEN = 2,
  ACTION_EXIT = 3,
  ACTION_OPEN_RECENT = 4  // the project chosen in Open recent
};

extern bool quit_requested;  // the loop ends when set at the top of a pass
extern int next_view;        // VIEW for the next pass; 0 after every pass
extern int pending_action;   // PENDING_ACTION
// The unsaved mark is no flag of the loop's: the edit history decides it
// from the document itself (document_unsaved(), editor/edit_history.h), and
// every change passes its door, which has the title show it.

// Runs one dialog on gui_buffer until it closes; the index of the object
// that closed it, or -1 (Escape, the close button or an exit signal ended
// it).
int run_dialog(DIALOG* dialog, int focus);

// The preparation before the loop: path buffers, colours, the dialogs'
// start-up adjustments, the pointer at (0, 0), a new document.
void prepare_editor();

// Runs the loop until it ends.
void run_main_loop();
