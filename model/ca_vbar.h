// CA_VBAR: a vertical stripe of unlimited length, strongest on its middle
// column and fading to nothing radius pixels left and right of it.
#pragma once

#include "model/ca_point.h"

class CA_VBAR : public CA_POINT {
 public:
  CA_VBAR();
  ~CA_VBAR() override;

  // Line tail: exponent, pos_x, size (pos_y is not part of the line).
  int parse_fields() override;
  // cx from pos_x; radius is size times the canvas width.
  bool prepare(int width, int height, progress_callback progress, double interval_ms,
               int index) override;
  std::string to_text() override;
  std::string describe() override;
  // Final: contribute calls it directly.
  double distance(int x, int y) final;
  // CA_POINT's fade over this distance, without the virtual call.
  void contribute(int x, int y, CA_ACCUM& acc) override;
  double contribute_row(int x, int y, int count, const CA_ROW_ACCUM& row) override;
};
