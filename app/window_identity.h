// What the window system and the desktop know the editor's window by: its
// class "talvoric" (the desktop entry's StartupWMClass, by which a dock
// groups the window under the entry's icon), the icon itself, and the title
// as typed, in UTF-8 - the library hands the window system ASCII only, so a
// project "grün €.mivo" would read "gr^n ^.mivo".
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The window's class and instance name, "talvoric". Call before the library
// starts: it names the window when it makes it.
void name_window_class();

// Gives the window the icons the build drew from data/icon.mivo, as
// _NET_WM_ICON. Call once a graphics mode is set.
void show_window_icon();

// Gives the window title (UTF-8) to the window system as it is: the UTF-8
// name of the window and of its icon, and the old-style names in the
// encodings older window managers read. Nothing without a window.
void show_title_as_typed(const char* utf8_title);

// One icon picture as _NET_WM_ICON lists it: width, height, then each pixel
// as 0xAARRGGBB, top row first. Empty when bmp (size bytes) is no
// uncompressed 24-bit BMP.
std::vector<unsigned long> icon_from_bmp(const unsigned char* bmp, size_t size);

// Every icon picture of the build, one after the other, as _NET_WM_ICON
// holds them.
std::vector<unsigned long> window_icon_property();

// Why the library could not start, in one line for stderr: no X display
// named (DISPLAY unset or empty), a display that cannot be reached, or the
// library's own reason. display is DISPLAY's value (null when unset),
// reachable whether an X connection to it could be opened, library_error
// what the library said ("" for nothing).
std::string no_display_reason(const char* display, bool reachable,
                              const std::string& library_error);

// The same for this process: tries to open its display.
std::string no_display_reason();
