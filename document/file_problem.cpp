/*
 * Sorts a path by what stat and access report, the first matching test deciding the answer.
 */
#include "document/file_problem.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

PROJECT_FILE_PROBLEM project_file_problem(const std::string& path) {
  struct stat info;
  if (path.empty()) return PROJECT_FILE_MISSING;
  // stat follows symbolic links, so a link whose target is gone counts as missing too.
  if (stat(path.c_str(), &info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return PROJECT_FILE_MISSING;
    if (errno == EACCES) return PROJECT_FILE_NOT_PERMITTED;
    return PROJECT_FILE_UNREADABLE;
  }
  if (S_ISDIR(info.st_mode)) return PROJECT_FILE_IS_FOLDER;
  if (!S_ISREG(info.st_mode)) return PROJECT_FILE_UNREADABLE;
  if (access(path.c_str(), R_OK) != 0) return PROJECT_FILE_NOT_PERMITTED;
  return PROJECT_FILE_NOT_PROJECT;
}
