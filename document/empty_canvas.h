// The empty-canvas picture: white, a black frame and both diagonals, pixel
// for pixel as Allegro's clear_to_color, rect and line draw it. The one
// drawing of it: the preview, the image export, talvoric-render and the
// generator library all show this one.
#pragma once

#include <cstdlib>

class CA_RASTER;

// Calls plot(x, y) for every pixel of the line from (x1, y1) to (x2, y2),
// both ends included, choosing the pixels exactly as Allegro 4's line does:
// a straight run for a vertical or horizontal line; otherwise a walk along
// the longer axis from (x1, y1), where the shorter one takes a step whenever
// the doubled error term is not negative. The walk starts at the first end,
// so swapping the ends may choose other pixels on a tie, as in the library.
template <typename Plot>
void empty_canvas_line(int x1, int y1, int x2, int y2, Plot plot) {
  if (x1 == x2 || y1 == y2) {
    const int left = x1 < x2 ? x1 : x2;
    const int right = x1 < x2 ? x2 : x1;
    const int top = y1 < y2 ? y1 : y2;
    const int bottom = y1 < y2 ? y2 : y1;
    for (int y = top; y <= bottom; ++y)
      for (int x = left; x <= right; ++x) plot(x, y);
    return;
  }
  // 64-bit: the doubled differences of far-apart ends do not fit an int.
  const long long dx = static_cast<long long>(x2) - x1;
  const long long dy = static_cast<long long>(y2) - y1;
  const int step_x = dx > 0 ? 1 : -1;
  const int step_y = dy > 0 ? 1 : -1;
  const long long along_x = std::llabs(dx);
  const long long along_y = std::llabs(dy);
  const bool x_major = along_x >= along_y;
  const long long major = x_major ? along_x : along_y;
  const long long minor = x_major ? along_y : along_x;
  long long error = 2 * minor - major;
  int x = x1;
  int y = y1;
  for (long long i = 0; i <= major; ++i) {
    plot(x, y);
    if (error >= 0) {
      if (x_major) {
        y += step_y;
      } else {
        x += step_x;
      }
      error += 2 * (minor - major);
    } else {
      error += 2 * minor;
    }
    if (x_major) {
      x += step_x;
    } else {
      y += step_y;
    }
  }
}

// Draws the picture over the whole raster, row by row from the top, each row
// whole in one put_row, so that a raster taking rows only in order (a
// picture file written as it comes) takes it too. False, with nothing drawn,
// when the rows do not fit in memory; true (nothing to draw) for an empty
// raster.
bool draw_empty_canvas(CA_RASTER& raster);

// The same into rgb (w * h pixels of red, green and blue bytes, top row
// first). Nothing for a side below 1 or a null rgb.
void empty_canvas_rgb(unsigned char* rgb, int w, int h);
