// CA_POLYNOMIAL: a band along the graph of y = c0 + c1 x + ... + cn x^n,
// drawn in a frame of its own placed at (pos_x, pos_y) and turned by angle.
//
// prepare samples the curve once per canvas size into columns along the
// frame's x axis; distance then measures a pixel either to the curve's value
// in its column ("TOFUNCTIONVALUE") or to the sampled curve nearby
// ("TOCURVE"). The band's half-width is size times the canvas height.
//
// The samples and the search structures built on them are shared between
// polynomials of the same curve, columns and band; prepared within a
// document's budget (prepare_within) they are counted against it, and
// tables that do not fit are not made: the attractor then draws nothing.
// Long sampling is spread over the helpers the budget lends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "model/ca_budget.h"
#include "model/ca_point.h"
#include "model/ca_progress.h"
#include "model/ca_text.h"
#include "model/ca_turn.h"

enum { CA_DISTANCE_TOFUNCTIONVALUE = 0, CA_DISTANCE_TOCURVE = 1 };

// "invalid distance mode id!" outside the table.
const char* distance_mode_name(int id);

// One sampled column: the curve's coordinate across the axis in pixels, and
// the ends of the stretch the curve covers within the column.
struct curve_sample {
  double value = 0.0;
  double upper = 0.0;
  double lower = 0.0;
};

class CA_POLYNOMIAL : public CA_POINT {
 public:
  CA_POLYNOMIAL();
  ~CA_POLYNOMIAL() override;

  // Line tail: exponent, pos_x, pos_y, x_unit, angle, size, the distance
  // mode's name, the degree n and then cn down to c0.
  int parse_fields() override;
  // False only when the callback stopped the sampling; the attractor then
  // draws nothing until the next preparation samples the curve anew.
  bool prepare(int width, int height, progress_callback progress, double interval_ms,
               int index) override;
  std::string to_text() override;
  // Ends in " (!)" while the curve is unusable, " ." otherwise.
  std::string describe() override;
  bool left_out() const override { return curve_failed; }
  double distance(int x, int y) override;
  // In TOFUNCTIONVALUE mode, pixels clearly off the band are ruled out
  // without the exact distance and its three trigonometric calls; in TOCURVE
  // mode the search gives up on points no nearer than radius, which add
  // nothing. Reads the attractor only, so several threads may call it at
  // once after prepare.
  void contribute(int x, int y, CA_ACCUM& acc) override;
  double contribute_row(int x, int y, int count, const CA_ROW_ACCUM& row) override;

  // One unit of the polynomial as a fraction of the canvas width.
  double get_x_unit() const { return x_unit; }
  void set_x_unit(double v) { x_unit = v; dirty = true; }
  // Degrees; read directly by distance, so no new preparation is needed.
  double get_angle() const { return angle; }
  void set_angle(double degrees) {
    reduce_angle(degrees, angle, angle_rad);
    turn_.follow(angle_rad);
  }
  // Stored without a check; an id outside the table draws nothing.
  int get_distance_mode() const { return distance_mode; }
  void set_distance_mode(int m) { distance_mode = m; }

  uint32_t get_degree() const { return degree; }
  // n + 1 coefficients, all 0. When they cannot be had the attractor is left
  // without coefficients and draws nothing.
  void set_degree(uint32_t n);
  // Stores ci when there are coefficients and i <= degree; otherwise nothing.
  void set_coefficient(uint32_t i, double v);
  // ci, or 0.0 when there is no such coefficient.
  double get_coefficient(uint32_t i) const;

  // Degrees above max_degree count as coefficients that cannot be obtained,
  // and more than max_samples columns as a sample table that cannot: the
  // work of a preparation grows with both, and the TOCURVE search with the
  // columns. The columns cover the canvas from the curve's origin plus the
  // band on both ends, so the limit leaves room for an origin several
  // canvases away from the largest canvas (4096) and a band many times as
  // wide as it.
  static constexpr uint32_t max_degree = 65535;
  static constexpr int32_t max_samples = 1 << 17;
  // The most work one preparation may set out to do, in the unit of the
  // document's budget (CA_BUDGET); more counts as tables that cannot be
  // obtained, like ones the memory does not hold.
  static constexpr int64_t max_work = CA_BUDGET::document_work;

  // The work of sampling columns columns of a curve of degree n and building
  // its search structures, and the memory they keep, as a document's budget
  // counts them. The work is counted in the budget's unit, a distance of the
  // ellipse ring's table (a few nanoseconds of one core).
  static int64_t tables_work(int32_t columns, uint32_t n);
  static size_t tables_bytes(int32_t columns, uint32_t n);

