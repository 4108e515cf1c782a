// The dialog tables.
//
// Sections: [texts and ids] [main_dialog] [secondary dialogs]
//           [buffers] [start-up adjustments] [language and data file]
#include "editor/dialogs.h"

#include <cstring>
#include <initializer_list>
#include <string>

#include "document/ca_list.h"
#include "editor/attractor_list.h"
#include "editor/canvas.h"
#include "editor/controls.h"
#include "editor/edit_history.h"
#include "editor/gui_state.h"
#include "editor/panel.h"
#include "editor/preview.h"
#include "resources/data_file.h"
#include "resources/lang.h"

// ---------------------------------------------------------------------------
// [texts and ids]

namespace {

// One-character texts in the GUI text format ('.' and a terminator as 16-bit
// units; read as 8-bit text they are "." too). Every label and button
// shows "." until the language entries are distributed.
char dot_text[4] = {'.', 0, 0, 0};

// The main dialog's menu bar until the shell's menus are in it (app/menus.h):
// a bar without titles.
MENU no_menu[1] = {{nullptr, nullptr, nullptr, 0, nullptr}};

// One constant per change id; a control's dp3 points at the id it posts.
template <int N>
struct ChangeId {
  // A static member gives each id an address that stays good for the whole run. That is what dp3
  // needs, since it is a pointer and cannot carry the number itself: ID(4) is the address of an
  // int that holds 4.
  static const int value;
};
// The definition outside the class provides the storage whose address ID(n) takes; without it the
// program would not link. The initialiser is a constant expression, so the values stand before any
// start-up code runs.
template <int N>
const int ChangeId<N>::value = N;

// The words of the PNG export's depth chooser: its heading and its three
// depths, the language file's where it has them (distribute_dialog_texts).
std::string png_depth_heading;
// The index is the row of the chooser's list, so the order here, in the fallback words and in the
// language entries has to agree.
std::string png_depth_words[3];

// The three depths, for the chooser's list.
char* png_depth_list_text(int index, int* count) {
  // Allegro's convention for list callbacks: a negative index asks for the number of rows, which
  // goes out through count, and the returned pointer is null. For other indexes count is left
  // alone.
  if (index < 0) {
    *count = 3;
    return nullptr;
  }
  // The pointer leads into the string itself, so it holds only until that word is assigned again.
  // It is taken afresh at each call, which lets distribute_dialog_texts replace the words at any
  // time between calls. Index 2 gives the last word, 3 gives null.
  return index < 3 ? &png_depth_words[index][0] : nullptr;
}

}  // namespace

// Every DOT shares the one dot_text buffer, so writing characters through such a dp would change
// all the labels and buttons that still use it. distribute_dialog_texts replaces the pointers
// instead.
#define DOT static_cast<void*>(dot_text)
// The const_cast is there only because dp3 is a plain void*. The int behind it is const and must
// not be written through the pointer.
#define ID(n) static_cast<void*>(const_cast<int*>(&ChangeId<n>::value))
// Turns a function into the void* that a DIALOG field holds. The cast drops the signature, so the
// compiler cannot check that the procedure calling it expects the same parameters; compare both by
// hand when either changes.
#define FN(f) reinterpret_cast<void*>(f)
// The list shows the document, which it reads only; its rows move through
// the edit history's door (editor/attractor_list.h).
#define LIST_DOC static_cast<void*>(const_cast<CA_LIST*>(&document))

bool auto_render = true;

// ---------------------------------------------------------------------------
// [buffers]

namespace {

// Eight fields at the odd objects 15 to 29, then 31 and 37, make ten. For the first nine the
// buffer is (object - 15) / 2: object 23 uses number 4 and object 31 uses number 8. Object 37
// breaks the pattern and takes number 9.
enum { NUMBER_FIELD_COUNT = 10 };
// Edited in place through the dp of main_dialog 4. In Allegro's edit fields d1 is the limit in
// characters without the terminator, so a d1 of 40 in 16-bit units needs 41 * 2 = 82 bytes. Check
// the size whenever d1 grows. The unnamed namespace hides the array, so other files reach it
// through the table.
char name_text[DOCUMENT_TEXT_SIZE];
// The same arrangement for main_dialog 6, also with a d1 of 40.
char description_text[DOCUMENT_TEXT_SIZE];
// main_dialog 15, 17, ..., 29, then 31 and 37.
char number_text[NUMBER_FIELD_COUNT][NUMBER_TEXT_SIZE];
// The field of poly_dialog has a d1 of 30 where the other number fields have 20, so this is the
// buffer that sets the least value NUMBER_TEXT_SIZE can have.
char coefficient_text[NUMBER_TEXT_SIZE];
// This and the next three belong to the two size dialogs. Each of their fields also names a
// normalise function in dp2, and that function has to match the buffer in dp of the same row.
char canvas_width_text[NUMBER_TEXT_SIZE];
char canvas_height_text[NUMBER_TEXT_SIZE];
char image_width_text[NUMBER_TEXT_SIZE];
char image_height_text[NUMBER_TEXT_SIZE];
// The field of code_name_dialog, with a d1 of 40 like the name and the description, hence the same
// size.
char code_name_text[DOCUMENT_TEXT_SIZE];

}  // namespace

// Outside the unnamed namespace, unlike the buffers above, so that other files can use the lines
// directly. clear_dialog_buffers empties it together with them.
char coefficient_lines[COEFFICIENT_LINE_COUNT][COEFFICIENT_LINE_SIZE];

// Takes the index of the buffer, not the number of the object: object 21 is NUM(3).
#define NUM(i) static_cast<void*>(number_text[i])

// ---------------------------------------------------------------------------
// [main_dialog]

