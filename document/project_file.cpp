// Project files: the document as UTF-8 text with a byte-order mark and CR LF
// line ends - name, description, width, height, then one attractor line per
// attractor in render order.
//
// Saving never writes over the previous file in place: the new text goes to
// a temporary file in the same folder, which replaces the old one only once
// it has been written, flushed and closed without error.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "document/ca_list.h"
#include "document/replace_file.h"
#include "model/ca_polynomial.h"
#include "model/ca_tokens.h"
#include "document/text_lines.h"

namespace {

const char kByteOrderMark[] = "\xEF\xBB\xBF";

// The most characters kept of an attractor line: the longest line the writer
// can give, a polynomial of the highest degree with every number at its
// widest, so that every saved line loads again.
constexpr size_t kAttractorLineMax = CA_POLYNOMIAL::max_text_size;

// The document texts as they are written: characters that the readers take
// for line ends or drop would split or shift the file's lines, so they become
// blanks; an empty text becomes "." for the same reason.
std::u16string storable_text(const std::u16string& text) {
  if (text.empty()) return u".";
  std::u16string out = text;
  for (char16_t& c : out) {
    if (c == u'\r' || c == u'\n' || c == 0xFEFF || c == 0) c = u' ';
  }
  return out;
}

// Reads a line holding one "%i" number.
bool read_number_line(std::FILE* file, int& value) {
  std::string line;
  return read_line_narrow(file, line) && read_int_token(line.c_str(), value);
}

}  // namespace

bool CA_LIST::write_project(std::FILE* file) const {
  std::fputs(kByteOrderMark, file);
  bool ok = write_line(file, storable_text(name)) == 0 &&
            write_line(file, storable_text(description)) == 0 &&
            write_line(file, std::to_string(width)) == 0 &&
            write_line(file, std::to_string(height)) == 0;
  for (int i = 0; ok && get(i) != nullptr; ++i) ok = write_line(file, get_line(i)) == 0;
  return ok;
}

int CA_LIST::save(const char* path) {
  REPLACEMENT_FILE out;
  if (!out.open(path)) return -1;
  if (name.empty()) name = u".";
  if (description.empty()) description = u".";
  return write_project(out.stream()) && out.commit() ? 0 : -1;
}

int CA_LIST::project_text(std::string& text) const {
  char* buffer = nullptr;
  size_t size = 0;
  std::FILE* file = open_memstream(&buffer, &size);
  if (file == nullptr) return -1;
  const bool ok = write_project(file);
  // The buffer and its size are only settled once the stream is closed.
  const bool closed = std::fclose(file) == 0;
  if (ok && closed) text.assign(buffer, size);
  std::free(buffer);
  return ok && closed ? 0 : -1;
}

namespace {

// A project read through stoppable_read ends as at a read error once
// keep_reading says so: however long its lines, a load then gives way
// within one read of the file.
struct STOPPABLE_READ {
  int fd;
  bool (*keep_reading)();  // null: never stopped
  bool stopped;
  // Asks keep_reading until it says no, and then no more.
  bool go_on() {
    if (!stopped && keep_reading != nullptr && !keep_reading()) stopped = true;
    return !stopped;
  }
};

ssize_t stoppable_read(void* cookie, char* buffer, size_t size) {
  STOPPABLE_READ* source = static_cast<STOPPABLE_READ*>(cookie);
  for (;;) {
    if (!source->go_on()) {
      errno = EINTR;
      return -1;
    }
    const ssize_t n = read(source->fd, buffer, size);
    if (n >= 0 || errno != EINTR) return n;
  }
}

}  // namespace

int CA_LIST::load(const char* path, bool (*keep_reading)()) {
  clear();
  skipped_lines = 0;
  if (path == nullptr) return -1;
  std::FILE* file = open_text_file(path);
  if (file == nullptr) return -1;
  const int result = load_stream(file, keep_reading);
  std::fclose(file);
  return result;
}

int CA_LIST::load_stream(std::FILE* opened, bool (*keep_reading)()) {
  clear();
  skipped_lines = 0;
  if (opened == nullptr) return -1;
  STOPPABLE_READ source{fileno(opened), keep_reading, false};
  std::FILE* file = opened;
  if (keep_reading != nullptr) {
    const cookie_io_functions_t io = {stoppable_read, nullptr, nullptr, nullptr};
    file = fopencookie(&source, "r", io);
    if (file == nullptr) return -1;
    setvbuf(file, nullptr, _IOFBF, 1 << 16);
  }

  std::u16string new_name;
  std::u16string new_description;
  int result = -1;
  if (read_line_wide(file, new_name) && read_line_wide(file, new_description)) {
    name = new_name;
    description = new_description;
    if (read_number_line(file, width) && read_number_line(file, height)) {
      std::string line;
      while (read_line_narrow(file, line, kAttractorLineMax)) {
        if (!source.go_on()) break;
        if (add_line(line) != 0) ++skipped_lines;
      }
      result = 0;
    }
  }
  // A file that could not be read to its end (or whose reading was
  // stopped) is no project: what was read of it is not the whole.
  if (std::ferror(file) != 0 || source.stopped) {
    result = -1;
    clear();
  }
  if (file != opened) std::fclose(file);
  return result;
}
