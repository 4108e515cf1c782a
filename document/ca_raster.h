// CA_RASTER: whatever the renderer draws into. The pixel pass reads and writes
// packed 0x00RRGGBB colours through it and knows nothing of bitmaps, so the
// same pass serves the editor's bitmaps and plain memory buffers.
#pragma once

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

 protected:
  CA_RASTER() = default;
  CA_RASTER(const CA_RASTER&) = default;
  CA_RASTER& operator=(const CA_RASTER&) = default;
};
