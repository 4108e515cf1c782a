#include "editor/gui_mode.h"

#include <allegro.h>

#include "editor/gui_state.h"

namespace {

void poll_mouse_if_needed() {
  if (mouse_needs_poll()) poll_mouse();
}

// Keys go to the object the user clicked or reached with Tab and the arrow
// keys. With the library's default the object under the pointer takes the
// focus as the pointer passes: Enter typed into a field would press the
// button the pointer rests on, and a field would lose the focus (and commit)
// when the pointer merely slid off it.
void keep_focus_off_the_pointer() { gui_mouse_focus = FALSE; }

}  // namespace

void poll_input() {
  if (keyboard_needs_poll()) poll_keyboard();
  poll_mouse_if_needed();
}

int screen_mouse_x() {
  poll_mouse_if_needed();
  return mouse_x;
}

int screen_mouse_y() {
  poll_mouse_if_needed();
  return mouse_y;
}

int buffer_mouse_x() {
  poll_mouse_if_needed();
  return mouse_x + scroll_x;
}

int buffer_mouse_y() {
  poll_mouse_if_needed();
  return mouse_y + scroll_y;
}

namespace {

unsigned long drawings_elsewhere = 0;

}  // namespace

void screen_drawn_elsewhere() { ++drawings_elsewhere; }

unsigned long screen_drawings_elsewhere() { return drawings_elsewhere; }

void use_screen_gui() {
  screen_drawn_elsewhere();
  keep_focus_off_the_pointer();
  gui_set_screen(nullptr);
  gui_mouse_x = screen_mouse_x;
  gui_mouse_y = screen_mouse_y;
  show_mouse(screen);
}

void use_buffer_gui() {
  keep_focus_off_the_pointer();
  gui_set_screen(gui_buffer);
  gui_mouse_x = buffer_mouse_x;
  gui_mouse_y = buffer_mouse_y;
  show_mouse(nullptr);
}
