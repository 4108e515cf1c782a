// Sections: the nearest-sample walk; which cells are kept; making a table
// (outline samples, plan, cells); sharing.
#include "model/ca_ellipse_table.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <new>
#include <vector>

#include "model/ca_global.h"
#include "model/ca_spread_internal.h"

namespace {

// Memory held by every table alive, against max_all_tables_bytes.
std::atomic<size_t> all_tables_bytes{0};

// Tables alive, for sharing between ellipses of the same shape.
std::mutex shared_tables_mutex;
std::vector<std::weak_ptr<const CA_ELLIPSE_TABLE>> shared_tables;

// x as a column number in lo .. hi; a value that is not a number gives
// fallback.
int32_t column_in(double x, int32_t lo, int32_t hi, int32_t fallback) {
  if (std::isnan(x)) return fallback;
  if (x <= lo) return lo;
  if (x >= hi) return hi;
  return static_cast<int32_t>(x);
}

}  // namespace

// ---- The nearest-sample walk ----------------------------------------------

// Distance from (col, row) to the nearest of the outline samples (a
// quarter outline in order), found by a walk from the best of three seeds
// along the samples while they come strictly closer. With counted, the
// distances taken and the runs tried are added to *evaluations.
//
// The walk may pass over a run of samples at once where it is certain that
// every sample of the run is strictly closer than the one before, as
// computed: the end of the walk and the distance it gives are those of the
// walk one sample at a time. Along the outline (a cos s, b sin s) the square
// of the distance from the cell changes with s at the rate 2 h(s), with
// h(s) = a col sin s - b row cos s + (b^2 - a^2) sin s cos s. Over a run of
// angles sin s, cos s and their product lie between their values at the
// run's ends (the product peaks at a half right angle), which bounds h. If
// h stays so far from 0 that the square changes between neighbouring
// samples by more than all the rounding in the samples and in the computed
// distances could hide, the computed distances fall all along the run.
template <bool counted>
double CA_ELLIPSE_TABLE::nearest_sample(double col, double row, int64_t* evaluations) const {
  const double* xs = xs_.data();
  const double* ys = ys_.data();
  const int count = count_;
  auto dist = [&](int k) {
    const double dx = col - xs[k];
    const double dy = row - ys[k];
    return std::sqrt(dx * dx + dy * dy);
  };
  const int mid = count / 2;
  const int last = count - 1;
  const double d0 = dist(0);
  const double dm = dist(mid);
  const double dl = dist(last);
  double best = dm <= d0 ? dm : d0;
  if (dl < best) best = dl;
  int k = 0;
  if (dm == best) k = mid;
  if (dl == best) k = last;

  int64_t taken = 3;
  int direction = 0;
  if (k == last) {
    direction = -1;
  } else if (k == 0) {
    direction = 1;
  } else {
    const double dn = dist(k + 1);
    const double dp = dist(k - 1);
    taken += 2;
    if (dn < dp && dn < d0) {
      direction = 1;
    } else if (dp < dn && dp < d0) {
      direction = -1;
    }
  }

  // What a run must clear: the square of the distance is at most (rho + A +
  // 1)^2, each computed distance is within 4 units in the last place of the
  // exact one and each sample within about 3 of the outline; 64 of them
  // leave a wide margin, as does counting half a step between samples.
  const double u = 0x1p-53;
  const double a = semi_a_;
  const double b = semi_b_;
  const double along = a * col;
  const double across = -b * row;
  const double twist = b * b - a * a;
  const double big = std::max(std::fabs(a), std::fabs(b));
  const double rho = std::sqrt(col * col + row * row);
  const double reach = rho + big + 1.0;
  const double need = 64.0 * u * reach * reach / step_ +
                      8.0 * u * (std::fabs(along) + std::fabs(across) + std::fabs(twist));
  const double slack = 1e-15;  // sine and cosine are within a unit in the last place
  // True when the computed distances fall strictly all the way from sample
  // from to sample to.
  auto falls_along = [&](int from, int to) {
    const int lo = std::min(from, to);
    const int hi = std::max(from, to);
    if (hi > safe_last_) return false;
    const double s0 = sn_[lo] - slack, s1 = sn_[hi] + slack;
    const double c0 = cs_[hi] - slack, c1 = cs_[lo] + slack;
    const double p_lo = std::min(sn_[lo] * cs_[lo], sn_[hi] * cs_[hi]) - slack;
    const double p_hi = sn_[lo] <= cs_[lo] + 1e-12 && sn_[hi] + 1e-12 >= cs_[hi]
                            ? 0.5
                            : std::max(sn_[lo] * cs_[lo], sn_[hi] * cs_[hi]) + slack;
    if (to > from) {  // the square must fall as the angle grows: h well below 0
      const double h_max = (along >= 0.0 ? along * s1 : along * s0) +
                           (across >= 0.0 ? across * c1 : across * c0) +
                           (twist >= 0.0 ? twist * p_hi : twist * p_lo);
      return h_max < -need;
    }
    const double h_min = (along >= 0.0 ? along * s0 : along * s1) +
                         (across >= 0.0 ? across * c0 : across * c1) +
                         (twist >= 0.0 ? twist * p_lo : twist * p_hi);
    return h_min > need;
  };

  if (direction != 0) {
    int span = 16;
    for (;;) {
      bool passed = false;
      while (span >= 2) {
        const int to = k + direction * span;
        if (counted) ++taken;
        if (to >= 0 && to < count && falls_along(k, to)) {
          k = to;
          passed = true;
          if (span < (1 << 20)) span *= 2;
        } else {
          span /= 2;
        }
      }
      if (passed) {
        best = dist(k);
        ++taken;
      }
      // A few samples one at a time, then runs again.
      bool ended = false;
      for (int i = 0; i < 8; ++i) {
        const int next = k + direction;
        if (next < 0 || next >= count) {
          ended = true;
          break;
        }
        const double dk = dist(next);
        ++taken;
        if (!(dk < best)) {
          ended = true;
          break;
        }
        best = dk;
        k = next;
      }
      if (ended) break;
      span = 4;
    }
  }
  if (counted) *evaluations += taken;
  return best;
}

