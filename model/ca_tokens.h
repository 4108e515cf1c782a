// The tokeniser and number readers for attractor lines.
//
// Every attractor line, whether it comes from a project file, generator code
// or the editor, is split and converted here and nowhere else.
#pragma once

#include <cstdint>

// The separators of an attractor line: space, comma, semicolon, tab. A run of
// them counts as one, so an empty field between two separators does not exist.
extern const char* const CA_SEPARATORS;

// Splits a writable, NUL-terminated buffer in place, the way strtok does,
// but keeps its position in the object instead of in hidden global state.
class CA_TOKENISER {
 public:
  void start(char* buffer) { scan_ = buffer; }
  void stop() { scan_ = nullptr; }
  // The next token, or null when none is left. Separators before it are
  // skipped and the one that ends it is overwritten with NUL.
  char* next(const char* separators = CA_SEPARATORS);
  // Everything after the separator that ended the last token, or null when
  // nothing is left.
  char* rest() { return next(""); }
  // How many tokens next() would still return, without moving on; lets a
  // reader check that a line holds all the values it announces before it
  // sets aside room for them.
  uint32_t count_left() const;

 private:
  char* scan_ = nullptr;
};

// Number readers for one token. Each succeeds when the token starts with a
// number; characters after the number are ignored ("255x" reads 255).
// Integers follow "%i": 0x starts hexadecimal, a leading 0 octal. Reals
// always take the point as decimal mark, whatever the process locale.
bool read_int_token(const char* token, int& out);
bool read_uint_token(const char* token, uint32_t& out);
bool read_double_token(const char* token, double& out);