// clang-format off
DIALOG main_dialog[MAIN_OBJECT_COUNT + 1] = {
  // proc                   x    y    w    h   fg bg key flags   d1   d2   dp                     dp2  dp3
  { d_clear_proc,           0,   0,   0,   0,   0, 0, 0, 0,       0,   0, nullptr,               nullptr, nullptr },  // 0
  { d_box_proc,             0,   0, 800,  25,   0, 0, 0, 0,       0,   0, nullptr,               nullptr, nullptr },  // 1
  { d_menu_proc,            0,   0, 800,  25,   0, 0, 0, 0,       0,   0, no_menu,               nullptr, nullptr },  // 2
  { d_rtext_proc,           3,  30,  87,  25,   0, 0, 0, 0,       0,   0, DOT,                   nullptr, nullptr },  // 3
  { d_text_field_proc,    100,  30, 232,  25,   0, 0, 0, 0,      40,   0, name_text,             nullptr, ID(4) },    // 4
  { d_rtext_proc,           3,  60,  87,  25,   0, 0, 0, 0,       0,   0, DOT,                   nullptr, nullptr },  // 5
  { d_text_field_proc,    100,  60, 232,  25,   0, 0, 0, 0,      40,   0, description_text,      nullptr, ID(6) },    // 6
  { d_text_proc,            3, 115, 329,  25,   0, 0, 0, 0,       0,   0, DOT,                   nullptr, nullptr },  // 7
  { d_rtext_proc,           3, 120,  87,  25,   0, 0, 0, 0,       0,   0, DOT,                   nullptr, nullptr },  // 8
  { d_change_button_proc, 100, 120, 232,  25,   0, 0, 0, D_EXIT,  0,   0, DOT,                   nullptr, nullptr },  // 9
  { d_rtext_proc,           3, 150,  87,  25,   0, 0, 0, 0,       0,   0, DOT,                   nullptr, nullptr },  // 10
  { d_change_button_proc, 100, 150, 232,  25,   0, 0, 0, D_EXIT,  0,   0, DOT,                   nullptr, nullptr },  // 11
  { d_rtext_proc,           3, 180,  87,  25,   0, 0, 0, 0,       0,   0, DOT,                   nullptr, nullptr },  // 12
  { d_change_button_proc, 100, 180, 232,  25,   0, 0, 0, D_EXIT,  0,   0, DOT,                   nullptr, nullptr },  // 13
  { d_rtext_proc,           3, 210, 157,  25,   0, 0, 0, 0,       0,   0, DOT,                   nullptr, nullptr },  // 14
  { d_real_field_proc,    170, 210, 162,  25,   0, 0, 0, 0,      20,   0, NUM(0),                nullptr, ID(15) },   // 15
  { d_rtext_proc,           3, 240, 157,  25,   0, 0, 0, 0,       0,   0, DOT,                   nullptr, nullptr },  // 16
  { d_real_field_proc,    170, 240, 162,  25,   0, 0, 0, 0,      20,   0, NUM(1),                nullptr, ID(17) },   // 17
  { d_rtext_proc,           3, 270, 157,  25,   0, 0, 0, 0,       0,   0, DOT,                   nullptr, nullptr },  // 18
  { d_real_field_proc,    170, 270, 162,  25,   0, 0, 0, 0,      20,   0, NUM(2),                nullptr, ID(19) },   // 19
  { d_rtext_proc,           3, 300, 157,  25,   0, 0, 0, 0,       0,   0, DOT,                   nullptr, nullptr },  // 20
  { d_real_field_proc,    170, 300, 162,  25,   0, 0, 0, 0,      20,   0, NUM(3),                nullptr, ID(21) },   // 21
  { d_rtext_proc,           3, 330, 157,  25,   0, 0, 0, 0,       0,   0, DOT,                   nullptr, nullptr },  // 22
  { d_real_field_proc,    170, 330, 162,  25,   0, 0, 0, 0,      20,   0, NUM(4),                nullptr, ID(23) },   // 23
  { d_rtext_proc,           3, 360, 157,  25,   0, 0, 0, 0,       0,   0, DOT,                   nullptr, nullptr },  // 24
  { d_real_field_proc,    170, 360, 162,  25,   0, 0, 0, 0,      20,   0, NUM(5),                nullptr, ID(25) },   // 25
  { d_rtext_proc,           3, 390, 157,  25,   0, 0, 0, 0,       0,   0, DOT,                   nullptr, nullptr },  // 26
  { d_real_field_proc,    170, 390, 162,  25,   0, 0, 0, 0,      20,   0, NUM(6),                nullptr, ID(27) },   // 27
  { d_rtext_proc,           3, 420, 157,  25,   0, 0, 0, 0,       0,   0, DOT,                   nullptr, nullptr },  // 28
  { d_real_field_proc,    170, 420, 162,  25,   0, 0, 0, 0,      20,   0, NUM(7),                nullptr, ID(29) },   // 29
  { d_rtext_proc,           3, 450, 157,  25,   0, 0, 0, 0,       0,   0, DOT,                   nullptr, nullptr },  // 30
  { d_int_field_proc,     170, 450, 162,  25,   0, 0, 0, 0,      20,   0, NUM(8),                nullptr, ID(31) },   // 31
  { d_rtext_proc,           3, 480, 157,  25,   0, 0, 0, 0,       0,   0, DOT,                   nullptr, nullptr },  // 32
  { d_button_right_proc,  170, 480, 162,  25,   0, 0, 0, D_EXIT,  0,   0, DOT,                   nullptr, nullptr },  // 33
  { d_rtext_proc,           3, 510, 157,  25,   0, 0, 0, 0,       0,   0, DOT,                   nullptr, nullptr },  // 34
  { d_change_button_proc, 170, 510, 162,  25,   0, 0, 0, D_EXIT,  0,   0, DOT,                   nullptr, nullptr },  // 35
  { d_rtext_proc,           3, 540, 157,  25,   0, 0, 0, 0,       0,   0, DOT,                   nullptr, nullptr },  // 36
  { d_real_field_proc,    170, 540, 162,  25,   0, 0, 0, 0,      20,   0, NUM(9),                nullptr, ID(37) },   // 37
  { d_button_right_proc,  365,  30,   0,  25,   0, 0, 0, D_EXIT,  0,  39, DOT,                   nullptr, ID(38) },   // 38
  { d_button_right_proc,  365,  30,   0,  25,   0, 0, 0, D_EXIT,  0,  40, DOT,                   nullptr, ID(39) },   // 39
  { d_button_right_proc,  365,  30,   0,  25,   0, 0, 0, D_EXIT,  0,   0, DOT,                   nullptr, ID(40) },   // 40
  { d_text_proc,          365,  83, 400,  25,   0, 0, 0, 0,       0,   0, DOT,                   nullptr, nullptr },  // 41
  { d_attractor_list_proc,365,  85, 398, 153,   0, 0, 0, 0,      -1,  -1, LIST_DOC,              nullptr, nullptr },  // 42
  { d_message_button_proc,765,  85,  24,  24,   0, 0, 0, 0,      42,  25, nullptr,               nullptr, nullptr },  // 43
  { d_message_button_proc,765, 110,  24,  24,   0, 0, 0, 0,      42,  31, nullptr,               nullptr, nullptr },  // 44
  { d_box_proc,           765, 111,  24, 101,   0, 0, 0, D_HIDDEN,42,  0, nullptr,               nullptr, nullptr },  // 45
  { d_message_button_proc,765, 189,  24,  24,   0, 0, 0, 0,      42,  32, nullptr,               nullptr, nullptr },  // 46
  { d_message_button_proc,765, 214,  24,  24,   0, 0, 0, 0,      42,  26, nullptr,               nullptr, nullptr },  // 47
  { d_text_proc,          365, 267, 150,  25,   0, 0, 0, 0,       0,   0, DOT,                   nullptr, nullptr },  // 48
  { d_message_button_proc,545, 242,  50,  25,   0, 0, 0, 0,      51,  25, nullptr,               nullptr, nullptr },  // 49
  { d_message_button_proc,338, 394,  25,  50,   0, 0, 0, 0,      51,  27, nullptr,               nullptr, nullptr },  // 50
  { d_canvas_proc,        365, 269, 400, 300,   0, 0, 0, 0,     -60, -40, &canvas_target,        nullptr, nullptr },  // 51
  { d_message_button_proc,767, 394,  25,  50,   0, 0, 0, 0,      51,  28, nullptr,               nullptr, nullptr },  // 52
  { d_button_right_proc,  365, 571, 175,  25,   0, 0, 0, D_EXIT,  0,   0, DOT,                   nullptr, nullptr },  // 53
  { d_message_button_proc,545, 571,  50,  25,   0, 0, 0, 0,      51,  26, nullptr,               nullptr, nullptr },  // 54
  { d_button_right_proc,  600, 571, 165,  25,   0, 0, 0, D_EXIT,  0,   0, DOT,                   nullptr, nullptr },  // 55
  { d_history_keys_proc,    0,   0,   0,   0,   0, 0, 0, 0,       0,   0, nullptr,               nullptr, nullptr },  // 56
  { nullptr,                0,   0,   0,   0,   0, 0, 0, 0,       0,   0, nullptr,               nullptr, nullptr },
};

