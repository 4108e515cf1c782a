// The empty-canvas picture, drawn with the library's own primitives.
#include "document/render.h"

#include <allegro.h>

void draw_empty_canvas(BITMAP* bitmap) {
  if (bitmap == nullptr) return;
  // The colours are packed for the bitmap's own depth, which may differ from the screen's.
  const int depth = bitmap_color_depth(bitmap);
  const int white = makecol_depth(depth, 255, 255, 255);
  const int black = makecol_depth(depth, 0, 0, 0);
  // End coordinates are inclusive, so a width of 200 ends at column 199.
  const int right = bitmap->w - 1;
  const int bottom = bitmap->h - 1;
  clear_to_color(bitmap, white);
  rect(bitmap, 0, 0, right, bottom, black);
  line(bitmap, 0, 0, right, bottom, black);
  line(bitmap, 0, bottom, right, 0, black);
}
