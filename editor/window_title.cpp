/*
 * One remembered string backs these functions: setting changes it and the window together,
 * restoring only sends it to the window again.
 */
#include "editor/window_title.h"

#include <allegro.h>

const char* const main_window_title = "Talvoric (v.beta2 (18/07/2007))";

namespace {

std::string& main_title() {
  static std::string title = main_window_title;
  return title;
}

}  // namespace

void set_window_title_ascii(const char* title) {
  char buffer[256];
  // uconvert_ascii takes sizeof buffer, so buffer must stay an array; a longer title is cut to
  // fit.
  set_window_title(uconvert_ascii(title, buffer));
}

void set_main_window_title(const std::string& title) {
  main_title() = title;
  set_window_title_ascii(title.c_str());
}

void restore_main_window_title() { set_window_title_ascii(main_title().c_str()); }

const std::string& current_main_window_title() { return main_title(); }
