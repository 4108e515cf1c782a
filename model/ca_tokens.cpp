#include "model/ca_tokens.h"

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

bool read_double_token(const char* token, double& out) {
  return token != nullptr && std::sscanf(token, "%lf", &out) == 1;
}
