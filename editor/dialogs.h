// The dialog tables of the editor, beside the procedures they name:
// main_dialog and the ten secondary dialogs, their text buffers, and the
// colour and geometry adjustments made once at start-up. The menus name the
// shell's actions and are the shell's (app/menus.h); main_dialog's menu bar
// shows them.
//
// The index of an object in its array is part of every interface that names
// it: the main loop reacts to the index that closed main_dialog, and every
// change id is an index in main_dialog. The enums below name those indices.
#pragma once

#include <allegro.h>

// ---------------------------------------------------------------------------
// main_dialog

enum MAIN_OBJECT {
  MAIN_CLEAR = 0,
  MAIN_MENU_BACKGROUND = 1,
  MAIN_MENU = 2,
  MAIN_NAME_LABEL = 3,
  MAIN_NAME = 4,  // document name (text field, change id 4)
  MAIN_DESCRIPTION_LABEL = 5,
  MAIN_DESCRIPTION = 6,  // document description (change id 6)
  MAIN_FIELDS_HEADING = 7,
  MAIN_TYPE_LABEL = 8,
  MAIN_TYPE = 9,  // opens type_dialog; its OK posts 9
  MAIN_MODE_LABEL = 10,
  MAIN_MODE = 11,  // opens mode_dialog; OK posts 11
  MAIN_COLOUR_LABEL = 12,
  MAIN_COLOUR = 13,  // opens colour_dialog; OK posts 13
  MAIN_STRENGTH_LABEL = 14,
  MAIN_STRENGTH = 15,
  MAIN_EXPONENT_LABEL = 16,
  MAIN_EXPONENT = 17,
  MAIN_POS_X_LABEL = 18,
  MAIN_POS_X = 19,
  MAIN_POS_Y_LABEL = 20,
  MAIN_POS_Y = 21,
  MAIN_EXTENT_LABEL = 22,
  MAIN_EXTENT = 23,  // size_x (POINTE, ELLIPSE) or ring_size (CIRCLE, CIRCLEF)
  MAIN_SIZE_Y_LABEL = 24,
  MAIN_SIZE_Y = 25,
  MAIN_SIZE_LABEL = 26,
  MAIN_SIZE = 27,
  MAIN_ANGLE_LABEL = 28,
  MAIN_ANGLE = 29,
  MAIN_DEGREE_LABEL = 30,
  MAIN_DEGREE = 31,  // integer field
  MAIN_COEFFICIENTS_LABEL = 32,
  MAIN_COEFFICIENTS = 33,  // opens poly_dialog; OK posts 33
  MAIN_DISTANCE_LABEL = 34,
  MAIN_DISTANCE = 35,  // opens distance_dialog; OK posts 35
  MAIN_X_UNIT_LABEL = 36,
  MAIN_X_UNIT = 37,
  MAIN_ADD = 38,
  MAIN_DUPLICATE = 39,
  MAIN_DELETE = 40,
  MAIN_LIST_HEADING = 41,
  MAIN_LIST = 42,  // the attractor list
  MAIN_LIST_SCROLL_UP = 43,
  MAIN_LIST_MOVE_UP = 44,
  MAIN_LIST_SPACER = 45,  // never shown; keeps the indices after it
  MAIN_LIST_MOVE_DOWN = 46,
  MAIN_LIST_SCROLL_DOWN = 47,
  MAIN_CANVAS_HEADING = 48,
  MAIN_CANVAS_UP = 49,
  MAIN_CANVAS_LEFT = 50,
  MAIN_CANVAS = 51,  // the preview canvas
  MAIN_CANVAS_RIGHT = 52,
  MAIN_CANVAS_SIZE = 53,  // opens canvas_size_dialog; OK posts 53
  MAIN_CANVAS_DOWN = 54,
  MAIN_RENDER = 55,
  MAIN_YIELD = 56,  // yields while idle; takes the undo and redo keys
  MAIN_OBJECT_COUNT = 57
};

// 57 objects and the terminator.
extern DIALOG main_dialog[MAIN_OBJECT_COUNT + 1];

// While on, every committed edit re-renders the preview. Initially on.
extern bool auto_render;

// ---------------------------------------------------------------------------
// Secondary dialogs. Each starts with its frame (object 0) and ends with
// d_frame_proc and d_yield_proc; the placement procedures lay it out.

