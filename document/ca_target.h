// CA_TARGET: the renderer's only way to pixels. Wraps one library bitmap (or
// none; the caller owns it) and converts between its pixel format and packed
// 0x00RRGGBB colours.
#pragma once

struct BITMAP;

class CA_TARGET {
 public:
  CA_TARGET() = default;
  explicit CA_TARGET(BITMAP* bitmap) : bitmap_(bitmap) {}

  void clear() { bitmap_ = nullptr; }
  void set(BITMAP* bitmap) { bitmap_ = bitmap; }
  BITMAP* get() const { return bitmap_; }
  bool valid() const { return bitmap_ != nullptr; }
  int width() const;   // 0 without a bitmap
  int height() const;
  // 0 without a bitmap.
  int get_rgb(int x, int y) const;
  // Ignored without a bitmap or outside it.
  void put_rgb(int x, int y, int packed);
  // put_rgb for count pixels of row y from column x on, packed[0] first; the
  // same result, faster on the plain 32-bit memory bitmaps that renders use.
  void put_row(int x, int y, const int* packed, int count);

 private:
  BITMAP* bitmap_ = nullptr;
};
