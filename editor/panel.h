// The field panel of the main dialog: which rows the selected attractor
// shows, how its values are written into the fields ("%.8f") and read back
// (the setters), the choosers' preselection, the colour button, and the
// editing of polynomial coefficients in poly_dialog.
#pragma once

#include <allegro.h>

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
// the selected type does not show the row.
void store_field(int row);

// Writes the stored value of a value row (as above) into its field, leaving
// the row's visibility as it is. Nothing without a selection.
void fill_field(int row);

// List callbacks of the choosers (the library's d_list_proc contract:
// index < 0 stores the row count and returns null).
char* type_list_text(int index, int* count);
char* mode_list_text(int index, int* count);
char* distance_list_text(int index, int* count);
char* coefficient_line(int index, int* count);
// poly_dialog: the list's selection changed; the field shows that coefficient.
void coefficient_selected(int row);
// poly_dialog: the coefficient field lost the focus; store it in its line.
void coefficient_stored();
// The colour sliders' callback: the sample takes the three slider values.
int colour_sample_update(void* argument, int value);
// The width and height fields of the two size dialogs, on losing the focus:
// the text becomes its value limited to 1..4096.
void normalise_canvas_width_text();
void normalise_canvas_height_text();
void normalise_image_width_text();
void normalise_image_height_text();

// The colour of the colour button's caption for an attractor colour: white
// on dark colours, black on light ones.
bool colour_caption_is_white(int r, int g, int b);
