/*
 * Answers which rows an attractor type shows and how a row's value is read and written. One table
 * maps a control to a getter and a setter, the other maps a type id to its ordered list of
 * controls. Rows outside both tables, such as the mode, the colour and the polynomial's degree,
 * are decided by the switch in type_shows_row. The accessors cast by type id without a check, so a
 * caller has to ask shows_row before using what real_row returns.
 */
#include "editor/field_rows.h"

#include <algorithm>

#include "editor/dialogs.h"
#include "model/ca_bar.h"
#include "model/ca_circle.h"
#include "model/ca_global.h"
#include "model/ca_point.h"
#include "model/ca_pointe.h"
#include "model/ca_polynomial.h"

namespace {

// The classes behind the types: every type but GLOBAL descends from
// CA_POINT; POINTE and ELLIPSE from CA_POINTE, CIRCLE and CIRCLEF from
// CA_CIRCLE (document/ca_factory.cpp). The getters and setters below are
// only called for types that show their row.
const CA_POINT& point(const CA_GLOBAL& a) { return static_cast<const CA_POINT&>(a); }
CA_POINT& point(CA_GLOBAL& a) { return static_cast<CA_POINT&>(a); }

// Picks the class behind the extent row, which two unrelated pairs of types share.
bool elliptic(const CA_GLOBAL& a) {
  return a.get_type() == CA_TYPE_POINTE || a.get_type() == CA_TYPE_ELLIPSE;
}

// The angle is reached through three different classes, so the type id chooses the cast. Types
// without an angle read as 0.0.
double angle_of(const CA_GLOBAL& a) {
  switch (a.get_type()) {
    case CA_TYPE_POINTE:
    case CA_TYPE_ELLIPSE: return static_cast<const CA_POINTE&>(a).get_angle();
    case CA_TYPE_BAR: return static_cast<const CA_BAR&>(a).get_angle();
    case CA_TYPE_POLYNOMIAL: return static_cast<const CA_POLYNOMIAL&>(a).get_angle();
    default: return 0.0;
  }
}

// Has to list the same types as angle_of; for any other type the value is dropped.
void set_angle_of(CA_GLOBAL& a, double v) {
  switch (a.get_type()) {
    case CA_TYPE_POINTE:
    case CA_TYPE_ELLIPSE: static_cast<CA_POINTE&>(a).set_angle(v); break;
    case CA_TYPE_BAR: static_cast<CA_BAR&>(a).set_angle(v); break;
    case CA_TYPE_POLYNOMIAL: static_cast<CA_POLYNOMIAL&>(a).set_angle(v); break;
    default: break;
  }
}

// clang-format off
const FIELD_ROW kRealRows[] = {
  // control         get                                                  set
  {MAIN_STRENGTH, [](const CA_GLOBAL& a) { return a.get_strength(); },
                  [](CA_GLOBAL& a, double v) { a.set_strength(v); }},
  {MAIN_EXPONENT, [](const CA_GLOBAL& a) { return point(a).get_exponent(); },
                  [](CA_GLOBAL& a, double v) { point(a).set_exponent(v); }},
  {MAIN_POS_X,    [](const CA_GLOBAL& a) { return point(a).get_pos_x(); },
                  [](CA_GLOBAL& a, double v) { point(a).set_pos_x(v); }},
  {MAIN_POS_Y,    [](const CA_GLOBAL& a) { return point(a).get_pos_y(); },
                  [](CA_GLOBAL& a, double v) { point(a).set_pos_y(v); }},
  // size_x of POINTE and ELLIPSE, ring_size of CIRCLE and CIRCLEF.
  {MAIN_EXTENT,   [](const CA_GLOBAL& a) {
                    // Whatever is not elliptic is taken for a circle, unchecked: calling this for
                    // a BAR, say, would be undefined behaviour.
                    return elliptic(a) ? static_cast<const CA_POINTE&>(a).get_size_x()
                                       : static_cast<const CA_CIRCLE&>(a).get_ring_size(); },
                  [](CA_GLOBAL& a, double v) {
                    if (elliptic(a)) static_cast<CA_POINTE&>(a).set_size_x(v);
                    else static_cast<CA_CIRCLE&>(a).set_ring_size(v); }},
  {MAIN_SIZE_Y,   [](const CA_GLOBAL& a) { return static_cast<const CA_POINTE&>(a).get_size_y(); },
                  [](CA_GLOBAL& a, double v) { static_cast<CA_POINTE&>(a).set_size_y(v); }},
  {MAIN_SIZE,     [](const CA_GLOBAL& a) { return point(a).get_size(); },
                  [](CA_GLOBAL& a, double v) { point(a).set_size(v); }},
  {MAIN_ANGLE,    angle_of, set_angle_of},
  {MAIN_X_UNIT,   [](const CA_GLOBAL& a) { return static_cast<const CA_POLYNOMIAL&>(a).get_x_unit(); },
                  [](CA_GLOBAL& a, double v) { static_cast<CA_POLYNOMIAL&>(a).set_x_unit(v); }},
};

// The rows of each type's line after mode, colour and strength, by type id.
const std::vector<int> kLineRows[CA_TYPE_COUNT] = {
  {},                                                                            // GLOBAL
  {MAIN_EXPONENT, MAIN_POS_X, MAIN_POS_Y, MAIN_SIZE},                            // POINT
  {MAIN_EXPONENT, MAIN_POS_X, MAIN_POS_Y, MAIN_EXTENT, MAIN_SIZE_Y, MAIN_ANGLE}, // POINTE
  {MAIN_EXPONENT, MAIN_POS_Y, MAIN_SIZE},                                        // HBAR
  {MAIN_EXPONENT, MAIN_POS_X, MAIN_SIZE},                                        // VBAR
  {MAIN_EXPONENT, MAIN_POS_X, MAIN_POS_Y, MAIN_ANGLE, MAIN_SIZE},                // BAR
  {MAIN_EXPONENT, MAIN_POS_X, MAIN_POS_Y, MAIN_X_UNIT, MAIN_ANGLE, MAIN_SIZE},   // POLYNOMIAL
  {MAIN_EXPONENT, MAIN_POS_X, MAIN_POS_Y, MAIN_EXTENT, MAIN_SIZE},               // CIRCLE
  {MAIN_EXPONENT, MAIN_POS_X, MAIN_POS_Y, MAIN_EXTENT, MAIN_SIZE},               // CIRCLEF
  {MAIN_EXPONENT, MAIN_POS_X, MAIN_POS_Y, MAIN_EXTENT, MAIN_SIZE_Y, MAIN_ANGLE,
   MAIN_SIZE},                                                                   // ELLIPSE
};
// clang-format on

const std::vector<int> kNoRows;

}  // namespace

