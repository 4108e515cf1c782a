#include "document/text_lines.h"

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

// The 1 to 4 bytes of a code point up to U+10FFFF; the writers below refuse
// what they cannot take before they come here.
size_t utf8_bytes(uint32_t c, unsigned char out[4]) {
  if (c <= 0x7F) {
    out[0] = static_cast<unsigned char>(c);
    return 1;
  }
  if (c <= 0x7FF) {
    out[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
    out[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c <= 0xFFFF) {
    out[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
    out[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
  out[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
  return 4;
}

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
  unsigned char bytes[4];
  const size_t n = utf8_bytes(c, bytes);
  for (size_t i = 0; i < n; ++i)
    if (put_byte(file, bytes[i]) != 0) return -1;
  return 0;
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

std::string utf8_text(const std::u16string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    unsigned char bytes[4];
    out.append(reinterpret_cast<const char*>(bytes), utf8_bytes(c, bytes));
  }
  return out;
}

size_t utf8_sequence_length(const std::string& text, size_t at) {
  if (at >= text.size()) return 0;
  const unsigned char c = static_cast<unsigned char>(text[at]);
  if (c < 0x80) return 1;
  const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
  if (length == 0 || c >= 0xF5 || at + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k)
    if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) return 0;
  const unsigned char second = static_cast<unsigned char>(text[at + 1]);
  // Overlong forms, surrogates and values above U+10FFFF.
  if (length == 3 && ((c == 0xE0 && second < 0xA0) || (c == 0xED && second >= 0xA0))) return 0;
  if (length == 4 && ((c == 0xF0 && second < 0x90) || (c == 0xF4 && second >= 0x90))) return 0;
  return length;
}

size_t utf8_cut(const std::string& text, size_t most) {
  size_t keep = most < text.size() ? most : text.size();
  while (keep > 0 && keep < text.size() && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80)
    --keep;
  return keep;
}

bool utf8_to_latin1(const std::string& utf8, std::string& latin1) {
  latin1.clear();
  for (size_t i = 0; i < utf8.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      latin1 += static_cast<char>(c);
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size()) {
      const unsigned char next = static_cast<unsigned char>(utf8[i + 1]);
      if ((next & 0xC0) != 0x80) return false;
      latin1 += static_cast<char>(((c & 0x03) << 6) | (next & 0x3F));
      ++i;
    } else {
      return false;
    }
  }
  return true;
}
