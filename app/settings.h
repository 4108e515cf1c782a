// What the editor remembers from one run to the next, in its settings file
// (document/settings_file.h, $XDG_CONFIG_HOME/talvoric/settings): the
// language file loaded last, automatic rendering, the folder each file
// selector was last confirmed in, and the projects opened or saved last.
//
// The file is read once, at start-up, and written at every change, which
// is also when it is first made. Before load_settings, and in programs that
// never call it, nothing is remembered and nothing is written.
#pragma once

#include <string>
#include <vector>

// How many projects File > Open recent lists.
enum { RECENT_PROJECT_COUNT = 8 };

// The file selectors whose folders are remembered.
enum SELECTOR {
  SELECTOR_PROJECT,   // open and save as
  SELECTOR_BMP,
  SELECTOR_PCX,
  SELECTOR_TGA,
  SELECTOR_LANGUAGE,  // options > load language
  SELECTOR_CODE,      // the generator-code export
  SELECTOR_COUNT
};

// Reads the settings file at path (settings_file_path() when empty) and
// keeps it for the run. A broken file is used for nothing: a line on stderr
// says what is wrong with it, and settings_problem() tells it.
void load_settings(const std::string& path = std::string());

// Forgets the settings read and stops writing any; for tests.
void unload_settings();

// The settings file of this run; "" before load_settings.
const std::string& settings_path();

// What made the settings file unusable at start-up; "" when nothing did.
const std::string& settings_problem();

// At start-up, over the main dialog: the box that says the settings file
// could not be used, when it could not. Nothing otherwise.
void report_settings_problem();

// The language file to load at start-up (a file-system name); "" when none
// has been loaded from the options menu yet.
std::string remembered_language();
void remember_language(const std::string& file);

// The automatic-render switch as last set, when it has been set.
bool remembered_auto_render(bool& on);
void remember_auto_render(bool on);

// The folder (a file-system name ending in '/') that selector was last
// confirmed in; "" when none is remembered or it is no folder any more.
std::string remembered_folder(SELECTOR selector);
// Remembers the folder of chosen, a file-system name as the selector gave
// it (a file, or a folder ending in '/').
void remember_folder(SELECTOR selector, const std::string& chosen);

// The projects opened or saved last, newest first (absolute file-system
// names), as far as the settings file knows them: another editor's are
// there too once either has written the file.
const std::vector<std::string>& recent_projects();
// project goes to the top of the list, once; the oldest past the
// RECENT_PROJECT_COUNT leave it.
void remember_recent_project(const std::string& project);
// project leaves the list.
void forget_recent_project(const std::string& project);

// The absolute, normalised form of a file-system name, by which the list
// knows a project ("" stays "").
std::string absolute_file_name(const std::string& name);
