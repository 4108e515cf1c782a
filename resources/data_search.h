// Where the editor finds the files it ships with: the data file and the
// default language file. It looks in the current folder first (a run folder
// and existing set-ups keep working), then beside its executable, then in
// ../share/talvoric/ from the executable, which is where an installed copy
// (PREFIX/bin/talvoric) keeps them. No Allegro: plain file-system names.
#pragma once

#include <string>
#include <vector>

// "mivodata.dat" and "default.sarnix_lang" (English).
extern const char* const data_file_name;
extern const char* const default_language_name;

// The shipped language file for the language of the user's messages: the
// first of LC_ALL, LC_MESSAGES and LANG that is set and not empty names it
// ("de", "de_AT.UTF-8", "de_DE@euro" are German: "deutsch.sarnix_lang");
// every other language, and none, gives English (default_language_name).
std::string shipped_language_for(const char* lc_all, const char* lc_messages, const char* lang);
// The same for this process's environment.
std::string shipped_language_for_user();

// The folders to search, in order, each ending in '/'. current is the
// current folder and executable the program's own path, both absolute
// ("" when unknown: the current folder is then "./", and the places beside
// the executable are left out). ".." steps are resolved in the names, and a
// folder already in the list is not repeated (started from its run folder,
// the editor's executable sits in the current folder).
std::vector<std::string> data_search_folders(const std::string& current,
                                             const std::string& executable);

// The folders for this process: the current folder and the executable as
// the system reports them.
std::vector<std::string> data_search_folders();

// The path of the first folder holding name as a readable regular file; ""
// when none does.
std::string find_in_folders(const std::vector<std::string>& folders, const std::string& name);

// The running program's own path (from /proc/self/exe, links resolved); ""
// when the system does not tell.
std::string executable_path();

// The absolute current folder; "" when it cannot be named (removed, or too
// long).
std::string current_folder();
