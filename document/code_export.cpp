// Generator-code export. The fragment, one line each:
//
//   // START of exported gradient generator code
//   GRADIENT_GEN name;
//   name.set_w(width);
//   name.set_h(height);
//   name.add_ca("attractor line");      one per attractor, in list order
//   // END of exported gradient generator code
//
// Attractor lines hold no quote or backslash, so they go between the quotes
// as they are.
#include "document/code_export.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <ios>
#include <sstream>

#include "document/ca_list.h"
#include "document/replace_file.h"

namespace {

const char* const kIdentifierCharacters =
    "_abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// The keywords and alternative tokens of C++17: none of them can name an
// object.
const char* const kKeywords[] = {
    "alignas",   "alignof",      "and",           "and_eq",     "asm",
    "auto",      "bitand",       "bitor",         "bool",       "break",
    "case",      "catch",        "char",          "char16_t",   "char32_t",
    "class",     "compl",        "const",         "constexpr",  "const_cast",
    "continue",  "decltype",     "default",       "delete",     "do",
    "double",    "dynamic_cast", "else",          "enum",       "explicit",
    "export",    "extern",       "false",         "float",      "for",
    "friend",    "goto",         "if",            "inline",     "int",
    "long",      "mutable",      "namespace",     "new",        "noexcept",
    "not",       "not_eq",       "nullptr",       "operator",   "or",
    "or_eq",     "private",      "protected",     "public",     "register",
    "reinterpret_cast", "return", "short",        "signed",     "sizeof",
    "static",    "static_assert", "static_cast",  "struct",     "switch",
    "template",  "this",         "thread_local",  "throw",      "true",
    "try",       "typedef",      "typeid",        "typename",   "union",
    "unsigned",  "using",        "virtual",       "void",       "volatile",
    "wchar_t",   "while",        "xor",           "xor_eq",
};

bool is_keyword(const std::string& word) {
  for (const char* k : kKeywords) {
    if (word == k) return true;
  }
  return false;
}

// One line of the fragment, built on its own stream so that a failing
// stream cannot leave a half-built line behind.
template <typename... Parts>
std::string fragment_line(const Parts&... parts) {
  std::ostringstream line;
  line.exceptions(std::ios::badbit | std::ios::failbit);
  line << std::dec;
  (line << ... << parts);
  line << '\n';
  return line.str();
}

}  // namespace

std::string code_identifier(const std::string& name) {
  if (name.empty()) return "gradient";
  std::string id = name;
  if (id[0] >= '0' && id[0] <= '9') id.insert(id.begin(), '_');
  for (char& c : id) {
    if (c == '\0' || std::strchr(kIdentifierCharacters, c) == nullptr) c = '_';
  }
  if (is_keyword(id)) id += '_';
  return id;
}

int CA_LIST::export_code(const char* name, const char* path) const {
  if (attractors.empty()) return -1;
  const std::string id = code_identifier(name != nullptr ? name : "");

  REPLACEMENT_FILE out;
  if (!out.open(path)) return -1;
  std::FILE* const file = out.stream();
  auto put = [file](const std::string& line) { return std::fputs(line.c_str(), file) >= 0; };
  try {
    bool ok = put(fragment_line("// START of exported gradient generator code")) &&
              put(fragment_line("GRADIENT_GEN ", id, ";")) &&
              put(fragment_line(id, ".set_w(", width, ");")) &&
              put(fragment_line(id, ".set_h(", height, ");"));
    for (int i = 0; ok && get(i) != nullptr; ++i) {
      ok = put(fragment_line(id, ".add_ca(\"", get_line(i), "\");"));
    }
    ok = ok && put(fragment_line("// END of exported gradient generator code"));
    if (!ok) return -1;
  } catch (const std::exception&) {
    return -1;
  }
  return out.commit() ? 0 : -1;
}