// ---- Which cells are kept -------------------------------------------------

// The columns of row that may hold a cell within the band (found through
// the same estimates as beyond_band, widened by two cells) and that a
// pixel within reach of the centre can read; first > last when none.
void CA_ELLIPSE_TABLE::row_columns(int32_t row, int32_t& first, int32_t& last) const {
  const double a = std::fabs(semi_a_);
  const double b = std::fabs(semi_b_);
  const double big = std::max(a, b);
  const double small = std::min(a, b);
  const double near = radius_ + margin_;  // farther than this is beyond the band
  const double r = row;
  first = 0;
  last = table_w_ - 1;
  if (!(near >= 0.0)) {
    first = 1;
    last = 0;
    return;
  }
  // A pixel reads the cell nearest to its place, at most half a cell away
  // along each axis; one cell of room is plenty.
  const double reach = reach_ + 1.0;
  const double ry = std::max(r - 1.0, 0.0);
  if (!(ry <= reach)) {
    first = 1;
    last = 0;
    return;
  }
  last = std::min(last, column_in(1.0 + std::sqrt(reach * reach - ry * ry) + 1.0, -1, last, last));
  // Within near of the outline lies within near of the ring from the
  // shortest to the longest half-axis ...
  const double outer = big + near;
  if (r > outer + 2.0) {
    first = 1;
    last = 0;
    return;
  }
  last = std::min(last, column_in(std::sqrt(std::max(0.0, outer * outer - r * r)) + 2.0, -1,
                                  last, last));
  const double inner = small - near;
  if (inner > r) first = std::max(first, column_in(std::sqrt(inner * inner - r * r) - 2.0, 0,
                                                   last + 1, first));
  // ... and where the ellipse's own norm is within near / small of 1 (on
  // tiny ellipses that ratio says nothing and is left out).
  const double k = near / small;
  if (!(k < 1e100)) return;
  const double across = r / b;
  const double hi = (1.0 + k) * (1.0 + k) - across * across;
  if (hi < -1e-9 * (1.0 + k) * (1.0 + k)) {
    if (r > 2.0) {  // rounding aside, the row lies beyond the band
      first = 1;
      last = 0;
      return;
    }
  } else {
    last = std::min(last, column_in(a * std::sqrt(std::max(0.0, hi)) + 2.0, -1, last, last));
  }
  if (k < 1.0) {
    const double lo = (1.0 - k) * (1.0 - k) - across * across;
    if (lo > 0.0) {
      first = std::max(first, column_in(a * std::sqrt(lo) - 2.0, 0, last + 1, first));
    }
  }
}