// ---------------------------------------------------------------------------
// [secondary dialogs]

DIALOG type_dialog[7] = {
  // proc                   x    y    w    h  fg bg key flags   d1  d2  dp                       dp2      dp3
  { d_shadow_box_proc,      0,   0,   0,   0,  0, 0, 0, 0,       0,  0, nullptr,                 nullptr, nullptr },
  { d_button_right_proc,    0,   0,   0,   0,  0, 0, 0, D_EXIT,  0,  2, DOT,                     nullptr, ID(9) },
  { d_button_below_proc,    0,   0,   0,   0,  0, 0, 0, D_EXIT,  0,  3, DOT,                     nullptr, nullptr },
  { d_choice_list_proc,     0,   0, 200, 100,  0, 0, 0, 0,       0,  0, FN(type_list_text),      nullptr, nullptr },
  { d_frame_proc,           0,   0,   0,   0,  0, 0, 0, 0,       0,  0, nullptr,                 nullptr, nullptr },
  { d_yield_proc,           0,   0,   0,   0,  0, 0, 0, 0,       0,  0, nullptr,                 nullptr, nullptr },
  { nullptr,                0,   0,   0,   0,  0, 0, 0, 0,       0,  0, nullptr,                 nullptr, nullptr },
};

// Built like type_dialog: OK is object 1, Cancel 2 and the list 3, with d2 naming the next object
// in the chain (1 names 2, 2 names 3). A row put in between shifts those numbers as well as the
// indexes in distribute_dialog_texts. The button main_dialog 11 has no change id of its own; OK
// carries the 11 here.
DIALOG mode_dialog[7] = {
  { d_shadow_box_proc,      0,   0,   0,   0,  0, 0, 0, 0,       0,  0, nullptr,                 nullptr, nullptr },
  { d_button_right_proc,    0,   0,   0,   0,  0, 0, 0, D_EXIT,  0,  2, DOT,                     nullptr, ID(11) },
  { d_button_below_proc,    0,   0,   0,   0,  0, 0, 0, D_EXIT,  0,  3, DOT,                     nullptr, nullptr },
  { d_choice_list_proc,     0,   0, 200,  50,  0, 0, 0, 0,       0,  0, FN(mode_list_text),      nullptr, nullptr },
  { d_frame_proc,           0,   0,   0,   0,  0, 0, 0, 0,       0,  0, nullptr,                 nullptr, nullptr },
  { d_yield_proc,           0,   0,   0,   0,  0, 0, 0, 0,       0,  0, nullptr,                 nullptr, nullptr },
  { nullptr,                0,   0,   0,   0,  0, 0, 0, 0,       0,  0, nullptr,                 nullptr, nullptr },
};

// The same layout as mode_dialog, with the change id of main_dialog 35 on OK.
DIALOG distance_dialog[7] = {
  { d_shadow_box_proc,      0,   0,   0,   0,  0, 0, 0, 0,       0,  0, nullptr,                 nullptr, nullptr },
  { d_button_right_proc,    0,   0,   0,   0,  0, 0, 0, D_EXIT,  0,  2, DOT,                     nullptr, ID(35) },
  { d_button_below_proc,    0,   0,   0,   0,  0, 0, 0, D_EXIT,  0,  3, DOT,                     nullptr, nullptr },
  { d_choice_list_proc,     0,   0, 200,  50,  0, 0, 0, 0,       0,  0, FN(distance_list_text),  nullptr, nullptr },
  { d_frame_proc,           0,   0,   0,   0,  0, 0, 0, 0,       0,  0, nullptr,                 nullptr, nullptr },
  { d_yield_proc,           0,   0,   0,   0,  0, 0, 0, 0,       0,  0, nullptr,                 nullptr, nullptr },
  { nullptr,                0,   0,   0,   0,  0, 0, 0, 0,       0,  0, nullptr,                 nullptr, nullptr },
};

