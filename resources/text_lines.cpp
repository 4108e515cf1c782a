#include "resources/text_lines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr int32_t kReplacement = '?';

bool is_line_end(int32_t c) { return c == 0x0A || c == 0x0D || c == 0xFEFF; }

// Lead bytes that can never start a well-formed sequence.
bool is_bad_lead(int b) { return b == 0xC0 || b == 0xC1 || b >= 0xF5; }

// Reads the next line, keeping the characters that keep() accepts, up to max
// of them. The line grows one character at a time, so its memory stays in
// proportion to what the file really holds, whatever the limit.
template <class String, class Keep>
bool read_line(std::FILE* file, String& line, size_t max, Keep keep) {
  line.clear();
  for (;;) {
    const int32_t c = utf8_read_char(file);
    if (c == TEXT_END_OF_FILE) return !line.empty();
    if (is_line_end(c)) {
      if (line.empty()) continue;
      return true;
    }
    if (c == 0 || !keep(c) || line.size() >= max) continue;
    line.push_back(static_cast<typename String::value_type>(c));
  }
}

int put_byte(std::FILE* file, int b) { return putc(b, file) == EOF ? -1 : 0; }

int put_line_end(std::FILE* file) {
  if (put_byte(file, 0x0D) != 0) return -1;
  return put_byte(file, 0x0A);
}

}  // namespace

std::FILE* open_text_file(const char* path) {
  if (path == nullptr) return nullptr;
  // Without O_NONBLOCK, opening a FIFO waits in the kernel for a writer
  // before the file's kind could ever be checked.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    const int err = errno;
    close(fd);
    errno = err;
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return nullptr;
  }
  // A plain file never blocks; the flag is dropped only so that the stream
  // behaves as one opened the ordinary way.
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    close(fd);
    return nullptr;
  }
  std::FILE* file = fdopen(fd, "rb");
  if (file == nullptr) close(fd);
  return file;
}

int32_t utf8_read_char(std::FILE* file) {
  const int b0 = getc_unlocked(file);
  if (b0 == EOF) return TEXT_END_OF_FILE;
  if (b0 < 0x80) return b0;
  if (b0 < 0xC0 || is_bad_lead(b0)) return kReplacement;

  int more = 0;
  int32_t value = 0;
  int32_t smallest = 0;
  if (b0 >= 0xF0) {
    more = 3;
    value = b0 & 0x07;
    smallest = 0x10000;
  } else if (b0 >= 0xE0) {
    more = 2;
    value = b0 & 0x0F;
    smallest = 0x800;
  } else {
    more = 1;
    value = b0 & 0x1F;
    smallest = 0x80;
  }

  // The whole sequence is consumed even when one of its bytes is bad, so a
  // malformed sequence always costs exactly its length: files written by
  // other tools keep the same line and character positions here as anywhere
  // else that reads them this way.
  bool bad = false;
  for (int i = 0; i < more; ++i) {
    const int b = getc_unlocked(file);
    if (b == EOF) return TEXT_END_OF_FILE;
    if (b < 0x80 || is_bad_lead(b)) bad = true;
    value = (value << 6) | (b & 0x3F);
  }
  if (bad) return kReplacement;
  if (value < smallest || (value >= 0xD800 && value <= 0xDFFF)) return kReplacement;
  return value;
}

bool read_line_narrow(std::FILE* file, std::string& line, size_t max) {
  return read_line(file, line, max, [](int32_t c) { return c <= 0x7F; });
}

bool read_line_wide(std::FILE* file, std::u16string& line, size_t max) {
  return read_line(file, line, max, [](int32_t c) { return c <= 0xFFFF; });
}

int utf8_write_char(std::FILE* file, uint32_t c) {
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0xFFFF) return -1;
  if (c <= 0x7F) return put_byte(file, static_cast<int>(c));
  if (c <= 0x7FF) {
    if (put_byte(file, static_cast<int>(0xC0 | (c >> 6))) != 0) return -1;
    return put_byte(file, static_cast<int>(0x80 | (c & 0x3F)));
  }
  if (put_byte(file, static_cast<int>(0xE0 | (c >> 12))) != 0) return -1;
  if (put_byte(file, static_cast<int>(0x80 | ((c >> 6) & 0x3F))) != 0) return -1;
  return put_byte(file, static_cast<int>(0x80 | (c & 0x3F)));
}

int write_line(std::FILE* file, const std::string& line) {
  if (line.empty()) return -1;
  for (const char ch : line) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c > 0x7F || utf8_write_char(file, c) != 0) return -1;
  }
  return put_line_end(file);
}

int write_line(std::FILE* file, const std::u16string& line) {
  if (line.empty()) return -1;
  for (const char16_t c : line) {
    if (utf8_write_char(file, c) != 0) return -1;
  }
  return put_line_end(file);
}
