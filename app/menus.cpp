// The menus of the main dialog and the wiring of the language texts.
//
// Sections: [menus] [start-up]
#include "app/menus.h"

#include "app/menu_actions.h"
#include "editor/dialogs.h"
#include "resources/lang.h"

namespace {

// One-character texts in the GUI text format ('.' or 'X' and a terminator as
// 16-bit units; read as 8-bit text they are the same). Every item shows one
// until the language entries are distributed.
char dot_text[4] = {'.', 0, 0, 0};
char x_text[4] = {'X', 0, 0, 0};

}  // namespace

// ---------------------------------------------------------------------------
// [menus]

// clang-format off
MENU file_menu[10] = {
  // text                  proc               child    flags        dp
  { dot_text,              flow_new,          nullptr, 0,           nullptr },  // 0 new
  { dot_text,              flow_open,         nullptr, 0,           nullptr },  // 1 open
  { dot_text,              flow_save,         nullptr, 0,           nullptr },  // 2 save
  { dot_text,              flow_save_as,      nullptr, 0,           nullptr },  // 3 save as
  { dot_text,              export_bmp,        nullptr, 0,           nullptr },  // 4
  { dot_text,              export_pcx,        nullptr, 0,           nullptr },  // 5
  { dot_text,              export_tga,        nullptr, 0,           nullptr },  // 6
  { dot_text,              flow_export_code,  nullptr, 0,           nullptr },  // 7
  { x_text,                flow_quit,         nullptr, 0,           nullptr },  // 8 exit
  { nullptr,               nullptr,           nullptr, 0,           nullptr },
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
  const int file_entries[] = {LANG_NEW,        LANG_OPEN,       LANG_SAVE,
                              LANG_SAVE_AS,    LANG_EXPORT_BMP, LANG_EXPORT_PCX,
                              LANG_EXPORT_TGA, LANG_EXPORT_CODE, LANG_EXIT};
  for (int i = 0; i < 9; ++i) file_menu[i].text = lang_entry(file_entries[i]);
  options_menu[0].text = lang_entry(LANG_LOAD_LANGUAGE);
  options_menu[1].text = lang_entry(LANG_AUTOMATIC_RENDER);
  info_menu[0].text = lang_entry(LANG_VERSION);
  info_menu[1].text = lang_entry(LANG_ABOUT);
  distribute_dialog_texts();
}
