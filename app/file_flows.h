// The project file flows behind the file menu (new, open, save, save as;
// declared with the other menu actions in resources/menu_actions.h).
#pragma once

// Empties every dialog text buffer and the edited coefficients, after new
// and open.
void reset_field_buffers();
