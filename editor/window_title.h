// The editor's window titles. Titles are ASCII here and converted to the
// GUI text format on the way to the library.
#pragma once

// The title while the editor runs normally.
extern const char* const main_window_title;

// Sets the window title from an ASCII string.
void set_window_title_ascii(const char* title);
