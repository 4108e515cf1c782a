#include "document/ca_target.h"

#include <allegro.h>
#include <allegro/internal/aintern.h>

#include <algorithm>
#include <cstdint>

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

void CA_TARGET::put_row(int x, int y, const int* packed, int count) {
  if (!bitmap_ || y < 0 || y > bitmap_->h - 1) return;
  // Solid 32-bit pixels in memory can be stored directly; everything else
  // (other depths, video bitmaps, a drawing mode) goes through putpixel.
  if (bitmap_color_depth(bitmap_) != 32 || !is_memory_bitmap(bitmap_) ||
      _drawing_mode != DRAW_MODE_SOLID) {
    for (int i = 0; i < count; ++i) put_rgb(x + i, y, packed[i]);
    return;
  }
  // The same pixels that putpixel would skip: outside the bitmap or its
  // clipping rectangle.
  int first = std::max(x, 0);
  int end = static_cast<int>(
      std::min(static_cast<long long>(x) + count, static_cast<long long>(bitmap_->w)));
  if (bitmap_->clip) {
    if (y < bitmap_->ct || y >= bitmap_->cb) return;
    first = std::max(first, bitmap_->cl);
    end = std::min(end, bitmap_->cr);
  }
  // makecol32, with the channel positions read once rather than per pixel.
  const int r_shift = _rgb_r_shift_32;
  const int g_shift = _rgb_g_shift_32;
  const int b_shift = _rgb_b_shift_32;
  uint32_t* line = reinterpret_cast<uint32_t*>(bitmap_->line[y]);
  for (int px = first; px < end; ++px) {
    const int c = packed[px - x];
    line[px] = static_cast<uint32_t>((colour_r(c) << r_shift) | (colour_g(c) << g_shift) |
                                     (colour_b(c) << b_shift));
  }
}