// The result points into a constant table, so it stays valid for the whole run and is not the
// caller's to free.
const FIELD_ROW* real_row(int control) {
  for (const FIELD_ROW& row : kRealRows)
    if (row.control == control) return &row;
  return nullptr;
}

// The lists are filled during static initialisation, so a static initialiser in another source
// file must not rely on them.
const std::vector<int>& line_rows(int type) {
  // The shared empty list gives a bad id something to refer to, so callers can loop over the
  // result without a test.
  if (type < 0 || type >= CA_TYPE_COUNT) return kNoRows;
  return kLineRows[type];
}

bool type_shows_row(int type, int control) {
  if (type < 0 || type >= CA_TYPE_COUNT) return false;
  // Settles the rows that kLineRows leaves out. A new row missing from both this switch and the
  // type's list is never shown.
  switch (control) {
    case MAIN_TYPE:
    case MAIN_MODE:
    case MAIN_COLOUR:
    case MAIN_STRENGTH: return true;
    case MAIN_DEGREE:
    case MAIN_COEFFICIENTS:
    case MAIN_DISTANCE: return type == CA_TYPE_POLYNOMIAL;
    default: break;
  }
  const std::vector<int>& rows = kLineRows[type];
  // For HBAR the list holds exponent, pos_y and size, so MAIN_POS_Y gives true and MAIN_POS_X
  // false. GLOBAL's list is empty, which leaves it the four common rows.
  return std::find(rows.begin(), rows.end(), control) != rows.end();
}

bool shows_row(const CA_GLOBAL* a, int control) {
  // The null test must come first, as get_type is called on the attractor.
  return a != nullptr && type_shows_row(a->get_type(), control);
}

bool is_stored_row(int control) {
  // Looks at the row alone, not at a type: MAIN_ANGLE is a stored row even while an HBAR is
  // selected. The type, mode, colour and distance rows give false.
  return real_row(control) != nullptr || control == MAIN_DEGREE || control == MAIN_COEFFICIENTS;
}
