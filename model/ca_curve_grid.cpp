// Sections: the places a canvas's pixels reach; planning; filling a row
// (the covered columns near it and their lower envelope); sharing. Reading
// a cell is in the header.
#include "model/ca_curve_grid.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <vector>

#include "model/ca_curve_search.h"
#include "model/ca_spread_internal.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

uint64_t bits(double v) {
  uint64_t word;
  std::memcpy(&word, &v, sizeof word);
  return word;
}

// Memory for count cells, or null. The pixels of one row read cells of rows
// of the grid far apart (as many rows as the row is long, when the band is
// turned), which with pages of the usual 4 KiB would miss the processor's
// cache of page addresses at nearly every pixel: a large grid asks for
// pages of 2 MiB where the system offers them (on Linux, for memory that
// asks), and lies on such a page's bounds.
uint32_t* allocate_cells(size_t count) {
  const size_t bytes = count * sizeof(uint32_t);
  constexpr size_t large_page = size_t{2} << 20;
  if (bytes < large_page) return static_cast<uint32_t*>(std::malloc(bytes > 0 ? bytes : 1));
  const size_t rounded = (bytes + large_page - 1) / large_page * large_page;
  void* memory = std::aligned_alloc(large_page, rounded);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (memory != nullptr) madvise(memory, rounded, MADV_HUGEPAGE);
#endif
  return static_cast<uint32_t*>(memory);
}

}  // namespace

void CA_CURVE_GRID::free_cells::operator()(uint32_t* cells) const { std::free(cells); }

bool CA_CURVE_GRID::placement::operator==(const placement& other) const {
  return search == other.search && bits(cx) == bits(other.cx) && bits(cy) == bits(other.cy) &&
         bits(cos_a) == bits(other.cos_a) && bits(sin_a) == bits(other.sin_a) &&
         width == other.width && height == other.height && sample_mid == other.sample_mid;
}

// ---- The places a canvas's pixels reach -----------------------------------
//
// A pixel (x, y) is estimated at q = sample_mid + dx cos_a + dy sin_a along
// the axis and v = dy cos_a - dx sin_a across it (dx = x - cx, dy = y - cy):
// the places of the canvas's pixels fill the canvas turned, a convex
// quadrilateral. The pixels whose cell has row m as its bottom or its top
// are those with v in [m - 1, m + 1); their columns along the axis lie
// within the quadrilateral's stretch of that strip.

namespace {

struct frame_point {
  double u, v;
};

// The least and the largest u of the quadrilateral corners (in order round
// it) within the strip lo <= v <= hi; false when the strip misses it.
bool strip_span(const frame_point corners[4], double lo, double hi, double& u_lo, double& u_hi) {
  u_lo = HUGE_VAL;
  u_hi = -HUGE_VAL;
  auto take = [&](double u) {
    u_lo = std::min(u_lo, u);
    u_hi = std::max(u_hi, u);
  };
  for (int i = 0; i < 4; ++i) {
    const frame_point& a = corners[i];
    const frame_point& b = corners[(i + 1) % 4];
    if (a.v >= lo && a.v <= hi) take(a.u);
    // Where the edge crosses either line of the strip.
    for (const double line : {lo, hi}) {
      if ((a.v - line) * (b.v - line) < 0.0) {
        take(a.u + (b.u - a.u) * ((line - a.v) / (b.v - a.v)));
      }
    }
  }
  return u_lo <= u_hi;
}

}  // namespace

// ---- Planning --------------------------------------------------------------

