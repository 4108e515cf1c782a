#include "model/ca_ellipsep.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "model/ca_progress.h"
#include "model/ca_text.h"

namespace {

// Distance from (col, row) to the nearest of the count outline samples xs,
// ys (a quarter outline in order), found by a walk from the best of three
// seeds along the samples while they come closer.
double nearest_sample(double col, double row, const double* xs, const double* ys, int count) {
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

  int direction = 0;
  if (k == last) {
    direction = -1;
  } else if (k == 0) {
    direction = 1;
  } else {
    const double dn = dist(k + 1);
    const double dp = dist(k - 1);
    if (dn < dp && dn < d0) {
      direction = 1;
    } else if (dp < dn && dp < d0) {
      direction = -1;
    }
  }
  while (direction != 0) {
    k += direction;
    if (k < 0 || k >= count) break;
    const double dk = dist(k);
    if (!(dk < best)) break;
    best = dk;
  }
  return best;
}

}  // namespace

CA_ELLIPSEP::CA_ELLIPSEP() = default;

CA_ELLIPSEP::~CA_ELLIPSEP() { delete[] table; }

void CA_ELLIPSEP::drop_table() {
  delete[] table;
  table = nullptr;
  table_w = 0;
  table_h = 0;
  table_failed = true;
}

bool CA_ELLIPSEP::prepare(int width, int height, progress_callback progress, double interval_ms,
                          int index) {
  if (!needs_update(width, height)) return true;
  place_ellipse(width, height);
  radius = width * size;
  bound = radius + (std::fabs(semi_b) >= std::fabs(semi_a) ? semi_b : semi_a);
  if (semi_a == prev_a && semi_b == prev_b && radius == prev_radius && !table_failed &&
      table != nullptr) {
    return true;
  }
  prev_a = semi_a;
  prev_b = semi_b;
  prev_radius = radius;

  // About one pixel of outline per sample; count samples cover a quarter.
  const double step = 2.0 / (semi_a + semi_b);
  const double samples_wanted = std::ceil(CA_PI / (2.0 * step));
  const double w_wanted = std::ceil(std::fabs(semi_a) + std::fabs(radius));
  const double h_wanted = std::ceil(std::fabs(semi_b) + std::fabs(radius));
  // The sizes are checked as doubles, before anything becomes an integer:
  // absurd or non-finite half-axes and band widths fail here (NaN fails
  // every comparison), as do negative sizes that leave no outline at all.
  if (!(samples_wanted >= 1.0 && samples_wanted <= max_samples) ||
      !(w_wanted >= 1.0 && h_wanted >= 1.0 && w_wanted * h_wanted <= max_table_cells) ||
      !(w_wanted * h_wanted * samples_wanted <= static_cast<double>(max_work))) {
    drop_table();
    return true;
  }
  const int count = static_cast<int>(samples_wanted);
  table_w = static_cast<int32_t>(w_wanted);
  table_h = static_cast<int32_t>(h_wanted);
  const int cells = table_w * table_h;

  CA_PROGRESS report(progress, interval_ms, type, index, cells + count);
  // A stop leaves nothing behind and forgets the shape, so the next
  // preparation builds the table anew.
  auto stopped = [&]() {
    dirty = true;
    prev_a = prev_b = prev_radius = 0.0;
    drop_table();
    return false;
  };

  table_failed = false;
  std::unique_ptr<double[]> xs(new (std::nothrow) double[count]);
  std::unique_ptr<double[]> ys(new (std::nothrow) double[count]);
  if (!xs || !ys) {
    drop_table();
    return true;
  }
  for (int k = 0; k < count; ++k) {
    const double t = k * step;
    xs[k] = std::cos(t) * semi_a;
    ys[k] = std::sin(t) * semi_b;
    if (!report.step()) return stopped();
  }

  delete[] table;
  table = new (std::nothrow) double[cells];
  if (table == nullptr) {
    drop_table();
    return true;
  }
  for (int row = 0; row < table_h; ++row) {
    for (int col = 0; col < table_w; ++col) {
      table[row * table_w + col] = nearest_sample(col, row, xs.get(), ys.get(), count);
      if (!report.step()) return stopped();
    }
  }
  return true;
}

void CA_ELLIPSEP::contribute(int x, int y, CA_ACCUM& acc) {
  if (clearly_off_band(x, y)) return;
  CA_POINT::contribute(x, y, acc);
}

bool CA_ELLIPSEP::clearly_off_band(int x, int y) {
  if (table_failed || table == nullptr) return false;
  turn.follow(angle_rad);
  const double dx = x - cx;
  const double dy = y - cy;
  const double err = estimate_margin(std::fabs(dx) + std::fabs(dy));
  // Far out the estimate may straddle many cells: leave it to distance.
  if (!(err < 0.25)) return false;
  const double u = std::fabs(dx * turn.cos_a + dy * turn.sin_a);
  const double v = std::fabs(dy * turn.cos_a - dx * turn.sin_a);
  const double u_first = round_half_up(std::max(0.0, u - err));
  const double u_last = round_half_up(u + err);
  const double v_first = round_half_up(std::max(0.0, v - err));
  const double v_last = round_half_up(v + err);
  if (!(u_first <= u_last && v_first <= v_last)) return false;  // not a number
  for (double iv = v_first; iv <= v_last; iv += 1.0) {
    for (double iu = u_first; iu <= u_last; iu += 1.0) {
      // A cell past the table's end means the pixel is outside in distance too.
      if (iu >= table_w || iv >= table_h) continue;
      const double cell = table[static_cast<int>(iv) * table_w + static_cast<int>(iu)];
      if (!(cell > radius)) return false;
    }
  }
  return true;
}

double CA_ELLIPSEP::distance(int x, int y) {
  if (table_failed || table == nullptr) return radius + 1.0;
  const double dx = x - cx;
  const double dy = y - cy;
  const double d = std::sqrt(dx * dx + dy * dy);
  if (bound < d) return radius + 1.0;
  double u = 0.0;
  double v = 0.0;
  if (d != 0.0) {
    double theta = direction_of(dx, dy, d) - angle_rad;
    if (theta < 0.0) theta += CA_TWO_PI;
    u = std::fabs(std::cos(theta) * d);
    v = std::fabs(std::sin(theta) * d);
  }
  // Written so that a coordinate that is not a number also falls outside.
  if (!(std::ceil(u) < table_w) || !(std::ceil(v) < table_h)) return radius + 1.0;
  const int iu = static_cast<int>(round_half_up(u));
  const int iv = static_cast<int>(round_half_up(v));
  return table[iv * table_w + iu];
}

std::string CA_ELLIPSEP::describe() {
  const std::string head = CA_POINT::describe();
  return build_text(
      [&](std::ostream& os) { os << head << " " << (table_failed ? "(!)" : "."); });
}
