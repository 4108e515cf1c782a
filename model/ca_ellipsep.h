// CA_ELLIPSEP: a ring along the outline of a rotated ellipse, strongest on
// the outline and fading to nothing radius pixels to either side.
//
// The distance from a point to an ellipse has no closed form, so prepare
// builds a table of distances to the outline over one quadrant of the
// ellipse's own frame (symmetry serves the other three) and distance looks
// pixels up in it. The table is rebuilt only when the half-axes or the band
// width change; building it reports progress and can be stopped.
//
// The table (CA_ELLIPSE_TABLE) keeps only the cells that pixels of the
// canvas can look up and that may lie within the band, is shared between
// ellipses of the same half-axes and band width, and is worked out on the
// threads the document's budget lends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "model/ca_budget.h"
#include "model/ca_ellipse.h"

// The table of distances to the outline (model/ca_ellipse_table.h).
class CA_ELLIPSE_TABLE;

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
  bool left_out() const override { return table_failed; }
  double distance(int x, int y) override;
  // Pixels clearly away from the band are ruled out without the exact
  // distance. Reads the attractor only, so several threads may call it at
  // once after prepare.
  void contribute(int x, int y, CA_ACCUM& acc) override;
  double contribute_row(int x, int y, int count, const CA_ROW_ACCUM& row) override;

  // What one preparation may set out to do; more counts as a table that
  // cannot be obtained, like one the memory does not hold. The work is
  // counted in distances to outline samples and estimated before the cells
  // are worked out, from the walks of a fixed spread of cells: on two cores
  // the largest allowed work takes about two seconds. The table's size
  // counts the cells as if every one were kept, and bounds the progress
  // count; the cells kept are bounded by memory, as are all tables alive at
  // once, so that many ellipses together cannot exhaust it. Prepared within a
  // document's budget (prepare_within), the tables of all its ellipses
  // together are held to that budget as well.
  static constexpr int64_t max_table_cells = int64_t{1} << 30;
  static constexpr int32_t max_samples = 65536;
  static constexpr int64_t max_work = int64_t{1} << TALVORIC_ELLIPSE_WORK_SHIFT;

  // The memory held by all tables alive, in bytes.
  static size_t all_tables_size();

 protected:
  // Releases the table and marks it unusable: the attractor draws nothing.
  void drop_table();
  // drop_table, for a table of this work and size that the budget has no
  // room for.
  void refuse_for_budget(int64_t work, size_t bytes);
  // Counts a table against the budget of the preparation running; true
  // without one.
  bool take_from_budget(const CA_ELLIPSE_TABLE& cells);
  // The distance of cell (col, row), kept or worked out now.
  double cell(int col, int row) const;
  // The cell a pixel reads, in iu and iv; false when it reads none and is
  // outside (distance then gives radius + 1).
  bool cell_of(int x, int y, int& iu, int& iv) const;
  // cell_of, found without the exact place's trigonometry where a cheap
  // estimate of it settles the cell; cos_a and sin_a are of angle_rad.
  bool cell_near(int x, int y, double cos_a, double sin_a, int& iu, int& iv) const;

  // When set, prepare decides whether the table is within the bounds and
  // stops there: a refused table fails as usual, an accepted one is not
  // built (nothing is drawn, and the next preparation starts afresh). This
  // shows which shapes a canvas allows without the cost of their cells.
  bool plan_only = false;

  double prev_a = 0.0;       // semi_a the table was built for
  double prev_b = 0.0;       // semi_b the table was built for
  double prev_radius = 0.0;  // radius the table was built for
  bool table_failed = false;
  // The table was refused only because the document's budget had no room
  // left; what it needs is kept, so that a later preparation with room makes
  // it although the shape has not changed.
  bool over_budget = false;
  int64_t wanted_work = 0;
  size_t wanted_bytes = 0;
  std::shared_ptr<const CA_ELLIPSE_TABLE> table;  // shared with ellipses of the same shape
  int32_t table_w = 0;
  int32_t table_h = 0;
};
