// CA_ELLIPSEP: a ring along the outline of a rotated ellipse, strongest on
// the outline and fading to nothing radius pixels to either side.
//
// The distance from a point to an ellipse has no closed form, so prepare
// builds a table of distances to the outline over one quadrant of the
// ellipse's own frame (symmetry serves the other three) and distance looks
// pixels up in it. The table is rebuilt only when the half-axes or the band
// width change; building it reports progress and can be stopped.
#pragma once

#include <cstdint>

#include "model/ca_ellipse.h"

class CA_ELLIPSEP : public CA_ELLIPSE {
 public:
  CA_ELLIPSEP();
  ~CA_ELLIPSEP() override;

  // False only when the callback stopped the table; the table is then
  // dropped and the next preparation builds it anew.
  bool prepare(int width, int height, progress_callback progress, double interval_ms,
               int index) override;
  // Ends in " (!)" while the table is unusable, " ." otherwise.
  std::string describe() override;
  double distance(int x, int y) override;
  // Pixels clearly away from the band are ruled out with an estimate of
  // their place in the table; the elliptic-point shortcut does not apply.
  void contribute(int x, int y, CA_ACCUM& acc) override;

  // The largest table, the most outline samples and the most work (cells
  // times samples, which bounds the walks) a preparation sets out to do: an
  // ellipse twice the size of the largest canvas (4096) with a band as wide
  // as that canvas fits. Anything larger counts as a table that cannot be
  // obtained, like one the memory does not hold.
  static constexpr int32_t max_table_cells = 8192 * 8192;
  static constexpr int32_t max_samples = 65536;
  static constexpr int64_t max_work = int64_t{1} << 39;

 protected:
  // Releases the table and marks it unusable: the attractor draws nothing.
  void drop_table();
  // True when every table cell the pixel could round to lies farther than
  // radius from the outline, or outside the table.
  bool clearly_off_band(int x, int y);

  double prev_a = 0.0;       // semi_a the table was built for
  double prev_b = 0.0;       // semi_b the table was built for
  double prev_radius = 0.0;  // radius the table was built for
  bool table_failed = false;
  double* table = nullptr;   // owned; table_h rows of table_w distances
  int32_t table_w = 0;
  int32_t table_h = 0;
};
