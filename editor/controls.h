// The editor's own dialog procedures: the change-id protocol of its fields
// and buttons, self-placing buttons, labels and pictures, the frame of the
// secondary dialogs, the choice lists, colour sliders and message buttons.
// The attractor list of the main dialog is editor/attractor_list.h.
//
// Controls never edit the document. A control whose value was committed
// posts its change id (the index of the control in main_dialog) into
// pending_change (editor/change_queue.h); the dialog runner hands it to
// dt_apply_changes, which changes the document through the edit history's
// one way in (editor/edit_history.h).
//
// Use of the DIALOG fields, per procedure:
//   fields (text/int/real)  d1 max characters, d2 cursor, dp buffer,
//                           dp2 normalising callback void() (int/real),
//                           dp3 const int* change id
//   buttons                 d2 linked object (placement), dp caption,
//                           dp3 const int* change id
//   labels                  d1 extra gap (below only), d2 linked object, dp text
//   picture                 d2 linked object, dp BITMAP*
//   colour slider           d1 maximum, d2 value, dp optional handle bitmap,
//                           dp2 slider callback, dp3 next slider (DIALOG*)
//   choice list             d1 selected row, d2 first visible row, dp the
//                           library's list callback, dp3 void(int row)
//   message button          d1 target object, d2 message, dp picture,
//                           dp2 focused picture
#pragma once

#include <allegro.h>

#include "editor/change_queue.h"


// Messages of the attractor list and the canvas, after the library's own.
enum {
  MSG_SCROLL_UP = MSG_USER,  // 25
  MSG_SCROLL_DOWN,           // 26
  MSG_SCROLL_LEFT,           // 27
  MSG_SCROLL_RIGHT,          // 28
  MSG_REFRESH_PANEL,         // 29
  MSG_GET_SELECTION,         // 30
  MSG_MOVE_UP,               // 31
  MSG_MOVE_DOWN              // 32
};

// d_text_field_proc only: the last MSG_CHAR was a navigation key.
extern bool nav_key_seen;

int d_frame_proc(int msg, DIALOG* d, int c);
int d_text_field_proc(int msg, DIALOG* d, int c);
int d_int_field_proc(int msg, DIALOG* d, int c);
int d_real_field_proc(int msg, DIALOG* d, int c);
int d_change_button_proc(int msg, DIALOG* d, int c);
int d_button_right_proc(int msg, DIALOG* d, int c);
int d_button_below_proc(int msg, DIALOG* d, int c);
int d_button_beside_proc(int msg, DIALOG* d, int c);
int d_label_right_proc(int msg, DIALOG* d, int c);
int d_label_beside_proc(int msg, DIALOG* d, int c);
int d_label_below_proc(int msg, DIALOG* d, int c);
int d_label_under_proc(int msg, DIALOG* d, int c);
int d_picture_beside_proc(int msg, DIALOG* d, int c);
int d_colour_slider_proc(int msg, DIALOG* d, int c);
int d_choice_list_proc(int msg, DIALOG* d, int c);
int d_message_button_proc(int msg, DIALOG* d, int c);

// Keeps the start of an edit field's text in view: when the text with the
// cursor after it is wider than the field, the cursor goes to the start
// (the library shows the part of the text around the cursor).
void show_field_start(DIALOG* d);

// Shows at once what a control has just drawn into gui_buffer: the active
// dialog's frame area, with the pointer, copied to the screen. For controls
// whose library procedure keeps its own loop while a button is held. When
// sample is set it is drawn right after the pointer (the colour sample).
void present_active_dialog(DIALOG* sample = nullptr);
