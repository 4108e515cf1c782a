// The editor's own dialog procedures: the change-id protocol of its fields
// and buttons, self-placing buttons, labels and pictures, the frame of the
// secondary dialogs, the choice lists, colour sliders and message buttons.
// The attractor list of the main dialog is editor/attractor_list.h.
//
// Controls never edit the document. A control whose value was committed
// posts its change id (the index of the control in main_dialog) into
// pending_change; the dialog runner hands it to dt_apply_changes.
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

#include <vector>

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

// The change ids posted and not yet applied, oldest first. One step of the
// dialog engine can post several - a field that loses the focus to the
// button clicked, then that button - and each is applied, in the order
// posted.
class CHANGE_QUEUE {
 public:
  // Appends id; 0 posts nothing.
  void post(int id) {
    if (id != 0) ids_.push_back(id);
  }
  // Removes and returns the oldest id; 0 when there is none.
  int take();
  bool empty() const { return ids_.empty(); }
  void clear() { ids_.clear(); }
  // The ids waiting, oldest first.
  const std::vector<int>& ids() const { return ids_; }

 private:
  std::vector<int> ids_;
};
extern CHANGE_QUEUE pending_change;

// The change id of the field typed into since its last commit (0: none).
// A field arms when a key changes its text, and remembers the text it held
// before; committing a text that is back to that posts nothing, so a value
// the field shows rounded is never rewritten by merely passing through it.
extern int armed_change;
// d_text_field_proc only: the last MSG_CHAR was a navigation key.
extern bool nav_key_seen;

// The field typed into (armed_change), committed now as Enter would commit
// it: its change id is posted when its text differs from the text it held
// before the typing. It is disarmed either way. True when it posted.
bool post_typed_field();

// Forgets the typed text of the armed field without posting (undo, or
// Escape, which give the field its stored value back).
void drop_typed_field();

// True while the armed field holds text that differs from what it held
// before the typing: uncommitted work.
bool field_holds_typed_text();

// Changes with every change of an armed field's text and whenever typed
// text is committed or dropped; for whoever keeps a copy of the work.
unsigned long typed_text_revision();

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
