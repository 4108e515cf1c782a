// CA_CIRCLE: a ring along a circle, strongest on the circle line and fading
// to nothing radius pixels inside and outside it. The circle's radius and the
// band's half-width both follow the canvas width.
#pragma once

#include "model/ca_point.h"

class CA_CIRCLE : public CA_POINT {
 public:
  CA_CIRCLE();
  ~CA_CIRCLE() override;

  // Line tail: exponent, pos_x, pos_y, ring_size, size.
  int parse_fields() override;
  // The CA_POINT values, and ring_radius from ring_size.
  bool prepare(int width, int height, progress_callback progress, double interval_ms,
               int index) override;
  std::string to_text() override;
  // The distance from the circle line, on either side.
  double distance(int x, int y) override;
  // CA_POINT's fade over this class's own distance, without the virtual
  // call; a class that changes distance brings its own contribute.
  void contribute(int x, int y, CA_ACCUM& acc) override;
  double contribute_row(int x, int y, int count, const CA_ROW_ACCUM& row) override;

  double get_ring_size() const { return ring_size; }
  void set_ring_size(double v) { ring_size = v; dirty = true; }

 protected:
  double ring_radius = 0.0;  // circle radius in pixels
  double ring_size = 0.5;    // circle radius as a fraction of the canvas width
};