// The sliders are objects 3 to 5 and run from 0 to 255 (d1). Their dp3 holds the address of the
// next slider, red to green to blue, where null ends the chain. Those addresses are written as
// table indexes, so moving a slider means changing them, and COLOUR_RED, COLOUR_GREEN and
// COLOUR_BLUE too. OK carries the change id 13.
DIALOG colour_dialog[10] = {
  // proc                   x    y    w    h  fg bg key flags   d1   d2  dp       dp2                        dp3
  { d_shadow_box_proc,      0,   0,   0,   0,  0, 0, 0, 0,       0,   0, nullptr, nullptr,                   nullptr },
  { d_button_right_proc,    0,   0,   0,   0,  0, 0, 0, D_EXIT,  0,   2, DOT,     nullptr,                   ID(13) },
  { d_button_below_proc,    0,   0,   0,   0,  0, 0, 0, D_EXIT,  0,   3, DOT,     nullptr,                   nullptr },
  { d_colour_slider_proc,   0,   0, 255,  20,  0, 0, 0, 0,     255,   0, nullptr, FN(colour_sample_update),  &colour_dialog[4] },  // red
  { d_colour_slider_proc,   0,   0, 255,  20,  0, 0, 0, 0,     255,   0, nullptr, FN(colour_sample_update),  &colour_dialog[5] },  // green
  { d_colour_slider_proc,   0,   0, 255,  20,  0, 0, 0, 0,     255,   0, nullptr, FN(colour_sample_update),  nullptr },            // blue
  { d_box_proc,           280,   0,  50,  50,  0, 0, 0, 0,       0,   0, nullptr, nullptr,                   nullptr },            // sample
  { d_frame_proc,           0,   0,   0,   0,  0, 0, 0, 0,       0,   0, nullptr, nullptr,                   nullptr },
  { d_yield_proc,           0,   0,   0,   0,  0, 0, 0, 0,       0,   0, nullptr, nullptr,                   nullptr },
  { nullptr,                0,   0,   0,   0,  0, 0, 0, 0,       0,   0, nullptr, nullptr,                   nullptr },
};

// The edit field comes first here, which makes OK object 2 and Cancel object 3;
// distribute_dialog_texts allows for that. Two callbacks tie the field and the list together:
// coefficient_stored in the field's dp2 and coefficient_selected in the list's dp3. OK carries the
// change id 33.
DIALOG poly_dialog[8] = {
  // proc                   x    y    w    h  fg bg key flags   d1  d2  dp                    dp2                     dp3
  { d_shadow_box_proc,      0,   0,   0,   0,  0, 0, 0, 0,       0,  0, nullptr,              nullptr,                nullptr },
  { d_real_field_proc,      0,   0, 162,   0,  0, 0, 0, 0,      30,  0, coefficient_text,     FN(coefficient_stored), nullptr },
  { d_button_right_proc,  170,   0,   0,   0,  0, 0, 0, D_EXIT,  0,  3, DOT,                  nullptr,                ID(33) },
  { d_button_below_proc,    0,   0,   0,   0,  0, 0, 0, D_EXIT,  0,  4, DOT,                  nullptr,                nullptr },
  { d_choice_list_proc,     0,   0, 200, 100,  0, 0, 0, 0,       0,  0, FN(coefficient_line), nullptr,                FN(coefficient_selected) },
  { d_frame_proc,           0,   0,   0,   0,  0, 0, 0, 0,       0,  0, nullptr,              nullptr,                nullptr },
  { d_yield_proc,           0,   0,   0,   0,  0, 0, 0, 0,       0,  0, nullptr,              nullptr,                nullptr },
  { nullptr,                0,   0,   0,   0,  0, 0, 0, 0,       0,  0, nullptr,              nullptr,                nullptr },
};

// The labels are objects 3 and 5 and their fields 4 and 6, at fixed places below the buttons. The
// d2 chain therefore stops at Cancel, whose d2 is 0. OK carries the change id 53.
DIALOG canvas_size_dialog[10] = {
  // proc                   x    y    w    h  fg bg key flags   d1  d2  dp                  dp2                                dp3
  { d_shadow_box_proc,      0,   0,   0,   0,  0, 0, 0, 0,       0,  0, nullptr,            nullptr,                           nullptr },
  { d_button_right_proc,    0,   0,   0,   0,  0, 0, 0, D_EXIT,  0,  2, DOT,                nullptr,                           ID(53) },
  { d_button_below_proc,    0,   0,   0,   0,  0, 0, 0, D_EXIT,  0,  0, DOT,                nullptr,                           nullptr },
  { d_rtext_proc,           0,  30, 100,  25,  0, 0, 0, 0,       0,  0, DOT,                nullptr,                           nullptr },
  { d_int_field_proc,     110,  30,  60,  25,  0, 0, 0, 0,      20,  0, canvas_width_text,  FN(normalise_canvas_width_text),   nullptr },
  { d_rtext_proc,           0,  60, 100,  25,  0, 0, 0, 0,       0,  0, DOT,                nullptr,                           nullptr },
  { d_int_field_proc,     110,  60,  60,  25,  0, 0, 0, 0,      20,  0, canvas_height_text, FN(normalise_canvas_height_text),  nullptr },
  { d_frame_proc,           0,   0,   0,   0,  0, 0, 0, 0,       0,  0, nullptr,            nullptr,                           nullptr },
  { d_yield_proc,           0,   0,   0,   0,  0, 0, 0, 0,       0,  0, nullptr,            nullptr,                           nullptr },
  { nullptr,                0,   0,   0,   0,  0, 0, 0, 0,       0,  0, nullptr,            nullptr,                           nullptr },
};

