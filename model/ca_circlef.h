// CA_CIRCLEF: a filled disc at full weight that fades to nothing radius
// pixels outside its rim. Shares the line and the preparation of CA_CIRCLE;
// only the type name in front of the line tells the two apart.
#pragma once

#include "model/ca_circle.h"

class CA_CIRCLEF : public CA_CIRCLE {
 public:
  CA_CIRCLEF();
  ~CA_CIRCLEF() override;

  // 0 inside the circle, the distance from the circle line outside it.
  // Final: contribute calls it directly.
  double distance(int x, int y) final;
  // CA_POINT's fade over this distance, without the virtual call.
  void contribute(int x, int y, CA_ACCUM& acc) override;
  double contribute_row(int x, int y, int count, const CA_ROW_ACCUM& row) override;
};
