// The menus of the main dialog and the wiring of the language texts.
//
// Sections: [menus] [recent projects] [start-up]
#include "app/menus.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/menu_actions.h"
#include "editor/dialogs.h"
#include "resources/lang.h"

namespace {

// One-character texts in the GUI text format ('.' or 'X' and a terminator as
// 16-bit units; read as 8-bit text they are the same). Every item shows one
// until the language entries are distributed.
char dot_text[4] = {'.', 0, 0, 0};
char x_text[4] = {'X', 0, 0, 0};

// The words of Open recent, and of each recent project's item.
std::string open_recent_text;
// The words of Export PNG.
std::string export_png_text;
// Fixed buffers: an item's text stays where the menu saw it, also while
// the list changes under an open menu.
char recent_texts[RECENT_PROJECT_COUNT][512];

bool file_is_there(const std::string& name) {
  struct stat info;
  return stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

// ---------------------------------------------------------------------------
// [menus]

// clang-format off
MENU recent_menu[RECENT_PROJECT_COUNT + 1] = {};

MENU file_menu[12] = {
  // text                  proc               child        flags        dp
  { dot_text,              flow_new,          nullptr,     0,           nullptr },  // 0 new
  { dot_text,              flow_open,         nullptr,     0,           nullptr },  // 1 open
  { dot_text,              nullptr,           recent_menu, D_DISABLED,  nullptr },  // 2 open recent
  { dot_text,              flow_save,         nullptr,     0,           nullptr },  // 3 save
  { dot_text,              flow_save_as,      nullptr,     0,           nullptr },  // 4 save as
  { dot_text,              export_bmp,        nullptr,     0,           nullptr },  // 5
  { dot_text,              export_pcx,        nullptr,     0,           nullptr },  // 6
  { dot_text,              export_tga,        nullptr,     0,           nullptr },  // 7
  { dot_text,              export_png,        nullptr,     0,           nullptr },  // 8 FILE_EXPORT_PNG_ITEM
  { dot_text,              flow_export_code,  nullptr,     0,           nullptr },  // 9
  { x_text,                flow_quit,         nullptr,     0,           nullptr },  // 10 exit
  { nullptr,               nullptr,           nullptr,     0,           nullptr },
};

MENU options_menu[3] = {
  { dot_text,              on_load_language,  nullptr, 0,           nullptr },  // 0
  { dot_text,              toggle_auto_render,nullptr, D_SELECTED,  nullptr },  // 1
  { nullptr,               nullptr,           nullptr, 0,           nullptr },
};

MENU info_menu[3] = {
  { dot_text,              info_item,         nullptr, D_DISABLED,  nullptr },  // 0
  { dot_text,              open_about,        nullptr, 0,           nullptr },  // 1
  { nullptr,               nullptr,           nullptr, 0,           nullptr },
};

MENU main_menu[4] = {
  { dot_text,              nullptr,           file_menu,    0,      nullptr },  // 0
  { dot_text,              nullptr,           options_menu, 0,      nullptr },  // 1
  { dot_text,              nullptr,           info_menu,    0,      nullptr },  // 2
  { nullptr,               nullptr,           nullptr,      0,      nullptr },
};
// clang-format on

// ---------------------------------------------------------------------------
// [recent projects]

std::string recent_item_text(int place, const std::string& project, const std::string& home) {
  std::string name = project;
  if (!home.empty() && home != "/") {
    const std::string folder = home.back() == '/' ? home : home + "/";
    if (name.compare(0, folder.size(), folder) == 0) name = "~/" + name.substr(folder.size());
  }
  // The name as GUI text, one character at a time.
  std::vector<char> gui(name.size() * static_cast<size_t>(uwidth_max(U_CURRENT)) + 8, '\0');
  do_uconvert(name.c_str(), get_filename_encoding(), gui.data(), U_CURRENT,
              static_cast<int>(gui.size()));
  std::vector<int> chars;
  for (const char* p = gui.data(); ugetc(p) != 0; p += ucwidth(ugetc(p))) chars.push_back(ugetc(p));
  if (chars.size() > RECENT_NAME_MAX) {
    const size_t keep = RECENT_NAME_MAX - 3;
    const size_t tail = keep / 2 + keep % 2;  // the end names the file
    std::vector<int> cut(chars.begin(), chars.begin() + static_cast<std::ptrdiff_t>(keep - tail));
    cut.insert(cut.end(), 3, '.');
    cut.insert(cut.end(), chars.end() - static_cast<std::ptrdiff_t>(tail), chars.end());
    chars = cut;
  }
  std::string out;
  char one[8];
  auto append = [&](int c) { out.append(one, static_cast<size_t>(usetc(one, c))); };
  append('&');
  append('1' + place);
  append(' ');
  for (int c : chars) {
    if (c == '&') append('&');  // "&&" shows one "&"
    // A tab would start the menu's right-hand column.
    append(c == '\t' ? ' ' : c);
  }
  append(0);
  return out;
}

void update_recent_menu() {
  const std::vector<std::string>& recent = recent_projects();
  const char* const home_env = std::getenv("HOME");
  const std::string home = home_env != nullptr && home_env[0] == '/' ? home_env : "";
  const size_t count = std::min<size_t>(recent.size(), RECENT_PROJECT_COUNT);
  for (size_t i = 0; i <= RECENT_PROJECT_COUNT; ++i) recent_menu[i] = MENU{};
  for (size_t i = 0; i < count; ++i) {
    const std::string text = recent_item_text(static_cast<int>(i), recent[i], home);
    std::memset(recent_texts[i], 0, sizeof recent_texts[i]);
    std::memcpy(recent_texts[i], text.data(), std::min(text.size(), sizeof recent_texts[i] - 4));
    recent_menu[i].text = recent_texts[i];
    recent_menu[i].proc = flow_open_recent;
    recent_menu[i].flags = file_is_there(recent[i]) ? 0 : D_DISABLED;
  }
  file_menu[FILE_OPEN_RECENT_ITEM].flags = count > 0 ? 0 : D_DISABLED;
}

int recent_menu_index(const MENU* item) {
  if (item == nullptr) return -1;
  for (int i = 0; i < RECENT_PROJECT_COUNT; ++i)
    if (item == &recent_menu[i] && recent_menu[i].proc != nullptr) return i;
  return -1;
}

// ---------------------------------------------------------------------------
// [start-up]

void adjust_menus() {
  options_menu[OPTIONS_AUTO_RENDER_ITEM].flags = auto_render ? D_SELECTED : 0;
}

void lang_distribute() {
  // The main dialog's table is a layer below the shell and cannot name its
  // menus: its menu bar gets them here, with their words, before any
  // dialog runs.
  main_dialog[MAIN_MENU].dp = main_menu;
  const int main_menu_entries[] = {LANG_FILE_MENU, LANG_OPTIONS_MENU, LANG_INFO_MENU};
  for (int i = 0; i < 3; ++i) main_menu[i].text = lang_entry(main_menu_entries[i]);
  const int file_entries[] = {LANG_NEW,        LANG_OPEN,        -1,
                              LANG_SAVE,       LANG_SAVE_AS,     LANG_EXPORT_BMP,
                              LANG_EXPORT_PCX, LANG_EXPORT_TGA,  -1,
                              LANG_EXPORT_CODE, LANG_EXIT};
  for (int i = 0; i < 11; ++i)
    if (file_entries[i] >= 0) file_menu[i].text = lang_entry(file_entries[i]);
  // Further entries: English where the language file has none.
  open_recent_text = lang_more_entry(LANG_MORE_OPEN_RECENT, "Open &recent");
  file_menu[FILE_OPEN_RECENT_ITEM].text = &open_recent_text[0];
  export_png_text = lang_more_entry(LANG_MORE_EXPORT_PNG, "Export PN&G...");
  file_menu[FILE_EXPORT_PNG_ITEM].text = &export_png_text[0];
  update_recent_menu();
  options_menu[0].text = lang_entry(LANG_LOAD_LANGUAGE);
  options_menu[1].text = lang_entry(LANG_AUTOMATIC_RENDER);
  info_menu[0].text = lang_entry(LANG_VERSION);
  info_menu[1].text = lang_entry(LANG_ABOUT);
  distribute_dialog_texts();
}
