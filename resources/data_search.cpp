/*
 * Builds an ordered folder list from the current folder and the executable's path, then takes the
 * first folder that holds the wanted file, so list order decides which copy wins. Choosing a
 * language is a separate step that yields only a bare file name, fit for the same search. The
 * overloads without parameters gather the process's own values and pass them to the ones that do
 * the work.
 */
#include "resources/data_search.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

const char* const data_file_name = "mivodata.dat";
const char* const default_language_name = "default.sarnix_lang";

namespace {

// The shipped translations by the language part of a locale name.
struct ShippedLanguage {
  const char* code;
  const char* file;
};
const ShippedLanguage kShippedLanguages[] = {{"de", "deutsch.sarnix_lang"}};

bool is_set(const char* value) { return value != nullptr && value[0] != '\0'; }

// An absolute folder name, normalised, with exactly one '/' at its end.
std::string folder_name(const std::filesystem::path& folder) {
  std::string name = folder.lexically_normal().string();
  // find_in_folders joins folder and name directly, so the slash must be there; the root "/"
  // already has its own.
  if (name.empty() || name.back() != '/') name += '/';
  return name;
}

}  // namespace

std::string shipped_language_for(const char* lc_all, const char* lc_messages, const char* lang) {
  // An empty variable counts as unset, so LC_ALL="" lets LC_MESSAGES decide.
  const char* locale = is_set(lc_all) ? lc_all : is_set(lc_messages) ? lc_messages : lang;
  if (!is_set(locale)) return default_language_name;
  // language[_territory][.codeset][@modifier]
  const size_t length = std::strcspn(locale, "_.@");
  for (const ShippedLanguage& l : kShippedLanguages) {
    // "de_AT.UTF-8" gives length 2 and matches; without the length test, "d" would match "de" too.
    if (length == std::strlen(l.code) && std::strncmp(locale, l.code, length) == 0) return l.file;
  }
  return default_language_name;
}

std::string shipped_language_for_user() {
  return shipped_language_for(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                              std::getenv("LANG"));
}

std::vector<std::string> data_search_folders(const std::string& current,
                                             const std::string& executable) {
  std::vector<std::string> folders;
  auto add = [&folders](const std::string& folder) {
    if (std::find(folders.begin(), folders.end(), folder) == folders.end())
      folders.push_back(folder);
  };
  add(current.empty() ? std::string("./") : folder_name(current));
  if (!executable.empty() && executable.front() == '/') {
    const std::filesystem::path beside = std::filesystem::path(executable).parent_path();
    add(folder_name(beside));
    // For /opt/bin/talvoric this adds /opt/share/talvoric/, after /opt/bin/.
    add(folder_name(beside / ".." / "share" / "talvoric"));
  }
  return folders;
}

std::vector<std::string> data_search_folders() {
  return data_search_folders(current_folder(), executable_path());
}

std::string find_in_folders(const std::vector<std::string>& folders, const std::string& name) {
  for (const std::string& folder : folders) {
    const std::string path = folder + name;
    struct stat info;
    // stat follows links, so a link to a regular file counts, while a folder of that name is
    // passed over.
    if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), R_OK) == 0)
      return path;
  }
  return "";
}

std::string executable_path() {
  std::error_code error;
  // With the error argument, a failed read gives "" instead of throwing.
  const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || !path.is_absolute()) return "";
  return path.string();
}

std::string current_folder() {
  std::error_code error;
  const std::filesystem::path path = std::filesystem::current_path(error);
  if (error || !path.is_absolute()) return "";
  return path.string();
}
