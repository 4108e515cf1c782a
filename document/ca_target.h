// CA_TARGET: the renderer's way to library bitmaps. Wraps one bitmap (or
// none; the caller owns it) and converts between its pixel format and packed
// 0x00RRGGBB colours.
#pragma once

#include "document/ca_raster.h"

struct BITMAP;

class CA_TARGET : public CA_RASTER {
 public:
  CA_TARGET() = default;
  explicit CA_TARGET(BITMAP* bitmap) : bitmap_(bitmap) {}

  void clear() { bitmap_ = nullptr; }
  void set(BITMAP* bitmap) { bitmap_ = bitmap; }
  BITMAP* get() const { return bitmap_; }
  bool valid() const override { return bitmap_ != nullptr; }
  int width() const override;  // 0 without a bitmap
  int height() const override;
  // 0 without a bitmap.
  int get_rgb(int x, int y) const override;
  // Ignored without a bitmap or outside it.
  void put_rgb(int x, int y, int packed);
  // put_rgb for count pixels of row y from column x on, packed[0] first; the
  // same result, faster on the plain 32-bit memory bitmaps that renders use.
  void put_row(int x, int y, const int* packed, int count) override;

 private:
  BITMAP* bitmap_ = nullptr;
};
