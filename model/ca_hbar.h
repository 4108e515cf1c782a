// CA_HBAR: a horizontal stripe of unlimited length, strongest on its middle
// row and fading to nothing radius pixels above and below it.
#pragma once

#include "model/ca_point.h"

class CA_HBAR : public CA_POINT {
 public:
  CA_HBAR();
  ~CA_HBAR() override;

  // Line tail: exponent, pos_y, size (pos_x is not part of the line).
  int parse_fields() override;
  // cy from pos_y; radius is size times the canvas height.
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