  // The longest line a polynomial can have, with its type name: the
  // coefficients of the highest degree and, counted generously, 16 fields
  // before them, every one at the widest a number or name can be and with
  // its ", ". No other kind of attractor has a line anywhere near as long,
  // so a reader that keeps this much of a line reads back every line the
  // writer gives (about 21 million characters).
  static constexpr size_t max_text_size =
      (static_cast<size_t>(max_degree) + 1 + 16) * (2 + CA_NUMBER_TEXT_MAX);

 protected:
  // The pixel's place along the curve's axis in sample columns (q) and
  // across it (v), by the cheap rotation, and how far the exact place may lie
  // from it (err). False when the estimate is too rough to rule anything out.
  bool estimate_place(int x, int y, double& q, double& v, double& err) const;
  // True when the pixel lies so far across the curve's value in every column
  // it could round to that the exact distance must exceed radius.
  bool clearly_off_band(int x, int y) const;
  // clearly_off_band for a pixel whose estimated place is q, v within err.
  bool off_band(double q, double v, double err) const;
  // True when no point of the sampled curve lies within radius of the
  // pixel, judged from a cheap estimate of its place, so that the TOCURVE
  // distance must come out at radius or more.
  bool clearly_off_curve(int x, int y) const;
  // clearly_off_curve for a pixel whose estimated place is q, v within err:
  // from near_rows, 1 off, 0 maybe not, -1 undecided; from the row tree
  // (which decides any place), true when off.
  int off_near_rows(double q, double v, double err) const;
  bool off_row_tree(double q, double v, double err) const;
  // The nearest covered point of every column near a run of pixels of one
  // row, where the curve's axis runs along the rows (see build_envelope).
  struct row_envelope;
  // Fills env for the pixels x0 .. x0 + count - 1 of row y when the curve's
  // axis runs along the rows and the centre lies on a quarter of a pixel;
  // otherwise (or when it cannot) leaves env unusable.
  void build_envelope(int x0, int count, int y, row_envelope& env) const;
  // An envelope that serves the pixels x0 .. x0 + count - 1 of row y, or
  // null. The render draws a row run by run on one thread, so each thread
  // keeps the envelope of its last row (for the whole row of the canvas)
  // until it draws another row or the samples change.
  const row_envelope* envelope_for(int x0, int count, int y) const;
  // distance, except that in TOCURVE mode a distance of at least give_up may
  // come out as any value of at least give_up (+inf: always the exact one).
  // near_column as for curve_distance; env, when given, is the envelope of
  // the run of pixels of row y that x belongs to.
  double distance_below(int x, int y, double give_up, int* near_column = nullptr,
                        const row_envelope* env = nullptr) const;
  // Releases the coefficients and obtains degree + 1 zeros; on failure
  // there are none and curve_failed is set.
  bool make_coefficients();
  // Releases the coefficients, leaving the attractor without a curve.
  void drop_coefficients();
  // Lets go of the samples and their search structures (other polynomials
  // may still share them); no columns are left.
  void release_samples();

  // The samples and their search structures, made once for every
  // polynomial of the same curve (coefficients), scale, columns and band:
  // the tables depend on nothing else.
  struct curve_tables;
  // Makes t the tables the attractor draws with (samples and the others
  // below point into it), as a new preparation of its samples.
  void use_tables(std::shared_ptr<curve_tables> t);
  // Tables of another polynomial (or an earlier preparation) that this
  // preparation would make anew, or null.
  std::shared_ptr<curve_tables> find_tables(int32_t columns) const;
  // Empty tables of columns columns for the curve as it is now; null when
  // there is no memory for them.
  std::shared_ptr<curve_tables> new_tables(int32_t columns) const;
  // Offers t to the polynomials prepared later.
  static void share_tables(const std::shared_ptr<curve_tables>& t);
  // The tables alive, for sharing.
  struct curve_shelf;
  static curve_shelf& shelf();
  // Counts t against the budget of the preparation running (once however
  // many attractors hold it); true without one, false when it does not fit.
  bool take_tables(const curve_tables& t);
  // No tables, and the attractor draws nothing, because the budget had no
  // room for them; they are made once it has.
  void refuse_for_budget();
  // Fills the value of every column of t, spread over the budget's helpers
  // where that is worth it; false when the callback asked to stop.
  bool sample_values(curve_tables& t, CA_PROGRESS& report) const;

