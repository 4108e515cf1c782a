/*
 * Reads an attractor's line into mode, colour and strength, and supplies the default preparation,
 * drawing and text that other types build on. parse_line reads the mode itself and hands the
 * remaining tokens to the virtual parse_fields, so a derived type carries on with the same
 * tokeniser. The two within methods lend a budget to the virtual preparation through a member, so
 * one attractor cannot run two of them at once. Both drawing paths end in the add_weighted
 * helpers, where mode decides the sign.
 */
#include "model/ca_global.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "model/ca_text.h"

const double CA_PI = 3.141592653589793;
const double CA_TWO_PI = 2.0 * CA_PI;
const double CA_DEG_TO_RAD = CA_PI / 180.0;

namespace {

// Indexed by the CA_TYPE values, so the order must follow the enum.
const char* const type_names[CA_TYPE_COUNT] = {"GLOBAL",     "POINT",  "POINTE",  "HBAR",
                                                "VBAR",       "BAR",    "POLYNOMIAL",
                                                "CIRCLE",     "CIRCLEF", "ELLIPSE"};
// parse_line accepts only these exact spellings and to_text writes them; changing one makes lines
// written earlier unreadable.
const char* const mode_names[2] = {"ATTRACT", "ABSORB"};

}  // namespace

const char* type_name(int id) {
  if (id < 0 || id >= CA_TYPE_COUNT) return "invalid type id!";
  return type_names[id];
}

const char* mode_name(int id) {
  if (id < 0 || id > 1) return "invalid mode id!";
  return mode_names[id];
}

CA_GLOBAL::CA_GLOBAL() = default;

CA_GLOBAL::~CA_GLOBAL() { delete[] parse_buffer; }

int CA_GLOBAL::parse_line(const std::string& rest) {
  // token points into the old buffer, so it is cleared along with it; a failed allocation below
  // then leaves no pointer to freed memory.
  delete[] parse_buffer;
  parse_buffer = nullptr;
  token = nullptr;
  tokens_.stop();

  const size_t length = std::strlen(rest.c_str());
  parse_buffer = new (std::nothrow) char[length + 1];
  if (parse_buffer == nullptr) return -1;
  std::memcpy(parse_buffer, rest.c_str(), length + 1);
  tokens_.start(parse_buffer);

  if (next_token() == nullptr) return -1;
  if (std::strcmp(token, mode_name(CA_MODE_ATTRACT)) == 0) {
    mode = CA_MODE_ATTRACT;
  } else if (std::strcmp(token, mode_name(CA_MODE_ABSORB)) == 0) {
    mode = CA_MODE_ABSORB;
  } else {
    return -1;
  }
  return parse_fields();
}

char* CA_GLOBAL::next_token() {
  token = tokens_.next();
  return token;
}

bool CA_GLOBAL::read_int(int& out) { return read_int_token(next_token(), out); }
bool CA_GLOBAL::read_uint(uint32_t& out) { return read_uint_token(next_token(), out); }
bool CA_GLOBAL::read_double(double& out) { return read_double_token(next_token(), out); }

int CA_GLOBAL::parse_fields() {
  int value = 0;
  if (!read_int(value)) return -1;
  // Going through value leaves the channel unchanged when its token cannot be read. Out-of-range
  // numbers are pulled in: 300 becomes 255 and -5 becomes 0.
  r = clamp_int(0, value, 255);
  if (!read_int(value)) return -1;
  g = clamp_int(0, value, 255);
  if (!read_int(value)) return -1;
  b = clamp_int(0, value, 255);
  if (!read_double(strength)) return -1;
  return 0;
}

bool CA_GLOBAL::needs_update(int width, int height) {
  // Asking uses up the answer: a second call with the same size returns false, so call it once per
  // preparation and recompute everything on true.
  if (width == cached_w && height == cached_h && !dirty) return false;
  cached_w = width;
  cached_h = height;
  dirty = false;
  return true;
}

void CA_GLOBAL::set_rgb(int red, int green, int blue) {
  r = clamp_int(0, red, 255);
  g = clamp_int(0, green, 255);
  b = clamp_int(0, blue, 255);
}

bool CA_GLOBAL::prepare(int, int, progress_callback, double, int) { return true; }

bool CA_GLOBAL::prepare_within(CA_BUDGET& shared, int width, int height,
                               progress_callback progress, double interval_ms, int index) {
  budget = &shared;
  const bool prepared = prepare(width, height, progress, interval_ms, index);
  budget = nullptr;
  return prepared;
}

void CA_GLOBAL::prepare_faster(int, int) {}

void CA_GLOBAL::prepare_faster_within(CA_BUDGET& shared, int width, int height) {
  budget = &shared;
  prepare_faster(width, height);
  budget = nullptr;
}

void CA_GLOBAL::contribute(int, int, CA_ACCUM& acc) { add_weighted(acc, strength); }

double CA_GLOBAL::contribute_row(int x, int y, int count, const CA_ROW_ACCUM& row) {
  // Only a plain GLOBAL adds the same everywhere; any other class that has
  // not brought its own row form draws pixel by pixel.
  if (type == CA_TYPE_GLOBAL) {
    double weights[row_chunk];
    for (int i = 0; i < row_chunk; ++i) weights[i] = strength;
    // The same weights serve every run; a count of 600 is added as 256, 256 and 88.
    for (int done = 0; done < count; done += row_chunk) {
      const CA_ROW_ACCUM part{row.r + done, row.g + done, row.b + done, nullptr};
      add_weighted_row(part, weights, std::min(row_chunk, count - done));
    }
    // The factor just above one keeps this a bound despite the rounding of the products.
    return std::fabs(strength) * largest_channel() * (1.0 + 0x1p-40);
  }
  double largest = 0.0;
  for (int i = 0; i < count; ++i) {
    // contribute works on a copy of the sums, so the entry still holds the old value when the
    // difference is taken.
    CA_ACCUM acc;
    acc.r = row.r[i];
    acc.g = row.g[i];
    acc.b = row.b[i];
    contribute(x + i, y, acc);
    // What was added, give or take the rounding of the addition.
    const double added = std::max({std::fabs(acc.r - row.r[i]), std::fabs(acc.g - row.g[i]),
                                   std::fabs(acc.b - row.b[i])});
    largest = std::max(largest, added * (1.0 + 0x1p-40));
    row.r[i] = acc.r;
    row.g[i] = acc.g;
    row.b[i] = acc.b;
  }
  return largest;
}

std::string CA_GLOBAL::to_text() {
  // Fields go out in the order they are parsed; keep both sides in step.
  return build_text([&](std::ostream& os) {
    os << ", " << mode_name(mode) << ", " << r << ", " << g << ", " << b << ", " << strength;
  });
}

std::string CA_GLOBAL::describe() {
  return build_text([&](std::ostream& os) { os << "i " << decimals2 << strength; });
}
