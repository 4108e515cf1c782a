// The row form of CA_POLYNOMIAL's pixel (contribute_row) and the cheap
// estimates of a pixel's place that rule pixels out before the exact
// distance.
//
// Sections: the estimated place; the estimated distance; the row.
#include "model/ca_polynomial.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "model/ca_curve_grid.h"
#include "model/ca_curve_search.h"
#include "model/ca_row_internal.h"

namespace {

// The columns every place from lo to hi (0 <= lo <= hi < 2^30) rounds to,
// halves upward, as round_half_up rounds them: first and last.
void rounded_columns(double lo, double hi, int& first, int& last) {
  const int whole_lo = static_cast<int>(lo);  // lo >= 0: its floor
  const int whole_hi = static_cast<int>(hi);
  first = whole_lo + (lo - whole_lo >= 0.5 ? 1 : 0);
  last = whole_hi + (hi - whole_hi >= 0.5 ? 1 : 0);
}

// The floor of v (|v| < 2^62) by a conversion.
int64_t whole_below(double v) {
  const int64_t toward_zero = static_cast<int64_t>(v);
  return static_cast<double>(toward_zero) > v ? toward_zero - 1 : toward_zero;
}

}  // namespace

// ---- The estimated place --------------------------------------------------

bool CA_POLYNOMIAL::estimate_place(int x, int y, double& q, double& v, double& err) const {
  // set_angle keeps turn_ in step; a copy keeps this safe to call from
  // several threads even if angle_rad was set some other way.
  CA_TURN turn = turn_;
  turn.follow(angle_rad);
  const double dx = x - cx;
  const double dy = y - cy;
  // The same rotation that distance reaches through acos, cos and sin.
  const double u = dx * turn.cos_a + dy * turn.sin_a;
  v = dy * turn.cos_a - dx * turn.sin_a;
  err = estimate_margin(std::fabs(dx) + std::fabs(dy));
  q = sample_mid + u;
  // Far out the estimate may straddle many columns: leave it to distance.
  return err < 0.25;
}

bool CA_POLYNOMIAL::clearly_off_band(int x, int y) const {
  if (curve_failed || samples == nullptr) return false;
  double q, v, err;
  if (!estimate_place(x, y, q, v, err)) return false;
  return off_band(q, v, err);
}

bool CA_POLYNOMIAL::off_band(double q, double v, double err) const {
  const double first = round_half_up(q - err);
  const double last = round_half_up(q + err);
  if (!(first <= last)) return false;  // not a number
  for (double k = first; k <= last; k += 1.0) {
    // A column outside the table leaves the pixel outside in distance too.
    if (k < 0.0 || k >= sample_count) continue;
    const double gap = std::fabs(v - samples[static_cast<int>(k)].value) - err;
    if (!(gap > radius)) return false;
  }
  return true;
}

bool CA_POLYNOMIAL::clearly_off_curve(int x, int y) const {
  if (curve_failed || samples == nullptr || !(radius > 0.0)) return false;
  double q, v, err;
  if (!estimate_place(x, y, q, v, err)) return false;
  const int near = tables->off_near_rows(q, v, err);
  if (near >= 0) return near != 0;
  return tables->off_row_tree(q, v, err);
}

// ---- The estimated distance ----------------------------------------------
//
// A pixel's TOCURVE distance R at its exact place x is min(best, the
// nearest candidate), best the distance to its own column's value and the
// candidates the covered points of the search's window on the pixel's side
// of their columns' values (as distance_below finds them). Its cheap
// estimate x' lies within err of x along and across, so within sqrt(2) err.
//
// The nearest covered point of all at x' lies at least as far as the
// grid's lower bound there (the grid's cell of x'), so at x at least that
// less sqrt(2) err; every candidate is a covered point, so R is at least
// the least of that and best. Any covered point c that is a candidate
// wherever x lies bounds R from above by its distance from x, within
// sqrt(2) err of its distance from x'; the corners of the cell name such
// points. Where the rules that make a point a candidate - the column x
// rounds to, and with it best and the window, and the rows on the pixel's
// side - are the same wherever in its margin x lies, or leave c a candidate
// all the same, the two bounds hold for R; their middle is the estimate and
// half their gap its margin. Where the cell's corners share their nearest
// point the two bounds meet but for the margins of the place.

namespace {

// d and margin for bounds lo .. hi on a distance, where the band reaches
// radius: false when they are too far apart to be worth it (or not
// numbers).
inline bool distance_within(double lo, double hi, double radius, double& d, double& margin) {
  if (lo >= radius) {
    d = HUGE_VAL;  // adds nothing
    margin = 0.0;
    return true;
  }
  if (!(hi - lo <= 0.25)) return false;
  d = 0.5 * (lo + hi);
  margin = 0.5 * (hi - lo) * (1.0 + 0x1p-40) + 0x1p-50 * (1.0 + hi);
  return true;
}

}  // namespace

