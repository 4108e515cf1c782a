// The type switch: replaces the selected attractor with one of the type
// chosen in type_dialog, built from its mode, colour and strength and the
// field panel's texts.
#pragma once

// Handler of change id 9.
void dt_set_type();
