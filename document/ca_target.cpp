#include "document/ca_target.h"

#include <allegro.h>

#include "model/ca_colour.h"

int CA_TARGET::width() const { return bitmap_ ? bitmap_->w : 0; }
int CA_TARGET::height() const { return bitmap_ ? bitmap_->h : 0; }

int CA_TARGET::get_rgb(int x, int y) const {
  if (!bitmap_) return 0;
  const int c = getpixel(bitmap_, x, y);
  const int depth = bitmap_color_depth(bitmap_);
  return pack_rgb(getr_depth(depth, c), getg_depth(depth, c), getb_depth(depth, c));
}

void CA_TARGET::put_rgb(int x, int y, int packed) {
  if (!bitmap_ || x < 0 || y < 0 || x > bitmap_->w - 1 || y > bitmap_->h - 1) return;
  const int depth = bitmap_color_depth(bitmap_);
  putpixel(bitmap_, x, y,
           makecol_depth(depth, colour_r(packed), colour_g(packed), colour_b(packed)));
}
