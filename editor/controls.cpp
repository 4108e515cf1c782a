// PLACEHOLDER: replaced by the real procedures.
#include "editor/controls.h"

#include "document/ca_list.h"
#include "editor/gui_state.h"
#include "resources/dialogs.h"

int pending_change = 0;
int armed_change = 0;
bool nav_key_seen = false;

int d_frame_proc(int, DIALOG*, int) { return D_O_K; }
int d_text_field_proc(int msg, DIALOG* d, int c) { return d_edit_proc(msg, d, c); }
int d_int_field_proc(int msg, DIALOG* d, int c) { return d_edit_proc(msg, d, c); }
int d_real_field_proc(int msg, DIALOG* d, int c) { return d_edit_proc(msg, d, c); }
int d_change_button_proc(int msg, DIALOG* d, int c) { return d_button_proc(msg, d, c); }
int d_button_right_proc(int msg, DIALOG* d, int c) { return d_button_proc(msg, d, c); }
int d_button_below_proc(int msg, DIALOG* d, int c) { return d_button_proc(msg, d, c); }
int d_button_beside_proc(int msg, DIALOG* d, int c) { return d_button_proc(msg, d, c); }
int d_label_right_proc(int msg, DIALOG* d, int c) { return d_text_proc(msg, d, c); }
int d_label_beside_proc(int msg, DIALOG* d, int c) { return d_text_proc(msg, d, c); }
int d_label_below_proc(int msg, DIALOG* d, int c) { return d_text_proc(msg, d, c); }
int d_label_under_proc(int msg, DIALOG* d, int c) { return d_text_proc(msg, d, c); }
int d_picture_beside_proc(int msg, DIALOG* d, int c) { return d->dp ? d_bitmap_proc(msg, d, c) : D_O_K; }
int d_colour_slider_proc(int msg, DIALOG* d, int c) { return d_slider_proc(msg, d, c); }
int d_choice_list_proc(int msg, DIALOG* d, int c) { return d_list_proc(msg, d, c); }
int d_message_button_proc(int, DIALOG*, int) { return D_O_K; }
int d_attractor_list_proc(int msg, DIALOG* d, int) { return msg == MSG_GET_SELECTION ? d->d1 : D_O_K; }

CA_GLOBAL* selected_attractor() {
  return document.get(main_dialog[MAIN_LIST].proc(MSG_GET_SELECTION, &main_dialog[MAIN_LIST], 0));
}

void present_active_dialog(DIALOG*) {}