// type_dialog, mode_dialog, distance_dialog
enum CHOOSER_OBJECT { CHOOSER_OK = 1, CHOOSER_CANCEL = 2, CHOOSER_LIST = 3 };
extern DIALOG type_dialog[7];
extern DIALOG mode_dialog[7];
extern DIALOG distance_dialog[7];

enum COLOUR_OBJECT {
  COLOUR_OK = 1,
  COLOUR_CANCEL = 2,
  COLOUR_RED = 3,
  COLOUR_GREEN = 4,
  COLOUR_BLUE = 5,
  COLOUR_SAMPLE = 6
};
extern DIALOG colour_dialog[10];

enum POLY_OBJECT { POLY_FIELD = 1, POLY_OK = 2, POLY_CANCEL = 3, POLY_LIST = 4 };
extern DIALOG poly_dialog[8];

enum CANVAS_SIZE_OBJECT {
  CANVAS_SIZE_OK = 1,
  CANVAS_SIZE_CANCEL = 2,
  CANVAS_SIZE_WIDTH = 4,
  CANVAS_SIZE_HEIGHT = 6
};
extern DIALOG canvas_size_dialog[10];

enum IMAGE_SIZE_OBJECT {
  IMAGE_SIZE_OK = 1,
  IMAGE_SIZE_CANCEL = 2,
  IMAGE_SIZE_WIDTH = 5,
  IMAGE_SIZE_HEIGHT = 7
};
extern DIALOG image_size_dialog[11];

enum CODE_NAME_OBJECT { CODE_NAME_OK = 1, CODE_NAME_CANCEL = 2, CODE_NAME_FIELD = 4 };
extern DIALOG code_name_dialog[8];

// The PNG export's choice of depth: a chooser under its heading. The
// list's d1 is the choice (PNG_DEPTH_8, ...), kept for the whole run.
enum PNG_DEPTH_OBJECT {
  PNG_DEPTH_OK = 1,
  PNG_DEPTH_CANCEL = 2,
  PNG_DEPTH_HEADING = 3,
  PNG_DEPTH_LIST = 4
};
enum PNG_DEPTH_CHOICE { PNG_DEPTH_8 = 0, PNG_DEPTH_8_DITHERED = 1, PNG_DEPTH_16 = 2 };
extern DIALOG png_depth_dialog[8];

enum SAVE_CHANGES_OBJECT {
  SAVE_CHANGES_SAVE = 3,
  SAVE_CHANGES_SAVE_AS = 4,
  SAVE_CHANGES_DISCARD = 5,
  SAVE_CHANGES_CANCEL = 6
};
extern DIALOG save_changes_dialog[10];

enum ABOUT_OBJECT { ABOUT_OK = 2, ABOUT_PICTURE_1 = 3, ABOUT_PICTURE_0 = 12 };
extern DIALOG about_dialog[16];

// ---------------------------------------------------------------------------
// Text buffers (GUI text format), zero-filled by clear_dialog_buffers. The
// fields' dp point at them.

enum {
  DOCUMENT_TEXT_SIZE = 164,  // bytes; 40 characters
  NUMBER_TEXT_SIZE = 84,     // bytes; 20 characters (30 in poly_dialog)
  COEFFICIENT_LINE_SIZE = 124,
  COEFFICIENT_LINE_COUNT = 32
};

// The lines poly_dialog's list shows, index = power.
extern char coefficient_lines[COEFFICIENT_LINE_COUNT][COEFFICIENT_LINE_SIZE];

// The text buffer of a field (its dp).
inline char* field_text(DIALOG* dialog, int index) { return static_cast<char*>(dialog[index].dp); }

// Zero-fills every text buffer of every dialog and the coefficient lines.
void clear_dialog_buffers();

// The start-up adjustments, once before the main loop: every dialog's
// colours, the headings' heights, the 3-pixel shift and the changes for a GUI
// buffer wider than 800 (buffer_w x buffer_h). The colours are made with
// makecol, so the screen mode must be set.
void adjust_dialogs(int buffer_w, int buffer_h);

// Stores the data file's pictures in the message buttons of main_dialog and
// the about dialog; does nothing without a loaded data file.
void store_data_file_pictures();

// Points the dialogs at the current language texts and the about dialog at
// the about texts of the data file (the shell's lang_distribute does this
// and the menus).
void distribute_dialog_texts();

// The letter after the "&" that underlines it in a GUI text (the library
// draws "&x" as an underlined x and "&&" as "&"), or 0 when none is marked.
int underlined_letter(const char* text);

