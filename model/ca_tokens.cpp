#include "model/ca_tokens.h"

#include <locale.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>

const char* const CA_SEPARATORS = " ,;\t";

char* CA_TOKENISER::next(const char* separators) {
  if (scan_ == nullptr) return nullptr;
  char* s = scan_ + std::strspn(scan_, separators);
  if (*s == '\0') {
    scan_ = s;
    return nullptr;
  }
  char* end = s + std::strcspn(s, separators);
  if (*end != '\0') {
    *end = '\0';
    scan_ = end + 1;
  } else {
    scan_ = end;
  }
  return s;
}

uint32_t CA_TOKENISER::count_left() const {
  if (scan_ == nullptr) return 0;
  uint32_t count = 0;
  const char* s = scan_ + std::strspn(scan_, CA_SEPARATORS);
  while (*s != '\0' && count < UINT32_MAX) {
    ++count;
    s += std::strcspn(s, CA_SEPARATORS);
    s += std::strspn(s, CA_SEPARATORS);
  }
  return count;
}

bool read_int_token(const char* token, int& out) {
  return token != nullptr && std::sscanf(token, "%i", &out) == 1;
}

bool read_uint_token(const char* token, uint32_t& out) {
  unsigned value = 0;
  if (token == nullptr || std::sscanf(token, "%u", &value) != 1) return false;
  out = value;
  return true;
}

// Reals in lines always use the point, whatever locale the process is in
// (the library switches to the user's locale when the keyboard starts, and
// under a comma locale "0.5" would read as 0). strtod in the C locale reads
// exactly what "%lf" reads there.
bool read_double_token(const char* token, double& out) {
  static const locale_t c_numeric = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
  if (token == nullptr) return false;
  char* end = nullptr;
  const double value = c_numeric != static_cast<locale_t>(0) ? strtod_l(token, &end, c_numeric)
                                                              : std::strtod(token, &end);
  if (end == token) return false;
  out = value;
  return true;
}
