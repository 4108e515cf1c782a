// The path buffers of the file selectors, in the GUI text format. Each keeps
// its last path for the whole run, so a selector reopens where it was.
#pragma once

#include <string>

enum { PATH_SIZE = 1024 };

extern char project_path[PATH_SIZE];  // the current project ("" for a new one)
extern char bmp_path[PATH_SIZE];
extern char pcx_path[PATH_SIZE];
extern char tga_path[PATH_SIZE];
extern char language_path[PATH_SIZE];  // the language file selector's
extern char code_path[PATH_SIZE];      // the generator-code export's
extern char spare_path[PATH_SIZE];

// Zero-fills all seven.
void clear_paths();

// The folder a file selector starts in before it has a path of its own: ""
// (the current folder) when the editor may write there, otherwise the
// user's home folder with a '/' at its end. Started from a desktop menu the
// editor may well run in "/", where nothing could be saved. Also "" when
// there is no usable home folder.
std::string selector_start_folder(bool current_writable, const char* home);

// The start folder for this process (the current folder's write access and
// $HOME).
std::string selector_start_folder();

// Zero-fills buffer, then puts name (a folder ending in '/', or a file) in
// as GUI text, converted from the file-name encoding; left empty when the
// name does not fit or cannot be converted back to the same name.
void set_selector_path(char* buffer, const std::string& name);

// After clear_paths: every selector's buffer starts in the start folder.
void start_selectors_in(const std::string& folder);
