// PLACEHOLDER: replaced by the real main loop.
#include "app/main_loop.h"

#include <allegro.h>

#include "resources/menu_actions.h"

bool quit_requested = false;
int next_view = 0;
int pending_action = 0;
bool unsaved_changes = false;

int run_dialog(DIALOG*, int) { return -1; }
void prepare_editor() {}
void run_main_loop() {}
int flow_quit() { return D_CLOSE; }
int toggle_auto_render() { return D_O_K; }
int info_item() { return D_O_K; }
int open_about() { return D_CLOSE; }
