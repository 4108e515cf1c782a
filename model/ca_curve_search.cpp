// Sections: the tables and the document's budget; making them (samples,
// row tree, segments, near rows); ruling places out; the nearest-sample
// search.
#include "model/ca_curve_search.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "model/ca_curve_grid.h"
#include "model/ca_row_internal.h"
#include "model/ca_spread_internal.h"

// ---- The tables and the document's budget ---------------------------------
//
// What a search costs follows from the number of columns and the degree
// alone, so it is known before anything is made: searches beyond
// CA_POLYNOMIAL::max_work are never made, and within a document's budget
// searches that do not fit in what the lines before them left are not made
// either. Polynomials of the same curve, scale, columns and band share one
// search, which a budget counts once.

struct CA_CURVE_SEARCH::shelf {
  std::mutex lock;
  // By hash of what the searches are made from; entries of searches no
  // longer held are swept out as new ones come.
  std::unordered_multimap<uint64_t, std::weak_ptr<CA_CURVE_SEARCH>> searches;
  size_t sweep_at = 64;
};

namespace {

// The budget's unit is a distance of the ellipse ring's table: 3.5 to 3.7 ns
// of one core on the development machine (measured on tables of 15 million
// of them), so that a budget of 2^29 takes about two seconds of one core.
// There a step of Horner's scheme - a multiplication and an addition, each
// waiting for the one before - took 1.1 to 1.4 ns (counted as half a unit),
// and the search structures of a column (the row tree, its segments and the
// near rows) 285 ns, or 80 units; they are built on one thread, so against
// a budget meant for two cores they count twice.
constexpr int64_t kHornerStepsPerUnit = 2;
constexpr int64_t kUnitsPerColumn = 160;

// Sampling spreads over the budget's helpers from this many Horner steps
// on (about a millisecond); a share of the columns is about a tenth of that.
constexpr int64_t kSpreadSteps = int64_t{1} << 20;
constexpr int64_t kStepsPerShare = int64_t{1} << 16;

uint64_t mix(uint64_t hash, uint64_t word) {
  hash ^= word + 0x9E3779B97F4A7C15ULL + (hash << 6) + (hash >> 2);
  return hash * 0xFF51AFD7ED558CCDULL;
}

uint64_t bits_of(double v) {
  uint64_t word;
  std::memcpy(&word, &v, sizeof word);
  return word;
}

uint64_t source_hash(double x_scale, double radius, int32_t columns, uint32_t degree,
                     const double* coefficients) {
  uint64_t hash = mix(mix(mix(0, bits_of(x_scale)), bits_of(radius)),
                      (static_cast<uint64_t>(static_cast<uint32_t>(columns)) << 32) | degree);
  for (uint64_t i = 0; i <= degree; ++i) hash = mix(hash, bits_of(coefficients[i]));
  return hash;
}

}  // namespace

CA_CURVE_SEARCH::~CA_CURVE_SEARCH() = default;

int64_t CA_CURVE_SEARCH::work_for(int32_t columns, uint32_t n) {
  const int64_t c = columns > 0 ? columns : 0;
  return c * (static_cast<int64_t>(n) + 1) / kHornerStepsPerUnit + c * kUnitsPerColumn;
}

size_t CA_CURVE_SEARCH::bytes_for(int32_t columns, uint32_t n) {
  const size_t c = columns > 0 ? static_cast<size_t>(columns) : 0;
  size_t leaves = 1;
  while (leaves < c) leaves *= 2;
  return sizeof(CA_CURVE_SEARCH) + c * (sizeof(curve_sample) + sizeof(row_span)) +
         2 * leaves * (sizeof(row_span) + sizeof(node_segment)) +
         (static_cast<size_t>(n) + 1) * sizeof(double);
}

CA_CURVE_SEARCH::shelf& CA_CURVE_SEARCH::alive() {
  static shelf searches_alive;
  return searches_alive;
}

std::shared_ptr<CA_CURVE_SEARCH> CA_CURVE_SEARCH::find(double x_scale, double radius,
                                                       int32_t columns, uint32_t degree,
                                                       const double* coefficients) {
  const uint64_t hash = source_hash(x_scale, radius, columns, degree, coefficients);
  shelf& shelved = alive();
  std::lock_guard<std::mutex> hold(shelved.lock);
  const auto range = shelved.searches.equal_range(hash);
  for (auto it = range.first; it != range.second; ++it) {
    std::shared_ptr<CA_CURVE_SEARCH> t = it->second.lock();
    const size_t coefficient_bytes = (size_t{degree} + 1) * sizeof(double);
    if (t == nullptr || t->sample_count_ != columns || t->degree_ != degree ||
        bits_of(t->x_scale_) != bits_of(x_scale) || bits_of(t->radius_) != bits_of(radius) ||
        std::memcmp(t->coefficients_.get(), coefficients, coefficient_bytes) != 0) {
      continue;
    }
    return t;
  }
  return nullptr;
}


