// The two ways the library's GUI runs. Dialogs normally draw into gui_buffer
// and the runner shows the visible part with its own pointer; alerts, file
// selectors and banners shown outside the runner draw on the screen itself.
#pragma once

// In both modes the focus moves only by a click, Tab or the arrow keys,
// never by the pointer passing over an object.

// The GUI draws on the screen; its mouse hooks report the plain pointer
// position and the library shows its pointer on the screen.
void use_screen_gui();

// The GUI draws into gui_buffer; its mouse hooks add the scroll offset and
// the library's pointer is hidden (the runner draws its own).
void use_buffer_gui();

// Reads the keyboard and the mouse where their drivers need polling, for
// the loops that wait for a key or a click outside a dialog.
void poll_input();

// The GUI mouse hooks of both modes; use_*_gui installs them.
int screen_mouse_x();
int screen_mouse_y();
int buffer_mouse_x();
int buffer_mouse_y();

// The screen no longer shows what the runner's last frame put there: a
// banner, a box, a library dialog or a control's own copy drew on it. The
// runner's next frame then copies the whole view again, not only what
// changed. use_screen_gui says so by itself.
void screen_drawn_elsewhere();

// How many times that has been said; the runner compares it from frame to
// frame.
unsigned long screen_drawings_elsewhere();