// The rules that make a covered point (k, j) a candidate of the search
// wherever in its margin the exact place x lies.
struct CA_POLYNOMIAL::candidate_rules {
  const curve_sample* samples;
  int64_t idx;
  int64_t r;  // the window is at least this wide
  int64_t vi_lo, vi_hi;  // its first row is one of these
  double v_lo, v_hi;
  // In every such window, on the pixel's side of its column's value: rows
  // from the pixel's toward the value, vi .. vi + r; the other way, vi - r
  // .. vi; where the side may change within the margin, neither.
  bool operator()(int64_t k, int64_t j) const {
    if (k - idx > r || idx - k > r) return false;
    const double value = samples[k].value;
    if (v_hi < value) return j >= vi_hi && j <= vi_lo + r;
    if (v_lo >= value) return j >= vi_hi - r && j <= vi_lo;
    return false;
  }
};

inline bool CA_POLYNOMIAL::estimated_curve_distance(double q, double v, double err, int idx,
                                                    double& d, double& margin) const {
  // The fields this reads, once: d and margin may lie anywhere.
  const double rad = radius;
  const curve_sample* const columns = samples;
  const CA_CURVE_GRID* const nearest = grid.get();
  const double v_lo = v - err;
  const double v_hi = v + err;
  const double place = 1.4142135623730951 * err * (1.0 + 0x1p-40);
  const curve_sample& own = columns[idx];
  // Within its own column's stretch all over the margin: 0; partly: unknown.
  if (own.lower <= v_hi && v_lo <= own.upper) {
    if (!(own.lower <= v_lo && v_hi <= own.upper)) return false;
    d = 0.0;
    margin = 0.0;
    return true;
  }
  const double gap = std::fabs(v - own.value);
  if (!(gap < 1e15)) return false;  // a value that is not finite
  const double best_lo = std::max(0.0, gap - err);
  const double best_hi = gap + err;
  const double reach = std::min(std::min(rad, best_lo), static_cast<double>(sample_count));
  const candidate_rules candidate = {columns, idx, static_cast<int64_t>(reach),
                                     static_cast<int64_t>(v_lo), static_cast<int64_t>(v_hi),
                                     v_lo, v_hi};

  // The cell of x', from its corner (K, m). Where no covered point lies
  // near it, only the own column's value may come within radius; where it
  // is pure, its point is the nearest covered point of x'.
  const int64_t K = whole_below(q);
  const int64_t m = whole_below(v);
  int64_t k = 0, j = 0;
  const int flags = nearest->cell_flags(K, m, k, j);
  if ((flags & CA_CURVE_GRID::beyond) != 0) {
    const double lo = std::min(best_lo, nearest->beyond_reach() - place);
    if (lo >= rad) return distance_within(lo, lo, rad, d, margin);
  }
  if ((flags & CA_CURVE_GRID::pure) != 0) {
    const double dk = static_cast<double>(k) - q;
    const double dj = static_cast<double>(j) - v;
    const double e = std::sqrt(dk * dk + dj * dj);
    const double lo = std::min(best_lo, e * (1.0 - 0x1p-50) - place);
    if (lo >= rad) return distance_within(lo, lo, rad, d, margin);
    if (candidate(k, j)) {
      return distance_within(lo, std::min(best_hi, e * (1.0 + 0x1p-50) + place), rad, d, margin);
    }
  }
  return mixed_curve_distance(q, v, place, K, m, best_lo, best_hi, candidate, d, margin);
}

bool CA_POLYNOMIAL::mixed_curve_distance(double q, double v, double place, int64_t K, int64_t m,
                                         double best_lo, double best_hi,
                                         const candidate_rules& candidate, double& d,
                                         double& margin) const {
  const double rad = radius;
  const CA_CURVE_GRID* const nearest = grid.get();
  CA_CURVE_GRID::corner corners[4];
  if (!nearest->cell(K, m, corners)) return false;
  const double a = q - static_cast<double>(K);
  const double b = v - static_cast<double>(m);
  const double lower = nearest->lower_square(a, b, corners);
  const double lo = std::min(best_lo, std::sqrt(std::max(lower, 0.0)) - place);
  if (lo >= rad) return distance_within(lo, lo, rad, d, margin);
  // The corners' points that are candidates bound the distance from above.
  const int32_t reach2 = nearest->reach_square();
  double upper = HUGE_VAL;
  int64_t seen_k = INT64_MIN, seen_j = 0;
  for (int i = 0; i < 4; ++i) {
    const CA_CURVE_GRID::corner& c = corners[i];
    if (c.far(reach2)) continue;
    const int64_t ck = K + (i & 1) + c.along;
    const int64_t cj = m + (i >> 1) + c.across;
    if ((ck == seen_k && cj == seen_j) || !candidate(ck, cj)) continue;
    seen_k = ck;
    seen_j = cj;
    const double dk = static_cast<double>(ck) - q;
    const double dj = static_cast<double>(cj) - v;
    upper = std::min(upper, dk * dk + dj * dj);
  }
  return distance_within(lo, std::min(best_hi, std::sqrt(upper) * (1.0 + 0x1p-50) + place), rad,
                         d, margin);
}

