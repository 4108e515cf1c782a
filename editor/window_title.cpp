#include "editor/window_title.h"

#include <allegro.h>

const char* const main_window_title = "Talvoric (v.beta2 (18/07/2007))";

void set_window_title_ascii(const char* title) {
  char buffer[256];
  set_window_title(uconvert_ascii(title, buffer));
}