// The heading at object 3 pushes the labels to 4 and 6 and the fields to 5 and 7, one further than
// in canvas_size_dialog. No object here has a change id.
DIALOG image_size_dialog[11] = {
  { d_shadow_box_proc,      0,   0,   1,   1,  0, 0, 0, 0,       0,  0, nullptr,            nullptr,                           nullptr },
  { d_button_right_proc,    0,   0,   0,   0,  0, 0, 0, D_EXIT,  0,  2, DOT,                nullptr,                           nullptr },
  { d_button_below_proc,    0,   0,   0,   0,  0, 0, 0, D_EXIT,  0,  3, DOT,                nullptr,                           nullptr },
  { d_label_below_proc,     0,   0,   0,   0,  0, 0, 0, 0,       0,  0, DOT,                nullptr,                           nullptr },
  { d_rtext_proc,           0,  60, 100,  25,  0, 0, 0, 0,       0,  0, DOT,                nullptr,                           nullptr },
  { d_int_field_proc,     110,  60,  60,  25,  0, 0, 0, 0,      20,  0, image_width_text,   FN(normalise_image_width_text),    nullptr },
  { d_rtext_proc,           0,  85, 100,  25,  0, 0, 0, 0,       0,  0, DOT,                nullptr,                           nullptr },
  { d_int_field_proc,     110,  85,  60,  25,  0, 0, 0, 0,      20,  0, image_height_text,  FN(normalise_image_height_text),   nullptr },
  { d_frame_proc,           0,   0,   0,   0,  0, 0, 0, 0,       0,  0, nullptr,            nullptr,                           nullptr },
  { d_yield_proc,           0,   0,   0,   0,  0, 0, 0, 0,       0,  0, nullptr,            nullptr,                           nullptr },
  { nullptr,                0,   0,   0,   0,  0, 0, 0, 0,       0,  0, nullptr,            nullptr,                           nullptr },
};

// Object 3 is the label and names the field, object 4, in its d2. As in image_size_dialog, OK has
// no change id.
DIALOG code_name_dialog[8] = {
  { d_shadow_box_proc,      0,   0,   1,   1,  0, 0, 0, 0,       0,  0, nullptr,            nullptr, nullptr },
  { d_button_right_proc,    0,   0,   0,   0,  0, 0, 0, D_EXIT,  0,  2, DOT,                nullptr, nullptr },
  { d_button_below_proc,    0,   0,   0,   0,  0, 0, 0, D_EXIT,  0,  3, DOT,                nullptr, nullptr },
  { d_label_beside_proc,    0,   0,   0,   0,  0, 0, 0, 0,       0,  4, DOT,                nullptr, nullptr },
  { d_text_field_proc,      0,   0, 120,  25,  0, 0, 0, 0,      40,  0, code_name_text,     nullptr, nullptr },
  { d_frame_proc,           0,   0,   0,   0,  0, 0, 0, 0,       0,  0, nullptr,            nullptr, nullptr },
  { d_yield_proc,           0,   0,   0,   0,  0, 0, 0, 0,       0,  0, nullptr,            nullptr, nullptr },
  { nullptr,                0,   0,   0,   0,  0, 0, 0, 0,       0,  0, nullptr,            nullptr, nullptr },
};

// The heading is object 3 and the list object 4, whose rows come from png_depth_list_text above.
// The list's d1, the selected row in Allegro's lists, starts at 0, the first depth.
DIALOG png_depth_dialog[8] = {
  { d_shadow_box_proc,      0,   0,   0,   0,  0, 0, 0, 0,       0,  0, nullptr,                 nullptr, nullptr },
  { d_button_right_proc,    0,   0,   0,   0,  0, 0, 0, D_EXIT,  0,  2, DOT,                     nullptr, nullptr },
  { d_button_below_proc,    0,   0,   0,   0,  0, 0, 0, D_EXIT,  0,  3, DOT,                     nullptr, nullptr },
  { d_label_below_proc,     0,   0,   0,   0,  0, 0, 0, 0,       0,  4, DOT,                     nullptr, nullptr },
  { d_choice_list_proc,     0,   0, 240,  50,  0, 0, 0, 0,       0,  0, FN(png_depth_list_text), nullptr, nullptr },
  { d_frame_proc,           0,   0,   0,   0,  0, 0, 0, 0,       0,  0, nullptr,                 nullptr, nullptr },
  { d_yield_proc,           0,   0,   0,   0,  0, 0, 0, 0,       0,  0, nullptr,                 nullptr, nullptr },
  { nullptr,                0,   0,   0,   0,  0, 0, 0, 0,       0,  0, nullptr,                 nullptr, nullptr },
};

// Two lines of text at 1 and 2, then four buttons at 3 to 6. distribute_dialog_texts fills the six
// in one run and gives keys to the range from SAVE_CHANGES_SAVE to SAVE_CHANGES_CANCEL, so these
// rows must stay together and in this order.
DIALOG save_changes_dialog[10] = {
  { d_shadow_box_proc,      0,   0,   0,   0,  0, 0, 0, 0,       0,  0, nullptr,            nullptr, nullptr },
  { d_label_below_proc,     0,   0,   0,   0,  0, 0, 0, 0,       0,  2, DOT,                nullptr, nullptr },
  { d_label_below_proc,     0,   0,   0,   0,  0, 0, 0, 0,       0,  3, DOT,                nullptr, nullptr },
  { d_button_beside_proc,   0,  25, 100,  25,  0, 0, 0, D_EXIT,  0,  4, DOT,                nullptr, nullptr },  // save
  { d_button_beside_proc,   0,  25, 100,  25,  0, 0, 0, D_EXIT,  0,  5, DOT,                nullptr, nullptr },  // save as
  { d_button_beside_proc,   0,  25, 100,  25,  0, 0, 0, D_EXIT,  0,  6, DOT,                nullptr, nullptr },  // discard
  { d_button_right_proc,    0,  25, 100,  25,  0, 0, 0, D_EXIT,  0,  0, DOT,                nullptr, nullptr },  // cancel
  { d_frame_proc,           0,   0,   0,   0,  0, 0, 0, 0,       0,  0, nullptr,            nullptr, nullptr },
  { d_yield_proc,           0,   0,   0,   0,  0, 0, 0, 0,       0,  0, nullptr,            nullptr, nullptr },
  { nullptr,                0,   0,   0,   0,  0, 0, 0, 0,       0,  0, nullptr,            nullptr, nullptr },
};

