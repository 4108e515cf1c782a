// The menus of the main dialog: the menu bar and its three drop-down menus,
// whose items name the shell's actions (app/menu_actions.h). They belong to
// the shell for that reason; the main dialog's menu bar (object 2) shows
// main_menu once lang_distribute has run (start-up).
#pragma once

#include <allegro.h>

#include "app/settings.h"

extern MENU main_menu[4];
extern MENU file_menu[12];
extern MENU options_menu[3];
extern MENU info_menu[3];
// File > Open recent: one item for each of recent_projects(), newest first.
extern MENU recent_menu[RECENT_PROJECT_COUNT + 1];

enum { FILE_OPEN_RECENT_ITEM = 2, FILE_EXIT_ITEM = 10 };
enum { OPTIONS_AUTO_RENDER_ITEM = 1 };
// The PNG export, after the other three image exports.
enum { FILE_EXPORT_PNG_ITEM = 8 };

// Makes Open recent show recent_projects(): an item per project, its place
// as its shortcut digit ("&1 ~/gradients/sky.mivo"), greyed when the file
// is not there now; the submenu itself greyed while the list is empty.
void update_recent_menu();

// The place in recent_projects() of the recent_menu item; -1 for any other
// item or none.
int recent_menu_index(const MENU* item);

// The text of a recent project's item (GUI text): its shortcut digit
// (place + 1), then the file's name with a home folder home (absolute, ""
// for none) shown as "~", cut in the middle where it is longer than
// RECENT_NAME_MAX characters; an "&" of the name doubled, so that it shows.
enum { RECENT_NAME_MAX = 56 };
std::string recent_item_text(int place, const std::string& project, const std::string& home);

// The start-up adjustment of the menus: the automatic-render item carries
// its check mark exactly while automatic rendering is on.
void adjust_menus();

// Points the menus and every dialog (editor/dialogs.h, distribute_dialog_texts)
// at the current language texts, and the about dialog at the about texts of
// the data file; puts the menus into the main dialog's menu bar.
void lang_distribute();
