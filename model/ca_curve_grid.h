// CA_CURVE_GRID: the nearest covered point of the sampled curve at every
// whole column and row of the curve's frame that a pixel of the canvas can
// lie next to, within reach of the band - a distance transform of the
// covered points, for the polynomial's sources and tests.
//
// The covered points are the whole rows within each column's stretch: the
// points the TOCURVE search measures. At a whole column K and row m the
// nearest of them follows exactly, in whole numbers, from the lower
// envelope of one parabola per column, (K - k)^2 + g_k^2, g_k the rows
// from m to the column's nearest covered row. Between such points, within
// one cell (K .. K + 1 by m .. m + 1), the square of the distance to the
// nearest covered point, less the square of the distance to the cell's
// corner (K, m), is the least of functions affine in the place (one per
// covered point), so it is concave: it lies at or above the interpolation
// of its four corners' values over either triangle of the cell. That gives
// a lower bound on the distance anywhere in the cell, exact where the four
// corners share their nearest point, and the corners' points give upper
// bounds; a place whose cell's corners share one nearest point, with no
// other point as near at any corner, has it for nearest by a square of at
// least 1, far more than any rounding (bounds() and pure()).
//
// Which cells are kept depends on the canvas and on where the band lies on
// it and how it is turned; what a cell holds depends on the curve alone.
// Building it is spread over the helpers the document's budget lends.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "model/ca_budget.h"

class CA_CURVE_SEARCH;

class CA_CURVE_GRID {
 public:
  // Where a band lies on its canvas: a grid serves the places of that
  // canvas's pixels. Numbers compare by their bits.
  struct placement {
    const CA_CURVE_SEARCH* search;
    double cx, cy;      // the band's centre, in pixels
    double cos_a, sin_a;  // of its angle, as the estimates use them
    int width, height;  // the canvas
    int32_t sample_mid;
    bool operator==(const placement& other) const;
  };
  // One corner of a cell: its nearest covered point, along columns and
  // across rows from the corner, the square of its distance, and tie when
  // another covered point is as near. Where no covered point lies within
  // reach() of the corner, square is reach() squared and the point is none
  // (far): squares of reach() squared or more name no point.
  struct corner {
    int32_t along, across;
    int32_t square;
    bool tie;
    bool far(int32_t reach2) const { return square >= reach2; }
  };

  // The most a grid may keep, and the farthest it knows points (a wider
  // band is served within that reach): the nearest point of a cell is kept
  // as offsets of 14 bits.
  static constexpr size_t max_bytes = size_t{128} << 20;
  static constexpr double max_radius = 8000.0;

  // The grid for band of half-width radius over the columns of search, for
  // the canvas and place given, laid out but not yet filled; null when the
  // grid would hold more than max_bytes or there is no memory. work() and
  // bytes() then tell what filling it takes.
  static std::shared_ptr<CA_CURVE_GRID> plan(std::shared_ptr<const CA_CURVE_SEARCH> search,
                                             double radius, const placement& at);
  // Works out every cell, spread over the helpers budget lends (the calling
  // thread alone without one); false when there is no memory for them.
  bool fill(CA_BUDGET* budget);
  // A grid made earlier for the same search and placement, or null.
  static std::shared_ptr<const CA_CURVE_GRID> shared(const placement& at);
  // Offers a filled grid to the bands prepared later.
  static void share(const std::shared_ptr<const CA_CURVE_GRID>& grid);

  const placement& where() const { return at_; }
  int64_t work() const { return work_; }
  size_t bytes() const { return bytes_; }
  // How far from the curve the grid knows points: farther, a corner is far.
  double reach() const { return reach_; }
  int32_t reach_square() const { return static_cast<int32_t>(reach_whole_ * reach_whole_); }

  // The four corners of the cell K .. K + 1 by m .. m + 1, (K, m) first,
  // then (K + 1, m), (K, m + 1), (K + 1, m + 1); false when the grid does
  // not hold them all.
  bool cell(int64_t K, int64_t m, corner out[4]) const {
    const uint64_t r = static_cast<uint64_t>(m - first_row_);  // huge when m lies below
    if (r >= row_count_ || r + 1 >= row_count_) return false;
    return pair(rows_[r], K, out) && pair(rows_[r + 1], K, out + 2);
  }
  // What the grid knows of the cell K .. K + 1 by m .. m + 1 at once
  // (flags; 0 when it does not hold the cell or knows neither):
  //   pure: its four corners share one nearest covered point, with no
  //     other as near at any of them; that point, at column k and row j, is
  //     then the nearest of every place of the cell by a square of at
  //     least 1 (the difference of the squares of the distances to two
  //     points is affine in the place).
  //   beyond: no covered point lies within beyond_reach() of any place of
  //     the cell.
  enum { pure = 1, beyond = 2 };
  int cell_flags(int64_t K, int64_t m, int64_t& k, int64_t& j) const {
    const uint64_t r = static_cast<uint64_t>(m - first_row_);
    if (r >= row_count_) return 0;
    const grid_row& row = rows_[r];
    if (K < row.lo || K > row.hi || K < row.from || K + 1 > row.to) return 0;
    const uint32_t packed = cells_[static_cast<size_t>(row.base + K)];
    corner c;
    decode(packed, c);
    k = K + c.along;
    j = m + c.across;
    return static_cast<int>(packed >> kFlagsShift) & (pure | beyond);
  }
  // The distance within which a beyond cell has no covered point: a
  // sixteenth of a pixel more than the band's half-width.
  double beyond_reach() const { return radius_ + 0.0625; }
  // For a place (a, b) from the corner (K, m) of its cell (0 <= a, b <= 1)
  // whose corners are out: a square of a distance that no covered point
  // lies nearer than (a far corner counts as reach() away).
  double lower_square(double a, double b, const corner out[4]) const {
    double e[4];
    for (int i = 0; i < 4; ++i) e[i] = out[i].square;
    // The squares less those of the distances to the corner (K, m), over
    // the triangle of the cell that holds the place.
    const double between = a >= b ? (1.0 - a) * e[0] + (a - b) * (e[1] - 1.0) + b * (e[3] - 2.0)
                                  : (1.0 - b) * e[0] + (b - a) * (e[2] - 1.0) + a * (e[3] - 2.0);
    const double square = a * a + b * b + between;
    // Less far more than the rounding of these sums.
    return square - (std::fabs(square) + reach2_) * 0x1p-44;
  }

