// The project file flows behind the file menu (new, open, save, save as;
// declared with the other menu actions in resources/menu_actions.h), and the
// pieces of them that the exports share.
#pragma once

#include <string>

// Empties every dialog text buffer and the edited coefficients, after new
// and open.
void reset_field_buffers();

// Brings back a recovery copy: the document becomes the one in the project
// file at file (an 8-bit file name), shown as after an open, but under the
// project path project_file (as the file system names it; empty for a
// project never saved) and with the unsaved mark set, since the work in it
// was never saved. False when file cannot be read; the editor then holds a
// new empty document.
bool restore_project(const char* file, const std::string& project_file);

// ---------------------------------------------------------------------------
// Shared with the exports (app/exports.cpp).

// True when the extension of path (GUI text) is extension (GUI text), in any
// case. A path without a file name or without an extension has none; a null
// extension matches nothing.
bool has_extension(const char* path, const char* extension);

// A path in the GUI text format as the file system names it: converted to
// the encoding the library uses for file names, so that the file written is
// the one the file selector showed.
std::string file_system_name(const char* path);

// The overwrite question for path (GUI text), in the error colours; true
// when the user confirmed with the first button.
bool confirm_overwrite(const char* path);

// Copies the visible part of gui_buffer to the screen, so that a library
// dialog shown on the screen appears over the editor as it was.
void show_gui_buffer();
