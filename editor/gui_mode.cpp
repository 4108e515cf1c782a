#include "editor/gui_mode.h"

#include <allegro.h>

#include "editor/gui_state.h"

namespace {

void poll_mouse_if_needed() {
  if (mouse_needs_poll()) poll_mouse();
}

}  // namespace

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

void use_screen_gui() {
  gui_set_screen(nullptr);
  gui_mouse_x = screen_mouse_x;
  gui_mouse_y = screen_mouse_y;
  show_mouse(screen);
}

void use_buffer_gui() {
  gui_set_screen(gui_buffer);
  gui_mouse_x = buffer_mouse_x;
  gui_mouse_y = buffer_mouse_y;
  show_mouse(nullptr);
}