// Lays out the kept rows for reach_; false when there are more
// cells than may be kept.
bool CA_ELLIPSE_TABLE::lay_out() {
  first_col_.clear();
  cols_.clear();
  offset_.clear();
  int64_t total = 0;
  for (int32_t row = 0; row < table_h_; ++row) {
    int32_t first = 0;
    int32_t last = -1;
    row_columns(row, first, last);
    const int32_t n = last >= first ? last - first + 1 : 0;
    if (n == 0 && static_cast<double>(row) > reach_ + 2.0) break;  // no later row reaches
    first_col_.push_back(first);
    cols_.push_back(n);
    offset_.push_back(total);
    total += n;
    if (total > max_kept_cells) return false;
  }
  offset_.push_back(total);
  return true;
}

bool CA_ELLIPSE_TABLE::beyond_band(double col, double row) const {
  const double a = std::fabs(semi_a_);
  const double b = std::fabs(semi_b_);
  const double big = std::max(a, b);
  const double small = std::min(a, b);
  // Every sample lies on the outline, so a cell's walk ends at least as far
  // from it as the cell's distance to the whole outline. That distance is
  // at least the cell's distance to the ring between the shortest and the
  // longest half-axis, and at least the shorter half-axis times how far the
  // ellipse's own norm of the cell lies from 1 (the norm changes by at most
  // one over the shorter half-axis per pixel).
  const double rho = std::sqrt(col * col + row * row);
  double at_least = std::max(rho - big, small - rho);
  const double norm = std::sqrt((col / a) * (col / a) + (row / b) * (row / b));
  if (norm < 1e100) at_least = std::max(at_least, small * std::fabs(norm - 1.0));
  return at_least > radius_ + margin_;
}

double CA_ELLIPSE_TABLE::kept(int col, int row) const {
  if (row < 0 || static_cast<size_t>(row) >= first_col_.size()) return NAN;
  const int32_t at = col - first_col_[row];
  if (at < 0 || at >= cols_[row]) return NAN;
  return values_[offset_[row] + at];
}

double CA_ELLIPSE_TABLE::cell(int col, int row) const {
  const double value = kept(col, row);
  if (!std::isnan(value)) return value;
  return nearest_sample<false>(col, row, nullptr);
}

// ---- Making a table -------------------------------------------------------

CA_ELLIPSE_TABLE::~CA_ELLIPSE_TABLE() { all_tables_bytes -= bytes_; }

