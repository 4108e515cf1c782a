/*
 * Rows collect in band_ through put_row, leave through write_band when it is full, and finish
 * sends the remainder; failed_ is never reset, so one fault refuses all later rows.
 */
#include "document/ca_stream_raster.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "document/picture_stream.h"

// At least one row is held, so put_row has space before its first write_band.
CA_STREAM_RASTER::CA_STREAM_RASTER(PICTURE_STREAM& stream, int w, int h, int band_rows)
    : stream_(stream),
      w_(w),
      h_(h),
      band_rows_(std::max(1, band_rows)),
      band_(static_cast<size_t>(std::max(1, band_rows)) * static_cast<size_t>(std::max(0, w))) {}

void CA_STREAM_RASTER::put_row(int x, int y, const int* packed, int count) {
  if (failed_) return;
  if (x != 0 || count != w_ || y != next_row_ || y >= h_) {
    failed_ = true;
    return;
  }
  std::memcpy(band_.data() + static_cast<size_t>(gathered_) * static_cast<size_t>(w_), packed,
              static_cast<size_t>(w_) * sizeof(int));
  ++gathered_;
  ++next_row_;
  if (gathered_ == band_rows_) write_band();
}

bool CA_STREAM_RASTER::write_band() {
  // An empty band skips the stream: with bands of 4, 10 rows go out as 4, 4, 2, and 8 rows leave
  // finish nothing to write.
  if (gathered_ > 0 && !stream_.write_rows(band_.data(), gathered_, w_)) failed_ = true;
  gathered_ = 0;
  return !failed_;
}

bool CA_STREAM_RASTER::finish() {
  if (failed_ || !write_band()) return false;
  // Rows missing at the bottom show only here.
  return next_row_ == h_;
}
