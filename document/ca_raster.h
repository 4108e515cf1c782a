// CA_RASTER: whatever the renderer draws into. The pixel pass reads and writes
// packed 0x00RRGGBB colours through it and knows nothing of bitmaps, so the
// same pass serves the editor's bitmaps and plain memory buffers.
#pragma once

#include "model/ca_colour.h"

// How the render turns a pixel's sums into what the raster takes.
enum CA_PIXEL_FORM {
  // Packed 0x00RRGGBB colours through put_row, each channel as
  // CA_ACCUM::to_colour truncates it: what every picture has always been.
  CA_PIXELS_PLAIN,
  // The same after the pixel's dither threshold (document/ca_dither.h) was
  // added to each channel (to_dithered_colour): every channel is the plain
  // value or one above, and smooth fades show no bands.
  CA_PIXELS_DITHERED,
  // 16 bits a channel (deep_channel in model/ca_colour.h) through
  // put_deep_row.
  CA_PIXELS_DEEP
};

class CA_RASTER {
 public:
  virtual ~CA_RASTER() = default;

  // False when there is nothing to draw into.
  virtual bool valid() const = 0;
  virtual int width() const = 0;  // 0 when not valid
  virtual int height() const = 0;
  // The packed colour at (x, y); 0 when not valid.
  virtual int get_rgb(int x, int y) const = 0;
  // Stores count packed colours of row y from column x on, packed[0] first;
  // pixels outside the raster are left out.
  virtual void put_row(int x, int y, const int* packed, int count) = 0;

  // What a render into this raster hands it; CA_PIXELS_PLAIN unless the
  // raster says otherwise.
  virtual CA_PIXEL_FORM pixel_form() const { return CA_PIXELS_PLAIN; }
  // put_row for a raster of CA_PIXELS_DEEP: count pixels at 16 bits a
  // channel. The render of such a raster writes its rows through this
  // alone; the others never see it (and ignore it).
  virtual void put_deep_row(int, int, const CA_DEEP_COLOUR*, int) {}

 protected:
  CA_RASTER() = default;
  CA_RASTER(const CA_RASTER&) = default;
  CA_RASTER& operator=(const CA_RASTER&) = default;
};
