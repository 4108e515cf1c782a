// The pixel pass of the document.
//
// CA_LIST::render is the one render path: the preview, the image export, the
// headless render command and the generator library all come through it. It
// reaches pixels only through CA_RASTER; everything else here is plain
// arithmetic.
#include "document/ca_list.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <new>
#include <vector>

#include "document/ca_raster.h"
#include "model/ca_colour.h"

namespace {

// How many pixels pass between two looks at the processor clock. Reading the
// clock is a system call on Linux, far dearer than a pixel of a simple
// gradient; this many pixels take well under a millisecond even for the
// cheapest attractors, so progress still comes at the interval asked for.
constexpr int kPixelsPerClockCheck = 1024;

int clamp_to_int(long long v) {
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

double elapsed_ms(clock_t from, clock_t to) {
  return static_cast<double>(to - from) * 1000.0 / static_cast<double>(CLOCKS_PER_SEC);
}

}  // namespace

int CA_LIST::render(CA_RASTER& target, int x, int y, int w, int h, double background_weight,
                    pixel_callback pixel_progress, double pixel_interval_ms,
                    progress_callback prepare_progress, double prepare_interval_ms) {
  if (!target.valid()) return -1;
  if (attractors.empty()) return -2;
  const int target_w = target.width();
  const int target_h = target.height();
  if (x >= target_w) return 1;
  if (y >= target_h) return 3;

  // 64-bit so that no rectangle, however absurd, overflows on the way.
  const long long x_start = std::max(x, 0);
  const long long y_start = std::max(y, 0);
  const long long x_end = std::min(static_cast<long long>(x) + w, static_cast<long long>(target_w));
  const long long y_end = std::min(static_cast<long long>(y) + h, static_cast<long long>(target_h));
  if (x_end < 0) return 2;
  if (y_end < 0) return 4;

  const int size_w = clamp_to_int(std::llabs(static_cast<long long>(w)));
  const int size_h = clamp_to_int(std::llabs(static_cast<long long>(h)));
  for (size_t i = 0; i < attractors.size(); ++i) {
    if (!attractors[i]->prepare(size_w, size_h, prepare_progress, prepare_interval_ms,
                                static_cast<int>(i))) {
      return 6;
    }
  }

  // Both ends lie inside the target here, so the count fits an int.
  int remaining = clamp_to_int(std::llabs(x_end - x_start) * std::llabs(y_end - y_start));
  if (pixel_progress != nullptr && !pixel_progress(remaining)) return 5;

  // A row is gathered in packed colours and handed to the target in one go.
  // It is never wider than the target; should even that fail, the render
  // stops like one whose preparation failed.
  std::vector<int> row;
  try {
    row.resize(static_cast<size_t>(std::max(x_end - x_start, 0LL)));
  } catch (const std::bad_alloc&) {
    return 6;
  }
  int* const row_start = row.data();

  clock_t last = clock();
  int until_clock_check = kPixelsPerClockCheck;
  CA_GLOBAL* const* const first = attractors.data();
  CA_GLOBAL* const* const past_last = first + attractors.size();
  CA_ACCUM acc;
  for (int py = static_cast<int>(y_start); py < y_end; ++py) {
    const int rel_y = py - y;
    int* out = row_start;
    for (int px = static_cast<int>(x_start); px < x_end; ++px) {
      acc.clear();
      if (background_weight != 0.0) {
        const int p = target.get_rgb(px, py);
        acc.add_r(colour_r(p) * background_weight);
        acc.add_g(colour_g(p) * background_weight);
        acc.add_b(colour_b(p) * background_weight);
      }
      const int rel_x = px - x;
      for (CA_GLOBAL* const* a = first; a != past_last; ++a) (*a)->contribute(rel_x, rel_y, acc);
      *out++ = acc.to_colour();

      --remaining;
      if (pixel_progress != nullptr && --until_clock_check == 0) {
        until_clock_check = kPixelsPerClockCheck;
        if (elapsed_ms(last, clock()) >= pixel_interval_ms) {
          if (!pixel_progress(remaining)) {
            target.put_row(static_cast<int>(x_start), py, row_start,
                           static_cast<int>(out - row_start));
            return 5;
          }
          last = clock();
        }
      }
    }
    target.put_row(static_cast<int>(x_start), py, row_start, static_cast<int>(out - row_start));
  }

  if (pixel_progress != nullptr && !pixel_progress(0)) return 5;
  return 0;
}

int CA_LIST::render_all(CA_RASTER& target, double background_weight,
                        pixel_callback pixel_progress, double pixel_interval_ms,
                        progress_callback prepare_progress, double prepare_interval_ms) {
  return render(target, 0, 0, target.width(), target.height(), background_weight, pixel_progress,
                pixel_interval_ms, prepare_progress, prepare_interval_ms);
}
