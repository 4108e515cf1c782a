// PLACEHOLDER: replaced by the real flows.
#include "app/file_flows.h"

#include <allegro.h>

#include "resources/menu_actions.h"

void reset_field_buffers() {}
int flow_new() { return D_O_K; }
int flow_open() { return D_O_K; }
int flow_save() { return D_O_K; }
int flow_save_as() { return D_O_K; }
