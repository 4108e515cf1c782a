/*
 * Owns the selectors' path buffers and gives them their first contents. At start-up clear_paths
 * runs, then selector_start_folder picks a folder and start_selectors_in puts it through
 * set_selector_path, which converts it to GUI text.
 */
#include "app/paths.h"

#include <allegro.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

char project_path[PATH_SIZE];
char bmp_path[PATH_SIZE];
char pcx_path[PATH_SIZE];
char tga_path[PATH_SIZE];
char language_path[PATH_SIZE];
char code_path[PATH_SIZE];
char spare_path[PATH_SIZE];

void clear_paths() {
  char* const all[] = {project_path, bmp_path, pcx_path, tga_path, language_path, code_path,
                       spare_path};
  // The size is spelled out because sizeof(p) would give only a pointer's size.
  for (char* p : all) std::memset(p, 0, PATH_SIZE);
}

std::string selector_start_folder(bool current_writable, const char* home) {
  if (current_writable || home == nullptr || home[0] != '/') return "";
  struct stat info;
  if (stat(home, &info) != 0 || !S_ISDIR(info.st_mode)) return "";
  std::string folder = home;
  // "/home/user" becomes "/home/user/", while "/" stays as it is.
  if (folder.back() != '/') folder += '/';
  return folder;
}

std::string selector_start_folder() {
  return selector_start_folder(access(".", W_OK) == 0, std::getenv("HOME"));
}

void set_selector_path(char* buffer, const std::string& name) {
  std::memset(buffer, 0, PATH_SIZE);
  if (name.empty()) return;
  do_uconvert(name.c_str(), get_filename_encoding(), buffer, U_CURRENT, PATH_SIZE);
  // A name cut short or changed by the conversion would name another file
  // or folder: better none.
  std::vector<char> back(name.size() + 8, 0);
  // Converts back with a few bytes to spare, so that a longer result shows up as a difference
  // instead of being cut to match.
  do_uconvert(buffer, U_CURRENT, back.data(), get_filename_encoding(),
              static_cast<int>(back.size()));
  if (name != back.data()) std::memset(buffer, 0, PATH_SIZE);
}

void start_selectors_in(const std::string& folder) {
  // spare_path is left out and stays empty.
  char* const selectors[] = {project_path, bmp_path, pcx_path, tga_path, language_path, code_path};
  for (char* p : selectors) set_selector_path(p, folder);
}
