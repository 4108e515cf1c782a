// Loading the language texts from a UTF-8 language file.
#include "resources/lang.h"

#include <allegro.h>

#include <cstdio>
#include <climits>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "document/text_lines.h"

char* lang_text[LANG_ENTRY_COUNT] = {};
char* lang_more_text[LANG_MORE_COUNT] = {};
const char* const lang_version = "beta2";

namespace {

// Closes the file however lang_load leaves.
struct FileCloser {
  std::FILE* file;
  ~FileCloser() {
    if (file != nullptr) std::fclose(file);
  }
};

// A new string in the current text format holding line, owned by the caller;
// null when there is no memory.
char* convert_entry(const std::u16string& line) {
  // do_uconvert reads U_UNICODE text: 16-bit units ending in a zero unit.
  std::vector<unsigned short> unicode;
  try {
    unicode.assign(line.begin(), line.end());
    unicode.push_back(0);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  const size_t size = (line.size() + 1) * static_cast<size_t>(uwidth_max(U_CURRENT));
  if (size > static_cast<size_t>(INT_MAX)) return nullptr;
  char* entry = new (std::nothrow) char[size];
  if (entry == nullptr) return nullptr;
  std::memset(entry, 0, size);
  do_uconvert(reinterpret_cast<const char*>(unicode.data()), U_UNICODE, entry, U_CURRENT,
              static_cast<int>(size));
  return entry;
}

}  // namespace

char* lang_entry(int n) {
  // '.' and a terminator as 16-bit units; read as 8-bit text it is "." too.
  static char placeholder[4] = {'.', 0, 0, 0};
  if (n < 0 || n >= LANG_ENTRY_COUNT || lang_text[n] == nullptr) return placeholder;
  return lang_text[n];
}

std::string lang_more_entry(int n, const char* english) {
  const char* text = n >= 0 && n < LANG_MORE_COUNT ? lang_more_text[n] : nullptr;
  if (text != nullptr) return std::string(text, static_cast<size_t>(ustrsizez(text)));
  std::string out((std::strlen(english) + 1) * static_cast<size_t>(uwidth_max(U_CURRENT)), '\0');
  do_uconvert(english, U_ASCII, &out[0], U_CURRENT, static_cast<int>(out.size()));
  return out;
}

void lang_clear(char** table) {
  for (int i = 0; i < LANG_ENTRY_COUNT; ++i) table[i] = nullptr;
}

void lang_free(char** table) {
  for (int i = 0; i < LANG_ENTRY_COUNT; ++i) delete[] table[i];
  lang_clear(table);
}

void lang_clear_more(char** more) {
  for (int i = 0; i < LANG_MORE_COUNT; ++i) more[i] = nullptr;
}

void lang_free_more(char** more) {
  for (int i = 0; i < LANG_MORE_COUNT; ++i) delete[] more[i];
  lang_clear_more(more);
}

int lang_load(const char* path, char** table, char** more) {
  FileCloser closer{open_text_file(path)};
  if (closer.file == nullptr) return -1;
  lang_free(table);
  if (more != nullptr) lang_free_more(more);

  std::u16string wide;
  std::string narrow;
  if (!read_line_wide(closer.file, wide) || !read_line_wide(closer.file, wide) ||
      !read_line_narrow(closer.file, narrow)) {
    return -1;
  }
  if (narrow != lang_version) return -2;

  for (int i = 0; i < LANG_ENTRY_COUNT; ++i) {
    if (!read_line_wide(closer.file, wide)) {
      lang_free(table);
      return -3;
    }
    table[i] = convert_entry(wide);
    if (table[i] == nullptr) {
      lang_free(table);
      return -4;
    }
  }
  // Older files end here; what a newer one has beyond is read as far as it
  // goes.
  for (int i = 0; more != nullptr && i < LANG_MORE_COUNT; ++i) {
    if (!read_line_wide(closer.file, wide)) break;
    more[i] = convert_entry(wide);
    if (more[i] == nullptr) {
      lang_free(table);
      lang_free_more(more);
      return -4;
    }
  }
  return 0;
}