std::shared_ptr<CA_CURVE_GRID> CA_CURVE_GRID::plan(std::shared_ptr<const CA_CURVE_SEARCH> made,
                                                   double radius, const placement& at) {
  if (made == nullptr || made.get() != at.search) return nullptr;
  const CA_CURVE_SEARCH& search = *made;
  if (!(radius > 0.0)) return nullptr;
  if (!(at.width >= 1 && at.height >= 1 && std::isfinite(at.cx) && std::isfinite(at.cy) &&
        std::fabs(at.cx) < 1e7 && std::fabs(at.cy) < 1e7)) {
    return nullptr;
  }
  std::shared_ptr<CA_CURVE_GRID> grid;
  try {
    grid.reset(new CA_CURVE_GRID);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  CA_CURVE_GRID& g = *grid;
  g.at_ = at;
  g.search_ = std::move(made);
  g.radius_ = radius;
  // A band wider than the grid reaches is served as far as it reaches: a
  // corner with no covered point within reach may then still have one
  // within the band, and is marked near for mark_row, so that no cell is
  // taken for beyond the band that is not.
  g.reach_whole_ = static_cast<int64_t>(std::ceil(std::min(radius, max_radius))) + 2;
  g.reach_ = static_cast<double>(g.reach_whole_);
  g.reach2_ = g.reach_ * g.reach_;
  const double beyond2 = g.beyond_reach() * g.beyond_reach() + 2.0;
  g.far_cell_ = encode(g.reach_whole_, 0, false) | (g.reach2_ < beyond2 ? kNear : 0u);

  const double dx0 = -at.cx;
  const double dx1 = (at.width - 1) - at.cx;
  const double dy0 = -at.cy;
  const double dy1 = (at.height - 1) - at.cy;
  frame_point corners[4];
  const double dxs[4] = {dx0, dx1, dx1, dx0};
  const double dys[4] = {dy0, dy0, dy1, dy1};
  double v_lo = HUGE_VAL;
  double v_hi = -HUGE_VAL;
  for (int i = 0; i < 4; ++i) {
    corners[i] = {dxs[i] * at.cos_a + dys[i] * at.sin_a, dys[i] * at.cos_a - dxs[i] * at.sin_a};
    v_lo = std::min(v_lo, corners[i].v);
    v_hi = std::max(v_hi, corners[i].v);
  }
  if (!(v_lo <= v_hi)) return nullptr;
  const int64_t columns = search.columns();
  // The places' own rounding is far below these margins.
  const double slack = 1e-6 * (std::fabs(v_lo) + std::fabs(v_hi) + at.width + at.height + 1.0);
  g.first_row_ = static_cast<int64_t>(std::floor(v_lo - slack)) - 1;
  const int64_t last_row = static_cast<int64_t>(std::floor(v_hi + slack)) + 1;
  const int64_t rows = last_row - g.first_row_ + 1;
  if (!(rows >= 1 && rows <= (int64_t{1} << 24))) return nullptr;
  try {
    g.rows_.resize(static_cast<size_t>(rows));
    g.row_count_ = static_cast<uint64_t>(rows);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  const int64_t reach = g.reach_whole_;
  int64_t kept = 0;
  int64_t scanned = 0;
  for (int64_t r = 0; r < rows; ++r) {
    const int64_t m = g.first_row_ + r;
    grid_row& row = g.rows_[static_cast<size_t>(r)];
    double u_lo, u_hi;
    int64_t from = 1, to = 0;
    if (strip_span(corners, static_cast<double>(m) - 1.0 - slack,
                   static_cast<double>(m) + 1.0 + slack, u_lo, u_hi)) {
      // The cell of a place q is floor(q) .. floor(q) + 1.
      from = std::max<int64_t>(-1, static_cast<int64_t>(std::floor(at.sample_mid + u_lo - slack)));
      to = std::min<int64_t>(columns,
                             static_cast<int64_t>(std::floor(at.sample_mid + u_hi + slack)) + 1);
    }
    row.from = from;
    row.to = to;
    // The columns kept: those within reach of a column that covers a row
    // within reach of m. Columns outside from - reach .. to + reach cannot
    // be within reach of any kept one.
    int64_t first_near = -1;
    int64_t last_near = -2;
    if (from <= to) {
      const int64_t lo = std::max<int64_t>(0, from - reach);
      const int64_t hi = std::min<int64_t>(columns - 1, to + reach);
      first_near = CA_CURVE_GRID::first_near(search, m, reach, lo, hi, false);
      if (first_near >= 0) last_near = CA_CURVE_GRID::first_near(search, m, reach, lo, hi, true);
    }
    int64_t cells_from = 1, cells_to = 0;
    if (first_near >= 0) {
      cells_from = std::max(from, first_near - reach);
      cells_to = std::min(to, last_near + reach);
      scanned += (last_near - first_near + 1) + 2 * reach;
    }
    // The kept cells with a far one at either end.
    row.lo = 1;
    row.hi = 0;
    row.base = 0;
    if (cells_from <= cells_to) {
      row.lo = cells_from - 1;
      row.hi = cells_to;
      row.base = kept - row.lo;
      kept += cells_to - cells_from + 3;
    }
    if (static_cast<size_t>(kept) > max_bytes / sizeof(uint32_t)) return nullptr;
  }
  g.kept_ = kept;
  g.bytes_ = sizeof(CA_CURVE_GRID) + static_cast<size_t>(kept) * sizeof(uint32_t) +
             static_cast<size_t>(rows) * sizeof(grid_row);
  // A kept cell, or a column looked at, costs about a distance of the
  // ellipse ring's table.
  g.work_ = kept + scanned;
  return grid;
}

// ---- Filling a row ---------------------------------------------------------
//
// A row's columns that cover a row within reach of it are found through the
// row tree: a part of the tree can hold one only if its lowest row lies no
// more than reach above the row and its highest no more than reach below.

namespace {

// Whether rows first .. last (of a column or a part of the tree) may hold
// one within reach of row m; exact for a column.
bool reaches_row(const CA_CURVE_SEARCH::row_span& rows, double m, double reach) {
  return rows.first <= rows.last && rows.first <= m + reach && rows.last >= m - reach;
}

}  // namespace

int64_t CA_CURVE_GRID::first_near(const CA_CURVE_SEARCH& search, int64_t m, int64_t reach,
                                  int64_t first, int64_t last, bool from_right) {
  const CA_CURVE_SEARCH::row_span* const tree = search.row_tree_.get();
  const int64_t leaves = search.tree_leaves_;
  const double md = static_cast<double>(m);
  const double rd = static_cast<double>(reach);
  struct part {
    int64_t node, lo, width;
  };
  part stack[80];
  int top = 0;
  stack[top++] = {1, 0, leaves};
  while (top > 0) {
    const part p = stack[--top];
    if (p.lo > last || p.lo + p.width - 1 < first || !reaches_row(tree[p.node], md, rd)) continue;
    if (p.width == 1) return p.lo;
    const int64_t half = p.width / 2;
    const part left = {2 * p.node, p.lo, half};
    const part right = {2 * p.node + 1, p.lo + half, half};
    // The side to look at first goes on top.
    stack[top++] = from_right ? left : right;
    stack[top++] = from_right ? right : left;
  }
  return -1;
}

template <typename EACH>
void CA_CURVE_GRID::each_near(const CA_CURVE_SEARCH& search, int64_t m, int64_t reach,
                              int64_t first, int64_t last, EACH each) {
  const CA_CURVE_SEARCH::row_span* const tree = search.row_tree_.get();
  const int64_t leaves = search.tree_leaves_;
  const double md = static_cast<double>(m);
  const double rd = static_cast<double>(reach);
  struct part {
    int64_t node, lo, width;
  };
  part stack[80];
  int top = 0;
  stack[top++] = {1, 0, leaves};
  while (top > 0) {
    const part p = stack[--top];
    if (p.lo > last || p.lo + p.width - 1 < first || !reaches_row(tree[p.node], md, rd)) continue;
    if (p.width <= 256) {
      // Small parts column by column: cheaper than their nodes.
      const int64_t to = std::min(last, p.lo + p.width - 1);
      for (int64_t k = std::max(first, p.lo); k <= to; ++k) {
        if (reaches_row(tree[leaves + k], md, rd)) each(k);
      }
      continue;
    }
    const int64_t half = p.width / 2;
    stack[top++] = {2 * p.node + 1, p.lo + half, half};
    stack[top++] = {2 * p.node, p.lo, half};
  }
}

bool CA_CURVE_GRID::fill(CA_BUDGET* budget) {
  // Every row writes all its cells, so that the pages are first touched by
  // the threads that fill them, not here.
  cells_.reset(allocate_cells(static_cast<size_t>(kept_)));
  if (cells_ == nullptr) return false;
  const int64_t rows = static_cast<int64_t>(rows_.size());
  // A row that finds no memory for its envelope leaves the grid unusable.
  std::atomic<bool> failed{false};
  auto some_rows = [this, &failed](int64_t first, int64_t last) {
    try {
      std::vector<int64_t> scratch;
      for (int64_t r = first; r < last; ++r) fill_row(r, scratch);
    } catch (const std::bad_alloc&) {
      failed = true;
    }
    return last - first;
  };
  auto go_on = [](int64_t) { return true; };
  spread_over_helpers(budget, rows, 16, some_rows, go_on);
  if (failed) {
    cells_.reset();
    return false;
  }
  // Then what is known of the cells at once, into their flags: each row
  // reads its own cells and the next row's, all filled by now, and writes
  // its own. The even rows first, then the odd ones, so that no row is
  // written while another reads it; what they read beside the flags stays.
  for (int64_t parity = 0; parity < 2; ++parity) {
    auto mark_rows = [this, parity](int64_t first, int64_t last) {
      for (int64_t i = first; i < last; ++i) mark_row(2 * i + parity);
      return last - first;
    };
    spread_over_helpers(budget, (rows - parity + 1) / 2, 8, mark_rows, go_on);
  }
  return true;
}

void CA_CURVE_GRID::mark_row(int64_t r) {
  const grid_row& row = rows_[static_cast<size_t>(r)];
  if (r + 1 >= static_cast<int64_t>(rows_.size())) {
    // The last row has no row above: nothing is known of its cells.
    return;
  }
  const grid_row& up = rows_[static_cast<size_t>(r + 1)];
  const int32_t reach2 = reach_square();
  // A point seen from the corner one column to the right lies one column
  // nearer, and from the row above one row nearer: where the corners share
  // their point, the cells of the others hold the first's offsets less one,
  // field by field (with no tie).
  const uint32_t* const cells = cells_.get();
  // Only cells whose corners are all places the canvas reaches in both rows
  // are known; the others get no flags.
  const int64_t known_from = std::max(row.from, up.from);
  const int64_t known_to = std::min(row.to, up.to) - 1;
  for (int64_t K = row.lo; K <= row.hi; ++K) {
    const size_t at = static_cast<size_t>(row.base + K);
    if (K < known_from || K > known_to) continue;
    const bool above = K >= up.lo && K <= up.hi;
    const size_t up_at = static_cast<size_t>(up.base + K);
    // Beyond where no corner lies within beyond_reach() of a covered point
    // plus the slack lower_square's bound needs (see fill_row).
    const bool close = ((cells[at] | cells[at + 1]) & kNear) != 0 ||
                       (above && ((cells[up_at] | cells[up_at + 1]) & kNear) != 0);
    int flags = close ? 0 : beyond;
    const uint32_t p00 = cells[at] & kPoint;
    if (above && close && (p00 & kTie) == 0) {
      const uint32_t left = (p00 - 1u) & kAlong;
      const uint32_t down = (p00 - (1u << 14)) & kAcross;
      if ((cells[at + 1] & kPoint) == ((p00 & kAcross) | left) &&
          (cells[up_at] & kPoint) == ((p00 & kAlong) | down) &&
          (cells[up_at + 1] & kPoint) == (left | down)) {
        corner c;
        decode(p00, c);
        if (c.square < reach2) flags |= pure;
      }
    }
    cells_[at] |= static_cast<uint32_t>(flags) << kFlagsShift;
  }
}

void CA_CURVE_GRID::fill_row(int64_t r, std::vector<int64_t>& scratch) {
  const grid_row& row = rows_[static_cast<size_t>(r)];
  if (row.lo > row.hi) return;
  // Far, as every cell starts, and so the cells at either end stay.
  for (int64_t K = row.lo; K <= row.hi + 1; ++K) {
    cells_[static_cast<size_t>(row.base + K)] = far_cell_;
  }
  const int64_t from = row.lo + 1;
  const int64_t to = row.hi;
  const int64_t m = first_row_ + r;
  const int64_t reach = reach_whole_;
  const int64_t columns = search_->columns();
  const CA_CURVE_SEARCH::row_span* const leaves = search_->row_tree_.get() + search_->tree_leaves_;
  // The lower envelope of (K - k)^2 + h_k over the columns k that cover a
  // row within reach of m, h_k the square of the rows from m to the
  // nearest: per piece its column, h_k, where it begins (num / den, den >
  // 0) and the rows from m to the column's nearest, in whole numbers. Every
  // product below stays under 2^55.
  constexpr int kPiece = 5;
  const int64_t lo = std::max<int64_t>(0, from - reach);
  const int64_t hi = std::min<int64_t>(columns - 1, to + reach);
  if (lo > hi) return;
  if (scratch.size() < static_cast<size_t>(kPiece * (hi - lo + 1))) {
    scratch.resize(static_cast<size_t>(kPiece * (hi - lo + 1)));
  }
  int64_t* const piece = scratch.data();
  int64_t n = 0;
  const double md = static_cast<double>(m);
  each_near(*search_, m, reach, lo, hi, [&](int64_t k) {
    const CA_CURVE_SEARCH::row_span& rows = leaves[k];
    const int64_t across = rows.first > md   ? static_cast<int64_t>(rows.first - md)
                           : rows.last < md ? static_cast<int64_t>(rows.last - md)
                                            : 0;
    const int64_t h = across * across;
    // Pieces that the new parabola lies below from where they begin on are
    // lowest nowhere (or at one place only).
    const int64_t height = k * k + h;
    while (n >= 2) {
      const int64_t* top = piece + kPiece * (n - 1);
      const int64_t num = height - (top[0] * top[0] + top[1]);
      const int64_t den = 2 * (k - top[0]);
      if (num * top[3] > top[2] * den) break;
      --n;
    }
    int64_t* at = piece + kPiece * n;
    at[0] = k;
    at[1] = h;
    if (n == 0) {
      at[2] = 0;
      at[3] = 1;
    } else {
      at[2] = height - (at[-kPiece] * at[-kPiece] + at[1 - kPiece]);
      at[3] = 2 * (k - at[-kPiece]);
    }
    at[4] = across;
    ++n;
  });
  if (n == 0) return;
  uint32_t* const out = cells_.get() + (row.base + from);
  const int64_t reach2 = reach * reach;
  // A cell is beyond (mark_row) where the squares of all its corners, less
  // 2, reach beyond_reach() squared: a corner is near where its own does
  // not.
  const double beyond2 = beyond_reach() * beyond_reach() + 2.0;
  int64_t i = 0;
  const int64_t* p = piece;
  const int64_t* next = n > 1 ? piece + kPiece : nullptr;
  for (int64_t K = from; K <= to; ++K) {
    while (next != nullptr && next[2] <= K * next[3]) {
      p = next;
      next = ++i + 1 < n ? p + kPiece : nullptr;
    }
    const int64_t along = K - p[0];
    const int64_t square = along * along + p[1];
    if (square > reach2) continue;  // far: as filled
    const bool tie = i > 0 && p[2] == K * p[3];
    const uint32_t near = static_cast<double>(square) < beyond2 ? kNear : 0u;
    out[K - from] = encode(-along, p[4], tie) | near;
  }
}

// ---- Sharing ---------------------------------------------------------------

namespace {

std::mutex shared_grids_lock;
std::vector<std::weak_ptr<const CA_CURVE_GRID>> shared_grids;

}  // namespace

std::shared_ptr<const CA_CURVE_GRID> CA_CURVE_GRID::shared(const placement& at) {
  std::lock_guard<std::mutex> hold(shared_grids_lock);
  for (const auto& entry : shared_grids) {
    std::shared_ptr<const CA_CURVE_GRID> grid = entry.lock();
    if (grid != nullptr && grid->at_ == at) return grid;
  }
  return nullptr;
}

void CA_CURVE_GRID::share(const std::shared_ptr<const CA_CURVE_GRID>& grid) {
  std::lock_guard<std::mutex> hold(shared_grids_lock);
  try {
    shared_grids.erase(std::remove_if(shared_grids.begin(), shared_grids.end(),
                                      [](const std::weak_ptr<const CA_CURVE_GRID>& held) {
                                        return held.expired();
                                      }),
                       shared_grids.end());
    shared_grids.push_back(grid);
  } catch (const std::bad_alloc&) {
    // Not shared: the bands after make their own.
  }
}

