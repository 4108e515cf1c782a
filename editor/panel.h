// The field panel of the main dialog: which rows the selected attractor
// shows, how its values are written into the fields ("%.8f") and read back
// (the setters), the choosers' preselection, the colour button, and the
// editing of polynomial coefficients in poly_dialog.
#pragma once

#include <allegro.h>

#include <string>

class CA_GLOBAL;
class CA_LIST;

enum { EDIT_COEFFICIENT_COUNT = 32 };

// The coefficients of the selected polynomial while poly_dialog edits them,
// index = power. Loaded by every panel refresh, stored by change id 33.
extern double edit_coefficients[EDIT_COEFFICIENT_COUNT];

// Fills the whole panel for selected_attractor(): rows shown for its type,
// values, captions, chooser selections, the canvas-size fields.
void refresh_panel();

// The setter of a value row of main_dialog (15, 17, 19, 21, 23, 25, 27, 29,
// 31, 37) or the coefficient store (33): reads the field's text, stores it
// in the selected attractor, rewrites the field from the stored value and
// redraws it and the attractor list. Nothing without a selection, or when
// the selected type does not show the row. A text that reads as infinite or
// not a number is not stored (the field then shows the value kept). The
// degree (31) is limited to 31 unless the text names the polynomial's
// present degree, which is then kept with all its powers; the coefficient
// store writes powers 0 to 31 and leaves any higher ones as they are.
// list is the document as the edit history's door hands it in (the
// selected row's attractor of it is stored into).
void store_field(CA_LIST& list, int row);

// The model half of store_field: the row's text stored into the attractor
// a (not necessarily the document's), with the same limits, and nothing
// written back or drawn. False without an attractor or when its type does
// not show the row.
bool store_field_into(CA_GLOBAL* a, int row);

// Writes the stored value of a value row (as above) into its field, leaving
// the row's visibility as it is. Nothing without a selection.
void fill_field(int row);

// A real value as a field width pixels wide shows it: "%.8f" (always with
// the point) when that shows whole with the cursor after it, otherwise the
// shortest text that reads back as exactly v ("1e+41"). A value is never
// cut to its field: a field's text reads back as the value the model holds,
// or as its rounding to 8 decimals. Not the library's formatting, which
// writes into a 256-byte stack buffer that the 300 digits of a huge value
// would overrun.
std::string real_text(double v, int width);

// Writes real_text(v, the field's width) into a real field's text (84
// bytes) and keeps the start of the text in view (show_field_start).
void write_real_field(DIALOG* field, double v);

// The value a real row of main_dialog (15 to 29, 37) shows for an
// attractor; false when the attractor's type does not show the row.
bool panel_row_value(const CA_GLOBAL* a, int row, double& v);

// List callbacks of the choosers (the library's d_list_proc contract:
// index < 0 stores the row count and returns null).
char* type_list_text(int index, int* count);
char* mode_list_text(int index, int* count);
char* distance_list_text(int index, int* count);
// poly_dialog's list: one row per power of the selected polynomial, highest
// first. Powers 0 to 31 come from edit_coefficients through
// coefficient_lines; higher ones (a polynomial from a file) from the model,
// shown but not editable here.
char* coefficient_line(int index, int* count);
// poly_dialog: the list's selection changed; the field shows that coefficient.
void coefficient_selected(int row);
// poly_dialog: the coefficient field lost the focus; store it in the edited
// copy and its line (powers 0 to 31 only; otherwise the field shows the
// value that stays).
void coefficient_stored();
// The colour sliders' callback: the sample takes the three slider values.
int colour_sample_update(void* argument, int value);
// The width and height fields of the two size dialogs, on losing the focus:
// the text becomes its value limited as every picture's side
// (document/picture_size.h).
void normalise_canvas_width_text();
void normalise_canvas_height_text();
void normalise_image_width_text();
void normalise_image_height_text();

// The colour of the colour button's caption for an attractor colour: white
// on dark colours, black on light ones.
bool colour_caption_is_white(int r, int g, int b);
