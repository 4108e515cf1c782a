// Text building for attractor lines and list labels.
#pragma once

#include <iomanip>
#include <locale>
#include <sstream>
#include <string>

// Runs fill on a string stream that reports every failure as an exception,
// set to fixed notation with 8 decimals in the classic locale, and returns
// what it wrote; any failure gives the text "stream error" instead.
template <class Fill>
std::string build_text(Fill fill) {
  try {
    std::ostringstream os;
    os.exceptions(std::ios::failbit | std::ios::badbit);
    os.imbue(std::locale::classic());
    os << std::fixed << std::setprecision(8);
    fill(os);
    return os.str();
  } catch (...) {
    return "stream error";
  }
}

// The two number formats of texts: 8 decimals in lines, 2 in list labels.
inline std::ostream& decimals8(std::ostream& os) { return os << std::setprecision(8); }
inline std::ostream& decimals2(std::ostream& os) { return os << std::setprecision(2); }
