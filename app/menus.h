// The menus of the main dialog: the menu bar and its three drop-down menus,
// whose items name the shell's actions (app/menu_actions.h). They belong to
// the shell for that reason; the main dialog's menu bar (object 2) shows
// main_menu once lang_distribute has run (start-up).
#pragma once

#include <allegro.h>

extern MENU main_menu[4];
extern MENU file_menu[10];
extern MENU options_menu[3];
extern MENU info_menu[3];

enum { OPTIONS_AUTO_RENDER_ITEM = 1 };

// The start-up adjustment of the menus: the automatic-render item carries
// its check mark exactly while automatic rendering is on.
void adjust_menus();

// Points the menus and every dialog (editor/dialogs.h, distribute_dialog_texts)
// at the current language texts, and the about dialog at the about texts of
// the data file; puts the menus into the main dialog's menu bar.
void lang_distribute();
