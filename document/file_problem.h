// Why a project file could not be opened, in the words a box can use: the
// load itself only says that it failed. No Allegro: plain file-system names.
#pragma once

#include <string>

enum PROJECT_FILE_PROBLEM {
  PROJECT_FILE_MISSING,        // nothing of that name (or a folder on the way is missing)
  PROJECT_FILE_IS_FOLDER,      // a folder
  PROJECT_FILE_NOT_PERMITTED,  // there, but this user may not read it
  PROJECT_FILE_NOT_PROJECT,    // a readable file whose start is no project's
  PROJECT_FILE_UNREADABLE      // anything else: a device, a read error
};

// Looks at path after its load failed and says why, as well as the file
// system can tell: a plain file that may be read is taken for no project.
PROJECT_FILE_PROBLEM project_file_problem(const std::string& path);
