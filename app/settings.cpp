// The editor's remembered settings: read at start-up, written at every
// change. Each change reads the file as it is now and changes only its own
// key (document/settings_file.h), so two editors keep each other's settings.
#include "app/settings.h"

#include <allegro.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <system_error>

#include "app/file_flows.h"
#include "document/settings_file.h"
#include "editor/error_box.h"
#include "editor/gui_mode.h"
#include "editor/gui_state.h"
#include "resources/lang.h"

namespace {

// Serves every remembered value from an in-memory copy of the settings file, known, and sends
// every change through change_settings, which applies it to the file's current contents and then
// replaces that copy. The recent list is derived from known and is rebuilt whenever known is read
// or replaced, so the two must change together. load_settings has to run first, because it sets
// file_path, and change_settings drops any change while that is empty.
const char* const kSettingsProgram = "talvoric";

const char* const kLanguageKey = "language";
const char* const kAutoRenderKey = "auto_render";
const char* const kRecentKey = "recent";
// Indexed by SELECTOR, so the order must match the enum: a selector inserted in the middle needs
// its key at the same place, or folders would be stored under the wrong keys.
const char* const kFolderKeys[SELECTOR_COUNT] = {"folder.project",  "folder.bmp", "folder.pcx",
                                                 "folder.tga",      "folder.language",
                                                 "folder.code"};

// What this run knows: the file as read at start-up, then as last written.
std::string file_path;
SETTINGS known;
// Set by load_settings alone; later writes leave it, so it keeps telling how the file was at
// start-up.
std::string start_problem;
std::vector<std::string> recent;
bool write_failure_told = false;

bool is_folder(const std::string& name) {
  struct stat info;
  return !name.empty() && stat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The list as the settings hold it: names only, each once, at most
// RECENT_PROJECT_COUNT.
std::vector<std::string> recent_of(const SETTINGS& settings) {
  std::vector<std::string> out;
  for (const std::string& name : settings.get_all(kRecentKey)) {
    if (name.empty() || out.size() >= RECENT_PROJECT_COUNT) continue;
    bool seen = false;
    // The first occurrence wins and keeps its place, so the order survives: a, b, a becomes a, b.
    for (const std::string& o : out) seen = seen || o == name;
    if (!seen) out.push_back(name);
  }
  return out;
}

// Applies change to the file as it is now and writes it back; what this
// run knows follows the file. A file that cannot be written is said once on
// stderr; the editor goes on with the change in effect for this run.
void change_settings(const std::function<void(SETTINGS&)>& change) {
  if (file_path.empty()) return;
  SETTINGS now;
  // The callback gets the settings update_settings_file works on, not known, so a change that
  // builds on older values must take them from its argument.
  const SETTINGS_UPDATE update = update_settings_file(file_path, change, now);
  known = now;
  recent = recent_of(known);
  if (!update.broken_kept_as.empty()) {
    std::fprintf(stderr, "%s: the unusable settings file was kept as %s; %s holds the settings now\n",
                 kSettingsProgram, update.broken_kept_as.c_str(), file_path.c_str());
  }
  if (!update.written && !write_failure_told) {
    write_failure_told = true;
    std::fprintf(stderr, "%s: the settings cannot be kept in %s: %s\n", kSettingsProgram, file_path.c_str(),
                 update.problem.c_str());
  }
}

// Keeps the final slash: "/a/b.bmp" gives "/a/", "/a/b/" comes back whole, and a name without a
// slash gives "".
std::string folder_part(const std::string& chosen) {
  const size_t slash = chosen.find_last_of('/');
  if (slash == std::string::npos) return std::string();
  return chosen.substr(0, slash + 1);
}

}  // namespace

// Works on the text of the name: the file need not exist and symbolic links are not resolved. A
// trailing slash survives, which remember_folder relies on to tell a folder from a file. When no
// absolute form can be made, the name comes back unchanged.
std::string absolute_file_name(const std::string& name) {
  if (name.empty()) return name;
  std::error_code error;
  const std::filesystem::path path = std::filesystem::absolute(name, error);
  if (error) return name;
  return path.lexically_normal().string();
}

void load_settings(const std::string& path) {
  unload_settings();
  file_path = path.empty() ? settings_file_path() : path;
  if (file_path.empty()) return;
  std::string problem;
  if (read_settings_file(file_path, known, problem) == SETTINGS_BROKEN) {
    start_problem = problem;
    // Drops whatever the failed read may have left in known, so the getters find no values from a
    // broken file.
    known = SETTINGS();
    std::fprintf(stderr,
                 "%s: %s: %s; the settings in it are not used (the next change keeps it as %s.broken)\n",
                 kSettingsProgram, file_path.c_str(), problem.c_str(), file_path.c_str());
  }
  recent = recent_of(known);
}

void unload_settings() {
  file_path.clear();
  known = SETTINGS();
  start_problem.clear();
  recent.clear();
  write_failure_told = false;
}

const std::string& settings_path() { return file_path; }

const std::string& settings_problem() { return start_problem; }

void report_settings_problem() {
  if (start_problem.empty()) return;
  show_main_dialog_once();
  use_screen_gui();
  // The earlier value is put back afterwards rather than false, so a modal state already in force
  // outlasts the box.
  const bool was_modal = modal_active;
  modal_active = true;
  // The box receives bare pointers, so this text and the file name are held in named strings that
  // live until it closes.
  const std::string unused =
      lang_more_entry(LANG_MORE_SETTINGS_UNUSED, "The settings could not be read and are not used.");
  const std::string name = file_name_line(file_path);
  char problem[512];
  std::memset(problem, 0, sizeof problem);
  // The problem text is converted from UTF-8 to the library's current text format, cut to fit the
  // buffer if it is too long.
  do_uconvert(start_problem.c_str(), U_UTF8, problem, U_CURRENT, sizeof problem);
  critical_box_lines({lang_entry(LANG_FILE_ERROR), unused.c_str(), name.c_str(), problem,
                      lang_entry(LANG_ESC)},
                     KEY_ESC);
  modal_active = was_modal;
  use_buffer_gui();
}

std::string remembered_language() {
  std::string file;
  return known.get(kLanguageKey, file) ? file : std::string();
}

void remember_language(const std::string& file) {
  // Stored as an absolute name so that it still holds when the next run starts in another working
  // directory.
  const std::string absolute = absolute_file_name(file);
  change_settings([&](SETTINGS& s) { s.set(kLanguageKey, absolute); });
}

// Writes on only when it returns true, so a default the caller put there survives a missing or
// unknown value.
bool remembered_auto_render(bool& on) {
  std::string value;
  if (!known.get(kAutoRenderKey, value)) return false;
  if (value == "on") {
    on = true;
  } else if (value == "off") {
    on = false;
  } else {
    return false;  // a value of a later version, or a typing error: left alone
  }
  return true;
}

void remember_auto_render(bool on) {
  change_settings([on](SETTINGS& s) { s.set(kAutoRenderKey, on ? "on" : "off"); });
}

std::string remembered_folder(SELECTOR selector) {
  if (selector < 0 || selector >= SELECTOR_COUNT) return std::string();
  std::string folder;
  // The folder is checked at each call, so one deleted since is not offered, though its key stays
  // in the file. The check also rejects "", which back() below needs.
  if (!known.get(kFolderKeys[selector], folder) || !is_folder(folder)) return std::string();
  if (folder.back() != '/') folder += '/';
  return folder;
}

void remember_folder(SELECTOR selector, const std::string& chosen) {
  if (selector < 0 || selector >= SELECTOR_COUNT) return;
  // Made absolute before it is cut: "pics/a.bmp" chosen in /home/u gives "/home/u/pics/".
  std::string folder = folder_part(absolute_file_name(chosen));
  if (folder.empty()) return;
  std::string before;
  // Confirming the same folder again causes no write; the comparison is with this run's copy.
  if (known.get(kFolderKeys[selector], before) && before == folder) return;
  change_settings([&](SETTINGS& s) { s.set(kFolderKeys[selector], folder); });
}

const std::vector<std::string>& recent_projects() { return recent; }

void remember_recent_project(const std::string& project) {
  const std::string name = absolute_file_name(project);
  if (name.empty()) return;
  change_settings([&](SETTINGS& s) {
    std::vector<std::string> list{name};
    // With eight other projects listed, the new name and the first seven stay and the eighth drops
    // out; a name already listed only moves to the top.
    for (const std::string& r : recent_of(s))
      if (r != name && list.size() < RECENT_PROJECT_COUNT) list.push_back(r);
    s.set_all(kRecentKey, list);
  });
}

// Names are compared exactly as given, so project must be in the absolute form that
// recent_projects() returns; any other spelling removes nothing.
void forget_recent_project(const std::string& project) {
  change_settings([&](SETTINGS& s) {
    std::vector<std::string> list;
    for (const std::string& r : recent_of(s))
      if (r != project) list.push_back(r);
    s.set_all(kRecentKey, list);
  });
}
