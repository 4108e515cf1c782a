// The one question the editor asks the window system directly.
#pragma once

// True when the system's pointer lies inside the editor's window, edges
// included. Only meaningful in windowed modes; false without a window.
bool pointer_inside_window();
