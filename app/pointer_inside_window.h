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
