// The row form of CA_POLYNOMIAL's pixel (contribute_row) and the cheap
// estimates of a pixel's place that rule pixels out before the exact
// distance.
//
// Sections: the estimated place; the row.
#include "model/ca_polynomial.h"

#include <cmath>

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
    // Every distance is exact: the nearest point's or, for a pixel ruled
    // out, +inf in place of one of at least radius. (The fade then adds no
    // slack, as for any type without estimates.)
    const bool any_band = radius > 0.0;
    // The TOCURVE distance of a pixel as distance_below gives it for radius,
    // the search starting from near_column and spared by the envelope
    // where it can be. The place the envelope knows the pixel by is the
    // cheap rotation's, which along an axis that runs along the rows is dx
    // and dy.
    auto curve_distance_at = [&](int px, int py, int* near_column,
                                 const CA_CURVE_SEARCH::row_envelope* env) {
      double q, v;
      int idx;
      if (!exact_place(px, py, q, idx, v)) return radius + 1.0;
      return search.distance(q, idx, v, radius, near_column, env, sample_mid + (px - cx),
                             py - cy);
    };
    // Looked up when the first pixel of the run is searched.
    const CA_CURVE_SEARCH::row_envelope* envelope = nullptr;
    bool envelope_tried = false;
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
    return CA_ROW_FADE::within(*this, x, y, count, row, [&](int x0, int n, double* d, double*) {
      for (int i = 0; i < n; ++i) {
        const double dx = (x0 + i) - cx;
        // estimate_place, with the rotation set up above.
        const double q = sample_mid + (dx * cos_a + dy * sin_a);
        const double v = dy * cos_a - dx * sin_a;
        const double err = estimate_margin(std::fabs(dx) + std::fabs(dy));
        d[i] = NAN;  // the exact distance, below
        if (!(err < 0.25) || !any_band) continue;
        // Most often every place within err rounds to one column of the
        // table: then off_near_rows needs only that column.
        const double lo = q - err;
        const double hi = q + err;
        if (lo >= 0.0 && hi < sample_count) {
          int k_lo, k_hi;
          rounded_columns(lo, hi, k_lo, k_hi);
          if (k_lo == k_hi && k_lo < sample_count) {
            const CA_CURVE_SEARCH::row_span& rows = search.near_rows(k_lo);
            if (v + err < rows.first || v - err > rows.last) d[i] = HUGE_VAL;
            continue;
          }
        }
        // Several columns, or ones outside the table: the general checks.
        const int near = search.off_near_rows(q, v, err);
        if (near >= 0 ? near != 0 : search.off_row_tree(q, v, err)) d[i] = HUGE_VAL;
      }
      for (int i = 0; i < n; ++i) {
        if (!std::isnan(d[i])) continue;
        if (!envelope_tried) {
          envelope_tried = true;
          envelope = search.envelope_for(x, count, y, cx, cy, angle_rad, sample_mid,
                                         samples_stamp, cached_w);
        }
        d[i] = curve_distance_at(x0 + i, y, &near_column, envelope);
      }
      return false;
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
