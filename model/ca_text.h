// Text building for attractor lines and list labels.
#pragma once

#include <cfloat>
#include <cstddef>
#include <iomanip>
#include <locale>
#include <sstream>
#include <string>

// Decimals of the numbers in attractor lines.
constexpr int CA_LINE_DECIMALS = 8;

// The widest number in an attractor line: -DBL_MAX in fixed notation is a
// sign, DBL_MAX_10_EXP + 1 digits, the point and the decimals.
constexpr size_t CA_NUMBER_TEXT_MAX = 1 + (DBL_MAX_10_EXP + 1) + 1 + CA_LINE_DECIMALS;

// Texts built on this thread while it is above 0 write reals in the
// hexadecimal floating-point form ("0x1.8p-1"), which reads back as exactly
// the same double; see CA_EXACT_NUMBERS.
inline thread_local int ca_exact_numbers_depth = 0;

// While one lives, attractor lines built on this thread hold their reals
// exactly rather than with 8 decimals: for copies of a document that must
// come back bit for bit (the edit history), never for files or labels.
class CA_EXACT_NUMBERS {
 public:
  CA_EXACT_NUMBERS() { ++ca_exact_numbers_depth; }
  ~CA_EXACT_NUMBERS() { --ca_exact_numbers_depth; }
  CA_EXACT_NUMBERS(const CA_EXACT_NUMBERS&) = delete;
  CA_EXACT_NUMBERS& operator=(const CA_EXACT_NUMBERS&) = delete;
};

// Runs fill on a string stream that reports every failure as an exception,
// set to fixed notation with 8 decimals in the classic locale (or to the
// exact form under CA_EXACT_NUMBERS), and returns what it wrote; any failure
// gives the text "stream error" instead.
template <class Fill>
std::string build_text(Fill fill) {
  try {
    std::ostringstream os;
    os.exceptions(std::ios::failbit | std::ios::badbit);
    os.imbue(std::locale::classic());
    if (ca_exact_numbers_depth > 0)
      os << std::hexfloat;
    else
      os << std::fixed << std::setprecision(CA_LINE_DECIMALS);
    fill(os);
    return os.str();
  } catch (...) {
    return "stream error";
  }
}

// The two number formats of texts: 8 decimals in lines, 2 in list labels.
inline std::ostream& decimals8(std::ostream& os) { return os << std::setprecision(CA_LINE_DECIMALS); }
inline std::ostream& decimals2(std::ostream& os) { return os << std::setprecision(2); }