// The d2 chain leads from the title at 1 to the picture at 12. distribute_dialog_texts fills the
// texts by literal index, and store_data_file_pictures fills the pictures at 3 and 12, whose dp
// stays null when there is no data file.
DIALOG about_dialog[16] = {
  { d_shadow_box_proc,      0,   0,   1,   1,  0, 0, 0, 0,       0,  0, nullptr,            nullptr, nullptr },
  { d_label_right_proc,     0,   0,   0,   0,  0, 0, 0, 0,       0,  2, DOT,                nullptr, nullptr },  // title
  { d_button_below_proc,    0,   0,   0,   0,  0, 0, 0, D_EXIT,  0,  3, DOT,                nullptr, nullptr },  // OK
  { d_picture_beside_proc,  0,   0,   0,   0,  0, 0, 0, 0,       0,  4, nullptr,            nullptr, nullptr },  // picture 1
  { d_label_under_proc,     0,   0,   0,   0,  0, 0, 0, 0,       0,  5, DOT,                nullptr, nullptr },
  { d_label_under_proc,     0,   0,   0,   0,  0, 0, 0, 0,       0,  6, DOT,                nullptr, nullptr },  // author
  { d_label_under_proc,     0,   0,   0,   0,  0, 0, 0, 0,       0,  7, DOT,                nullptr, nullptr },  // contact
  { d_label_below_proc,     0,   0,   0,   0,  0, 0, 0, 0,      40,  8, DOT,                nullptr, nullptr },  // home page 1
  { d_label_beside_proc,    0,   0,   0,   0,  0, 0, 0, 0,       0,  9, DOT,                nullptr, nullptr },
  { d_label_below_proc,     0,   0,   0,   0,  0, 0, 0, 0,       0, 10, DOT,                nullptr, nullptr },
  { d_label_below_proc,     0,   0,   0,   0,  0, 0, 0, 0,       0, 11, DOT,                nullptr, nullptr },
  { d_label_below_proc,     0,   0,   0,   0,  0, 0, 0, 0,       0, 12, DOT,                nullptr, nullptr },  // home page 2
  { d_picture_beside_proc,  0,   0,   0,   0,  0, 0, 0, 0,       0,  0, nullptr,            nullptr, nullptr },  // picture 0
  { d_frame_proc,           0,   0,   0,   0,  0, 0, 0, 0,       0,  0, nullptr,            nullptr, nullptr },
  { d_yield_proc,           0,   0,   0,   0,  0, 0, 0, 0,       0,  0, nullptr,            nullptr, nullptr },
  { nullptr,                0,   0,   0,   0,  0, 0, 0, 0,       0,  0, nullptr,            nullptr, nullptr },
};
// clang-format on

#undef DOT
#undef ID
#undef FN
#undef LIST_DOC
#undef NUM

// ---------------------------------------------------------------------------
// [buffers]

void clear_dialog_buffers() {
  // sizeof counts the whole array here because these are true arrays; it would give the size of a
  // pointer if one of them became a char*. Zeroing every byte leaves an empty text whether it is
  // read in 8-bit or 16-bit units.
  std::memset(name_text, 0, sizeof name_text);
  std::memset(description_text, 0, sizeof description_text);
  // Covers all ten number fields at once, since the array is one block of NUMBER_FIELD_COUNT *
  // NUMBER_TEXT_SIZE bytes.
  std::memset(number_text, 0, sizeof number_text);
  std::memset(coefficient_text, 0, sizeof coefficient_text);
  std::memset(canvas_width_text, 0, sizeof canvas_width_text);
  std::memset(canvas_height_text, 0, sizeof canvas_height_text);
  std::memset(image_width_text, 0, sizeof image_width_text);
  std::memset(image_height_text, 0, sizeof image_height_text);
  // One block as well, so each of the coefficient lines becomes empty.
  std::memset(coefficient_lines, 0, sizeof coefficient_lines);
  std::memset(code_name_text, 0, sizeof code_name_text);
}

// ---------------------------------------------------------------------------
// [start-up adjustments]

void adjust_dialogs(int buffer_w, int buffer_h) {
  // makecol packs a colour for the colour depth in use, so the screen mode has to be set before
  // this function runs; values made for another depth would show as wrong colours. The position
  // changes further down add to the table's values, so a second call would shift the objects
  // again.
  const int black = makecol(0, 0, 0);
  const int white = makecol(255, 255, 255);

  // Gives every object of the dialog the same two colours, which is why the exceptions for single
  // objects have to come after these calls.
  set_dialog_color(main_dialog, black, white);
  // The secondary dialogs except save_changes_dialog and about_dialog, which get their own colours
  // below. A new dialog left out of all three places would keep fg and bg at 0 and draw its text
  // in the colour of its ground.
  DIALOG* const black_on_white[] = {type_dialog,        mode_dialog,       colour_dialog,
                                    poly_dialog,        distance_dialog,   canvas_size_dialog,
                                    image_size_dialog,  code_name_dialog,  png_depth_dialog};
  for (DIALOG* d : black_on_white) set_dialog_color(d, black, white);
  set_dialog_color(save_changes_dialog, makecol(255, 0, 0), makecol(255, 255, 200));
  set_dialog_color(about_dialog, white, makecol(0, 0, 72));
  // d_clear_proc fills the screen with its bg, so this is the colour seen between the controls.
  main_dialog[MAIN_CLEAR].bg = makecol(192, 192, 255);
  // Each slider is drawn in the colour it sets; only fg changes, so the white ground stays.
  colour_dialog[COLOUR_RED].fg = makecol(255, 0, 0);
  colour_dialog[COLOUR_GREEN].fg = makecol(0, 255, 0);
  colour_dialog[COLOUR_BLUE].fg = makecol(0, 0, 255);

  // Headings: their bottom edge lies at the table's y.
  const int th = text_height(font);
  // With a font 8 pixels high, the heading at y 115 moves to y 107 and gets h 8, so that it still
  // ends at 115. The height comes from the current font, which must therefore be the one the
  // dialogs are drawn with.
  for (int i : {MAIN_FIELDS_HEADING, MAIN_LIST_HEADING, MAIN_CANVAS_HEADING}) {
    main_dialog[i].y -= th;
    main_dialog[i].h = th;
  }

  // Relies on the object numbers from the name label to the render button being one unbroken
  // range; the menu bar and its background come before it and stay at the left edge. It has to
  // precede the block below, which computes from the canvas's x: 365 in the table, 368 from here
  // on.
  for (int i = MAIN_NAME_LABEL; i <= MAIN_RENDER; ++i) main_dialog[i].x += 3;

  // A larger screen gives the canvas and the list the extra room.
  if (buffer_w > 800) {
    // The table is laid out for 800 by 600, and these are the pixels beyond that. A buffer of 1024
    // by 768 gives dx 224 and dy 168; the numbers below follow this example.
    const int dx = buffer_w - 800;
    const int dy = buffer_h - 600;
    DIALOG* const d = main_dialog;
    // A reference, so the lines after the growth see the new w and h. The centring depends on that
    // and must not move above it.
    DIALOG& canvas = d[MAIN_CANVAS];
    // The arrow buttons above and below the canvas are 50 wide and those beside it 50 high, so
    // this one value serves to centre all four.
    const int up_w = d[MAIN_CANVAS_UP].w;
    // One pixel less than the extra width. The canvas becomes 400 + 223 = 623 wide and ends at
    // 991, while the button to its right moves by the full 224 to 994, so the gap between them
    // grows from 2 to 3.
    canvas.w += dx - 1;
    // The height takes all of dy: 300 + 168 = 468, so the canvas ends at 737. The row of buttons
    // below moves by the same amount, to 739, and keeps its gap of 2.
    canvas.h += dy;
    d[MAIN_CANVAS_SIZE].y += dy;
    // Centred under the grown canvas: 368 + 623 / 2 - 50 / 2 = 368 + 311 - 25 = 654, with integer
    // division.
    d[MAIN_CANVAS_DOWN].x = canvas.x + canvas.w / 2 - up_w / 2;
    d[MAIN_CANVAS_DOWN].y += dy;
    // Starts 2 pixels after the right edge of the down button: 368 + 311 + 25 + 2 = 706, where
    // that button ends at 704.
    d[MAIN_RENDER].x = canvas.x + canvas.w / 2 + up_w / 2 + 2;
    d[MAIN_RENDER].y += dy;
    d[MAIN_CANVAS_RIGHT].x += dx;
    // Centred on the height: 269 + 234 - 25 = 478. The left button gets the same y but keeps its
    // x, as the canvas grows to the right.
    d[MAIN_CANVAS_RIGHT].y = canvas.y + canvas.h / 2 - up_w / 2;
    d[MAIN_CANVAS_LEFT].y = canvas.y + canvas.h / 2 - up_w / 2;
    // Only x changes, to the same 654 as the down button; the top edge of the canvas does not
    // move, so y stays.
    d[MAIN_CANVAS_UP].x = canvas.x + canvas.w / 2 - up_w / 2;
    // The list grows in width alone, to 398 + 223 = 621; the extra height goes to the canvas.
    d[MAIN_LIST].w += dx - 1;
    // The buttons beside the list move by exactly what the list has grown, dx - 1, so their gap of
    // 2 pixels to it stays.
    for (int i : {MAIN_LIST_SCROLL_UP, MAIN_LIST_MOVE_UP, MAIN_LIST_MOVE_DOWN, MAIN_LIST_SCROLL_DOWN})
      d[i].x += dx - 1;
    // The bar and the menu begin at x 0 and take the full dx, so that 800 + dx spans the whole
    // buffer.
    d[MAIN_MENU_BACKGROUND].w += dx;
    d[MAIN_MENU].w += dx;
  }
}

