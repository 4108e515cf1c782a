// The path buffers of the file selectors, in the GUI text format. Each keeps
// its last path for the whole run, so a selector reopens where it was.
#pragma once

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
