// The one table of the field panel's rows: for every attractor type, the
// rows it shows and the order in which its attractor line holds their
// values; for every value row, how its value is read from an attractor and
// stored into one. Read by the panel (which rows to show, fill and store),
// the canvas tools (which values a tool changes), the type switch (the line
// of the new type) and the dispatcher (which change ids are value rows).
//
// A row is named by the index of its value control in main_dialog
// (editor/dialogs.h: MAIN_POS_X ...); its label is the object before it.
#pragma once

#include <vector>

class CA_GLOBAL;

// A row of the panel with a real value: how its value is read from an
// attractor of a type that shows it, and stored into one (without any
// limit; the model's own setters decide what they keep).
struct FIELD_ROW {
  int control;  // main_dialog index of the value control
  double (*get)(const CA_GLOBAL& a);
  void (*set)(CA_GLOBAL& a, double v);
};

// The real rows: strength, exponent, pos_x, pos_y, the extent row (size_x
// of POINTE and ELLIPSE, ring_size of CIRCLE and CIRCLEF), size_y, size,
// angle and x_unit. Null for any other index (the degree, the coefficients
// and the choosers' rows are no real rows).
const FIELD_ROW* real_row(int control);

// The rows of a type's attractor line after its mode, colour and strength,
// in the line's order; POLYNOMIAL's line then goes on with its distance
// mode, degree and coefficients, which are rows of its too. Empty for a type
// id outside 0..9.
const std::vector<int>& line_rows(int type);

// Whether an attractor of type shows the row: type, mode, colour and
// strength for every type, the rows of its line, and for POLYNOMIAL also the
// degree, coefficients and distance-mode rows.
bool type_shows_row(int type, int control);

// The same for an attractor (false for none).
bool shows_row(const CA_GLOBAL* a, int control);

// Whether control is a row whose committed text the panel's setter stores
// (store_field): a real row, the degree or the coefficients.
bool is_stored_row(int control);
