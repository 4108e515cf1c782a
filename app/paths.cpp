/*
 * Keeps the path buffers of the file selectors and picks the folder each one starts in. A
 * remembered folder comes first; without one, the project, the exports and the language file
 * follow different fallbacks. The overloads with parameters decide from the values passed in,
 * while those without read the current folder, HOME and the settings. Folders travel as file-name
 * strings, with "" for no folder to propose, and become GUI text only in set_selector_path.
 */
#include "app/paths.h"

#include <allegro.h>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/settings.h"

char project_path[PATH_SIZE];
char bmp_path[PATH_SIZE];
char pcx_path[PATH_SIZE];
char tga_path[PATH_SIZE];
char language_path[PATH_SIZE];
char code_path[PATH_SIZE];
char spare_path[PATH_SIZE];
char png_path[PATH_SIZE];

void clear_paths() {
  char* const all[] = {project_path, bmp_path,  pcx_path,  tga_path, language_path,
                       code_path,    spare_path, png_path};
  for (char* p : all) std::memset(p, 0, PATH_SIZE);
}

// Gives "" when the current folder is writable or home is null, relative or no existing directory.
// Otherwise the result ends in one added slash if needed: "/home/u" becomes "/home/u/".
std::string selector_start_folder(bool current_writable, const char* home) {
  if (current_writable || home == nullptr || home[0] != '/') return "";
  struct stat info;
  if (stat(home, &info) != 0 || !S_ISDIR(info.st_mode)) return "";
  std::string folder = home;
  if (folder.back() != '/') folder += '/';
  return folder;
}

std::string selector_start_folder() {
  return selector_start_folder(access(".", W_OK) == 0, std::getenv("HOME"));
}

std::string project_start_folder(const std::string& remembered, bool current_has_projects,
                                 bool current_writable, const char* home) {
  if (!remembered.empty()) return remembered;
  // Both conditions must hold: a writable current folder without projects still leads to the home
  // folder.
  if (current_has_projects && current_writable) return "";
  // A home folder to go to, or the current folder after all.
  return selector_start_folder(false, home);
}

std::string project_start_folder() {
  return project_start_folder(remembered_folder(SELECTOR_PROJECT), folder_holds_projects("."),
                              access(".", W_OK) == 0, std::getenv("HOME"));
}

bool folder_holds_projects(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return false;
  bool found = false;
  // A huge folder is not read to its end for this.
  for (int looked = 0; !found && looked < 5000; ++looked) {
    const dirent* entry = readdir(dir);
    if (entry == nullptr) break;
    const size_t length = std::strlen(entry->d_name);
    // The name needs something before the extension: "a.MIVO" counts, ".mivo" alone does not. Only
    // the name is looked at, not the kind of entry.
    found = length > 5 && strcasecmp(entry->d_name + length - 5, ".mivo") == 0;
  }
  closedir(dir);
  return found;
}

// The buffer must hold PATH_SIZE bytes, since all of them are cleared first.
void set_selector_path(char* buffer, const std::string& name) {
  std::memset(buffer, 0, PATH_SIZE);
  if (name.empty()) return;
  do_uconvert(name.c_str(), get_filename_encoding(), buffer, U_CURRENT, PATH_SIZE);
  // A name cut short or changed by the conversion would name another file
  // or folder: better none.
  std::vector<char> back(name.size() + 8, 0);
  do_uconvert(buffer, U_CURRENT, back.data(), get_filename_encoding(),
              static_cast<int>(back.size()));
  // The spare bytes in back let a longer result show up as a difference.
  if (name != back.data()) std::memset(buffer, 0, PATH_SIZE);
}

void start_selectors_in(const std::string& folder) {
  char* const selectors[] = {project_path,  bmp_path,  pcx_path, tga_path,
                             language_path, code_path, png_path};
  for (char* p : selectors) set_selector_path(p, folder);
}

void start_selectors(const std::string& language_folder) {
  const std::string fallback = selector_start_folder();
  const struct {
    char* buffer;
    SELECTOR selector;
  } selectors[] = {{bmp_path, SELECTOR_BMP},
                   {pcx_path, SELECTOR_PCX},
                   {tga_path, SELECTOR_TGA},
                   {code_path, SELECTOR_CODE}};
  for (const auto& s : selectors) {
    const std::string remembered = remembered_folder(s.selector);
    set_selector_path(s.buffer, remembered.empty() ? fallback : remembered);
  }
  set_selector_path(project_path, project_start_folder());
  // Language files fall back on the caller's folder, not on the home folder.
  const std::string language = remembered_folder(SELECTOR_LANGUAGE);
  set_selector_path(language_path, language.empty() ? language_folder : language);
}
