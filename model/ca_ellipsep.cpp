// Sections: the table and the document's budget; preparation; the
// distance and the pixel; the row. The table itself is in
// ca_ellipse_table.cpp.
#include "model/ca_ellipsep.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "model/ca_ellipse_table.h"
#include "model/ca_progress.h"
#include "model/ca_row_internal.h"
#include "model/ca_text.h"

// ---- The table and the document's budget ----------------------------------

size_t CA_ELLIPSEP::all_tables_size() { return CA_ELLIPSE_TABLE::all_tables_size(); }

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

bool CA_ELLIPSEP::take_from_budget(const CA_ELLIPSE_TABLE& cells) {
  if (budget == nullptr) return true;
  try {
    return budget->take(&cells, cells.work(), cells.bytes());
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// ---- Preparation ----------------------------------------------------------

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
      table != nullptr && table->reach() >= needed_reach && take_from_budget(*table)) {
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
  CA_PROGRESS report(progress, interval_ms, type, index, static_cast<int>(cells + count));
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
  // work is done at once, and reported as such. One that does not fit in
  // what is left of the budget may still leave room for cells of a smaller
  // reach, worked out below.
  {
    std::shared_ptr<const CA_ELLIPSE_TABLE> held =
        CA_ELLIPSE_TABLE::shared(semi_a, semi_b, radius, needed_reach);
    if (held != nullptr && take_from_budget(*held)) {
      if (!report.reached(0)) return stopped();
      table = std::move(held);
      return true;
    }
  }

  std::shared_ptr<CA_ELLIPSE_TABLE> t =
      CA_ELLIPSE_TABLE::start(semi_a, semi_b, radius, table_w, table_h, count, step);
  if (t == nullptr) return unobtainable();
  if (!t->sample_outline(report)) return stopped();

  // Which cells to keep, and whether working them out is within bounds:
  // for the whole diagonal if possible, else for this place on the canvas.
  // A table within its own limits may still find the document's budget
  // spent by the ellipses before it.
  CA_ELLIPSE_TABLE::PLAN planned = t->plan(wanted_reach, max_work, budget);
  if (planned != CA_ELLIPSE_TABLE::FITS && needed_reach < wanted_reach) {
    planned = t->plan(needed_reach, max_work, budget);
  }
  if (planned == CA_ELLIPSE_TABLE::OVER_BUDGET) {
    refuse_for_budget(t->work(), t->bytes());
    return true;
  }
  if (planned != CA_ELLIPSE_TABLE::FITS) return unobtainable();
  if (plan_only) {
    dirty = true;
    prev_a = prev_b = prev_radius = 0.0;
    return true;
  }
  if (!t->reserve()) return unobtainable();
  if (!t->fill(budget, report)) return stopped();
  // It fitted when planned, and nothing was taken since.
  if (!take_from_budget(*t)) return unobtainable();
  table = t;
  CA_ELLIPSE_TABLE::share(table);
  return true;
}

// ---- The distance and the pixel -------------------------------------------

double CA_ELLIPSEP::cell(int col, int row) const { return table->cell(col, row); }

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
  const double slack = radius + table->margin() + 1.0;
  if (d - big > slack || small - d > slack) return;
  int iu = 0;
  int iv = 0;
  if (!cell_of(x, y, iu, iv)) return;
  double distance = table->kept(iu, iv);
  if (std::isnan(distance)) {
    // Cells no pixel of the canvas reads are not kept, nor are cells beyond
    // the band; only the latter come here in a render.
    if (table->beyond_band(iu, iv)) return;
    distance = cell(iu, iv);
  }
  // The weight of CA_POINT::contribute.
  if (!(radius >= distance) || distance == radius) return;
  const double q = distance / radius;
  const double f = exponent == 1.0 ? q : std::pow(q, exponent);
  add_weighted(acc, (1.0 - f) * strength);
}

// ---- The row ---------------------------------------------------------------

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
  const double slack = radius + table->margin() + 1.0;
  const double dy = y - cy;
  const CA_ELLIPSE_TABLE& cells = *table;
  const double a = std::fabs(semi_a);
  const double b = std::fabs(semi_b);
  const double beyond = radius + table->margin();
  // A run reaches the ring unless every pixel of it is ruled out below:
  // all of them by the distance to the centre, or every cell any of them
  // can read beyond the band as the table's beyond_band judges it (a kept
  // cell beyond the band holds a distance of more than radius, which adds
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
        distance = table->beyond_band(iu, iv) ? HUGE_VAL : cell(iu, iv);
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
