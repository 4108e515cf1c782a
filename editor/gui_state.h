// The shell's process-wide state: the chosen graphics mode, the GUI buffer
// and the other bitmaps the shell owns, the flags shared with the timer and
// the close-button callback. The one gradient document is
// editor/edit_history.h's.
//
// Ownership: the shell owns gui_buffer, pointer_save, canvas_bitmap and
// export_bitmap and destroys them in app_shutdown; data_file belongs to the
// data-file stage (resources/data_file.h) and is unloaded there.
#pragma once

#include <allegro.h>

// How far app_init got (0..8); app_shutdown undoes exactly these stages.
extern int init_stage;

// In/out values of the graphics-mode selector: the preselected entry, then
// the user's choice. mode_w x mode_h is the visible screen from then on.
extern int mode_card, mode_w, mode_h, mode_depth;

// Size of gui_buffer: at least 800 x 600, more when the screen is larger.
extern int buffer_w, buffer_h;

extern BITMAP* gui_buffer;     // every dialog draws here
extern BITMAP* pointer_save;   // the buffer pixels under the drawn pointer
extern BITMAP* canvas_bitmap;  // the preview picture, at the document's size
extern BITMAP* export_bitmap;  // the picture being exported
extern FONT* gui_font;         // the library's font, remembered once the mode is set

// Flags shared with the close-button callback; plain values, no locks.
extern volatile bool modal_active;      // a modal interaction or render runs: the close button waits
extern volatile bool close_requested;   // the close button was pressed
extern bool close_unavailable;          // the callback could not be installed

// Shared with the scroll timer: bits 1 right, 2 down, 4 left, 8 up, and the
// top-left corner of the visible part of gui_buffer.
extern volatile int scroll_flags;
extern volatile int scroll_x, scroll_y;

// Filled only in 8-bit modes; also handed to the image writers.
extern PALETTE program_palette;