 private:
  // One row m = first_row_ + r: places next to the columns from .. to may
  // lie on the canvas; the cells of the columns lo .. hi + 1 are kept, at
  // cells_[base + K], the others far. The columns that cover a row within
  // reach of m lie within reach of first .. last (the kept cells but one at
  // either end, which is far).
  struct grid_row {
    int64_t from, to;
    int64_t lo, hi;
    int64_t base;
  };

  CA_CURVE_GRID() = default;
  // The corners of row at K and K + 1, into out[0] and out[1]; false when
  // the row does not hold them.
  bool pair(const grid_row& row, int64_t K, corner out[2]) const {
    if (K < row.from || K + 1 > row.to) return false;
    if (K < row.lo || K > row.hi) {
      decode(far_cell_, out[0]);
      decode(far_cell_, out[1]);
      return true;
    }
    decode(cells_[static_cast<size_t>(row.base + K)], out[0]);
    decode(cells_[static_cast<size_t>(row.base + K + 1)], out[1]);
    return true;
  }
  // A cell holds its point's column and row offsets, 14 bits each, then a
  // bit for a tie, its cell_flags and whether its corner lies near the band;
  // a far one (reach, 0).
  static constexpr uint32_t kAlong = 0x3FFFu;
  static constexpr uint32_t kAcross = 0x3FFFu << 14;
  static constexpr uint32_t kTie = 1u << 28;
  static constexpr int kFlagsShift = 29;
  // Where its corner lies near the band (see mark_row), for making the
  // flags.
  static constexpr uint32_t kNear = 1u << 31;
  static constexpr uint32_t kPoint = kAlong | kAcross | kTie;
  static void decode(uint32_t packed, corner& c) {
    c.along = static_cast<int32_t>(packed << 18) >> 18;  // the low 14 bits, with their sign
    c.across = static_cast<int32_t>(packed << 4) >> 18;
    c.tie = (packed & kTie) != 0;
    c.square = c.along * c.along + c.across * c.across;
  }
  static uint32_t encode(int64_t along, int64_t across, bool tie) {
    return (static_cast<uint32_t>(along) & kAlong) |
           ((static_cast<uint32_t>(across) << 14) & kAcross) | (tie ? kTie : 0u);
  }
  // Sets the flags of the cells of row r from its corners there and in row
  // r + 1.
  void mark_row(int64_t r);
  // The first column of first .. last (the last when from_right) that
  // covers a row within reach of row m, or -1.
  static int64_t first_near(const CA_CURVE_SEARCH& search, int64_t m, int64_t reach,
                            int64_t first, int64_t last, bool from_right);
  // Calls each(k) for every column k of first .. last, in order, that
  // covers a row within reach of row m.
  template <typename EACH>
  static void each_near(const CA_CURVE_SEARCH& search, int64_t m, int64_t reach, int64_t first,
                        int64_t last, EACH each);
  // Fills the cells of kept row r, with scratch room for its envelope.
  void fill_row(int64_t r, std::vector<int64_t>& scratch);

  placement at_{};
  // Kept alive with the grid, so that no other search takes its address
  // while a grid of it is shared.
  std::shared_ptr<const CA_CURVE_SEARCH> search_;
  double radius_ = 0.0;
  double reach_ = 0.0;
  double reach2_ = 0.0;
  int64_t reach_whole_ = 0;
  int64_t first_row_ = 0;
  std::vector<grid_row> rows_;
  uint64_t row_count_ = 0;  // rows_.size()
  int64_t kept_ = 0;  // cells
  uint32_t far_cell_ = 0;
  // Per cell: its nearest point, tie, flags and mark as encode and
  // mark_row put them, or far.
  // Owned, from allocate_cells (released with std::free).
  struct free_cells {
    void operator()(uint32_t* cells) const;
  };
  std::unique_ptr<uint32_t[], free_cells> cells_;
  int64_t work_ = 0;
  size_t bytes_ = 0;
};
