// The questions the editor asks the window system directly.
#pragma once

// True when the system's pointer lies inside the editor's window, edges
// included. Only meaningful in windowed modes; false without a window.
bool pointer_inside_window();

// Makes the library count the times the editor's window loses the keyboard
// focus (its display-switch callback); once the mode is set.
void watch_keyboard_focus();

// How many times the window has lost the keyboard focus since
// watch_keyboard_focus. The library then lets go of every key, as if each
// had been released in the window.
unsigned long keyboard_focus_losses();

// True while the keys come to the editor's window: the keyboard focus is on
// one of its windows, or it follows the pointer (it rests on the root
// window, or on a window that is not the editor's) and the pointer is inside
// the window. True without a window: there is nothing to lose.
bool window_has_keyboard();

// The mouse buttons the window system holds down now, as the library's
// mouse_b bits (1 left, 2 right, 4 middle); -1 without a window. The
// library learns of a button's release a little later than this.
int window_system_buttons();

// Waits until the window system has input for the editor (a key, the
// pointer, the close button, the window shown again), the file descriptor
// wake_fd becomes readable (-1: none), or timeout_ms have passed. The
// library's own thread that reads the window system's events, which
// otherwise wakes every millisecond, sleeps meanwhile and reads them as soon
// as the wait ends. 1 when something came, 0 when the time passed, -1 when
// there is no window to wait for (nothing was waited).
int wait_for_input(int timeout_ms, int wake_fd);
