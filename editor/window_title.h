// The editor's window titles. Titles are UTF-8 here (the program's own
// titles are ASCII) and converted to the GUI text format on the way to the
// library, which gives the window system only their ASCII letters; the
// shell shows them in full (title_shown).
#pragma once

#include <string>

// The program's own title: the start of the title while the editor runs.
extern const char* const main_window_title;

// Called with every title shown (UTF-8), after the library was given it;
// null for none. The shell sets it to give the window system the title as
// typed.
extern void (*title_shown)(const char* utf8_title);

// Sets the window title from a UTF-8 string (ASCII is UTF-8 too).
void set_window_title_utf8(const char* title);

// The title while the editor runs normally (the program's title, then the
// document's; see app/document_title.h). Set here, it is shown at once and
// remembered, so that boxes that show a title of their own can put it back.
void set_main_window_title(const std::string& title);
void restore_main_window_title();
// The title last set with set_main_window_title (at first the program's own).
const std::string& current_main_window_title();