// ---------------------------------------------------------------------------
// [language and data file]

int underlined_letter(const char* text) {
  // 0 stands for no letter, the same value Allegro's DIALOG key field uses for no shortcut, so the
  // result can be stored there without a check.
  if (text == nullptr) return 0;
  for (const char* p = text;;) {
    // ugetxc reads one whole character in Allegro's current text encoding and moves p past it.
    // Stepping by bytes could take half of a wider character for an '&' or for the end of the
    // text.
    const int c = ugetxc(&p);
    if (c == 0) return 0;
    if (c != '&') continue;
    // This takes the second character of the pair as well, so "&&" is passed over in one go:
    // "a&&b&c" skips the pair and returns 'c'. After a lone '&' at the end, next is the terminator
    // and the result is 0, with nothing read beyond it. The letter is returned in the case it is
    // written in.
    const int next = ugetxc(&p);
    if (next != '&') return next;  // "&&" is a plain "&"
  }
}

// Replaces the dp pointers of the tables. Mostly the text is not copied, so a dp is good only as
// long as the entry it points to, and the function has to run again when the entries have been
// replaced.
void distribute_dialog_texts() {
  // In the order of save_changes_dialog's objects 1 to 6: two lines of text, then the four
  // buttons.
  const int save_changes_entries[] = {LANG_UNSAVED_CHANGES, LANG_SAVE_THEM, LANG_SAVE,
                                      LANG_SAVE_AS,         LANG_DISCARD,   LANG_CANCEL};
  // Entry 0 goes to object 1 and entry 5 to object 6. This must come before the keys are set,
  // because those are read from the dp just stored; from the dot text underlined_letter would get
  // 0 and the buttons would have no letter.
  for (int i = 0; i < 6; ++i) save_changes_dialog[1 + i].dp = lang_entry(save_changes_entries[i]);
  // The buttons of the question answer to the letters their words underline.
  for (int i = SAVE_CHANGES_SAVE; i <= SAVE_CHANGES_CANCEL; ++i)
    save_changes_dialog[i].key = underlined_letter(static_cast<const char*>(save_changes_dialog[i].dp));

  // Says where a dialog keeps its two buttons, as their places differ between the tables.
  struct OkCancel {
    DIALOG* dialog;
    int ok, cancel;
  };
  // poly_dialog has them at 2 and 3 because its edit field is object 1. A wrong number here would
  // overwrite the dp of another control, such as the buffer of that field. The save question and
  // the about box set their buttons separately.
  const OkCancel pairs[] = {{type_dialog, 1, 2},        {mode_dialog, 1, 2},
                            {colour_dialog, 1, 2},      {distance_dialog, 1, 2},
                            {poly_dialog, 2, 3},        {canvas_size_dialog, 1, 2},
                            {image_size_dialog, 1, 2},  {code_name_dialog, 1, 2},
                            {png_depth_dialog, 1, 2}};
  // The dialogs share the entries: each OK points at the same text, and so does each Cancel.
  for (const OkCancel& p : pairs) {
    p.dialog[p.ok].dp = lang_entry(LANG_OK);
    p.dialog[p.cancel].dp = lang_entry(LANG_CANCEL);
  }
  // The labels sit at the odd objects 3 and 5; the even ones after them are the fields, whose dp
  // must go on pointing at their buffers.
  canvas_size_dialog[3].dp = lang_entry(LANG_WIDTH);
  canvas_size_dialog[5].dp = lang_entry(LANG_HEIGHT);
  // Object 3 is the heading, so the labels are at 4 and 6 here.
  image_size_dialog[3].dp = lang_entry(LANG_IMAGE_SIZE);
  image_size_dialog[4].dp = lang_entry(LANG_WIDTH);
  image_size_dialog[6].dp = lang_entry(LANG_HEIGHT);
  code_name_dialog[3].dp = lang_entry(LANG_GRADIENT_NAME);
  // The second argument is the English wording to use when the language file has no such entry.
  // The result is kept in a string of this file, which gives dp a text to point at.
  png_depth_heading = lang_more_entry(LANG_MORE_PNG_DEPTH, "PNG colour depth");
  // Has to follow the assignment: a longer text may make the string move its characters, and a
  // pointer taken earlier would then lead to freed memory.
  png_depth_dialog[PNG_DEPTH_HEADING].dp = &png_depth_heading[0];
  // The English wordings in the order of the list's rows.
  const char* const depths[3] = {"8 bits a channel", "8 bits a channel, dithered",
                                 "16 bits a channel"};
  // Adding i to LANG_MORE_DEPTH_8 requires the three depth entries to have consecutive numbers in
  // this order. No pointer is stored here, since png_depth_list_text looks the words up when
  // asked.
  for (int i = 0; i < 3; ++i) png_depth_words[i] = lang_more_entry(LANG_MORE_DEPTH_8 + i, depths[i]);

  // The labels, headings and buttons of the main dialog. The extent row's
  // label (22) says Width until the panel shows a ring (Ring size).
  const struct {
    // Each row names its object, so the order of the rows does not matter. Edit fields must stay
    // out of the list, because the loop would replace the pointer to their buffer. The buttons for
    // type, mode, colour and distance are not in it either and keep the dot from the table here.
    int object, entry;
  } main_texts[] = {
      {MAIN_NAME_LABEL, LANG_NAME},
      {MAIN_DESCRIPTION_LABEL, LANG_COMMENT},
      {MAIN_FIELDS_HEADING, LANG_SELECTED_ATTRACTOR},
      {MAIN_TYPE_LABEL, LANG_TYPE},
      {MAIN_MODE_LABEL, LANG_MODE},
      {MAIN_COLOUR_LABEL, LANG_COLOUR},
      {MAIN_STRENGTH_LABEL, LANG_STRENGTH},
      {MAIN_EXPONENT_LABEL, LANG_EXPONENT},
      {MAIN_POS_X_LABEL, LANG_POS_X},
      {MAIN_POS_Y_LABEL, LANG_POS_Y},
      {MAIN_EXTENT_LABEL, LANG_WIDTH},
      {MAIN_SIZE_Y_LABEL, LANG_HEIGHT},
      {MAIN_SIZE_LABEL, LANG_SIZE},
      {MAIN_ANGLE_LABEL, LANG_ANGLE},
      {MAIN_DEGREE_LABEL, LANG_DEGREE},
      {MAIN_COEFFICIENTS_LABEL, LANG_COEFFICIENTS},
      {MAIN_COEFFICIENTS, LANG_EDIT},
      {MAIN_DISTANCE_LABEL, LANG_DISTANCE},
      {MAIN_X_UNIT_LABEL, LANG_X_UNIT},
      {MAIN_ADD, LANG_ADD},
      {MAIN_DUPLICATE, LANG_DUPLICATE},
      {MAIN_DELETE, LANG_DELETE},
      {MAIN_LIST_HEADING, LANG_ATTRACTORS},
      {MAIN_CANVAS_HEADING, LANG_PREVIEW},
      {MAIN_CANVAS_SIZE, LANG_CANVAS_SIZE},
      {MAIN_RENDER, LANG_RENDER},
  };
  // Only dp changes; the dot text is no longer used by the objects listed.
  for (const auto& t : main_texts) main_dialog[t.object].dp = lang_entry(t.entry);

  // The title, author, contact and home pages come from variables of their own, the rest from
  // language entries. Objects 3 and 12 are passed over because they are pictures.
  about_dialog[1].dp = about_title;
  about_dialog[2].dp = lang_entry(LANG_OK);
  // The same entry as the label of the name field in the main dialog, so a change of its wording
  // shows in both places.
  about_dialog[4].dp = lang_entry(LANG_NAME);
  about_dialog[5].dp = about_author;
  about_dialog[6].dp = about_contact;
  about_dialog[7].dp = about_home_1;
  about_dialog[8].dp = lang_entry(LANG_ABOUT_LINE_1);
  about_dialog[9].dp = lang_entry(LANG_ABOUT_LINE_2);
  about_dialog[10].dp = lang_entry(LANG_MADE_WITH);
  about_dialog[11].dp = about_home_2;
}

