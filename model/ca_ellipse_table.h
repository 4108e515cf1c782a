// CA_ELLIPSE_TABLE: the ellipse ring's table of distances to the outline,
// over one quadrant of the ellipse's own frame (symmetry serves the other
// three). For the ring's sources and tests; the shape itself is CA_ELLIPSEP.
//
// Only the cells a pixel of the canvas can look up and that may lie within
// the band are worked out when the table is built; the others are worked
// out when asked for, which a render never does, so every pixel reads
// exactly what the full table would hold. A table is shared between
// ellipses of the same half-axes and band width, and its cells are worked
// out on the threads the document's budget lends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "model/ca_budget.h"
#include "model/ca_progress.h"

class CA_ELLIPSE_TABLE {
 public:
  // Where a table stands against its bounds, decided before its cells are
  // worked out.
  enum PLAN { FITS, OVER_BUDGET, TOO_BIG };

  // The most cells a table may keep (192 MiB), and the most memory all the
  // tables alive together may hold, so that many ellipses together cannot
  // exhaust it.
  static constexpr int64_t max_kept_cells = int64_t{24} << 20;
  static constexpr size_t max_all_tables_bytes = size_t{512} << 20;

  ~CA_ELLIPSE_TABLE();
  CA_ELLIPSE_TABLE(const CA_ELLIPSE_TABLE&) = delete;
  CA_ELLIPSE_TABLE& operator=(const CA_ELLIPSE_TABLE&) = delete;

  // A table of an ellipse with these half-axes and band, table_w x table_h
  // cells, measured against count outline samples step radians apart; its
  // outline is not sampled yet. Null when there is no memory for it.
  static std::shared_ptr<CA_ELLIPSE_TABLE> start(double semi_a, double semi_b, double radius,
                                                 int32_t table_w, int32_t table_h, int count,
                                                 double step);
  // A table made earlier for the same half-axes and band, whose cells serve
  // pixels reach pixels from the centre; null when none is alive.
  static std::shared_ptr<const CA_ELLIPSE_TABLE> shared(double semi_a, double semi_b,
                                                        double radius, double reach);
  // Offers a finished table to the ellipses prepared later.
  static void share(const std::shared_ptr<const CA_ELLIPSE_TABLE>& table);
  // The memory held by all tables alive, in bytes.
  static size_t all_tables_size();

  // Places the outline samples, one progress step each; false when the
  // callback asked to stop.
  bool sample_outline(CA_PROGRESS& report);
  // Lays out the cells that pixels within reach of the centre can read and
  // estimates the work of filling them: FITS, or TOO_BIG beyond max_work
  // or max_kept_cells, or OVER_BUDGET when it does not fit what budget
  // (when given) has left. work() and bytes() then tell what it takes.
  PLAN plan(double reach, int64_t max_work, const CA_BUDGET* budget);
  // Sets memory aside for the cells planned, within max_all_tables_bytes;
  // false when there is none.
  bool reserve();
  // Works out every cell planned, spread over the helpers budget lends (the
  // calling thread alone without one), reporting the table's cells as they
  // are done; false when the callback asked to stop.
  bool fill(CA_BUDGET* budget, CA_PROGRESS& report);

  // The distance of cell (col, row) as kept, or NaN when it is not kept.
  double kept(int col, int row) const;
  // The distance of cell (col, row), kept or worked out now.
  double cell(int col, int row) const;
  // True when cell (col, row) certainly lies farther than the band's
  // half-width from the outline: it then adds nothing to any pixel.
  bool beyond_band(double col, double row) const;

  double reach() const { return reach_; }
  // How far cell estimates may lie from the cells: see beyond_band.
  double margin() const { return margin_; }
  int64_t work() const { return work_; }
  size_t bytes() const { return planned_bytes(); }
  bool same_shape(double semi_a, double semi_b, double radius) const {
    return semi_a_ == semi_a && semi_b_ == semi_b && radius_ == radius;
  }

 private:
  CA_ELLIPSE_TABLE() = default;

  // The distance from (col, row) to the nearest outline sample, by the walk
  // from the best of three seeds; with counted, the distances taken are
  // added to *evaluations.
  template <bool counted>
  double nearest_sample(double col, double row, int64_t* evaluations) const;
  // The columns of row that may hold a kept cell; first > last when none.
  void row_columns(int32_t row, int32_t& first, int32_t& last) const;
  // Lays out the kept rows for reach_; false when more cells than may be
  // kept.
  bool lay_out();
  // The work of filling the kept cells, in distances taken, estimated from
  // the walks of cells spread evenly over them.
  double estimated_work() const;
  // The memory the table keeps once its cells are filled, in bytes.
  size_t planned_bytes() const;
  void fill_row(size_t row);

  double semi_a_ = 0.0;  // the shape the cells belong to
  double semi_b_ = 0.0;
  double radius_ = 0.0;
  double reach_ = 0.0;   // cells that pixels this far from the centre read are kept
  int32_t table_w_ = 0;
  int32_t table_h_ = 0;
  int count_ = 0;        // outline samples
  double margin_ = 0.0;  // of beyond_band's estimate
  std::vector<double> xs_, ys_;  // the samples
  std::vector<double> cs_, sn_;  // cosine and sine of each sample's angle
  double step_ = 0.0;            // angle between samples
  int safe_last_ = -1;           // the last sample whose angle is safely below a right angle
  // Row r keeps the cells first_col_[r] .. first_col_[r] + cols_[r] - 1,
  // found at values_[offset_[r]] on; every other cell of the table is
  // either farther than the band's half-width from the outline or beyond
  // every pixel of the canvases the table was built for.
  std::vector<int32_t> first_col_, cols_;
  std::vector<int64_t> offset_;  // per kept row, and the total at the end
  std::vector<double> values_;
  size_t bytes_ = 0;   // counted against the bound on all tables together
  int64_t work_ = 0;   // the estimated distances of filling the kept cells
};
