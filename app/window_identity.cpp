// X11: the window's class, icon and UTF-8 title, set on the library's
// top-level window (the one the window manager frames), and why the
// library could not open a display.
#include "app/window_identity.h"

#include <allegro.h>
// xalleg.h must follow allegro.h.
#include <xalleg.h>
#include <X11/Xatom.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "app/window_icons.h"

namespace {

const char* const kWindowClass = "talvoric";

// The window the window manager knows; the library's drawing window lies
// inside it.
Window top_window() { return _xwin.wm_window != None ? _xwin.wm_window : _xwin.window; }

uint32_t little_32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

unsigned little_16(const unsigned char* p) { return p[0] | static_cast<unsigned>(p[1]) << 8; }

void set_utf8_property(Display* display, Window window, const char* name, const char* text) {
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  XChangeProperty(display, window, XInternAtom(display, name, False), utf8, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(text),
                  static_cast<int>(std::strlen(text)));
}

}  // namespace

void name_window_class() {
  // The library reads both names in its current text format.
  char name[64];
  char group[64];
  xwin_set_window_name(uconvert_ascii(kWindowClass, name), uconvert_ascii(kWindowClass, group));
}

std::vector<unsigned long> icon_from_bmp(const unsigned char* bmp, size_t size) {
  // The file header (14 bytes) and the information header (40 at least).
  if (bmp == nullptr || size < 54 || bmp[0] != 'B' || bmp[1] != 'M') return {};
  const uint32_t offset = little_32(bmp + 10);
  const int32_t w = static_cast<int32_t>(little_32(bmp + 18));
  const int32_t raw_h = static_cast<int32_t>(little_32(bmp + 22));
  if (little_32(bmp + 14) < 40 || little_16(bmp + 28) != 24 || little_32(bmp + 30) != 0)
    return {};
  const bool bottom_up = raw_h > 0;
  const int64_t h = bottom_up ? raw_h : -static_cast<int64_t>(raw_h);
  // Window icons are small; anything else is no icon of the build's.
  if (w < 1 || w > 1024 || h < 1 || h > 1024) return {};
  const size_t stride = (static_cast<size_t>(w) * 3 + 3) & ~static_cast<size_t>(3);
  if (offset > size || (size - offset) / stride < static_cast<size_t>(h)) return {};

  std::vector<unsigned long> out;
  out.reserve(2 + static_cast<size_t>(w) * static_cast<size_t>(h));
  out.push_back(static_cast<unsigned long>(w));
  out.push_back(static_cast<unsigned long>(h));
  for (int64_t y = 0; y < h; ++y) {
    const int64_t row = bottom_up ? h - 1 - y : y;
    const unsigned char* p = bmp + offset + static_cast<size_t>(row) * stride;
    for (int32_t x = 0; x < w; ++x, p += 3) {
      // Blue, green, red; the icon is opaque.
      out.push_back(0xFF000000UL | static_cast<unsigned long>(p[2]) << 16 |
                    static_cast<unsigned long>(p[1]) << 8 | p[0]);
    }
  }
  return out;
}

std::vector<unsigned long> window_icon_property() {
  std::vector<unsigned long> all;
  for (size_t i = 0; i < window_icon_file_count; ++i) {
    const std::vector<unsigned long> one =
        icon_from_bmp(window_icon_files[i].bytes, window_icon_files[i].size);
    all.insert(all.end(), one.begin(), one.end());
  }
  return all;
}

void show_window_icon() {
  if (_xwin.display == nullptr) return;
  static const std::vector<unsigned long> icons = window_icon_property();
  if (icons.empty()) return;
  XLOCK();
  const Window window = top_window();
  if (window != None) {
    XChangeProperty(_xwin.display, window, XInternAtom(_xwin.display, "_NET_WM_ICON", False),
                    XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(icons.data()),
                    static_cast<int>(icons.size()));
    XFlush(_xwin.display);
  }
  XUNLOCK();
}

void show_title_as_typed(const char* utf8_title) {
  if (_xwin.display == nullptr || utf8_title == nullptr) return;
  XLOCK();
  const Window window = top_window();
  if (window != None) {
    set_utf8_property(_xwin.display, window, "_NET_WM_NAME", utf8_title);
    set_utf8_property(_xwin.display, window, "_NET_WM_ICON_NAME", utf8_title);
    // Latin-1 where the title allows, compound text otherwise: what window
    // managers without the UTF-8 names read.
    char* list[] = {const_cast<char*>(utf8_title)};
    XTextProperty property;
    if (Xutf8TextListToTextProperty(_xwin.display, list, 1, XStdICCTextStyle, &property) >= 0) {
      XSetWMName(_xwin.display, window, &property);
      XSetWMIconName(_xwin.display, window, &property);
      XFree(property.value);
    }
    XFlush(_xwin.display);
  }
  XUNLOCK();
}

std::string no_display_reason(const char* display, bool reachable,
                              const std::string& library_error) {
  if (display == nullptr || display[0] == '\0') {
    return "no X display to open: DISPLAY is not set (start the editor on a desktop, or "
           "under Xvfb with DISPLAY set)";
  }
  if (!reachable) {
    return std::string("cannot open the X display \"") + display +
           "\": it does not run, or this user may not use it";
  }
  std::string reason = std::string("the graphics library could not start on the X display \"") +
                       display + "\"";
  if (!library_error.empty()) reason += ": " + library_error;
  return reason;
}

std::string no_display_reason() {
  const char* const display = std::getenv("DISPLAY");
  bool reachable = false;
  if (display != nullptr && display[0] != '\0') {
    Display* const connection = XOpenDisplay(nullptr);
    reachable = connection != nullptr;
    if (connection != nullptr) XCloseDisplay(connection);
  }
  // The library's reason is ASCII or in its current text format: as ASCII.
  char error[ALLEGRO_ERROR_SIZE + 1];
  std::memset(error, 0, sizeof error);
  do_uconvert(allegro_error, U_CURRENT, error, U_ASCII, sizeof error);
  return no_display_reason(display, reachable, error);
}