std::shared_ptr<CA_CURVE_SEARCH> CA_CURVE_SEARCH::start(double x_scale, double radius,
                                                        int32_t columns, uint32_t degree,
                                                        const double* coefficients) {
  std::shared_ptr<CA_CURVE_SEARCH> t;
  try {
    t.reset(new CA_CURVE_SEARCH);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  t->x_scale_ = x_scale;
  t->radius_ = radius;
  t->sample_count_ = columns;
  t->degree_ = degree;
  t->hash_ = source_hash(x_scale, radius, columns, degree, coefficients);
  t->work_ = work_for(columns, degree);
  t->bytes_ = bytes_for(columns, degree);
  t->tree_leaves_ = 1;
  while (t->tree_leaves_ < columns) t->tree_leaves_ *= 2;
  const size_t nodes = 2 * static_cast<size_t>(t->tree_leaves_);
  t->coefficients_.reset(new (std::nothrow) double[size_t{degree} + 1]);
  t->samples_.reset(new (std::nothrow) curve_sample[static_cast<size_t>(columns)]);
  t->row_tree_.reset(new (std::nothrow) row_span[nodes]);
  t->near_rows_.reset(new (std::nothrow) row_span[static_cast<size_t>(columns)]);
  t->segments_.reset(new (std::nothrow) node_segment[nodes]);
  if (t->coefficients_ == nullptr || t->samples_ == nullptr || t->row_tree_ == nullptr ||
      t->near_rows_ == nullptr || t->segments_ == nullptr) {
    return nullptr;
  }
  std::memcpy(t->coefficients_.get(), coefficients, (size_t{degree} + 1) * sizeof(double));
  return t;
}


void CA_CURVE_SEARCH::share(const std::shared_ptr<CA_CURVE_SEARCH>& search) {
  shelf& shelved = alive();
  std::lock_guard<std::mutex> hold(shelved.lock);
  try {
    const auto range = shelved.searches.equal_range(search->hash_);
    for (auto it = range.first; it != range.second;) {
      it = it->second.expired() ? shelved.searches.erase(it) : std::next(it);
    }
    shelved.searches.emplace(search->hash_, search);
    if (shelved.searches.size() >= shelved.sweep_at) {
      for (auto it = shelved.searches.begin(); it != shelved.searches.end();) {
        it = it->second.expired() ? shelved.searches.erase(it) : std::next(it);
      }
      shelved.sweep_at = std::max<size_t>(64, 2 * shelved.searches.size());
    }
  } catch (const std::bad_alloc&) {
    // Not shared: the polynomials after make their own.
  }
}


// ---- Making them ----------------------------------------------------------

bool CA_CURVE_SEARCH::build(CA_BUDGET* budget, CA_PROGRESS& report) {
  if (!sample_values(budget, report)) return false;
  // Each pair of neighbours shares the midpoint of their values as the end
  // of both stretches; where a column's end is set twice the later pair's
  // midpoint stands, and an end no pair sets stays 0.
  curve_sample* const s = samples_.get();
  for (int i = 1; i < sample_count_; ++i) {
    const double a = s[i - 1].value;
    const double b = s[i].value;
    const double half = (a - b) / 2;
    if (b >= a) {
      s[i].lower = b + half;
      s[i - 1].upper = a - half;
    } else {
      s[i].upper = b + half;
      s[i - 1].lower = a - half;
    }
    if (!report.step()) return false;
  }
  build_row_tree();
  build_near_rows();
  return true;
}

double CA_CURVE_SEARCH::evaluate(double t) const {
  double sum = coefficients_[degree_];
  for (uint32_t i = degree_; i-- > 0;) sum = sum * t + coefficients_[i];
  return sum;
}


bool CA_CURVE_SEARCH::sample_values(CA_BUDGET* budget, CA_PROGRESS& report) {
  const int count = sample_count_;
  const int mid = count / 2;
  curve_sample* const out = samples_.get();
  // Every column alone, so that any share of them may be worked out on any
  // thread and give the same values.
  auto sample = [this, out, mid](int i) {
    const double x = (i - mid) / x_scale_;
    out[i].value = x_scale_ * evaluate(x);
    out[i].upper = 0.0;
    out[i].lower = 0.0;
  };
  const int64_t steps = static_cast<int64_t>(count) * (static_cast<int64_t>(degree_) + 1);
  CA_HELPERS* const helpers = budget != nullptr ? budget->helpers() : nullptr;
  if (helpers == nullptr || steps < kSpreadSteps) {
    for (int i = 0; i < count; ++i) {
      sample(i);
      if (!report.step()) return false;
    }
    return true;
  }

  // Shares of columns are handed out one at a time to the helpers and this
  // thread, which alone hears and answers the progress callback.
  auto columns = [&sample](int64_t first, int64_t last) {
    for (int64_t i = first; i < last; ++i) sample(static_cast<int>(i));
    return last - first;
  };
  const int remaining_at_start = 2 * count - 1;
  auto between = [&](int64_t done) {
    return report.reached(remaining_at_start - static_cast<int>(done));
  };
  const int64_t share = std::max<int64_t>(1, kStepsPerShare / (static_cast<int64_t>(degree_) + 1));
  if (!spread_over_helpers(budget, count, share, columns, between)) return false;
  // The columns' count of steps is done, whoever did them.
  return report.reached(count - 1);
}


void CA_CURVE_SEARCH::build_row_tree() {
  // Each column covers the whole rows from its lower to its upper end; a
  // column with an end that is not a number covers none.
  const row_span none = {HUGE_VAL, -HUGE_VAL};
  row_tree_[0] = none;
  for (int k = 0; k < tree_leaves_; ++k) {
    row_span& leaf = row_tree_[tree_leaves_ + k];
    leaf = none;
    if (k >= sample_count_) continue;
    const curve_sample& s = samples_[k];
    if (std::isnan(s.lower) || std::isnan(s.upper)) continue;
    leaf.first = std::ceil(s.lower);
    leaf.last = std::floor(s.upper);
  }
  for (int n = tree_leaves_ - 1; n >= 1; --n) {
    const row_span& left = row_tree_[2 * n];
    const row_span& right = row_tree_[2 * n + 1];
    row_tree_[n].first = left.first < right.first ? left.first : right.first;
    row_tree_[n].last = left.last > right.last ? left.last : right.last;
  }
  segments_[0] = node_segment{0.0, 0.0, 1.0, 0.0, 0.0, 0.0, HUGE_VAL};
  for (int width = 1, level = tree_leaves_; level >= 1; width *= 2, level /= 2) {
    for (int n = level; n < 2 * level; ++n) build_segment(n, (n - level) * width, width);
  }
}

void CA_CURVE_SEARCH::build_segment(int node, int first, int width) {
  node_segment& seg = segments_[node];
  seg = node_segment{0.0, 0.0, 1.0, 0.0, 0.0, 0.0, HUGE_VAL};
  const int last = std::min(first + width, sample_count_) - 1;
  // The first and last columns that cover a row.
  int a = first;
  while (a <= last && !(row_tree_[tree_leaves_ + a].first <= row_tree_[tree_leaves_ + a].last)) ++a;
  int b = last;
  while (b > a && !(row_tree_[tree_leaves_ + b].first <= row_tree_[tree_leaves_ + b].last)) --b;
  if (a > last) return;  // no rows: the row tree passes over the node anyway
  const row_span& ra = row_tree_[tree_leaves_ + a];
  const row_span& rb = row_tree_[tree_leaves_ + b];
  const double ox = a;
  const double oy = (ra.first + ra.last) / 2;
  double ux = b - a;
  double uy = (rb.first + rb.last) / 2 - oy;
  if (a == b) {
    ux = 0.0;  // one column: its rows lie on a vertical line
    uy = 1.0;
  }
  const double length = std::sqrt(ux * ux + uy * uy);
  if (!(length > 0.0 && length < 1e15 && std::fabs(oy) < 1e15)) return;
  ux /= length;
  uy /= length;
  // Along the line and across it the rows of a column lie between those of
  // its two ends.
  double from = HUGE_VAL;
  double to = -HUGE_VAL;
  double thickness = 0.0;
  for (int k = a; k <= b; ++k) {
    const row_span& rows = row_tree_[tree_leaves_ + k];
    if (!(rows.first <= rows.last)) continue;
    for (const double j : {rows.first, rows.last}) {
      const double dx = k - ox;
      const double dy = j - oy;
      const double along = dx * ux + dy * uy;
      const double across = std::fabs(dx * uy - dy * ux);
      from = std::min(from, along);
      to = std::max(to, along);
      thickness = std::max(thickness, across);
    }
  }
  if (!(thickness < 1e15 && from >= -1e15 && to <= 1e15)) return;
  seg = node_segment{ox, oy, ux, uy, from, to, thickness};
}

inline double CA_CURVE_SEARCH::segment_square(int node, double q, double v) const {
  const node_segment& seg = segments_[node];
  const double dx = q - seg.ox;
  const double dy = v - seg.oy;
  const double along = dx * seg.ux + dy * seg.uy;
  const double across = dx * seg.uy - dy * seg.ux;
  const double beyond = along < seg.from ? seg.from - along : (along > seg.to ? along - seg.to : 0.0);
  const double square = beyond * beyond + across * across;
  // Less the thickness, and less a margin far wider than the rounding of
  // the sums above, so that the bound stays below the exact distance of
  // every covered row as a candidate measures it.
  const double reach = seg.thickness + 1e-9 * (1.0 + std::fabs(dx) + std::fabs(dy) + seg.thickness);
  if (!(square > reach * reach)) return 0.0;  // also for a thickness of +inf
  const double below = std::sqrt(square) - reach;
  return below * below * (1.0 - 1e-12);
}

void CA_CURVE_SEARCH::build_near_rows() {
  // Every row, which rules nothing out.
  const row_span all = {-HUGE_VAL, HUGE_VAL};
  const double rad = radius_;
  if (!(rad > 0.0 && rad < sample_count_)) {
    for (int k = 0; k < sample_count_; ++k) near_rows_[k] = all;
    return;
  }
  // An estimate is used only while it lies within a quarter pixel of the
  // exact place along and across: the place may then lie within rad of a
  // covered row only if the estimate lies within reach of it, and the
  // estimate may round to a column while lying up to three quarters of a
  // pixel from the column's middle (a quarter beyond its edge). Everything
  // is widened a little more, so that rounding here only ever widens.
  const double reach = (rad + 0.5 + 1e-9 * (rad + 1.0)) * (1.0 + 1e-12);
  const int span = static_cast<int>(std::ceil(reach + 0.75));
  // across[n]: how far up or down from a covered row of a column n columns
  // away a place within reach may lie; below 0 when none can.
  double* across = new (std::nothrow) double[static_cast<size_t>(span) + 1];
  if (across == nullptr) {
    for (int k = 0; k < sample_count_; ++k) near_rows_[k] = all;
    return;
  }
  for (int n = 0; n <= span; ++n) {
    const double along = n > 0.75 ? n - 0.75 : 0.0;
    across[n] = along < reach ? std::sqrt(reach * reach - along * along) * (1.0 + 1e-12) + 1e-9
                              : -1.0;
  }
  // Columns up to near away are taken one by one with the reach that their
  // own distance leaves; those farther, up to span away, all together (from
  // the row tree) with the reach of the nearest of them, so that a wide band
  // costs no more than a narrow one.
  const int near = span < 32 ? span : 32;
  for (int k = 0; k < sample_count_; ++k) {
    // Within rad of the column's own value or on its own stretch ...
    const curve_sample& s = samples_[k];
    if (std::isnan(s.value) || std::isnan(s.lower) || std::isnan(s.upper)) {
      near_rows_[k] = all;
      continue;
    }
    double lo = std::min(s.value - rad, s.lower);
    double hi = std::max(s.value + rad, s.upper);
    // ... or within reach of a row that a column nearby covers.
    const int first = k - near > 0 ? k - near : 0;
    const int last = k + near < sample_count_ - 1 ? k + near : sample_count_ - 1;
    for (int c = first; c <= last; ++c) {
      const row_span& rows = row_tree_[tree_leaves_ + c];
      const double a = across[c > k ? c - k : k - c];
      if (!(rows.first <= rows.last) || a < 0.0) continue;
      lo = std::min(lo, rows.first - a);
      hi = std::max(hi, rows.last + a);
    }
    if (span > near && across[near + 1] >= 0.0) {
      const double a = across[near + 1];
      for (const row_span& rows : {rows_of(k - span, k - near - 1), rows_of(k + near + 1, k + span)}) {
        if (!(rows.first <= rows.last)) continue;
        lo = std::min(lo, rows.first - a);
        hi = std::max(hi, rows.last + a);
      }
    }
    near_rows_[k] = std::isnan(lo) || std::isnan(hi) ? all : row_span{lo, hi};
  }
  delete[] across;
}

CA_CURVE_SEARCH::row_span CA_CURVE_SEARCH::rows_of(int first, int last) const {
  // The lowest and highest rows the columns first .. last cover, from the
  // fewest nodes of the tree that together cover exactly those columns.
  row_span out = {HUGE_VAL, -HUGE_VAL};
  if (first < 0) first = 0;
  if (last > sample_count_ - 1) last = sample_count_ - 1;
  if (first > last) return out;
  int lo = tree_leaves_ + first;
  int hi = tree_leaves_ + last + 1;
  while (lo < hi) {
    if (lo & 1) {
      out.first = std::min(out.first, row_tree_[lo].first);
      out.last = std::max(out.last, row_tree_[lo].last);
      ++lo;
    }
    if (hi & 1) {
      --hi;
      out.first = std::min(out.first, row_tree_[hi].first);
      out.last = std::max(out.last, row_tree_[hi].last);
    }
    lo /= 2;
    hi /= 2;
  }
  return out;
}

// ---- Ruling places out ----------------------------------------------------

int CA_CURVE_SEARCH::off_near_rows(double q, double v, double err) const {
  const double first = round_half_up(q - err);
  const double last = round_half_up(q + err);
  // Columns outside the table, or a place that is not a number: undecided.
  if (!(first >= 0.0 && last < sample_count_)) return -1;
  for (int k = static_cast<int>(first); k <= static_cast<int>(last); ++k) {
    const row_span& rows = near_rows_[k];
    if (!(v + err < rows.first || v - err > rows.last)) return 0;
  }
  return 1;
}

bool CA_CURVE_SEARCH::off_row_tree(double q, double v, double err) const {
  // In every column the pixel could round to, its own column's value must
  // lie beyond radius_ and the column's stretch must miss it.
  const double first = round_half_up(q - err);
  const double last = round_half_up(q + err);
  if (!(first <= last)) return false;  // not a number
  for (double k = first; k <= last; k += 1.0) {
    if (k < 0.0 || k >= sample_count_) continue;
    const curve_sample& s = samples_[static_cast<int>(k)];
    if (!(std::fabs(v - s.value) - err > radius_)) return false;
    if (!(v + err < s.lower || v - err > s.upper)) return false;
  }
  // And no row a column covers may lie nearer than radius_ to the exact
  // place, which is within err along and across of the estimate: nothing
  // within reach of the estimate. The rows and columns searched take in
  // every window the exact search could have.
  const double reach = radius_ + 2.0 * err + 1e-9 * (radius_ + 1.0);
  const double reach_square = reach * reach;
  const double from = std::floor(q - reach);
  const double to = std::ceil(q + reach);
  if (!(from < sample_count_ && to >= 0.0)) return true;
  const int c_first = from > 0.0 ? static_cast<int>(from) : 0;
  const int c_last = to < sample_count_ - 1 ? static_cast<int>(to) : sample_count_ - 1;
  auto square_to = [&](int node, int n0, int n1) {
    const row_span& span = row_tree_[node];
    if (!(span.first <= span.last)) return HUGE_VAL;
    const double a = n0 > q ? n0 - q : (n1 < q ? q - n1 : 0.0);
    const double b = span.first > v ? span.first - v : (span.last < v ? v - span.last : 0.0);
    return a * a + b * b;
  };
  int width = 1;
  while (width < tree_leaves_ && width * 4 < c_last - c_first + 1) width *= 2;
  struct part {
    int node;
    int first;
    int width;
  };
  part stack[96];
  int top = 0;
  const int level_base = tree_leaves_ / width;
  for (int b = c_first / width; b <= c_last / width; ++b) {
    stack[top++] = {level_base + b, b * width, width};
  }
  while (top > 0) {
    const part p = stack[--top];
    const int n0 = p.first > c_first ? p.first : c_first;
    const int n1 = p.first + p.width - 1 < c_last ? p.first + p.width - 1 : c_last;
    if (n0 > n1) continue;
    if (!(square_to(p.node, n0, n1) >= reach_square)) {
      if (p.width == 1) return false;  // a covered row within reach
      const int half = p.width / 2;
      stack[top++] = {2 * p.node, p.first, half};
      stack[top++] = {2 * p.node + 1, p.first + half, half};
    }
  }
  return true;
}

// ---- The nearest-sample search --------------------------------------------
//
// The window is searched through the row tree, nearest parts first. A part
// is passed over when even its nearest corner - the column of its range
// nearest to q and the row of its span nearest to v - lies no nearer than
// the best point found so far. Every distance is rounded the same way
// whatever its operands, and rounding never turns a larger sum into a
// smaller one, so that corner's distance is never more than the distance of
// any point in the part: what is passed over cannot hold a nearer point, and
// the result is the minimum over the whole window all the same, to the last
// bit.
namespace {

// A number at least as large as the exact square of limit, whatever the
// rounding of limit x limit (also where it underflows or overflows).
double square_above(double limit) {
  return limit * limit * (1.0 + 0x1p-50) + std::numeric_limits<double>::denorm_min();
}

// std::floor, std::ceil and std::trunc by a conversion where the value fits
// an int, a library call otherwise. They differ from the library only in the
// sign of a zero (-0.0 comes out as +0.0), which the search never sees: its
// whole numbers are only compared, or subtracted and squared.
bool fits_int(double v) { return v > -1073741824.0 && v < 1073741824.0; }
double floor_of(double v) {
  if (!fits_int(v)) return std::floor(v);
  const double t = static_cast<double>(static_cast<int>(v));
  return t > v ? t - 1.0 : t;
}
double ceil_of(double v) {
  if (!fits_int(v)) return std::ceil(v);
  const double t = static_cast<double>(static_cast<int>(v));
  return t < v ? t + 1.0 : t;
}
double trunc_of(double v) {
  return fits_int(v) ? static_cast<double>(static_cast<int>(v)) : std::trunc(v);
}

}  // namespace

double CA_CURVE_SEARCH::distance(double q, int idx, double v, double give_up, int* near_column,
                                 const CA_CURVE_GRID* grid) const {
  const curve_sample& own = samples_[idx];
  const double best = std::fabs(v - own.value);
  int seed = -1;
  if (near_column != nullptr) {
    seed = *near_column;
    *near_column = idx;
  }
  if (own.lower <= v && v <= own.upper) return 0.0;

  double reach = radius_ < best ? radius_ : best;  // min(radius_, best)
  if (std::isnan(reach) || reach <= -1.0) return best;
  // After a preparation radius_ stays below sample_count_; the limit only
  // keeps the window finite whatever the fields hold.
  if (reach > sample_count_) reach = sample_count_;
  const int r = static_cast<int>(reach);  // toward zero
  const double vi = trunc_of(v);
  const double row_first = vi - r;
  const double row_last = vi + r;

  // Only points nearer than limit can change the result.
  double limit = give_up < best ? give_up : best;
  if (!(limit > 0.0)) return best;
  bool found = false;
  // A sum of squares at or above limit_square has a root of at least limit,
  // so most candidates are turned away without taking a root.
  double limit_square = square_above(limit);

  // Columns a whole pixel or more beyond limit from q cannot hold such a point.
  int c_first = idx - r < 0 ? 0 : idx - r;
  int c_last = idx + r >= sample_count_ ? sample_count_ - 1 : idx + r;
  const double from = floor_of(q - limit);
  const double to = ceil_of(q + limit);
  if (from > c_last || to < c_first) return best;
  if (from > c_first) c_first = static_cast<int>(from);
  if (to < c_last) c_last = static_cast<int>(to);

  // Within one column the point nearest to the pixel is the candidate row
  // nearest to v: an end of the column's rows, or one of the two whole rows
  // around v when v lies between them.
  const double v_floor = floor_of(v);
  const double v_ceil = ceil_of(v);
  int nearest = idx;
  auto measure = [&](int k, double dk, double j) {
    const double dj = j - v;
    const double square = dk * dk + dj * dj;
    if (!(square < limit_square)) return;
    const double e = std::sqrt(square);
    if (e < limit) {
      limit = e;
      limit_square = square_above(limit);
      found = true;
      nearest = k;
    }
  };
  // The candidate rows of column k, lo .. hi: the window's rows on the
  // pixel's side of the column's value that the column covers. False when
  // there are none.
  auto candidate_rows = [&](int k, double& lo, double& hi) {
    const double first = v < samples_[k].value ? vi : row_first;
    const double last = v < samples_[k].value ? row_last : vi;
    const row_span& rows = row_tree_[tree_leaves_ + k];
    lo = rows.first > first ? rows.first : first;
    hi = rows.last < last ? rows.last : last;
    return lo <= hi;
  };
  auto visit = [&](int k) {
    double lo, hi;
    if (!candidate_rows(k, lo, hi)) return;
    const double dk = k - q;
    if (v < lo) {
      measure(k, dk, lo);
    } else if (v > hi) {
      measure(k, dk, hi);
    } else {
      measure(k, dk, v_floor);
      measure(k, dk, v_ceil);
    }
  };

  // Where the grid holds the place's cell and every corner of it has the
  // same nearest covered point, and no other as near, that point is nearer
  // than any other by a square of at least 1 everywhere in the cell (see
  // CA_CURVE_GRID): where it is a candidate, the search would end with it,
  // or with best when it is no nearer than limit. Where no corner has a
  // covered point within the grid's reach, none lies within limit.
  if (grid != nullptr && std::fabs(q) < 0x1p40 && std::fabs(v) < 0x1p40) {
    CA_CURVE_GRID::corner corners[4];
    const int64_t K = static_cast<int64_t>(floor_of(q));
    const int64_t m = static_cast<int64_t>(floor_of(v));
    if (grid->cell(K, m, corners)) {
      // The corners' nearest points, each from its own corner.
      const int64_t k = K + corners[0].along;
      const int64_t j = m + corners[0].across;
      const int32_t reach2 = grid->reach_square();
      bool pure = true;
      bool all_far = true;
      for (int i = 0; i < 4; ++i) {
        const CA_CURVE_GRID::corner& o = corners[i];
        const bool far = o.far(reach2);
        pure = pure && !far && !o.tie && K + (i & 1) + o.along == k &&
               m + (i >> 1) + o.across == j;
        all_far = all_far && far;
      }
      const double reach = grid->reach();
      if (all_far && limit * (1.0 + 0x1p-40) <= std::sqrt(reach * reach - 2.0)) return best;
      double lo, hi;
      if (pure && k >= c_first && k <= c_last && candidate_rows(static_cast<int>(k), lo, hi) &&
          lo <= static_cast<double>(j) && static_cast<double>(j) <= hi) {
        const double dk = static_cast<double>(k) - q;
        const double dj = static_cast<double>(j) - v;
        const double e = std::sqrt(dk * dk + dj * dj);
        if (!(e < limit)) return best;
        if (near_column != nullptr) *near_column = static_cast<int>(k);
        return e;
      }
    }
  }

  // Measures the columns a .. b of the window, two at a time, and keeps the
  // nearest point if it is nearer than limit. Lane by lane every operation
  // is visit's: maxpd(x, y) is x > y ? x : y and minpd(x, y) is x < y ? x : y,
  // and clamping floor(v) and ceil(v) to a column's rows lo .. hi (whole
  // numbers) gives lo when v lies below them, hi above and the two rows
  // around v between, the rows visit measures. The least square is that of
  // the nearest point whatever the order, and sqrt keeps the order.
  auto scan = [&](int a, int b) {
#if defined(__SSE2__)
    if (a < b) {
      const curve_sample* const s = samples_.get();
      const row_span* const rows = row_tree_.get() + tree_leaves_;
      const __m128d v2 = _mm_set1_pd(v);
      const __m128d q2 = _mm_set1_pd(q);
      const __m128d vi2 = _mm_set1_pd(vi);
      const __m128d row_first2 = _mm_set1_pd(row_first);
      const __m128d row_last2 = _mm_set1_pd(row_last);
      const __m128d floor2 = _mm_set1_pd(v_floor);
      const __m128d ceil2 = _mm_set1_pd(v_ceil);
      const __m128d none2 = _mm_set1_pd(HUGE_VAL);
      const __m128d two = _mm_set1_pd(2.0);
      __m128d least2 = none2;
      __m128d least_k2 = _mm_set1_pd(-1.0);
      __m128d k2 = _mm_set_pd(a + 1.0, static_cast<double>(a));
      auto pick = [](__m128d mask, __m128d yes, __m128d no) {
        return _mm_or_pd(_mm_and_pd(mask, yes), _mm_andnot_pd(mask, no));
      };
      int k = a;
      for (; k < b; k += 2) {
        const __m128d value = _mm_set_pd(s[k + 1].value, s[k].value);
        const __m128d span0 = _mm_loadu_pd(&rows[k].first);
        const __m128d span1 = _mm_loadu_pd(&rows[k + 1].first);
        const __m128d above = _mm_cmplt_pd(v2, value);
        const __m128d lo = _mm_max_pd(_mm_unpacklo_pd(span0, span1), pick(above, vi2, row_first2));
        const __m128d hi = _mm_min_pd(_mm_unpackhi_pd(span0, span1), pick(above, row_last2, vi2));
        const __m128d dk = _mm_sub_pd(k2, q2);
        const __m128d d0 = _mm_sub_pd(_mm_max_pd(lo, _mm_min_pd(hi, floor2)), v2);
        const __m128d d1 = _mm_sub_pd(_mm_max_pd(lo, _mm_min_pd(hi, ceil2)), v2);
        const __m128d dk2 = _mm_mul_pd(dk, dk);
        const __m128d s0 = _mm_add_pd(dk2, _mm_mul_pd(d0, d0));
        const __m128d s1 = _mm_add_pd(dk2, _mm_mul_pd(d1, d1));
        const __m128d square = pick(_mm_cmple_pd(lo, hi), _mm_min_pd(s1, s0), none2);
        const __m128d nearer = _mm_cmplt_pd(square, least2);
        least2 = pick(nearer, square, least2);
        least_k2 = pick(nearer, k2, least_k2);
        k2 = _mm_add_pd(k2, two);
      }
      double lanes[2];
      double lane_k[2];
      _mm_storeu_pd(lanes, least2);
      _mm_storeu_pd(lane_k, least_k2);
      const int lane = lanes[1] < lanes[0] ? 1 : 0;
      if (lanes[lane] < limit_square) {
        const double e = std::sqrt(lanes[lane]);
        if (e < limit) {
          limit = e;
          limit_square = square_above(limit);
          found = true;
          nearest = static_cast<int>(lane_k[lane]);
        }
      }
      if (k == b) visit(b);
      return;
    }
#endif
    for (int k = a; k <= b; ++k) visit(k);
  };

  // A near point found first lets the search pass over more: the column of
  // the last pixel's nearest point and its neighbours (any column of the
  // window may be measured first: the result is the least of them all), or
  // without one the columns around the foot of the perpendicular to the
  // curve's tangent at idx.
  if (seed >= c_first && seed <= c_last) {
    visit(seed);
    if (seed > c_first) visit(seed - 1);
    if (seed < c_last) visit(seed + 1);
  } else if (idx > 0 && idx + 1 < sample_count_) {
    const double slope = (samples_[idx + 1].value - samples_[idx - 1].value) / 2;
    const double foot = q + slope * (v - own.value) / (1.0 + slope * slope);
    if (foot > c_first && foot < c_last) {
      const int k = static_cast<int>(foot);
      visit(k);
      if (k + 1 <= c_last) visit(k + 1);
    }
  }

  // Start from a level of the tree whose nodes are about an eighth of the
  // window wide, so that a handful of them cover it: the least power of two
  // at least an eighth of its columns (within the tree). Wider parts pass
  // over more at once, but the ones next to the nearest point must be
  // divided anyway, and each division costs two bounds.
  const unsigned eighth = (static_cast<unsigned>(c_last - c_first) + 8) / 8;
  int width = eighth <= 1 ? 1 : 1 << (32 - __builtin_clz(eighth - 1));
  if (width > tree_leaves_) width = tree_leaves_;
  struct part {
    int node;
    int first;      // first column
    int width;      // columns
    double corner;  // square of the distance to the part's nearest corner
  };
  // The square of the distance from the pixel to the nearest corner of a
  // part: its column nearest to q, its row nearest to v (+inf when none of
  // its columns or rows is in the window).
  auto corner_of = [&](int node, int first, int width) {
    int n0 = first;
    int n1 = first + width - 1;
    if (n1 < c_first || n0 > c_last) return HUGE_VAL;
    if (n0 < c_first) n0 = c_first;
    if (n1 > c_last) n1 = c_last;
    const row_span& span = row_tree_[node];
    const double j0 = span.first > row_first ? span.first : row_first;
    const double j1 = span.last < row_last ? span.last : row_last;
    if (!(j0 <= j1)) return HUGE_VAL;
    const double a = n0 > q ? n0 - q : (n1 < q ? q - n1 : 0.0);
    const double b = j0 > v ? j0 - v : (j1 < v ? v - j1 : 0.0);
    const double box = a * a + b * b;
    if (!(box < limit_square)) return box;
    // A sloping stretch of curve lies far from its box's nearest corner.
    const double segment = segment_square(node, q, v);
    return segment > box ? segment : box;
  };
  // Each expansion replaces one part by at most two, one level down: the
  // stack never holds more than the starting parts plus one per level.
  part stack[96];
  int top = 0;
  auto push = [&](int node, int first, int width) {
    const double corner = corner_of(node, first, width);
    if (corner < limit_square) stack[top++] = {node, first, width, corner};
  };
  const int b_first = c_first / width;
  const int b_last = c_last / width;
  int b_own = idx / width;
  if (b_own < b_first) b_own = b_first;
  if (b_own > b_last) b_own = b_last;
  const int level_base = tree_leaves_ / width;
  for (int b = b_first; b < b_own; ++b) push(level_base + b, b * width, width);
  for (int b = b_last; b > b_own; --b) push(level_base + b, b * width, width);
  push(level_base + b_own, b_own * width, width);

  while (top > 0) {
    const part p = stack[--top];
    // The best point may have come nearer since the part was put aside.
    if (!(p.corner < limit_square) || !(std::sqrt(p.corner) < limit)) continue;
    if (p.width <= 16) {
      const int n0 = p.first > c_first ? p.first : c_first;
      const int n1 = p.first + p.width - 1 < c_last ? p.first + p.width - 1 : c_last;
      scan(n0, n1);
      continue;
    }
    // The half with the nearer corner goes on top, to be searched first.
    const int half = p.width / 2;
    const double left = corner_of(2 * p.node, p.first, half);
    const double right = corner_of(2 * p.node + 1, p.first + half, half);
    const part parts[2] = {{2 * p.node, p.first, half, left},
                           {2 * p.node + 1, p.first + half, half, right}};
    const int nearer = right < left ? 1 : 0;
    if (parts[1 - nearer].corner < limit_square) stack[top++] = parts[1 - nearer];
    if (parts[nearer].corner < limit_square) stack[top++] = parts[nearer];
  }
  if (!found) return best;
  if (near_column != nullptr) *near_column = nearest;
  return limit;
}
