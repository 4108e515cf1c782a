// X11: asks the server where the pointer is relative to the library's window.
// The library's own mouse_x/mouse_y freeze at the last position inside the
// window, so they cannot tell when the pointer has left it.
#include "app/pointer_inside_window.h"

#include <allegro.h>
// xalleg.h must follow allegro.h.
#include <xalleg.h>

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