  // Fills row_tree from the samples, and segments from row_tree.
  void build_row_tree();
  // The segment of the node covering columns first .. first + width - 1.
  void build_segment(int node, int first, int width);
  // The square of a distance from (q, v) that no covered row of the node
  // lies nearer than, 0 when the segment tells nothing.
  double segment_square(int node, double q, double v) const;
  // Fills near_rows from the samples and row_tree.
  void build_near_rows();

  // p(t) by Horner's scheme from cn down to c0.
  double evaluate(double t) const;
  // The TOCURVE distance of a point at column position q (idx is q rounded)
  // and v pixels across the axis; a distance of at least give_up may come
  // out as any value of at least give_up. When near_column is given, the
  // search first measures that column and its neighbours where they lie in
  // the window (a hint that changes nothing but the time taken), and leaves
  // in it the column of the nearest point found (idx when none is nearer
  // than its own column's value).
  // With env, (q_ref, v_ref) is the place the envelope knows the pixel by:
  // where the pixel's own place lies close enough to it, the envelope names
  // the nearest covered point of all, and where that point is a candidate
  // the search is spared (the result is the same).
  double curve_distance(double q, int idx, double v, double give_up,
                        int* near_column = nullptr, const row_envelope* env = nullptr,
                        double q_ref = 0.0, double v_ref = 0.0) const;

  // No coefficients, no samples (beyond the limits, the memory or the
  // budget) or a stopped preparation.
  bool curve_failed = false;
  // The tables were refused only because the document's budget had no room
  // left, so that a later preparation looks for them again although the
  // curve has not changed.
  bool over_budget = false;
  // Holds what samples, row_tree, near_rows and segments point into; shared
  // with polynomials of the same tables. Null when there are no samples.
  std::shared_ptr<curve_tables> tables;
  double angle_rad = 0.0;     // [0, 2pi)
  double x_scale = 0.0;       // pixels per unit of the polynomial
  int32_t sample_count = 0;
  int32_t sample_mid = 0;     // the column at x = 0
  // Set by every preparation that gives the attractor its tables (made now
  // or shared) to a number no other preparation of any attractor has had,
  // so that what is kept from the samples elsewhere (row envelopes, which
  // depend on the attractor's place too) can tell whether it is still theirs.
  uint64_t samples_stamp = 0;
  double x_unit = 0.125;
  double angle = 0.0;         // degrees, reduced modulo 360 with the sign kept
  int32_t distance_mode = CA_DISTANCE_TOFUNCTIONVALUE;
  uint32_t degree = 0;
  double* coefficients = nullptr;  // owned; degree + 1 values, index = power
  curve_sample* samples = nullptr; // in tables; sample_count columns
  // In tables, with the samples: a binary tree over the columns (node 1 covers
  // tree_leaves columns, node n has the children 2n and 2n + 1, column k is
  // node tree_leaves + k) holding, for each node, the lowest and the highest
  // row any of its columns covers. The TOCURVE search passes over every node
  // whose rows and columns all lie at least as far from the pixel as the
  // nearest point found so far, so its cost follows the curve near the pixel
  // rather than the width of the band.
  struct row_span {
    double first;  // lowest whole row covered; +inf when none
    double last;   // highest whole row covered; -inf when none
  };
  // The lowest and highest rows that the columns first .. last cover
  // (clipped to the table; first > last when none).
  row_span rows_of(int first, int last) const;
  row_span* row_tree = nullptr;
  int32_t tree_leaves = 0;
  // In tables, with the row tree, one per node: a line segment that every row
  // the node's columns cover lies within thickness of (the line through the
  // middles of its first and last covered columns, as long as their rows
  // reach along it). A pixel's distance to the segment less the thickness
  // is at most its distance to any of those rows: on a sloping curve that
  // passes over far more of the tree than the nodes' rows and columns do.
  // A node whose rows are not all finite has a thickness of +inf.
  struct node_segment {
    double ox, oy;  // a point on the line
    double ux, uy;  // its direction, of length 1
    double from, to;  // the segment, along the direction from (ox, oy)
    double thickness;
  };
  node_segment* segments = nullptr;
  // In tables, with the samples: for each column, rows (as first .. last) that
  // hold every place whose TOCURVE distance may come out below radius and
  // whose cheap estimate rounds to the column. A pixel whose estimate lies
  // clearly outside them is ruled out at once.
  row_span* near_rows = nullptr;

 private:
  CA_TURN turn_;
};
