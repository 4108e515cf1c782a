// Sections: the attractor's fields and text; preparation (the samples and
// the document's budget); the distance and the pixel. The row form of the
// pixel is in ca_polynomial_rows.cpp, the samples and their search in
// ca_curve_search.cpp.
#include "model/ca_polynomial.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "model/ca_curve_grid.h"
#include "model/ca_curve_search.h"
#include "model/ca_progress.h"
#include "model/ca_row_internal.h"
#include "model/ca_text.h"
#include "model/ca_turn.h"

namespace {

const char* const distance_mode_names[2] = {"TOFUNCTIONVALUE", "TOCURVE"};

double corner_distance(double cx, double cy, double x, double y) {
  const double dx = x - cx;
  const double dy = y - cy;
  return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

// ---- The attractor's fields and text --------------------------------------

const char* distance_mode_name(int id) {
  if (id < 0 || id > 1) return "invalid distance mode id!";
  return distance_mode_names[id];
}

CA_POLYNOMIAL::CA_POLYNOMIAL() {
  size = 0.1;
  type = CA_TYPE_POLYNOMIAL;
}

CA_POLYNOMIAL::~CA_POLYNOMIAL() {
  delete[] coefficients;
  release_samples();
}

void CA_POLYNOMIAL::release_samples() {
  grid.reset();
  tables.reset();
  samples = nullptr;
  sample_count = 0;
  sample_mid = 0;
}

void CA_POLYNOMIAL::drop_coefficients() {
  delete[] coefficients;
  coefficients = nullptr;
  curve_failed = true;
}

bool CA_POLYNOMIAL::make_coefficients() {
  curve_failed = false;
  delete[] coefficients;
  coefficients = nullptr;
  if (degree > max_degree) {
    curve_failed = true;
    return false;
  }
  coefficients = new (std::nothrow) double[degree + 1]();
  if (coefficients == nullptr) {
    curve_failed = true;
    return false;
  }
  return true;
}

int CA_POLYNOMIAL::parse_fields() {
  const int result = CA_GLOBAL::parse_fields();
  if (result != 0) return result;
  if (!read_double(exponent)) return -1;
  if (!read_double(pos_x)) return -1;
  if (!read_double(pos_y)) return -1;
  if (!read_double(x_unit)) return -1;
  double degrees = 0.0;
  if (!read_double(degrees)) return -1;
  set_angle(degrees);
  if (!read_double(size)) return -1;
  if (next_token() == nullptr) return -1;
  if (std::strcmp(token, distance_mode_name(CA_DISTANCE_TOFUNCTIONVALUE)) == 0) {
    distance_mode = CA_DISTANCE_TOFUNCTIONVALUE;
  } else if (std::strcmp(token, distance_mode_name(CA_DISTANCE_TOCURVE)) == 0) {
    distance_mode = CA_DISTANCE_TOCURVE;
  } else {
    return -1;
  }
  if (!read_uint(degree)) return -1;
  // A line that announces more coefficients than it holds fails before any
  // room is set aside for them: the degree alone must not decide how much
  // memory a line can claim.
  if (static_cast<uint64_t>(degree) + 1 > tokens_left()) {
    drop_coefficients();
    return -1;
  }
  if (!make_coefficients()) return -1;
  for (uint32_t i = degree + 1; i-- > 0;) {
    if (!read_double(coefficients[i])) return -1;
  }
  dirty = true;
  return 0;
}

void CA_POLYNOMIAL::set_degree(uint32_t n) {
  degree = n;
  make_coefficients();
  dirty = true;
}

void CA_POLYNOMIAL::set_coefficient(uint32_t i, double v) {
  if (coefficients == nullptr || i > degree) return;
  coefficients[i] = v;
  dirty = true;
}

double CA_POLYNOMIAL::get_coefficient(uint32_t i) const {
  if (coefficients == nullptr || i > degree) return 0.0;
  return coefficients[i];
}

std::string CA_POLYNOMIAL::to_text() {
  const std::string head = CA_GLOBAL::to_text();
  return build_text([&](std::ostream& os) {
    os << head << ", " << exponent << ", " << pos_x << ", " << pos_y << ", " << x_unit << ", "
       << angle << ", " << size << ", " << distance_mode_name(distance_mode) << ", " << degree;
    if (coefficients != nullptr) {
      for (uint32_t i = degree + 1; i-- > 0;) os << ", " << coefficients[i];
    }
  });
}

std::string CA_POLYNOMIAL::describe() {
  const std::string head = describe_head();
  return build_text([&](std::ostream& os) {
    os << decimals2 << head << pos_x << "," << pos_y << ") ,rn " << size
       << (curve_failed ? " (!)" : " .");
  });
}

// ---- Preparation ----------------------------------------------------------
//
// The samples and their search depend on the curve, its scale, the columns
// and the band only; what they cost follows from the columns and the degree
// alone, so it is known before anything is made: samples beyond max_work
// are never made, and within a document's budget samples that do not fit
// in what the lines before them left are not made either.

int64_t CA_POLYNOMIAL::tables_work(int32_t columns, uint32_t n) {
  return CA_CURVE_SEARCH::work_for(columns, n);
}

size_t CA_POLYNOMIAL::tables_bytes(int32_t columns, uint32_t n) {
  return CA_CURVE_SEARCH::bytes_for(columns, n);
}

void CA_POLYNOMIAL::use_tables(std::shared_ptr<CA_CURVE_SEARCH> t) {
  tables = std::move(t);
  samples = tables->samples();
  sample_count = tables->columns();
  sample_mid = sample_count / 2;
}

bool CA_POLYNOMIAL::take_tables(const CA_CURVE_SEARCH& t) {
  return budget == nullptr || budget->take(&t, t.work(), t.bytes());
}

void CA_POLYNOMIAL::refuse_for_budget() {
  release_samples();
  curve_failed = true;
  over_budget = true;
}

bool CA_POLYNOMIAL::prepare(int width, int height, progress_callback progress,
                            double interval_ms, int index) {
  if (!prepare_samples(width, height, progress, interval_ms, index)) return false;
  // Within a document's budget the grid waits until the tables of every
  // line are counted (prepare_faster); one kept from an earlier render stays
  // meanwhile only while it still fits the canvas and the place.
  if (budget == nullptr) {
    prepare_faster(width, height);
  } else if (!grid_fits(width, height)) {
    grid.reset();
  }
  return true;
}

namespace {

CA_CURVE_GRID::placement grid_place(const CA_CURVE_SEARCH* tables, double cx, double cy,
                                    CA_TURN turn, double angle_rad, int width, int height,
                                    int32_t sample_mid) {
  turn.follow(angle_rad);
  return {tables, cx, cy, turn.cos_a, turn.sin_a, width, height, sample_mid};
}

}  // namespace

bool CA_POLYNOMIAL::grid_applies() const {
  return !curve_failed && tables != nullptr && distance_mode == CA_DISTANCE_TOCURVE &&
         radius > 0.0;
}

bool CA_POLYNOMIAL::grid_fits(int width, int height) const {
  return grid != nullptr && grid_applies() &&
         grid->where() ==
             grid_place(tables.get(), cx, cy, turn_, angle_rad, width, height, sample_mid);
}

void CA_POLYNOMIAL::prepare_faster(int width, int height) {
  if (!grid_applies()) {
    grid.reset();
    return;
  }
  const CA_CURVE_GRID::placement at =
      grid_place(tables.get(), cx, cy, turn_, angle_rad, width, height, sample_mid);
  auto counted = [this](const CA_CURVE_GRID& g) {
    return budget == nullptr || budget->take(&g, g.work(), g.bytes());
  };
  if (grid != nullptr && grid->where() == at && counted(*grid)) return;
  grid.reset();
  std::shared_ptr<const CA_CURVE_GRID> held = CA_CURVE_GRID::shared(at);
  if (held != nullptr) {
    if (counted(*held)) grid = std::move(held);
    return;
  }
  std::shared_ptr<CA_CURVE_GRID> made = CA_CURVE_GRID::plan(tables, radius, at);
  if (made == nullptr) return;
  if (budget != nullptr && !budget->fits(made->work(), made->bytes())) return;
  if (!made->fill(budget) || !counted(*made)) return;
  grid = made;
  CA_CURVE_GRID::share(grid);
}

bool CA_POLYNOMIAL::prepare_samples(int width, int height, progress_callback progress,
                                    double interval_ms, int index) {
  const bool changed = needs_update(width, height);
  if (coefficients == nullptr) return true;
  if (!changed) {
    // Nothing changed. Within a budget the tables are counted all the same,
    // and made anew when they no longer fit; tables refused for want of
    // room are looked for again (a line before may hold them now, or the
    // room be there), those refused for their own limits stay refused.
    if (budget == nullptr) return true;
    if (tables != nullptr) {
      if (take_tables(*tables)) return true;
    } else if (!over_budget) {
      return true;
    }
  }
  cx = width * pos_x;
  cy = height * pos_y;
  radius = height * size;
  x_scale = width * x_unit;
  if (x_scale == 0.0) x_scale = 1.0;

  // The columns reach every pixel of the canvas, plus the band's width on
  // both ends.
  double maxd = corner_distance(cx, cy, 0, 0);
  const double d1 = corner_distance(cx, cy, width - 1, 0);
  const double d2 = corner_distance(cx, cy, width - 1, height - 1);
  const double d3 = corner_distance(cx, cy, 0, height - 1);
  if (d1 > maxd) maxd = d1;
  if (d2 > maxd) maxd = d2;
  if (d3 > maxd) maxd = d3;
  // Counted as doubles before anything becomes an integer: absurd or
  // non-finite positions and band widths fail here (NaN fails every
  // comparison), as does a band so negative that no column is left.
  const double count_wanted = 2.0 * (std::ceil(maxd) + std::ceil(radius)) + 2.0;

  over_budget = false;
  curve_failed = false;
  if (!(count_wanted >= 1.0 && count_wanted <= max_samples)) {
    release_samples();
    curve_failed = true;
    return true;
  }
  const int32_t columns = static_cast<int32_t>(count_wanted);
  const int64_t work = tables_work(columns, degree);
  const size_t bytes = tables_bytes(columns, degree);
  if (work > max_work) {
    release_samples();
    curve_failed = true;
    return true;
  }

  // Another polynomial of the same curve, or this one's last preparation,
  // may hold the tables already: then the work is done at once. Either way
  // they must fit in what the lines before have left of the budget.
  std::shared_ptr<CA_CURVE_SEARCH> held =
      CA_CURVE_SEARCH::find(x_scale, radius, columns, degree, coefficients);
  const bool fits = held != nullptr ? take_tables(*held)
                                    : budget == nullptr || budget->fits(work, bytes);
  if (!fits) {
    refuse_for_budget();
    return true;
  }

  CA_PROGRESS report(progress, interval_ms, type, index, 2 * columns - 1);
  // A stop leaves nothing behind; the next preparation samples anew.
  auto stopped = [&]() {
    release_samples();
    dirty = true;
    curve_failed = true;
    return false;
  };
  if (held != nullptr) {
    use_tables(std::move(held));
    return report.reached(0) ? true : stopped();
  }

  release_samples();
  std::shared_ptr<CA_CURVE_SEARCH> made =
      CA_CURVE_SEARCH::start(x_scale, radius, columns, degree, coefficients);
  if (made == nullptr) {
    curve_failed = true;
    return true;
  }
  use_tables(made);
  if (!made->build(budget, report)) return stopped();
  // They fitted above, and nothing was taken since.
  if (!take_tables(*made)) {
    release_samples();
    curve_failed = true;
    return true;
  }
  CA_CURVE_SEARCH::share(made);
  return true;
}

// ---- The distance and the pixel ------------------------------------------

double CA_POLYNOMIAL::distance(int x, int y) { return distance_below(x, y, HUGE_VAL); }

bool CA_POLYNOMIAL::exact_place(int x, int y, double& q, int& idx, double& v) const {
  const double dx = x - cx;
  const double dy = y - cy;
  const double d = std::sqrt(dx * dx + dy * dy);
  double theta = d == 0.0 ? 0.0 : direction_of(dx, dy, d);
  theta -= angle_rad;
  if (theta < 0.0) theta += CA_TWO_PI;
  const double u = std::cos(theta) * d;  // along the curve's axis
  v = std::sin(theta) * d;               // across it; positive values lie below the axis
  q = sample_mid + u;
  const double rounded = round_half_up(q);
  // Written so that a position that is not a number also falls outside.
  if (!(rounded >= 0.0 && rounded < sample_count)) return false;
  idx = static_cast<int>(rounded);
  return true;
}

double CA_POLYNOMIAL::distance_below(int x, int y, double give_up) const {
  if (curve_failed || samples == nullptr) return radius + 1.0;
  double q, v;
  int idx;
  if (!exact_place(x, y, q, idx, v)) return radius + 1.0;
  switch (distance_mode) {
    case CA_DISTANCE_TOFUNCTIONVALUE: return std::fabs(v - samples[idx].value);
    case CA_DISTANCE_TOCURVE: return tables->distance(q, idx, v, give_up, nullptr, grid.get());
    default: return radius + 1.0;
  }
}

void CA_POLYNOMIAL::contribute(int x, int y, CA_ACCUM& acc) {
  if (distance_mode == CA_DISTANCE_TOFUNCTIONVALUE && clearly_off_band(x, y)) return;
  if (distance_mode == CA_DISTANCE_TOCURVE && clearly_off_curve(x, y)) return;
  // The weight of CA_POINT::contribute. A distance of radius or more adds
  // nothing, so the search need not tell such distances apart.
  const double d = distance_below(x, y, radius);
  if (!(radius >= d) || d == radius) return;
  const double q = d / radius;
  const double f = exponent == 1.0 ? q : std::pow(q, exponent);
  add_weighted(acc, (1.0 - f) * strength);
}