// The tables receive pointers into the loaded data file, which goes on owning the pictures. They
// are valid until it is unloaded, so the dialogs must not be drawn after that.
void store_data_file_pictures() {
  // Without a data file the dp of the picture objects keep the null from the tables.
  if (data_file == nullptr) return;
  // The normal field is the index of a button's first picture in the data file; the second one is
  // found from it.
  struct Pictures {
    int object, normal;
  };
  // Each constant here must be followed in the data file by the second picture of the same button,
  // so entries cannot be put in between when the data file is rebuilt.
  const Pictures buttons[] = {{MAIN_CANVAS_UP, DATA_CANVAS_UP},
                              {MAIN_CANVAS_DOWN, DATA_CANVAS_DOWN},
                              {MAIN_CANVAS_LEFT, DATA_CANVAS_LEFT},
                              {MAIN_CANVAS_RIGHT, DATA_CANVAS_RIGHT},
                              {MAIN_LIST_SCROLL_UP, DATA_LIST_UP},
                              {MAIN_LIST_SCROLL_DOWN, DATA_LIST_DOWN},
                              {MAIN_LIST_MOVE_UP, DATA_ATTRACTOR_UP},
                              {MAIN_LIST_MOVE_DOWN, DATA_ATTRACTOR_DOWN}};
  for (const Pictures& p : buttons) {
    // The first picture of the pair goes to dp and the entry right after it to dp2.
    main_dialog[p.object].dp = data_file[p.normal].dat;
    main_dialog[p.object].dp2 = data_file[p.normal + 1].dat;
  }
  // The about box's pictures are single entries, so dp2 stays null. The objects and the data
  // entries are matched by constant, as picture 1 comes before picture 0 in the table.
  about_dialog[ABOUT_PICTURE_1].dp = data_file[DATA_ABOUT_PICTURE_1].dat;
  about_dialog[ABOUT_PICTURE_0].dp = data_file[DATA_ABOUT_PICTURE_0].dat;
}
