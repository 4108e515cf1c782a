// The editor's window titles. Titles are ASCII here and converted to the
// GUI text format on the way to the library.
#pragma once

#include <string>

// The program's own title: the start of the title while the editor runs.
extern const char* const main_window_title;

// Sets the window title from an ASCII string.
void set_window_title_ascii(const char* title);

// The title while the editor runs normally (the program's title, then the
// document's; see app/document_title.h). Set here, it is shown at once and
// remembered, so that boxes that show a title of their own can put it back.
void set_main_window_title(const std::string& title);
void restore_main_window_title();
// The title last set with set_main_window_title (at first the program's own).
const std::string& current_main_window_title();
