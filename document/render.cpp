// The empty-canvas picture in a library bitmap.
#include "document/render.h"

#include "document/ca_target.h"
#include "document/empty_canvas.h"

void draw_empty_canvas(BITMAP* bitmap) {
  if (bitmap == nullptr) return;
  CA_TARGET target(bitmap);
  draw_empty_canvas(target);
}
