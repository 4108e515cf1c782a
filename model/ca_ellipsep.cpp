#include "model/ca_ellipsep.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "model/ca_row_internal.h"
#include "model/ca_text.h"

struct ellipse_cells {
  double semi_a = 0.0;  // the shape the cells belong to
  double semi_b = 0.0;
  double radius = 0.0;
  double reach = 0.0;   // cells that pixels this far from the centre read are kept
  int32_t table_w = 0;
  int32_t table_h = 0;
  int count = 0;        // outline samples
  double margin = 0.0;  // of cell_beyond_band's estimate
  std::vector<double> xs, ys;  // the samples
  std::vector<double> cs, sn;  // cosine and sine of each sample's angle
  double step = 0.0;           // angle between samples
  int safe_last = -1;          // the last sample whose angle is safely below a right angle
  std::vector<int32_t> first_col, cols;  // per kept row
  std::vector<int64_t> offset;           // per kept row, and the total at the end
  std::vector<double> values;
  size_t bytes = 0;     // counted against the bound on all tables together
  int64_t work = 0;     // the estimated distances of filling the kept cells

  ~ellipse_cells();
  double kept(int col, int row) const;
};

namespace {

// Memory held by every table alive, against max_all_tables_bytes.
std::atomic<size_t> all_tables_bytes{0};

// Tables alive, for sharing between ellipses of the same shape.
std::mutex shared_tables_mutex;
std::vector<std::weak_ptr<const ellipse_cells>> shared_tables;

// Distance from (col, row) to the nearest of the outline samples of t (a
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
double nearest_sample(double col, double row, const ellipse_cells& t, int64_t* evaluations) {
  const double* xs = t.xs.data();
  const double* ys = t.ys.data();
  const int count = t.count;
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
  const double a = t.semi_a;
  const double b = t.semi_b;
  const double along = a * col;
  const double across = -b * row;
  const double twist = b * b - a * a;
  const double big = std::max(std::fabs(a), std::fabs(b));
  const double rho = std::sqrt(col * col + row * row);
  const double reach = rho + big + 1.0;
  const double need = 64.0 * u * reach * reach / t.step +
                      8.0 * u * (std::fabs(along) + std::fabs(across) + std::fabs(twist));
  const double slack = 1e-15;  // sine and cosine are within a unit in the last place
  // True when the computed distances fall strictly all the way from sample
  // from to sample to.
  auto falls_along = [&](int from, int to) {
    const int lo = std::min(from, to);
    const int hi = std::max(from, to);
    if (hi > t.safe_last) return false;
    const double s0 = t.sn[lo] - slack, s1 = t.sn[hi] + slack;
    const double c0 = t.cs[hi] - slack, c1 = t.cs[lo] + slack;
    const double p_lo = std::min(t.sn[lo] * t.cs[lo], t.sn[hi] * t.cs[hi]) - slack;
    const double p_hi = t.sn[lo] <= t.cs[lo] + 1e-12 && t.sn[hi] + 1e-12 >= t.cs[hi]
                            ? 0.5
                            : std::max(t.sn[lo] * t.cs[lo], t.sn[hi] * t.cs[hi]) + slack;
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

// x as a column number in lo .. hi; a value that is not a number gives
// fallback.
int32_t column_in(double x, int32_t lo, int32_t hi, int32_t fallback) {
  if (std::isnan(x)) return fallback;
  if (x <= lo) return lo;
  if (x >= hi) return hi;
  return static_cast<int32_t>(x);
}

// The columns of row that may hold a cell within the band (found through
// the same estimates as cell_beyond_band, widened by two cells) and that a
// pixel within reach of the centre can read; first > last when none.
void row_columns(const ellipse_cells& t, int32_t row, int32_t& first, int32_t& last) {
  const double a = std::fabs(t.semi_a);
  const double b = std::fabs(t.semi_b);
  const double big = std::max(a, b);
  const double small = std::min(a, b);
  const double near = t.radius + t.margin;  // farther than this is beyond the band
  const double r = row;
  first = 0;
  last = t.table_w - 1;
  if (!(near >= 0.0)) {
    first = 1;
    last = 0;
    return;
  }
  // A pixel reads the cell nearest to its place, at most half a cell away
  // along each axis; one cell of room is plenty.
  const double reach = t.reach + 1.0;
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

// Lays out the kept rows of t for its reach; false when there are more
// cells than may be kept.
bool lay_out(ellipse_cells& t) {
  t.first_col.clear();
  t.cols.clear();
  t.offset.clear();
  int64_t total = 0;
  for (int32_t row = 0; row < t.table_h; ++row) {
    int32_t first = 0;
    int32_t last = -1;
    row_columns(t, row, first, last);
    const int32_t n = last >= first ? last - first + 1 : 0;
    if (n == 0 && static_cast<double>(row) > t.reach + 2.0) break;  // no later row reaches
    t.first_col.push_back(first);
    t.cols.push_back(n);
    t.offset.push_back(total);
    total += n;
    if (total > CA_ELLIPSEP::max_kept_cells) return false;
  }
  t.offset.push_back(total);
  return true;
}

// The work of filling t's kept cells, in distances taken, estimated from
// the walks of cells spread evenly over them.
double estimated_work(const ellipse_cells& t) {
  const int64_t total = t.offset.back();
  if (total == 0) return 0.0;
  const int64_t spread = std::min<int64_t>(256, total);
  int64_t taken = 0;
  size_t row = 0;
  for (int64_t i = 0; i < spread; ++i) {
    const int64_t at = (2 * i + 1) * total / (2 * spread);
    while (t.offset[row + 1] <= at) ++row;
    const double col = static_cast<double>(t.first_col[row] + (at - t.offset[row]));
    nearest_sample<true>(col, static_cast<double>(row), t, &taken);
  }
  return static_cast<double>(taken) / static_cast<double>(spread) * static_cast<double>(total);
}

// The memory t keeps once its cells are filled, in bytes.
size_t table_bytes(const ellipse_cells& t) {
  return static_cast<size_t>(t.offset.back()) * sizeof(double) +
         t.first_col.size() * (2 * sizeof(int32_t) + sizeof(int64_t)) +
         4 * static_cast<size_t>(t.count) * sizeof(double);
}

void fill_row(ellipse_cells& t, size_t row) {
  double* out = t.values.data() + t.offset[row];
  const int32_t first = t.first_col[row];
  for (int32_t i = 0; i < t.cols[row]; ++i) {
    out[i] = nearest_sample<false>(first + i, static_cast<double>(row), t, nullptr);
  }
}

}  // namespace

ellipse_cells::~ellipse_cells() { all_tables_bytes -= bytes; }

double ellipse_cells::kept(int col, int row) const {
  if (row < 0 || static_cast<size_t>(row) >= first_col.size()) return NAN;
  const int32_t at = col - first_col[row];
  if (at < 0 || at >= cols[row]) return NAN;
  return values[offset[row] + at];
}

size_t CA_ELLIPSEP::all_tables_size() { return all_tables_bytes.load(); }

CA_ELLIPSEP::CA_ELLIPSEP() = default;

CA_ELLIPSEP::~CA_ELLIPSEP() = default;

void CA_ELLIPSEP::drop_table() {
  table.reset();
  table_w = 0;
  table_h = 0;
  table_failed = true;
  over_budget = false;
}

void CA_ELLIPSEP::refuse_for_budget(int64_t work, size_t bytes) {
  drop_table();
  over_budget = true;
  wanted_work = work;
  wanted_bytes = bytes;
}

bool CA_ELLIPSEP::take_from_budget(const ellipse_cells& cells) {
  if (budget == nullptr) return true;
  try {
    return budget->take(&cells, cells.work, cells.bytes);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool CA_ELLIPSEP::prepare(int width, int height, progress_callback progress, double interval_ms,
                          int index) {
  if (!needs_update(width, height)) {
    // Nothing changed. Within a budget the table is counted all the same,
    // and made anew when it no longer fits (perhaps smaller) or when a table
    // refused for want of room would fit now; a table refused for its own
    // limits stays refused.
    if (budget == nullptr) return true;
    if (table != nullptr) {
      if (take_from_budget(*table)) return true;
    } else if (!over_budget || !budget->fits(wanted_work, wanted_bytes)) {
      return true;
    }
  }
  place_ellipse(width, height);
  radius = width * size;
  bound = radius + (std::fabs(semi_b) >= std::fabs(semi_a) ? semi_b : semi_a);

  // How far from the centre the canvas's pixels lie: the farthest corner.
  // Tables are built for the whole canvas's diagonal where they can be, so
  // that moving the ellipse within the canvas keeps its table.
  double farthest = 0.0;
  for (const double x : {0.0, width - 1.0}) {
    for (const double y : {0.0, height - 1.0}) {
      farthest = std::max(farthest, std::hypot(x - cx, y - cy));
    }
  }
  const double diagonal = std::hypot(width - 1.0, height - 1.0);
  const double needed_reach = std::min(bound, farthest);
  const double wanted_reach = std::min(bound, std::max(farthest, diagonal));

  if (semi_a == prev_a && semi_b == prev_b && radius == prev_radius && !table_failed &&
      table != nullptr && table->reach >= needed_reach && take_from_budget(*table)) {
    return true;
  }
  prev_a = semi_a;
  prev_b = semi_b;
  prev_radius = radius;
  table.reset();
  over_budget = false;

  // About one pixel of outline per sample; count samples cover a quarter.
  const double step = 2.0 / (semi_a + semi_b);
  const double samples_wanted = std::ceil(CA_PI / (2.0 * step));
  const double w_wanted = std::ceil(std::fabs(semi_a) + std::fabs(radius));
  const double h_wanted = std::ceil(std::fabs(semi_b) + std::fabs(radius));
  // The sizes are checked as doubles, before anything becomes an integer:
  // absurd or non-finite half-axes and band widths fail here (NaN fails
  // every comparison), as do negative sizes that leave no outline at all.
  if (!(samples_wanted >= 1.0 && samples_wanted <= max_samples) ||
      !(w_wanted >= 1.0 && h_wanted >= 1.0 &&
        w_wanted * h_wanted <= static_cast<double>(max_table_cells))) {
    drop_table();
    return true;
  }
  const int count = static_cast<int>(samples_wanted);
  table_w = static_cast<int32_t>(w_wanted);
  table_h = static_cast<int32_t>(h_wanted);
  const int64_t cells = int64_t{table_w} * table_h;
  table_failed = false;

  // The progress count: every cell of the table and every sample.
  int remaining = static_cast<int>(cells + count);
  auto t0 = std::chrono::steady_clock::now();
  if (progress != nullptr) progress(remaining, type, index);
  auto interval_passed = [&]() {
    const std::chrono::duration<double, std::milli> waited =
        std::chrono::steady_clock::now() - t0;
    return waited.count() >= interval_ms;
  };
  // A stop leaves nothing behind and forgets the shape, so the next
  // preparation builds the table anew.
  auto stopped = [&]() {
    dirty = true;
    prev_a = prev_b = prev_radius = 0.0;
    drop_table();
    return false;
  };
  auto unobtainable = [&]() {
    drop_table();
    return true;
  };

  // Another ellipse of the same shape may hold the cells already: then the
  // work is done at once, and reported as such.
  {
    std::shared_ptr<const ellipse_cells> held;
    {
      std::lock_guard<std::mutex> lock(shared_tables_mutex);
      for (const auto& entry : shared_tables) {
        std::shared_ptr<const ellipse_cells> t = entry.lock();
        if (t && t->semi_a == semi_a && t->semi_b == semi_b && t->radius == radius &&
            t->reach >= needed_reach) {
          held = std::move(t);
          break;
        }
      }
    }
    // One that does not fit in what is left of the budget may still leave
    // room for cells of a smaller reach, worked out below.
    if (held != nullptr && take_from_budget(*held)) {
      if (progress != nullptr && interval_passed() && !progress(0, type, index)) {
        return stopped();
      }
      table = std::move(held);
      return true;
    }
  }

  std::shared_ptr<ellipse_cells> t;
  try {
    t = std::make_shared<ellipse_cells>();
    t->xs.resize(count);
    t->ys.resize(count);
    t->cs.resize(count);
    t->sn.resize(count);
  } catch (const std::bad_alloc&) {
    return unobtainable();
  }
  t->semi_a = semi_a;
  t->semi_b = semi_b;
  t->radius = radius;
  t->table_w = table_w;
  t->table_h = table_h;
  t->count = count;
  t->step = step;
  t->margin = 1e-6 * (std::max(std::fabs(semi_a), std::fabs(semi_b)) + std::fabs(radius) +
                      table_w + table_h + 1.0);
  for (int k = 0; k < count; ++k) {
    const double at = k * step;
    t->cs[k] = std::cos(at);
    t->sn[k] = std::sin(at);
    t->xs[k] = t->cs[k] * semi_a;
    t->ys[k] = t->sn[k] * semi_b;
    if (at <= CA_PI / 2 - 1e-9) t->safe_last = k;
    --remaining;
    if (progress != nullptr && (k + 1) % 256 == 0 && interval_passed()) {
      if (!progress(remaining, type, index)) return stopped();
      t0 = std::chrono::steady_clock::now();
    }
  }

  // Which cells to keep, and whether working them out is within bounds:
  // for the whole diagonal if possible, else for this place on the canvas.
  // A table within its own limits may still find the document's budget
  // spent by the ellipses before it.
  enum PLAN { FITS, OVER_BUDGET, TOO_BIG };
  auto plan = [&](double reach) {
    t->reach = reach;
    if (!lay_out(*t)) return TOO_BIG;
    const double work = estimated_work(*t);
    if (!(work <= static_cast<double>(max_work))) return TOO_BIG;
    t->work = static_cast<int64_t>(work);
    if (budget != nullptr && !budget->fits(t->work, table_bytes(*t))) return OVER_BUDGET;
    return FITS;
  };
  PLAN planned = TOO_BIG;
  try {
    planned = plan(wanted_reach);
    if (planned != FITS && needed_reach < wanted_reach) planned = plan(needed_reach);
  } catch (const std::bad_alloc&) {
    planned = TOO_BIG;
  }
  if (planned == OVER_BUDGET) {
    refuse_for_budget(t->work, table_bytes(*t));
    return true;
  }
  if (planned != FITS) return unobtainable();
  if (plan_only) {
    dirty = true;
    prev_a = prev_b = prev_radius = 0.0;
    return true;
  }
  const int64_t kept = t->offset.back();
  const size_t bytes = table_bytes(*t);
  if (all_tables_bytes.fetch_add(bytes) + bytes > max_all_tables_bytes) {
    all_tables_bytes -= bytes;
    return unobtainable();
  }
  t->bytes = bytes;
  try {
    t->values.resize(static_cast<size_t>(kept));
  } catch (const std::bad_alloc&) {
    return unobtainable();
  }

  // Rows are handed out one at a time to every core; this thread works too
  // and alone hears and answers the progress callback: after each row it
  // fills, and once all are filled, whoever filled them (on a busy machine
  // the helpers may fill every row before this thread gets one).
  const size_t rows = t->first_col.size();
  std::atomic<size_t> next_row{0};
  std::atomic<int64_t> cells_done{0};
  std::atomic<bool> stop{false};
  auto work = [&]() {
    while (!stop.load(std::memory_order_relaxed)) {
      const size_t row = next_row.fetch_add(1);
      if (row >= rows) break;
      fill_row(*t, row);
      cells_done += t->cols[row];
    }
  };
  std::vector<std::thread> helpers;
  if (kept >= 4096) {
    const unsigned cores = std::thread::hardware_concurrency();
    for (unsigned i = 1; i < cores && i < 64; ++i) {
      try {
        helpers.emplace_back(work);
      } catch (...) {
        break;  // fewer helpers: the same cells, only later
      }
    }
  }
  bool was_stopped = false;
  int reported = remaining;
  for (;;) {
    const size_t row = next_row.fetch_add(1);
    if (row >= rows) break;
    fill_row(*t, row);
    cells_done += t->cols[row];
    if (progress != nullptr && kept > 0 && interval_passed()) {
      // The table's cells count down in proportion to the kept cells done.
      const int64_t done = cells_done.load();
      remaining = static_cast<int>(cells - cells * done / kept);
      if (remaining < reported) {
        reported = remaining;
        if (!progress(remaining, type, index)) {
          was_stopped = true;
          stop = true;
          break;
        }
        t0 = std::chrono::steady_clock::now();
      }
    }
  }
  for (std::thread& helper : helpers) helper.join();
  if (!was_stopped && progress != nullptr && kept > 0 && reported > 0 && interval_passed()) {
    was_stopped = !progress(0, type, index);
  }
  if (was_stopped) return stopped();
  // It fitted when planned, and nothing was taken since.
  if (!take_from_budget(*t)) return unobtainable();

  table = t;
  std::lock_guard<std::mutex> lock(shared_tables_mutex);
  shared_tables.erase(std::remove_if(shared_tables.begin(), shared_tables.end(),
                                     [](const std::weak_ptr<const ellipse_cells>& held) {
                                       return held.expired();
                                     }),
                      shared_tables.end());
  shared_tables.push_back(table);
  return true;
}

bool CA_ELLIPSEP::cell_beyond_band(double col, double row) const {
  const double a = std::fabs(semi_a);
  const double b = std::fabs(semi_b);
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
  return at_least > radius + table->margin;
}

double CA_ELLIPSEP::cell(int col, int row) const {
  const double value = table->kept(col, row);
  if (!std::isnan(value)) return value;
  return nearest_sample<false>(col, row, *table, nullptr);
}

bool CA_ELLIPSEP::cell_of(int x, int y, int& iu, int& iv) const {
  const double dx = x - cx;
  const double dy = y - cy;
  const double d = std::sqrt(dx * dx + dy * dy);
  if (bound < d) return false;
  double u = 0.0;
  double v = 0.0;
  if (d != 0.0) {
    double theta = direction_of(dx, dy, d) - angle_rad;
    if (theta < 0.0) theta += CA_TWO_PI;
    u = std::fabs(std::cos(theta) * d);
    v = std::fabs(std::sin(theta) * d);
  }
  // Written so that a coordinate that is not a number also falls outside.
  if (!(std::ceil(u) < table_w) || !(std::ceil(v) < table_h)) return false;
  iu = static_cast<int>(round_half_up(u));
  iv = static_cast<int>(round_half_up(v));
  return true;
}

double CA_ELLIPSEP::distance(int x, int y) {
  if (table_failed || table == nullptr) return radius + 1.0;
  int iu = 0;
  int iv = 0;
  if (!cell_of(x, y, iu, iv)) return radius + 1.0;
  return cell(iu, iv);
}

void CA_ELLIPSEP::contribute(int x, int y, CA_ACCUM& acc) {
  if (table_failed || table == nullptr) return;
  // A pixel whose cell lies beyond the band on the ring between the
  // half-axes is ruled out from its distance to the centre alone: a cell
  // lies within a pixel of the pixel's own distance.
  const double dx = x - cx;
  const double dy = y - cy;
  const double d = std::sqrt(dx * dx + dy * dy);
  const double big = std::max(std::fabs(semi_a), std::fabs(semi_b));
  const double small = std::min(std::fabs(semi_a), std::fabs(semi_b));
  const double slack = radius + table->margin + 1.0;
  if (d - big > slack || small - d > slack) return;
  int iu = 0;
  int iv = 0;
  if (!cell_of(x, y, iu, iv)) return;
  double distance = table->kept(iu, iv);
  if (std::isnan(distance)) {
    // Cells no pixel of the canvas reads are not kept, nor are cells beyond
    // the band; only the latter come here in a render.
    if (cell_beyond_band(iu, iv)) return;
    distance = cell(iu, iv);
  }
  // The weight of CA_POINT::contribute.
  if (!(radius >= distance) || distance == radius) return;
  const double q = distance / radius;
  const double f = exponent == 1.0 ? q : std::pow(q, exponent);
  add_weighted(acc, (1.0 - f) * strength);
}

namespace {

// The cell index that every place from lo to hi (0 <= lo <= hi) rounds to,
// halves upward, and the ceiling they share, when they all agree and lie
// within reach of an int; false otherwise.
bool one_cell(double lo, double hi, int& index, int& ceiling) {
  if (!(hi < 1073741824.0)) return false;  // also when not a number
  const int whole = static_cast<int>(lo);  // lo >= 0: its floor
  if (!(lo > whole) || static_cast<int>(hi) != whole) return false;  // a whole number between
  // Both fractions are exact: they lie in [0, 1) of one unit.
  const bool up = lo - whole >= 0.5;
  if (up != (hi - whole >= 0.5)) return false;
  index = whole + (up ? 1 : 0);
  ceiling = whole + 1;
  return true;
}

}  // namespace

bool CA_ELLIPSEP::cell_near(int x, int y, double cos_a, double sin_a, int& iu, int& iv) const {
  const double dx = x - cx;
  const double dy = y - cy;
  const double d = std::sqrt(dx * dx + dy * dy);
  if (bound < d) return false;
  // The pixel's place in the ellipse's own frame by the cheap rotation lies
  // within err of the exact one; where every place within err rounds to the
  // same cell, that is the exact place's cell.
  const double err = estimate_margin(std::fabs(dx) + std::fabs(dy));
  const double u = std::fabs(dx * cos_a + dy * sin_a);
  const double v = std::fabs(dy * cos_a - dx * sin_a);
  int ceil_u = 0;
  int ceil_v = 0;
  if (one_cell(std::max(0.0, u - err), u + err, iu, ceil_u) &&
      one_cell(std::max(0.0, v - err), v + err, iv, ceil_v)) {
    return ceil_u < table_w && ceil_v < table_h;
  }
  return cell_of(x, y, iu, iv);  // too near a cell's edge, or not a number
}

double CA_ELLIPSEP::contribute_row(int x, int y, int count, const CA_ROW_ACCUM& row) {
  if (table_failed || table == nullptr) return 0.0;
  turn.follow(angle_rad);
  const double cos_a = turn.cos_a;
  const double sin_a = turn.sin_a;
  const double big = std::max(std::fabs(semi_a), std::fabs(semi_b));
  const double small = std::min(std::fabs(semi_a), std::fabs(semi_b));
  const double slack = radius + table->margin + 1.0;
  const double dy = y - cy;
  const ellipse_cells& cells = *table;
  const double a = std::fabs(semi_a);
  const double b = std::fabs(semi_b);
  const double beyond = radius + table->margin;
  // A run reaches the ring unless every pixel of it is ruled out below:
  // all of them by the distance to the centre, or every cell any of them
  // can read beyond the band as cell_beyond_band judges it (a kept cell
  // beyond the band holds a distance of more than radius, which adds
  // nothing either). A pixel's place in the ellipse's frame is affine along
  // the row and lies within the margin of the estimate, and it reads a cell
  // it rounds to: the cells of the run lie within the box below, whose
  // nearest and farthest corners bound what each of the checks computes
  // for any cell of it (each only grows, or only shrinks, with a cell's
  // coordinates).
  auto reaches = [&](int x0, int n) {
    double least, most;
    centre_span(cx, x0, n, cy - static_cast<double>(y), least, most);
    if (least - big > slack || small - most > slack) return false;
    const CA_TURNED_RUN run = turned_run(x0, n, cx, dy, cos_a, sin_a);
    const CA_SPAN& along = run.along;
    const CA_SPAN& across = run.across;
    const double err = run.err;
    const double u_most = std::fmax(std::fabs(along.lo), std::fabs(along.hi)) + err;
    const double v_most = std::fmax(std::fabs(across.lo), std::fabs(across.hi)) + err;
    if (!(u_most < 1e15 && v_most < 1e15)) return true;  // also when not a number
    const double col_lo = std::fmax(0.0, std::floor(least_size(along) - err) - 1.0);
    const double row_lo = std::fmax(0.0, std::floor(least_size(across) - err) - 1.0);
    const double col_hi = std::ceil(u_most) + 1.0;
    const double row_hi = std::ceil(v_most) + 1.0;
    const double rho_lo = std::sqrt(col_lo * col_lo + row_lo * row_lo);
    const double rho_hi = std::sqrt(col_hi * col_hi + row_hi * row_hi);
    if (rho_lo - big > beyond || small - rho_hi > beyond) return false;
    const double norm_lo = std::sqrt((col_lo / a) * (col_lo / a) + (row_lo / b) * (row_lo / b));
    const double norm_hi = std::sqrt((col_hi / a) * (col_hi / a) + (row_hi / b) * (row_hi / b));
    if (!(norm_hi < 1e100)) return true;
    if (norm_lo >= 1.0 && small * (norm_lo - 1.0) > beyond) return false;
    if (norm_hi <= 1.0 && small * (1.0 - norm_hi) > beyond) return false;
    return true;
  };
  return CA_ROW_FADE::within(*this, x, y, count, row, [&](int x0, int n, double* d, double*) {
    // As contribute: a distance that adds nothing for the pixels ruled out.
    // Every distance is exact.
    for (int i = 0; i < n; ++i) {
      const double dx = (x0 + i) - cx;
      const double centre = std::sqrt(dx * dx + dy * dy);
      d[i] = centre - big > slack || small - centre > slack ? HUGE_VAL : 0.0;
    }
    for (int i = 0; i < n; ++i) {
      if (d[i] != 0.0) continue;
      int iu = 0;
      int iv = 0;
      if (!cell_near(x0 + i, y, cos_a, sin_a, iu, iv)) {
        d[i] = HUGE_VAL;
        continue;
      }
      double distance = cells.kept(iu, iv);
      if (std::isnan(distance)) {
        distance = cell_beyond_band(iu, iv) ? HUGE_VAL : cell(iu, iv);
      }
      d[i] = distance;
    }
    return false;
  }, reaches);
}

std::string CA_ELLIPSEP::describe() {
  const std::string head = CA_POINT::describe();
  return build_text(
      [&](std::ostream& os) { os << head << " " << (table_failed ? "(!)" : "."); });
}
