/*
 * Reads and writes the ellipse line by wrapping CA_POINTE's own parsing and text around size.
 */
#include "model/ca_ellipse.h"

#include "model/ca_text.h"

CA_ELLIPSE::CA_ELLIPSE() {
  size = 0.25;
  type = CA_TYPE_ELLIPSE;
}

CA_ELLIPSE::~CA_ELLIPSE() = default;

int CA_ELLIPSE::parse_fields() {
  const int result = CA_POINTE::parse_fields();
  // CA_POINTE's error code passes through unchanged, with size left unread.
  if (result != 0) return result;
  if (!read_double(size)) return -1;
  dirty = true;
  return 0;
}

std::string CA_ELLIPSE::to_text() {
  const std::string head = CA_POINTE::to_text();
  return build_text([&](std::ostream& os) { os << head << ", " << size; });
}
