// The type switch: replaces the selected attractor with one of the type
// chosen in type_dialog, built from its mode, colour and strength and the
// field panel's texts.
#pragma once

#include <string>

class CA_GLOBAL;
class CA_LIST;

// Handler of change id 9, on the document the edit history's door hands in.
void dt_set_type(CA_LIST& d);

// The attractor line dt_set_type writes when a becomes an attractor of type
// new_type: mode, colour and strength from a, every other value from the
// panel's field texts (hidden rows included) and edit_coefficients. False,
// with line untouched, for a type id outside 0..9 or a failing stream.
bool type_switch_line(int new_type, const CA_GLOBAL& a, std::string& line);
