/*
 * Gathers rows in a band and passes each full band to the stream, so memory grows with the band,
 * not the picture's height. Both put methods check a row through takes, copy it in at gathered_,
 * then advance gathered_ and next_row_. Failure is sticky: later rows are dropped and finish,
 * which must come last to write a part-filled band, answers false.
 */
#include "document/ca_stream_raster.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "document/picture_stream.h"

namespace {

// Clamps band_rows just as band_rows_ is clamped, so the buffer holds a full band; a negative w
// gives 0, not a huge size_t.
size_t band_pixels(int band_rows, int w) {
  return static_cast<size_t>(std::max(1, band_rows)) * static_cast<size_t>(std::max(0, w));
}

}  // namespace

CA_STREAM_RASTER::CA_STREAM_RASTER(PICTURE_STREAM& stream, int w, int h, int band_rows,
                                   CA_PIXEL_FORM form)
    : stream_(stream), w_(w), h_(h), band_rows_(std::max(1, band_rows)), form_(form) {
  if (form == CA_PIXELS_DEEP) {
    deep_band_.resize(band_pixels(band_rows, w));
  } else {
    band_.resize(band_pixels(band_rows, w));
  }
}

bool CA_STREAM_RASTER::takes(int x, int y, int count) {
  if (failed_) return false;
  if (x != 0 || count != w_ || y != next_row_ || y >= h_) {
    failed_ = true;
    return false;
  }
  return true;
}

void CA_STREAM_RASTER::put_row(int x, int y, const int* packed, int count) {
  if (!takes(x, y, count)) return;
  const size_t at = static_cast<size_t>(gathered_) * static_cast<size_t>(w_);
  if (form_ == CA_PIXELS_DEEP) {
    for (int i = 0; i < w_; ++i) deep_band_[at + static_cast<size_t>(i)] = deep_of_colour(packed[i]);
  } else {
    std::memcpy(band_.data() + at, packed, static_cast<size_t>(w_) * sizeof(int));
  }
  ++gathered_;
  ++next_row_;
  // Emptying a full band at once leaves room for the next row. With h_ 10 and bands of 4, writes
  // follow rows 3 and 7, and finish writes the last 2.
  if (gathered_ == band_rows_) write_band();
}

void CA_STREAM_RASTER::put_deep_row(int x, int y, const CA_DEEP_COLOUR* deep, int count) {
  if (form_ != CA_PIXELS_DEEP) {
    failed_ = true;
    return;
  }
  if (!takes(x, y, count)) return;
  std::memcpy(deep_band_.data() + static_cast<size_t>(gathered_) * static_cast<size_t>(w_), deep,
              static_cast<size_t>(w_) * sizeof(CA_DEEP_COLOUR));
  ++gathered_;
  ++next_row_;
  if (gathered_ == band_rows_) write_band();
}

bool CA_STREAM_RASTER::write_band() {
  if (gathered_ > 0) {
    const bool written = form_ == CA_PIXELS_DEEP
                             ? stream_.write_deep_rows(deep_band_.data(), gathered_, w_)
                             : stream_.write_rows(band_.data(), gathered_, w_);
    if (!written) failed_ = true;
  }
  gathered_ = 0;
  return !failed_;
}

bool CA_STREAM_RASTER::finish() {
  if (failed_ || !write_band()) return false;
  // Catches a render that stopped early, though every band was written.
  return next_row_ == h_;
}
