// The image data of a PNG of 16 bits a channel (RGB), compressed on several
// threads: the picture writers' deep PNG (document/picture_stream.h).
//
// Such a picture holds twice the bytes of an 8-bit one, and its low bytes
// vary from pixel to pixel, so one thread compressing it would take several
// times the render's own time. The rows are cut into segments of a fixed
// number of rows; each segment is filtered and deflated on its own thread,
// with the last 32 KiB of the data before it as its dictionary, and ends on
// a byte boundary, so that the segments joined in order are one zlib stream
// - the same bytes whatever the number of threads.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "model/ca_colour.h"

class DEEP_PNG_ENCODER {
 public:
  // Receives the zlib stream in order, one piece per call; false stops the
  // picture (the writer could not write).
  typedef std::function<bool(const unsigned char* bytes, size_t count)> SINK;

  DEEP_PNG_ENCODER();
  // Stops the threads; pieces not yet handed on are dropped.
  ~DEEP_PNG_ENCODER();
  DEEP_PNG_ENCODER(const DEEP_PNG_ENCODER&) = delete;
  DEEP_PNG_ENCODER& operator=(const DEEP_PNG_ENCODER&) = delete;

  // A picture of w x h pixels (each side 1..65535) on up to threads threads
  // (at least one). False when the memory or the threads cannot be had.
  bool start(int w, int h, int threads, SINK sink);

  // The next count rows, top to bottom; row r at rows + r * stride. Hands
  // the segments finished meanwhile to the sink. False after any failure,
  // or when more rows come than the picture has.
  bool add_rows(const CA_DEEP_COLOUR* rows, int count, int stride);

  // Once every row has come: waits for the last segments and hands them on,
  // the stream's end among them. False on any failure or missing rows.
  bool finish();

  // The rows of one segment at width w: about 256 KiB of pixels.
  static int segment_rows(int w);

 private:
  struct IMPL;
  std::unique_ptr<IMPL> impl_;
};
