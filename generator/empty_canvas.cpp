#include "generator/empty_canvas.h"

#include <cstddef>
#include <cstring>

namespace talvoric_gen {

void empty_canvas_rgb(unsigned char* rgb, int w, int h) {
  if (rgb == nullptr || w < 1 || h < 1) return;
  const size_t row_bytes = static_cast<size_t>(w) * 3;
  std::memset(rgb, 0xFF, row_bytes * static_cast<size_t>(h));
  auto black = [rgb, row_bytes](int x, int y) {
    std::memset(rgb + static_cast<size_t>(y) * row_bytes + static_cast<size_t>(x) * 3, 0, 3);
  };
  const int right = w - 1;
  const int bottom = h - 1;
  // The frame: rect(0, 0, right, bottom).
  line(0, 0, right, 0, black);
  line(0, bottom, right, bottom, black);
  line(0, 0, 0, bottom, black);
  line(right, 0, right, bottom, black);
  // The diagonals, in the order and direction the editor draws them.
  line(0, 0, right, bottom, black);
  line(0, bottom, right, 0, black);
}

}  // namespace talvoric_gen
