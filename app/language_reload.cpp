// PLACEHOLDER: replaced by the real language reload.
#include <allegro.h>

#include "resources/menu_actions.h"

int on_load_language() { return D_O_K; }
