/*
 * Keeps the main title in one string, so a box can show its own through set_window_title_utf8
 * without losing it.
 */
#include "editor/window_title.h"

#include <allegro.h>

const char* const main_window_title = "Talvoric (v.beta2 (18/07/2007))";

namespace {

// Built on the first call, so it is ready even during another file's static initialisation.
std::string& main_title() {
  static std::string title = main_window_title;
  return title;
}

}  // namespace

void (*title_shown)(const char* utf8_title) = nullptr;

void set_window_title_utf8(const char* title) {
  // The library keeps at most 127 characters of a title.
  char buffer[256 * 4];
  set_window_title(uconvert(title, U_UTF8, buffer, U_CURRENT, sizeof buffer));
  // The hook gets the UTF-8 text as passed in, not the converted buffer.
  if (title_shown != nullptr) title_shown(title);
}

void set_main_window_title(const std::string& title) {
  main_title() = title;
  set_window_title_utf8(title.c_str());
}

void restore_main_window_title() { set_window_title_utf8(main_title().c_str()); }

const std::string& current_main_window_title() { return main_title(); }
