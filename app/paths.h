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
extern char png_path[PATH_SIZE];

// Zero-fills all eight.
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

// The folder File > Open starts in while no project is open: the one it
// was last confirmed in (remembered, "" when none), else the current folder
// ("") when it holds projects and may be written, else the user's home
// folder with a '/' at its end ("" too when there is no usable home).
std::string project_start_folder(const std::string& remembered, bool current_has_projects,
                                 bool current_writable, const char* home);

// The same for this process: the remembered folder (app/settings.h), the
// current folder's projects and write access, $HOME.
std::string project_start_folder();

// True when folder holds a file whose name ends in ".mivo" (in any case);
// only the first few thousand names are looked at.
bool folder_holds_projects(const std::string& folder);

// Zero-fills buffer, then puts name (a folder ending in '/', or a file) in
// as GUI text, converted from the file-name encoding; left empty when the
// name does not fit or cannot be converted back to the same name.
void set_selector_path(char* buffer, const std::string& name);

// After clear_paths: every selector's buffer starts in the start folder.
void start_selectors_in(const std::string& folder);

// After clear_paths, at start-up: each selector starts in the folder it was
// last confirmed in, where one is remembered and still there; otherwise the
// project selector where project_start_folder() says, the language file's
// in language_folder (where the shipped language files are), the others in
// selector_start_folder().
void start_selectors(const std::string& language_folder);