std::shared_ptr<CA_ELLIPSE_TABLE> CA_ELLIPSE_TABLE::start(double semi_a, double semi_b,
                                                          double radius, int32_t table_w,
                                                          int32_t table_h, int count,
                                                          double step) {
  std::shared_ptr<CA_ELLIPSE_TABLE> t;
  try {
    t.reset(new CA_ELLIPSE_TABLE);
    t->xs_.resize(count);
    t->ys_.resize(count);
    t->cs_.resize(count);
    t->sn_.resize(count);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  t->semi_a_ = semi_a;
  t->semi_b_ = semi_b;
  t->radius_ = radius;
  t->table_w_ = table_w;
  t->table_h_ = table_h;
  t->count_ = count;
  t->step_ = step;
  t->margin_ = 1e-6 * (std::max(std::fabs(semi_a), std::fabs(semi_b)) + std::fabs(radius) +
                       table_w + table_h + 1.0);
  return t;
}

bool CA_ELLIPSE_TABLE::sample_outline(CA_PROGRESS& report) {
  for (int k = 0; k < count_; ++k) {
    const double at = k * step_;
    cs_[k] = std::cos(at);
    sn_[k] = std::sin(at);
    xs_[k] = cs_[k] * semi_a_;
    ys_[k] = sn_[k] * semi_b_;
    if (at <= CA_PI / 2 - 1e-9) safe_last_ = k;
    if (!report.step()) return false;
  }
  return true;
}

CA_ELLIPSE_TABLE::PLAN CA_ELLIPSE_TABLE::plan(double reach, int64_t max_work,
                                              const CA_BUDGET* budget) {
  try {
    reach_ = reach;
    if (!lay_out()) return TOO_BIG;
    const double estimate = estimated_work();
    if (!(estimate <= static_cast<double>(max_work))) return TOO_BIG;
    work_ = static_cast<int64_t>(estimate);
  } catch (const std::bad_alloc&) {
    return TOO_BIG;
  }
  if (budget != nullptr && !budget->fits(work_, planned_bytes())) return OVER_BUDGET;
  return FITS;
}

// The work of filling the kept cells, in distances taken, estimated from
// the walks of cells spread evenly over them.
double CA_ELLIPSE_TABLE::estimated_work() const {
  const int64_t total = offset_.back();
  if (total == 0) return 0.0;
  const int64_t spread = std::min<int64_t>(256, total);
  int64_t taken = 0;
  size_t row = 0;
  for (int64_t i = 0; i < spread; ++i) {
    const int64_t at = (2 * i + 1) * total / (2 * spread);
    while (offset_[row + 1] <= at) ++row;
    const double col = static_cast<double>(first_col_[row] + (at - offset_[row]));
    nearest_sample<true>(col, static_cast<double>(row), &taken);
  }
  return static_cast<double>(taken) / static_cast<double>(spread) * static_cast<double>(total);
}

// The memory the table keeps once its cells are filled, in bytes.
size_t CA_ELLIPSE_TABLE::planned_bytes() const {
  if (offset_.empty()) return 0;
  return static_cast<size_t>(offset_.back()) * sizeof(double) +
         first_col_.size() * (2 * sizeof(int32_t) + sizeof(int64_t)) +
         4 * static_cast<size_t>(count_) * sizeof(double);
}

bool CA_ELLIPSE_TABLE::reserve() {
  const size_t bytes = planned_bytes();
  if (all_tables_bytes.fetch_add(bytes) + bytes > max_all_tables_bytes) {
    all_tables_bytes -= bytes;
    return false;
  }
  bytes_ = bytes;
  try {
    values_.resize(static_cast<size_t>(offset_.back()));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void CA_ELLIPSE_TABLE::fill_row(size_t row) {
  double* out = values_.data() + offset_[row];
  const int32_t first = first_col_[row];
  for (int32_t i = 0; i < cols_[row]; ++i) {
    out[i] = nearest_sample<false>(first + i, static_cast<double>(row), nullptr);
  }
}

bool CA_ELLIPSE_TABLE::fill(CA_BUDGET* budget, CA_PROGRESS& report) {
  // Rows are handed out one at a time; the calling thread works too and
  // alone hears and answers the progress callback, after each row it fills
  // and once all are filled, whoever filled them (on a busy machine the
  // helpers may fill every row before this thread gets one). The table's
  // cells count down in proportion to the kept cells done.
  const int64_t kept_cells = offset_.back();
  if (kept_cells == 0) return true;
  const int64_t cells = int64_t{table_w_} * table_h_;
  auto rows = [this](int64_t first, int64_t last) {
    int64_t done = 0;
    for (int64_t row = first; row < last; ++row) {
      fill_row(static_cast<size_t>(row));
      done += cols_[static_cast<size_t>(row)];
    }
    return done;
  };
  auto between = [&](int64_t done) {
    return report.reached(static_cast<int>(cells - cells * done / kept_cells));
  };
  // Small tables are not worth waking the helpers for.
  CA_BUDGET* const helped = kept_cells >= 4096 ? budget : nullptr;
  if (!spread_over_helpers(helped, static_cast<int64_t>(first_col_.size()), 1, rows, between)) {
    return false;
  }
  return report.reached(0);
}

// ---- Sharing --------------------------------------------------------------

size_t CA_ELLIPSE_TABLE::all_tables_size() { return all_tables_bytes.load(); }

std::shared_ptr<const CA_ELLIPSE_TABLE> CA_ELLIPSE_TABLE::shared(double semi_a, double semi_b,
                                                                 double radius, double reach) {
  std::lock_guard<std::mutex> lock(shared_tables_mutex);
  for (const auto& entry : shared_tables) {
    std::shared_ptr<const CA_ELLIPSE_TABLE> t = entry.lock();
    if (t && t->same_shape(semi_a, semi_b, radius) && t->reach_ >= reach) return t;
  }
  return nullptr;
}

void CA_ELLIPSE_TABLE::share(const std::shared_ptr<const CA_ELLIPSE_TABLE>& table) {
  std::lock_guard<std::mutex> lock(shared_tables_mutex);
  shared_tables.erase(std::remove_if(shared_tables.begin(), shared_tables.end(),
                                     [](const std::weak_ptr<const CA_ELLIPSE_TABLE>& held) {
                                       return held.expired();
                                     }),
                      shared_tables.end());
  shared_tables.push_back(table);
}
