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

#include <allegro/platform/aintunix.h>
#include <poll.h>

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

int window_system_buttons() {
  if (_xwin.display == nullptr || _xwin.window == None) return -1;
  int held = -1;
  XLOCK();
  Window root, child;
  int root_x, root_y, x, y;
  unsigned int mask = 0;
  if (XQueryPointer(_xwin.display, _xwin.window, &root, &child, &root_x, &root_y, &x, &y,
                    &mask)) {
    held = ((mask & Button1Mask) ? 1 : 0) | ((mask & Button3Mask) ? 2 : 0) |
           ((mask & Button2Mask) ? 4 : 0);
  }
  XUNLOCK();
  return held;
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

int wait_for_input(int timeout_ms, int wake_fd) {
  // Without a graphics mode (a memory bitmap stands in for the screen)
  // there is no window whose events the editor waits for.
  if (gfx_driver == nullptr || _xwin.display == nullptr || _unix_bg_man == nullptr ||
      !_unix_bg_man->multi_threaded)
    return -1;
  // The library's thread reads the window system's events in rounds of
  // 10 ms, looking at the clock every millisecond in between. Held back, it
  // sleeps until it is let go; meanwhile nobody else reads the connection,
  // so what arrives on it waits there for the wait below to see.
  _unix_bg_man->disable_interrupts();
  XLOCK();
  // What is drawn reaches the server before the editor sleeps, and events
  // that already came in (with the answer to a question asked of the
  // server) are not left waiting in the queue.
  XFlush(_xwin.display);
  const bool queued = XEventsQueued(_xwin.display, QueuedAfterReading) > 0;
  const int connection = ConnectionNumber(_xwin.display);
  XUNLOCK();
  int came = 1;
  if (!queued) {
    pollfd fds[2] = {{connection, POLLIN, 0}, {wake_fd, POLLIN, 0}};
    const int n = poll(fds, wake_fd >= 0 ? 2 : 1, timeout_ms);
    came = n != 0 ? 1 : 0;
  }
  _unix_bg_man->enable_interrupts();
  return came;
}
