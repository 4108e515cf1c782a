// The actions behind the menus of the main dialog. The menu tables only
// point at them; the shell (app/) defines them, since they steer the main
// loop, run file selectors and show boxes. Each returns the library's
// dialog result (D_O_K, D_REDRAW or D_CLOSE).
#pragma once

// file_menu
int flow_new();
int flow_open();
int flow_open_recent();  // an item of recent_menu (app/menus.h)
int flow_save();
int flow_save_as();
int export_bmp();
int export_pcx();
int export_tga();
int export_png();
int flow_export_code();
int flow_quit();
// options_menu
int on_load_language();
int toggle_auto_render();
// info_menu
int info_item();  // the disabled version line: does nothing
int open_about();