// ---- The row --------------------------------------------------------------

double CA_POLYNOMIAL::contribute_row(int x, int y, int count, const CA_ROW_ACCUM& row) {
  // Without a curve, or in a mode outside the table, every distance comes
  // out as radius + 1, which adds nothing.
  if (curve_failed || samples == nullptr ||
      (distance_mode != CA_DISTANCE_TOFUNCTIONVALUE && distance_mode != CA_DISTANCE_TOCURVE)) {
    return 0.0;
  }
  // As contribute: the cheap estimate rules pixels out, the others get the
  // exact distance - or in TOFUNCTIONVALUE mode, where estimates will do,
  // the estimated place's distance with its margin. The estimate's rotation
  // is set up once for the row.
  CA_TURN turn = turn_;
  turn.follow(angle_rad);
  const double cos_a = turn.cos_a;
  const double sin_a = turn.sin_a;
  const double dy = y - cy;
  const bool to_curve = distance_mode == CA_DISTANCE_TOCURVE;
  const CA_CURVE_SEARCH& search = *tables;
  // The column of the nearest point found for the last pixel searched: its
  // neighbour's nearest point usually lies in or next to it.
  int near_column = -1;
  // The columns every estimated place of a run of pixels may round to, and
  // the rows its estimates lie within, widened by the margin: each pixel
  // estimates its place affinely along the row, so the places of a run lie
  // between those of its ends, and its margin is largest at the end farther
  // from the centre. False when the run's places may be too rough for the
  // checks below, or lie partly outside the table, which the pixels then
  // judge one by one. The bounds are worked out with the very operations
  // the pixels use, each of which only grows (or only shrinks) with its
  // operands, so every pixel's own figures lie within them.
  struct run_place {
    int k_first, k_last;
    double v_lo, v_hi;  // the rows across, without the margin
    double err;         // the largest margin
  };
  auto place_of_run = [&](int x0, int n, run_place& out) {
    const double dx0 = x0 - cx;
    const double dx1 = (x0 + n - 1) - cx;
    const double far = std::fmax(std::fabs(dx0), std::fabs(dx1)) + std::fabs(dy);
    const double err = estimate_margin(far);
    if (!(err < 0.25)) return false;
    const CA_SPAN q = affine_span(sample_mid + (dx0 * cos_a + dy * sin_a),
                                  sample_mid + (dx1 * cos_a + dy * sin_a), far + sample_mid);
    const CA_SPAN v = affine_span(dy * cos_a - dx0 * sin_a, dy * cos_a - dx1 * sin_a, far);
    const double lo = q.lo - err;
    const double hi = q.hi + err;
    if (!(lo >= 0.0 && hi < sample_count)) return false;
    rounded_columns(lo, hi, out.k_first, out.k_last);
    if (out.k_last >= sample_count) return false;
    out.v_lo = v.lo;
    out.v_hi = v.hi;
    out.err = err;
    return true;
  };
  if (to_curve) {
    const bool any_band = radius > 0.0;
    // The TOCURVE distance of a pixel as distance_below gives it for radius,
    // the search starting from near_column.
    auto curve_distance_at = [&](int px, int py, int* near_column) {
      double q, v;
      int idx;
      if (!exact_place(px, py, q, idx, v)) return radius + 1.0;
      return search.distance(q, idx, v, radius, near_column, grid.get());
    };
    // A run reaches the band unless every column its places may round to
    // keeps the run's rows, margin and all, outside its near rows: then
    // each pixel's own check below rules it out.
    auto reaches = [&](int x0, int n) {
      run_place run;
      if (!any_band || !place_of_run(x0, n, run)) return true;
      for (int k = run.k_first; k <= run.k_last; ++k) {
        const CA_CURVE_SEARCH::row_span& rows = search.near_rows(k);
        if (!(run.v_hi + run.err < rows.first || run.v_lo - run.err > rows.last)) return true;
      }
      return false;
    };
    // The pixels ruled out get +inf in place of a distance of at least
    // radius; where estimates will do, the others get the estimated place's
    // distance with its margin (from the grid), and otherwise the exact
    // distance.
    // Estimates of the distances come from the grid of nearest points,
    // where the row takes them.
    const bool estimates = grid != nullptr && any_band;
    return CA_ROW_FADE::within(*this, x, y, count, row, [&](int x0, int n, double* d,
                                                            double* margins) {
      const bool estimated = estimates && margins != nullptr;
      for (int i = 0; i < n; ++i) {
        const double dx = (x0 + i) - cx;
        // estimate_place, with the rotation set up above.
        const double q = sample_mid + (dx * cos_a + dy * sin_a);
        const double v = dy * cos_a - dx * sin_a;
        const double err = estimate_margin(std::fabs(dx) + std::fabs(dy));
        if (margins != nullptr) margins[i] = 0.0;
        d[i] = NAN;  // the exact distance, below
        if (!(err < 0.25) || !any_band) continue;
        // Most often every place within err rounds to one column of the
        // table: then off_near_rows needs only that column, and the
        // estimate of the distance too.
        const double lo = q - err;
        const double hi = q + err;
        if (lo >= 0.0 && hi < sample_count) {
          int k_lo, k_hi;
          rounded_columns(lo, hi, k_lo, k_hi);
          if (k_lo == k_hi && k_lo < sample_count) {
            const CA_CURVE_SEARCH::row_span& rows = search.near_rows(k_lo);
            if (v + err < rows.first || v - err > rows.last) {
              d[i] = HUGE_VAL;
            } else if (estimated && err < 0.01 && std::fabs(v) < 1e9 &&
                       !estimated_curve_distance(q, v, err, k_lo, d[i], margins[i])) {
              d[i] = NAN;
              margins[i] = 0.0;
            }
            continue;
          }
        }
        // Several columns, or ones outside the table: the general checks.
        const int near = search.off_near_rows(q, v, err);
        if (near >= 0 ? near != 0 : search.off_row_tree(q, v, err)) d[i] = HUGE_VAL;
      }
      for (int i = 0; i < n; ++i) {
        if (std::isnan(d[i])) d[i] = curve_distance_at(x0 + i, y, &near_column);
      }
      return margins != nullptr;
    }, reaches);
  }
  // A run reaches the band unless the curve's value in every column its
  // places may round to lies beyond radius of all the run's rows, margin
  // and all: then each pixel's own check below rules it out.
  auto reaches = [&](int x0, int n) {
    run_place run;
    if (!place_of_run(x0, n, run)) return true;
    for (int k = run.k_first; k <= run.k_last; ++k) {
      const double value = samples[k].value;
      const bool off = value < run.v_lo   ? (run.v_lo - value) - run.err > radius
                       : value > run.v_hi ? (value - run.v_hi) - run.err > radius
                                          : false;
      if (!off) return true;
    }
    return false;
  };
  return CA_ROW_FADE::within(*this, x, y, count, row, [&](int x0, int n, double* d, double* margins) {
    for (int i = 0; i < n; ++i) {
      const double dx = (x0 + i) - cx;
      // estimate_place, with the rotation set up above.
      const double q = sample_mid + (dx * cos_a + dy * sin_a);
      const double v = dy * cos_a - dx * sin_a;
      const double err = estimate_margin(std::fabs(dx) + std::fabs(dy));
      if (margins != nullptr) margins[i] = 0.0;
      d[i] = NAN;  // the exact distance, below
      if (!(err < 0.25)) continue;
      // Most often every place within err rounds to one column of the
      // table: then off_band needs only that column.
      const double lo = q - err;
      const double hi = q + err;
      int k = -1;
      if (lo >= 0.0 && hi < sample_count) {
        int k_lo, k_hi;
        rounded_columns(lo, hi, k_lo, k_hi);
        if (k_lo == k_hi && k_lo < sample_count) k = k_lo;
      }
      if (k < 0) {
        // Several columns, or ones outside the table: the general check.
        if (off_band(q, v, err)) d[i] = HUGE_VAL;
        continue;
      }
      // off_band for the one column; where not off, the exact distance lies
      // within err of the estimate's (and the roundings of both).
      const double value = samples[k].value;
      const double gap = std::fabs(v - value);
      if (gap - err > radius) {
        d[i] = HUGE_VAL;
        continue;
      }
      if (margins == nullptr) continue;
      const double margin = err * (1.0 + 0x1p-40) + (std::fabs(v) + std::fabs(value) + err) * 0x1p-50;
      if (!(margin < 0.25)) continue;  // also when not a number
      d[i] = gap;
      margins[i] = margin;
    }
    for (int i = 0; i < n; ++i) {
      if (std::isnan(d[i])) d[i] = distance_below(x0 + i, y, radius);
    }
    return margins != nullptr;
  }, reaches);
}
