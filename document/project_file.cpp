// Project files: the document as UTF-8 text with a byte-order mark and CR LF
// line ends - name, description, width, height, then one attractor line per
// attractor in render order.
//
// Saving never writes over the previous file in place: the new text goes to
// a temporary file in the same folder, which replaces the old one only once
// it has been written, flushed and closed without error.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "document/ca_list.h"
#include "model/ca_tokens.h"
#include "resources/text_lines.h"

namespace {

const char kByteOrderMark[] = "\xEF\xBB\xBF";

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

// The file a save replaces: a symbolic link is followed, so that the link
// stays and its target gets the new text.
std::string resolve_target(const char* path) {
  struct stat st;
  if (lstat(path, &st) == 0 && S_ISLNK(st.st_mode)) {
    char* real = realpath(path, nullptr);
    if (real != nullptr) {
      std::string resolved = real;
      std::free(real);
      return resolved;
    }
  }
  return path;
}

// A new, empty, exclusively created file next to target; its name goes to
// temp_path. Null when none can be created.
std::FILE* create_temp_beside(const std::string& target, std::string& temp_path) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp_path = target + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(attempt);
    const int fd = open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      std::FILE* file = fdopen(fd, "wb");
      if (file == nullptr) {
        close(fd);
        unlink(temp_path.c_str());
      }
      return file;
    }
    if (errno != EEXIST) return nullptr;
  }
  return nullptr;
}

// Reads a line holding one "%i" number.
bool read_number_line(std::FILE* file, int& value) {
  std::string line;
  return read_line_narrow(file, line) && read_int_token(line.c_str(), value);
}

}  // namespace

int CA_LIST::save(const char* path) {
  if (path == nullptr || *path == '\0') return -1;
  const std::string target = resolve_target(path);

  // Only a plain file that may be written is ever replaced: renaming over a
  // read-only file or a folder would succeed where writing it would not.
  struct stat st;
  const bool exists = stat(target.c_str(), &st) == 0;
  if (exists && (!S_ISREG(st.st_mode) || access(target.c_str(), W_OK) != 0)) return -1;

  std::string temp_path;
  std::FILE* file = create_temp_beside(target, temp_path);
  if (file == nullptr) return -1;

  std::fputs(kByteOrderMark, file);
  if (name.empty()) name = u".";
  if (description.empty()) description = u".";
  bool ok = write_line(file, storable_text(name)) == 0 &&
            write_line(file, storable_text(description)) == 0 &&
            write_line(file, std::to_string(width)) == 0 &&
            write_line(file, std::to_string(height)) == 0;
  for (int i = 0; ok && get(i) != nullptr; ++i) ok = write_line(file, get_line(i)) == 0;

  ok = ok && std::fflush(file) == 0 && fsync(fileno(file)) == 0;
  ok = ok && (!exists || fchmod(fileno(file), st.st_mode & 07777) == 0);
  ok = (std::fclose(file) == 0) && ok;
  ok = ok && std::rename(temp_path.c_str(), target.c_str()) == 0;
  if (!ok) {
    unlink(temp_path.c_str());
    return -1;
  }
  return 0;
}

int CA_LIST::load(const char* path) {
  clear();
  if (path == nullptr) return -1;
  std::FILE* file = open_text_file(path);
  if (file == nullptr) return -1;

  std::u16string new_name;
  std::u16string new_description;
  int result = -1;
  if (read_line_wide(file, new_name) && read_line_wide(file, new_description)) {
    name = new_name;
    description = new_description;
    if (read_number_line(file, width) && read_number_line(file, height)) {
      std::string line;
      while (read_line_narrow(file, line)) add_line(line);
      result = 0;
    }
  }
  std::fclose(file);
  return result;
}
