/*
 * Keeps the document's attractors as owned raw pointers and changes them through text lines.
 * Insertion parses a line into a new object before the list is touched; replacing and swapping are
 * built from removal and insertion, so a swap writes both attractors out as text and parses them
 * back. Index checks come first in the operations that take one, and bad input is answered by a
 * code, a null or a message.
 */
#include "document/ca_list.h"

#include <cstring>
#include <memory>
#include <new>

#include "document/ca_factory.h"
#include "model/ca_text.h"
#include "model/ca_tokens.h"

namespace {

// A plain array, constant before any constructor runs: the editor's document
// is a global of another file and may be constructed before a string here.
const char16_t kDefaultText[] = u"...";

// The type id a line's first token names, or -1.
int type_of_token(const char* token) {
  for (int id = 0; id < CA_TYPE_COUNT; ++id) {
    if (std::strcmp(token, type_name(id)) == 0) return id;
  }
  // A second spelling accepted on input only: get_line writes type_name, so such a line comes back
  // under the type's usual name.
  if (std::strcmp(token, "ELLIPSEP") == 0) return CA_TYPE_ELLIPSE;
  return -1;
}

}  // namespace

CA_LIST::CA_LIST() : name(kDefaultText), description(kDefaultText) {}

CA_LIST::~CA_LIST() {
  for (CA_GLOBAL* a : attractors) delete a;
}

void CA_LIST::reset() {
  name = kDefaultText;
  description = kDefaultText;
  width = 320;
  height = 240;
}

void CA_LIST::clear() {
  reset();
  // Index 0 is removed until remove answers -1 for the empty list, which ends the loop.
  while (remove(0) == 0) {
  }
}

void CA_LIST::set_width(int v) { width = v > 0 ? v : 1; }
void CA_LIST::set_height(int v) { height = v > 0 ? v : 1; }

int CA_LIST::count() const {
  if (attractors.empty()) return -1;
  return static_cast<int>(attractors.size());
}

int CA_LIST::insert_line(int position, const std::string& line) {
  // Measured up to the first zero byte, so anything after one inside the string is not parsed.
  const size_t length = std::strlen(line.c_str());
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[length + 1]);
  if (!buffer) return -1;
  std::memcpy(buffer.get(), line.c_str(), length + 1);

  CA_TOKENISER tokens;
  tokens.start(buffer.get());
  const char* type_token = tokens.next();
  if (type_token == nullptr) return -1;
  const int id = type_of_token(type_token);
  if (id < 0) return -1;

  // Appending is the default. With three attractors, position 1 inserts before the second, while
  // -1, 3 and 7 all append.
  size_t at = attractors.size();
  if (position == 0) {
    at = 0;
  } else if (position > 0 && static_cast<size_t>(position) < attractors.size()) {
    at = static_cast<size_t>(position);
  }

  // The unique_ptr owns the object until the list has it, so each early return below destroys it.
  std::unique_ptr<CA_GLOBAL> attractor(create_attractor(id));
  if (!attractor) return -1;
  const char* rest = tokens.rest();
  if (rest == nullptr) return -1;
  const int result = attractor->parse_line(rest);
  if (result != 0) return result;
  try {
    attractors.insert(attractors.begin() + static_cast<std::ptrdiff_t>(at), attractor.get());
  } catch (const std::bad_alloc&) {
    return -1;
  }
  // Only now does the list own the pointer; releasing before the insertion would leak the object
  // if that threw.
  attractor.release();
  return 0;
}

int CA_LIST::remove(int index) {
  if (attractors.empty() || index < 0 || static_cast<size_t>(index) >= attractors.size()) {
    return -1;
  }
  delete attractors[static_cast<size_t>(index)];
  attractors.erase(attractors.begin() + index);
  return 0;
}

int CA_LIST::replace_line(int index, const std::string& line) {
  const int removed = remove(index);
  if (removed != 0) return removed;
  // After the removal index may equal the new size, as when the last attractor is replaced;
  // insert_line then appends, which is the same place.
  return insert_line(index, line);
}

int CA_LIST::swap(int a, int b) {
  if (get(a) == nullptr || get(b) == nullptr) return -1;
  // Moving an attractor must not round its values.
  const CA_EXACT_NUMBERS exact;
  // Both lines are taken before either replacement, since the first one destroys attractor a.
  const std::string line_a = get_line(a);
  const std::string line_b = get_line(b);
  replace_line(a, line_b);
  replace_line(b, line_a);
  return 0;
}

CA_GLOBAL* CA_LIST::get(int index) {
  if (index < 0 || static_cast<size_t>(index) >= attractors.size()) return nullptr;
  return attractors[static_cast<size_t>(index)];
}

const CA_GLOBAL* CA_LIST::get(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= attractors.size()) return nullptr;
  return attractors[static_cast<size_t>(index)];
}

std::vector<int> CA_LIST::left_out() const {
  std::vector<int> indices;
  for (size_t i = 0; i < attractors.size(); ++i) {
    if (attractors[i]->left_out()) indices.push_back(static_cast<int>(i));
  }
  return indices;
}

std::string CA_LIST::get_line(int index) const {
  if (attractors.empty()) return "empty attractor list!";
  if (get(index) == nullptr) return "no such attractor!";
  CA_GLOBAL* const attractor = attractors[static_cast<size_t>(index)];
  // No separator is added between the two parts, so the attractor's text must bring its own for
  // insert_line to find the type token again.
  return std::string(type_name(attractor->get_type())) + attractor->to_text();
}

std::string CA_LIST::describe(int index) const {
  if (get(index) == nullptr) return std::string();
  return attractors[static_cast<size_t>(index)]->describe();
}
