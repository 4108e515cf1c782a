// Start-up and shutdown of the editor: library, keyboard, mouse and timer,
// the graphics-mode selector, the GUI buffer, the close-button hook, the
// language texts, the file-extension strings, the data file and the scroll
// timer. Every stage reached is recorded in init_stage so that shutdown
// undoes exactly those stages, in reverse.
#pragma once

#include <string>

// Brings the editor up. 0, or the process exit code of the failure:
// -1 library, -2 keyboard, -3 mouse, -4 graphics mode, -5 mode selection
// cancelled, -6 GUI buffer, -7 language texts or extension strings,
// -8 data file, -9 scroll timer. Boxes are shown where one can be.
int app_init();

// Undoes the stages app_init reached (8 down to 1). Safe after any failure.
void app_shutdown();

// The graphics-mode selector's filter: -1 rejects modes below 8 bits or
// smaller than 320 x 200, 0 accepts.
int gfx_mode_filter(int card, int w, int h, int depth);

// The window's close-button callback: asks the runner to close; a request
// made while a modal interaction runs waits until it has ended.
void on_close_button();

// Every 50 ms from the library's timer: moves the visible part of gui_buffer
// 20 pixels per set scroll flag, kept within the buffer.
void scroll_timer();

// The library switches the whole process to the user's locale when the
// keyboard starts (on X11). Numbers in fields, lines and files always use
// the point, so the numeric part goes back to "C" right after.
void keep_point_decimals();

// The box for a failed language load (a lang_load code); codes without a
// message show nothing. At start-up and when the user loads another file.
void language_error_box(int code);

// The folder that start-up found the shipped language files in (ending in
// '/'): where Options > Load language starts. "" before start-up.
const std::string& shipped_language_folder();

// The language file start-up loaded (a file-system name).
const std::string& start_language_file();
