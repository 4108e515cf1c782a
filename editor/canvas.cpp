// PLACEHOLDER: replaced by the real canvas.
#include "editor/canvas.h"

#include "editor/gui_state.h"

int d_canvas_proc(int msg, DIALOG* d, int) {
  if (msg == MSG_DRAW && canvas_bitmap != nullptr)
    blit(canvas_bitmap, gui_get_screen(), 0, 0, d->x - d->d1, d->y - d->d2, canvas_bitmap->w,
         canvas_bitmap->h);
  return D_O_K;
}
bool canvas_move_tool(int, int, int) { return false; }
bool canvas_size_tool(int, int, int) { return false; }
bool canvas_extent_tool(int, int, int) { return false; }
bool canvas_angle_tool(int, int, int) { return false; }
