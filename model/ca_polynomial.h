// CA_POLYNOMIAL: a band along the graph of y = c0 + c1 x + ... + cn x^n,
// drawn in a frame of its own placed at (pos_x, pos_y) and turned by angle.
//
// prepare samples the curve once per canvas size into columns along the
// frame's x axis; distance then measures a pixel either to the curve's value
// in its column ("TOFUNCTIONVALUE") or to the sampled curve nearby
// ("TOCURVE"). The band's half-width is size times the canvas height.
//
// The samples and the search built on them (CA_CURVE_SEARCH) are shared
// between polynomials of the same curve, columns and band; prepared within
// a document's budget (prepare_within) they are counted against it, and
// samples that do not fit are not made: the attractor then draws nothing.
// Long sampling is spread over the helpers the budget lends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "model/ca_budget.h"
#include "model/ca_point.h"
#include "model/ca_text.h"
#include "model/ca_turn.h"

enum { CA_DISTANCE_TOFUNCTIONVALUE = 0, CA_DISTANCE_TOCURVE = 1 };

// The sampled curve and its nearest-sample search (model/ca_curve_search.h),
// and the nearest covered points of a canvas's places (ca_curve_grid.h).
class CA_CURVE_SEARCH;
class CA_CURVE_GRID;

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
  // The grid of nearest points for the canvas and place prepared, kept,
  // shared or made within what the budget has left; none when it cannot be
  // had.
  void prepare_faster(int width, int height) override;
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
  // The pixel's exact place as distance finds it: q in columns along the
  // curve's axis, idx the column it rounds to, v across the axis. False
  // when the place lies outside the columns (the pixel is then outside).
  bool exact_place(int x, int y, double& q, int& idx, double& v) const;
  // distance, except that in TOCURVE mode a distance of at least give_up may
  // come out as any value of at least give_up (+inf: always the exact one).
  double distance_below(int x, int y, double give_up) const;
  // Releases the coefficients and obtains degree + 1 zeros; on failure
  // there are none and curve_failed is set.
  bool make_coefficients();
  // Releases the coefficients, leaving the attractor without a curve.
  void drop_coefficients();
  // Lets go of the samples and their search (other polynomials may still
  // share them); no columns are left.
  void release_samples();
  // Makes t the search the attractor draws with (samples point into it), as
  // a new preparation of its samples.
  void use_tables(std::shared_ptr<CA_CURVE_SEARCH> t);
  // Counts t against the budget of the preparation running (once however
  // many attractors hold it); true without one, false when it does not fit.
  bool take_tables(const CA_CURVE_SEARCH& t);
  // No samples, and the attractor draws nothing, because the budget had no
  // room for them; they are made once it has.
  void refuse_for_budget();
  // The samples for a canvas: prepare but for the grid.
  bool prepare_samples(int width, int height, progress_callback progress, double interval_ms,
                       int index);
  // True when the attractor draws with a grid where it can have one: it has
  // samples, draws TOCURVE, and has a band.
  bool grid_applies() const;
  // True when grid is the one for the canvas and place prepared.
  bool grid_fits(int width, int height) const;
  // For a pixel whose cheap estimate of its place is q, v within err (err
  // below a hundredth, |v| below 1e9), every place within err of which
  // rounds to column idx: a distance d and a margin such that its TOCURVE
  // distance for radius (as distance_below gives it) lies within margin of
  // d, or d = +inf when that distance is radius or more; false when the
  // estimate cannot tell.
  bool estimated_curve_distance(double q, double v, double err, int idx, double& d,
                                double& margin) const;
  // What decides whether a covered point is a candidate of the search
  // wherever a pixel's exact place lies within its margin.
  struct candidate_rules;
  // estimated_curve_distance where the pixel's cell K, m of the grid is
  // neither pure nor beyond the band: from the bounds the cell's corners
  // give. place is the margin of the place, best_lo .. best_hi the distance
  // to the own column's value.
  bool mixed_curve_distance(double q, double v, double place, int64_t K, int64_t m,
                            double best_lo, double best_hi, const candidate_rules& candidate,
                            double& d, double& margin) const;

  // No coefficients, no samples (beyond the limits, the memory or the
  // budget) or a stopped preparation.
  bool curve_failed = false;
  // The samples were refused only because the document's budget had no room
  // left, so that a later preparation looks for them again although the
  // curve has not changed.
  bool over_budget = false;
  // The samples and the structures the TOCURVE distance searches
  // (model/ca_curve_search.h), shared with polynomials of the same curve,
  // scale, columns and band. Null when there are no samples.
  std::shared_ptr<CA_CURVE_SEARCH> tables;
  double angle_rad = 0.0;     // [0, 2pi)
  double x_scale = 0.0;       // pixels per unit of the polynomial
  int32_t sample_count = 0;
  int32_t sample_mid = 0;     // the column at x = 0
  // The nearest covered points at the whole columns and rows of the frame
  // that the canvas's pixels lie next to, for the canvas and the place of
  // the last preparation in TOCURVE mode; only faster: without it (null)
  // the pixels come out the same.
  std::shared_ptr<const CA_CURVE_GRID> grid;
  double x_unit = 0.125;
  double angle = 0.0;         // degrees, reduced modulo 360 with the sign kept
  int32_t distance_mode = CA_DISTANCE_TOFUNCTIONVALUE;
  uint32_t degree = 0;
  double* coefficients = nullptr;  // owned; degree + 1 values, index = power
  curve_sample* samples = nullptr; // in tables; sample_count columns

 private:
  CA_TURN turn_;
};
