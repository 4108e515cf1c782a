// PLACEHOLDER: replaced by the real exports.
#include "app/exports.h"

#include <allegro.h>

#include "resources/menu_actions.h"

int export_image_prepare(const char*, char*) { return -2; }
int export_bmp() { return D_REDRAW; }
int export_pcx() { return D_REDRAW; }
int export_tga() { return D_REDRAW; }
int flow_export_code() { return D_REDRAW; }
