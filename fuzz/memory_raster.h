// A small raster in plain memory for the renders of the fuzz targets.
#pragma once

#include <vector>

#include "document/ca_raster.h"

namespace fuzz {

// Pixels lie row after row in one vector, all 0 until drawn. Reads outside the raster give 0 and
// writes there are dropped.
class MemoryRaster : public CA_RASTER {
 public:
  MemoryRaster(int width, int height)
      : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height, 0) {}

  bool valid() const override { return true; }
  int width() const override { return width_; }
  int height() const override { return height_; }
  int get_rgb(int x, int y) const override {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return pixels_[static_cast<size_t>(y) * width_ + x];
  }
  void put_row(int x, int y, const int* packed, int count) override {
    if (y < 0 || y >= height_) return;
    // Clipping is per pixel, so source and column stay in step: with x = -2, count 5 and width 10,
    // packed[0] and packed[1] are dropped and packed[2] to packed[4] land in columns 0 to 2.
    for (int i = 0; i < count; ++i) {
      const int column = x + i;
      if (column >= 0 && column < width_) pixels_[static_cast<size_t>(y) * width_ + column] = packed[i];
    }
  }

 private:
  int width_;
  int height_;
  std::vector<int> pixels_;
};

}  // namespace fuzz
