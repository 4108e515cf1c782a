/*
 * Defines the shell's shared variables with their values before start-up: a windowed 800 x 600
 * mode at 32 bits, null bitmaps and font, cleared flags.
 */
#include "editor/gui_state.h"

int init_stage = 0;

int mode_card = GFX_AUTODETECT_WINDOWED;
int mode_w = 800;
int mode_h = 600;
int mode_depth = 32;

int buffer_w = 800;
int buffer_h = 600;

BITMAP* gui_buffer = nullptr;
BITMAP* pointer_save = nullptr;
BITMAP* canvas_bitmap = nullptr;
BITMAP* export_bitmap = nullptr;
FONT* gui_font = nullptr;

volatile bool modal_active = false;
volatile bool close_requested = false;
bool close_unavailable = false;

volatile int scroll_flags = 0;
volatile int scroll_x = 0;
volatile int scroll_y = 0;

PALETTE program_palette;
