// Allegro as the editor sets it up for its text and data, without a display.
#pragma once

#include <string>

namespace fuzz {

// U_UNICODE text, the system driver "none", 32-bit colour; once per process.
void init_allegro_without_display();

// An ASCII text (a file name) in the current text format.
std::string gui_text(const std::string& ascii);

}  // namespace fuzz
