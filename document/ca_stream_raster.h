// CA_STREAM_RASTER: a raster that hands its rows to a picture file as the
// render finishes them, so that a picture of any size is written in one
// render while only a few of its rows are ever held.
//
// The render writes whole rows in order from the top; the raster gathers a
// band of them and passes the band to the PICTURE_STREAM in one go. It has
// no background to give: a render into it must use a background weight of
// 0, and get_rgb answers 0. Its pixel form tells the render how to turn the
// sums into pixels: plain or dithered packed colours, or (for a stream begun
// with begin_deep) 16 bits a channel.
#pragma once

#include <vector>

#include "document/ca_raster.h"

class PICTURE_STREAM;

class CA_STREAM_RASTER : public CA_RASTER {
 public:
  // A w x h picture into stream, which must have begun a picture of that
  // size (with begin_deep for CA_PIXELS_DEEP, else with begin); band_rows
  // rows are gathered before they are written. Throws std::bad_alloc when
  // the band does not fit in memory.
  CA_STREAM_RASTER(PICTURE_STREAM& stream, int w, int h, int band_rows,
                   CA_PIXEL_FORM form = CA_PIXELS_PLAIN);

  bool valid() const override { return true; }
  int width() const override { return w_; }
  int height() const override { return h_; }
  int get_rgb(int, int) const override { return 0; }
  // Takes row y when it is the next row and whole; anything else (a row out
  // of order, part of a row) is a fault of the caller and fails the picture.
  // A deep raster takes packed rows too (the empty canvas), each channel
  // times 257.
  void put_row(int x, int y, const int* packed, int count) override;
  CA_PIXEL_FORM pixel_form() const override { return form_; }
  void put_deep_row(int x, int y, const CA_DEEP_COLOUR* deep, int count) override;

  // Writes the rows still gathered; true when every row of the picture came
  // and was written.
  bool finish();
  // A row came out of order or a band could not be written: the picture is
  // lost, and a render into it may as well stop.
  bool failed() const { return failed_; }
  int rows_taken() const { return next_row_; }

 private:
  bool write_band();
  // Whether row y of count pixels from x is the next whole row; fails the
  // picture otherwise.
  bool takes(int x, int y, int count);

  PICTURE_STREAM& stream_;
  int w_;
  int h_;
  int band_rows_;
  CA_PIXEL_FORM form_;
  int next_row_ = 0;   // the row put_row takes next
  int gathered_ = 0;   // rows in the band, not yet written
  bool failed_ = false;
  std::vector<int> band_;                  // packed forms
  std::vector<CA_DEEP_COLOUR> deep_band_;  // CA_PIXELS_DEEP
};
