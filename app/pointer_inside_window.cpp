// X11: asks the server where the pointer is relative to the library's window,
// and where the keyboard focus is. The library's own mouse_x/mouse_y freeze
// at the last position inside the window, so they cannot tell when the
// pointer has left it; and where the focus follows the pointer, a key
// released outside the window reaches another window without a word to the
// library.
#include "app/pointer_inside_window.h"

#include <allegro.h>
// xalleg.h must follow allegro.h.
#include <xalleg.h>

#include <atomic>

bool pointer_inside_window() {
  if (_xwin.display == nullptr || _xwin.window == None) return false;
  bool inside = false;
  XLOCK();
  XWindowAttributes attributes;
  if (XGetWindowAttributes(_xwin.display, _xwin.window, &attributes) &&
      attributes.map_state == IsViewable) {
    Window root, child;
    int root_x, root_y, x, y;
    unsigned int buttons;
    if (XQueryPointer(_xwin.display, _xwin.window, &root, &child, &root_x, &root_y, &x, &y,
                      &buttons)) {
      inside = x >= 0 && y >= 0 && x <= attributes.width && y <= attributes.height;
    }
  }
  XUNLOCK();
  return inside;
}

namespace {

// Counted on the library's thread that reads the window system's events.
std::atomic<unsigned long> focus_losses{0};

void on_focus_lost() { ++focus_losses; }

}  // namespace

void watch_keyboard_focus() { set_display_switch_callback(SWITCH_OUT, on_focus_lost); }

unsigned long keyboard_focus_losses() { return focus_losses.load(); }

bool window_has_keyboard() {
  if (_xwin.display == nullptr || _xwin.window == None) return true;
  Window focus = None;
  int revert = 0;
  XLOCK();
  XGetInputFocus(_xwin.display, &focus, &revert);
  XUNLOCK();
  if (focus == None) return false;
  const Window ours[] = {_xwin.window, _xwin.wm_window, _xwin.fs_window};
  for (Window w : ours)
    if (w != None && focus == w) return true;
  // PointerRoot, the root window, a window manager's frame around ours:
  // the keys go to the window under the pointer.
  return pointer_inside_window();
}
