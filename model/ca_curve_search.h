// CA_CURVE_SEARCH: a polynomial's sampled curve and the structures that
// its TOCURVE distance searches, for the polynomial's sources and tests;
// the band itself is CA_POLYNOMIAL.
//
// The samples and everything built on them depend on the curve
// (coefficients), its scale, the number of columns and the band's
// half-width only, so one search serves every polynomial of the same four
// (shared through a shelf of those alive). What they cost follows from the
// columns and the degree alone, so a document's budget can be asked before
// anything is made. Long sampling is spread over the threads the budget
// lends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "model/ca_budget.h"
#include "model/ca_polynomial.h"
#include "model/ca_progress.h"

class CA_CURVE_GRID;

class CA_CURVE_SEARCH {
 public:
  // The lowest and the highest whole row that a column (or the columns of
  // a part of the row tree) covers: first > last when none.
  struct row_span {
    double first;  // lowest whole row covered; +inf when none
    double last;   // highest whole row covered; -inf when none
  };

  ~CA_CURVE_SEARCH();
  CA_CURVE_SEARCH(const CA_CURVE_SEARCH&) = delete;
  CA_CURVE_SEARCH& operator=(const CA_CURVE_SEARCH&) = delete;

  // ---- Planning and sharing
  // The work of sampling columns columns of a curve of degree n and
  // building the structures, and the memory they keep, as a document's
  // budget counts them (CA_POLYNOMIAL::tables_work, tables_bytes).
  static int64_t work_for(int32_t columns, uint32_t degree);
  static size_t bytes_for(int32_t columns, uint32_t degree);
  // The search of another polynomial (or an earlier preparation) made from
  // the same curve, scale, columns and band, or null.
  static std::shared_ptr<CA_CURVE_SEARCH> find(double x_scale, double radius, int32_t columns,
                                               uint32_t degree, const double* coefficients);
  // An empty search of columns columns for the curve given, its structures
  // not yet built; null when there is no memory for it.
  static std::shared_ptr<CA_CURVE_SEARCH> start(double x_scale, double radius, int32_t columns,
                                                uint32_t degree, const double* coefficients);
  // Offers a finished search to the polynomials prepared later.
  static void share(const std::shared_ptr<CA_CURVE_SEARCH>& search);

  // ---- Making it
  // Samples the curve into the columns (spread over the helpers budget
  // lends where that is worth it), sets the stretches the columns cover and
  // builds the structures on them, 2 x columns - 1 progress steps in all;
  // false when the callback asked to stop (the search is then unusable).
  bool build(CA_BUDGET* budget, CA_PROGRESS& report);

  // ---- What it holds
  curve_sample* samples() const { return samples_.get(); }
  int32_t columns() const { return sample_count_; }
  int64_t work() const { return work_; }
  size_t bytes() const { return bytes_; }
  // The rows column k covers.
  const row_span& rows(int k) const { return row_tree_[tree_leaves_ + k]; }
  // Rows (as first .. last) that hold every place whose TOCURVE distance
  // may come out below the band's half-width and whose cheap estimate
  // rounds to column k. A pixel whose estimate lies clearly outside them is
  // ruled out at once.
  const row_span& near_rows(int k) const { return near_rows_[k]; }

  // ---- Ruling places out
  // For a place whose cheap estimate is q (in columns), v (across) within
  // err: 1 when no covered point can lie within the band's half-width of
  // it judged from near_rows, 0 when one may, -1 undecided (columns outside
  // the table).
  int off_near_rows(double q, double v, double err) const;
  // The same from the row tree, which decides any place: true when off.
  bool off_row_tree(double q, double v, double err) const;

  // ---- The nearest-sample search
  // The TOCURVE distance of a point at column position q (idx is q rounded)
  // and v pixels across the axis; a distance of at least give_up may come
  // out as any value of at least give_up. When near_column is given, the
  // search first measures that column and its neighbours where they lie in
  // the window (a hint that changes nothing but the time taken), and leaves
  // in it the column of the nearest point found (idx when none is nearer
  // than its own column's value).
  // With a grid (of the same samples), where the grid holds the place's
  // cell and settles the nearest covered point, the search is spared (the
  // result is the same).
  double distance(double q, int idx, double v, double give_up, int* near_column = nullptr,
                  const CA_CURVE_GRID* grid = nullptr) const;

 private:
  // The grid of nearest covered points reads the row tree.
  friend class CA_CURVE_GRID;

  CA_CURVE_SEARCH() = default;

  // A line segment that every row the columns of a node of the row tree
  // cover lies within thickness of (the line through the middles of its
  // first and last covered columns, as long as their rows reach along it).
  // A pixel's distance to the segment less the thickness is at most its
  // distance to any of those rows: on a sloping curve that passes over far
  // more of the tree than the nodes' rows and columns do. A node whose rows
  // are not all finite has a thickness of +inf.
  struct node_segment {
    double ox, oy;    // a point on the line
    double ux, uy;    // its direction, of length 1
    double from, to;  // the segment, along the direction from (ox, oy)
    double thickness;
  };
  // The searches alive, for sharing.
  struct shelf;
  static shelf& alive();

  // p(t) by Horner's scheme from cn down to c0.
  double evaluate(double t) const;
  // Fills the value of every column, spread over the budget's helpers where
  // that is worth it; false when the callback asked to stop.
  bool sample_values(CA_BUDGET* budget, CA_PROGRESS& report);
  // Fills row_tree_ from the samples, and segments_ from row_tree_.
  void build_row_tree();
  // The segment of the node covering columns first .. first + width - 1.
  void build_segment(int node, int first, int width);
  // The square of a distance from (q, v) that no covered row of the node
  // lies nearer than, 0 when the segment tells nothing.
  double segment_square(int node, double q, double v) const;
  // Fills near_rows_ from the samples and the row tree.
  void build_near_rows();
  // The lowest and highest rows that the columns first .. last cover
  // (clipped to the table; first > last when none).
  row_span rows_of(int first, int last) const;

  // What the search is made from; numbers are compared by their bits.
  uint64_t hash_ = 0;
  double x_scale_ = 0.0;
  double radius_ = 0.0;  // the band's half-width, in pixels
  int32_t sample_count_ = 0;
  uint32_t degree_ = 0;
  std::unique_ptr<double[]> coefficients_;  // degree + 1, index = power

  int32_t tree_leaves_ = 0;
  std::unique_ptr<curve_sample[]> samples_;  // sample_count_ columns
  // A binary tree over the columns (node 1 covers tree_leaves_ columns,
  // node n has the children 2n and 2n + 1, column k is node tree_leaves_ +
  // k) holding, for each node, the lowest and the highest row any of its
  // columns covers. The search passes over every node whose rows and
  // columns all lie at least as far from the pixel as the nearest point
  // found so far, so its cost follows the curve near the pixel rather than
  // the width of the band.
  std::unique_ptr<row_span[]> row_tree_;
  std::unique_ptr<row_span[]> near_rows_;        // per column
  std::unique_ptr<node_segment[]> segments_;     // per node of the row tree
  int64_t work_ = 0;
  size_t bytes_ = 0;
};
