// The project file flows behind the file menu (new, open, save, save as;
// declared with the other menu actions in app/menu_actions.h), and the
// pieces of them that the exports share.
#pragma once

#include <string>

class CA_LIST;

// Opens the project file named on the command line (a file-system name),
// after start-up and before the main loop, as the open flow does once a file
// is chosen: the same boxes when it cannot be read or lines were left out,
// and its absolute name becomes the project path. The main dialog is shown
// under the boxes.
void open_project_at_start(const std::string& file_name);

// Empties every dialog text buffer and the edited coefficients, after new
// and open.
void reset_field_buffers();

// The new-document and open flows without their question about unsaved
// changes, for when it has been answered: an empty 320 x 240 document, or
// the file selector and the project chosen in it. The edit history starts
// again with the new document (not when the selector is cancelled). The
// library's dialog return values, as the flows'.
int start_new_document();
int open_project();

// Opens project (a file-system name, from Open recent) as the open flow
// opens a file chosen in its selector, without the question about unsaved
// changes. A project that is no longer there leaves the list, with a box
// that says so, and the document stays as it was. The library's dialog
// return value.
int open_recent_project(const std::string& project);

// The recent project that Open recent asked for before the unsaved-changes
// question came, once the question is settled (the main loop's pending
// action); nothing when there is none.
int open_pending_recent_project();

// Brings back a recovery copy: the document becomes copy (just loaded from
// it), shown as after an open, under the project path project_file (as the
// file system names it; empty for a project never saved). It is one step of
// the edit history that carries the project path too: the document counts
// as unsaved until it is saved, and undo goes back to the document it
// replaced, with that document's path and what counted as saved then. When
// the copy's load left attractor lines out, the open flow's box says so.
// False, with the document as it was, when the document cannot take it.
bool restore_project(const CA_LIST& copy, const std::string& project_file);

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

// The main dialog as it first appears, drawn into gui_buffer and shown, so
// that the boxes and questions of the start-up stand over the editor.
void show_main_dialog_once();
