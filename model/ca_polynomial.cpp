#include "model/ca_polynomial.h"

#include <cmath>
#include <cstring>
#include <new>

#include "model/ca_progress.h"
#include "model/ca_text.h"

namespace {

const char* const distance_mode_names[2] = {"TOFUNCTIONVALUE", "TOCURVE"};

double corner_distance(double cx, double cy, double x, double y) {
  const double dx = x - cx;
  const double dy = y - cy;
  return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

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
  delete[] samples;
  samples = nullptr;
  delete[] block_bounds;
  block_bounds = nullptr;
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

double CA_POLYNOMIAL::evaluate(double t) const {
  double sum = coefficients[degree];
  for (uint32_t i = degree; i-- > 0;) sum = sum * t + coefficients[i];
  return sum;
}

bool CA_POLYNOMIAL::prepare(int width, int height, progress_callback progress,
                            double interval_ms, int index) {
  if (!needs_update(width, height) || coefficients == nullptr) return true;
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

  release_samples();
  curve_failed = false;
  if (!(count_wanted >= 1.0 && count_wanted <= max_samples)) {
    curve_failed = true;
    return true;
  }
  sample_count = static_cast<int32_t>(count_wanted);
  sample_mid = sample_count / 2;
  const int blocks = (sample_count + block_columns - 1) / block_columns;
  samples = new (std::nothrow) curve_sample[sample_count];
  block_bounds = new (std::nothrow) double[2 * blocks];
  if (samples == nullptr || block_bounds == nullptr) {
    release_samples();
    curve_failed = true;
    return true;
  }

  CA_PROGRESS report(progress, interval_ms, type, index, 2 * sample_count - 1);
  // A stop keeps the samples but marks them unusable until the next
  // preparation samples the curve again.
  auto stopped = [&]() {
    dirty = true;
    curve_failed = true;
    return false;
  };
  for (int i = 0; i < sample_count; ++i) {
    const double t = (i - sample_mid) / x_scale;
    samples[i].value = x_scale * evaluate(t);
    samples[i].upper = 0.0;
    samples[i].lower = 0.0;
    if (!report.step()) return stopped();
  }
  // Each pair of neighbours shares the midpoint of their values as the end
  // of both stretches; where a column's end is set twice the later pair's
  // midpoint stands, and an end no pair sets stays 0.
  for (int i = 1; i < sample_count; ++i) {
    const double a = samples[i - 1].value;
    const double b = samples[i].value;
    const double half = (a - b) / 2;
    if (b >= a) {
      samples[i].lower = b + half;
      samples[i - 1].upper = a - half;
    } else {
      samples[i].upper = b + half;
      samples[i - 1].lower = a - half;
    }
    if (!report.step()) return stopped();
  }
  // Per block of columns, the lowest and highest end of their stretches;
  // a column with an end that is not a number covers no row at all.
  for (int block = 0; block < blocks; ++block) {
    double lowest = HUGE_VAL;
    double highest = -HUGE_VAL;
    const int end = (block + 1) * block_columns < sample_count ? (block + 1) * block_columns
                                                               : sample_count;
    for (int k = block * block_columns; k < end; ++k) {
      const curve_sample& s = samples[k];
      if (std::isnan(s.lower) || std::isnan(s.upper)) continue;
      if (s.lower < lowest) lowest = s.lower;
      if (s.upper > highest) highest = s.upper;
    }
    block_bounds[2 * block] = lowest;
    block_bounds[2 * block + 1] = highest;
  }
  return true;
}

double CA_POLYNOMIAL::distance(int x, int y) {
  if (curve_failed || samples == nullptr) return radius + 1.0;
  const double dx = x - cx;
  const double dy = y - cy;
  const double d = std::sqrt(dx * dx + dy * dy);
  double theta = d == 0.0 ? 0.0 : direction_of(dx, dy, d);
  theta -= angle_rad;
  if (theta < 0.0) theta += CA_TWO_PI;
  const double u = std::cos(theta) * d;  // along the curve's axis
  const double v = std::sin(theta) * d;  // across it; positive values lie below the axis
  const double q = sample_mid + u;
  const double rounded = round_half_up(q);
  // Written so that a position that is not a number also falls outside.
  if (!(rounded >= 0.0 && rounded < sample_count)) return radius + 1.0;
  const int idx = static_cast<int>(rounded);
  switch (distance_mode) {
    case CA_DISTANCE_TOFUNCTIONVALUE: return std::fabs(v - samples[idx].value);
    case CA_DISTANCE_TOCURVE: return curve_distance(q, idx, v);
    default: return radius + 1.0;
  }
}

// The search visits the columns of the window outward from the pixel's own
// and leaves out what cannot bring a point nearer than the best found so
// far: columns at least best away, whole blocks of columns whose stretches
// all miss the rows still in question, and in each column every row but the
// nearest. Only the time spent depends on this; the result is the minimum
// over the whole window all the same.
void CA_POLYNOMIAL::contribute(int x, int y, CA_ACCUM& acc) {
  if (distance_mode == CA_DISTANCE_TOFUNCTIONVALUE && clearly_off_band(x, y)) return;
  CA_POINT::contribute(x, y, acc);
}

bool CA_POLYNOMIAL::clearly_off_band(int x, int y) {
  if (curve_failed || samples == nullptr) return false;
  turn_.follow(angle_rad);
  const double dx = x - cx;
  const double dy = y - cy;
  // The same rotation that distance reaches through acos, cos and sin.
  const double u = dx * turn_.cos_a + dy * turn_.sin_a;
  const double v = dy * turn_.cos_a - dx * turn_.sin_a;
  const double err = estimate_margin(std::fabs(dx) + std::fabs(dy));
  // Far out the estimate may straddle many columns: leave it to distance.
  if (!(err < 0.25)) return false;
  const double q = sample_mid + u;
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

double CA_POLYNOMIAL::curve_distance(double q, int idx, double v) const {
  double best = std::fabs(v - samples[idx].value);
  if (samples[idx].lower <= v && v <= samples[idx].upper) return 0.0;

  double reach = radius < best ? radius : best;  // min(radius, best)
  if (std::isnan(reach) || reach <= -1.0) return best;
  // After a preparation radius stays below sample_count; the limit only
  // keeps the window finite whatever the fields hold.
  if (reach > sample_count) reach = sample_count;
  const int r = static_cast<int>(reach);  // toward zero
  const double vi = std::trunc(v);
  const int k_first = idx - r < 0 ? 0 : idx - r;
  const int k_last = idx + r >= sample_count ? sample_count - 1 : idx + r;

  // A gap of at least best along one coordinate keeps a point from being
  // nearer than best. (Below 1e-150 a square may vanish, so tiny gaps never
  // decide.)
  auto too_far = [&](double gap) { return gap >= best && gap >= 1e-150; };
  // The rows that can still matter: candidates of some column, and less
  // than best from v (widened by a row for rounding).
  auto rows_from = [&]() {
    const double near = std::floor(v - best) - 1.0;
    return near > vi - r ? near : vi - r;
  };
  auto rows_to = [&]() {
    const double near = std::ceil(v + best) + 1.0;
    return near < vi + r ? near : vi + r;
  };
  auto block_misses = [&](int block) {
    return block_bounds[2 * block + 1] < rows_from() || block_bounds[2 * block] > rows_to();
  };
  // Within one column the point nearest to the pixel is the candidate row
  // nearest to v, so at most the two rows around v need a distance.
  auto visit = [&](int k) {
    const curve_sample& s = samples[k];
    const double first = v < s.value ? vi : vi - r;
    const double last = v < s.value ? vi + r : vi;
    if (last < s.lower || first > s.upper) return;
    if (std::isnan(s.lower) || std::isnan(s.upper)) return;  // such a stretch holds no row
    const double lo = std::ceil(s.lower) > first ? std::ceil(s.lower) : first;
    const double hi = std::floor(s.upper) < last ? std::floor(s.upper) : last;
    if (hi < lo) return;
    const double at = v < lo ? lo : (v > hi ? hi : v);
    const double dk = k - q;
    for (const double j : {std::floor(at), std::ceil(at)}) {
      const double dj = j - v;
      const double e = std::sqrt(dk * dk + dj * dj);
      if (e < best) best = e;
    }
  };

  for (int k = idx; k <= k_last;) {
    if (too_far(k - q)) break;
    if (k % block_columns == 0 && block_misses(k / block_columns)) {
      k += block_columns;
      continue;
    }
    visit(k);
    ++k;
  }
  for (int k = idx - 1; k >= k_first;) {
    if (too_far(q - k)) break;
    if ((k + 1) % block_columns == 0 && block_misses(k / block_columns)) {
      k -= block_columns;
      continue;
    }
    visit(k);
    --k;
  }
  return best;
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
