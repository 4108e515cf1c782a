// CA_MEMORY_RASTER: a raster of packed 0x00RRGGBB colours in plain memory,
// row after row. Renders that end in a file or a caller's buffer draw here
// first; tests and tools use it to look at pixels without a bitmap library.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "document/ca_raster.h"

class CA_MEMORY_RASTER : public CA_RASTER {
 public:
  // Every pixel starts as fill. Throws std::bad_alloc when the pixels do not
  // fit in memory.
  CA_MEMORY_RASTER(int w, int h, int fill = 0)
      : w_(w), h_(h), pixels_(static_cast<size_t>(w) * static_cast<size_t>(h), fill) {}

  bool valid() const override { return true; }
  int width() const override { return w_; }
  int height() const override { return h_; }
  int get_rgb(int x, int y) const override {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return 0;
    return pixels_[index(x, y)];
  }
  void put_row(int x, int y, const int* packed, int count) override {
    if (y < 0 || y >= h_) return;
    // The part of the row inside the raster, copied in one go.
    const long long first = std::max(0LL, static_cast<long long>(x));
    const long long end = std::min(static_cast<long long>(w_), static_cast<long long>(x) + count);
    if (first >= end) return;
    std::copy(packed + (first - x), packed + (end - x), pixels_.begin() + index(static_cast<int>(first), y));
  }

  // The pixels, top row first.
  const std::vector<int>& pixels() const { return pixels_; }

 private:
  size_t index(int x, int y) const {
    return static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x);
  }

  int w_;
  int h_;
  std::vector<int> pixels_;
};
