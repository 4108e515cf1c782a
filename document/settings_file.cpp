// The settings file: its lines, where it lives, reading it and changing it.
//
// Sections: [lines] [place] [reading] [writing]
#include "document/settings_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "document/recovery_keeper.h"
#include "document/replace_file.h"

namespace {

bool is_absolute_name(const char* path) { return path != nullptr && path[0] == '/'; }

std::string escape(const std::string& value) {
  std::string out;
  for (char c : value) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  return out;
}

// A backslash before anything but \, n or r stays as it is: a file written
// by hand loses nothing.
std::string unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      const char next = text[i + 1];
      if (next == '\\' || next == 'n' || next == 'r') {
        out += next == 'n' ? '\n' : next == 'r' ? '\r' : '\\';
        ++i;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The key of a KEY=VALUE line with the blanks around it taken away, and the
// value as it stands after the '='.
bool split_line(const std::string& line, std::string& key, std::string& value) {
  const size_t equals = line.find('=');
  if (equals == std::string::npos) return false;
  size_t begin = 0;
  size_t end = equals;
  while (begin < end && is_blank(line[begin])) ++begin;
  while (end > begin && is_blank(line[end - 1])) --end;
  key = line.substr(begin, end - begin);
  value = unescape(line.substr(equals + 1));
  return SETTINGS::is_key(key);
}

std::string system_reason(int error) { return std::strerror(error); }

}  // namespace

// ---------------------------------------------------------------------------
// [lines]

bool SETTINGS::is_key(const std::string& key) {
  if (key.empty()) return false;
  for (char c : key) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

SETTINGS::LINE SETTINGS::line_of(const std::string& key, const std::string& value) {
  return LINE{key, key + "=" + escape(value)};
}

bool SETTINGS::get(const std::string& key, std::string& value) const {
  for (const LINE& line : lines_) {
    std::string k;
    if (line.key == key && split_line(line.text, k, value)) return true;
  }
  return false;
}

std::vector<std::string> SETTINGS::get_all(const std::string& key) const {
  std::vector<std::string> values;
  for (const LINE& line : lines_) {
    std::string k;
    std::string value;
    if (line.key == key && split_line(line.text, k, value)) values.push_back(value);
  }
  return values;
}

void SETTINGS::set(const std::string& key, const std::string& value) { set_all(key, {value}); }

void SETTINGS::set_all(const std::string& key, const std::vector<std::string>& values) {
  if (!is_key(key)) return;
  std::vector<LINE> kept;
  size_t place = std::string::npos;
  for (const LINE& line : lines_) {
    if (line.key == key) {
      if (place == std::string::npos) place = kept.size();
      continue;
    }
    kept.push_back(line);
  }
  if (place == std::string::npos) place = kept.size();
  std::vector<LINE> added;
  for (const std::string& v : values) added.push_back(line_of(key, v));
  kept.insert(kept.begin() + static_cast<std::ptrdiff_t>(place), added.begin(), added.end());
  lines_ = std::move(kept);
}

bool SETTINGS::parse(const std::string& text, std::string& problem) {
  lines_.clear();
  problem.clear();
  if (text.find('\0') != std::string::npos) {
    problem = "it holds a NUL byte, so it is no text";
    return false;
  }
  std::vector<LINE> lines;
  size_t start = 0;
  int number = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    ++number;
    // Written on another system, a line may end in CR LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t first = 0;
    while (first < line.size() && is_blank(line[first])) ++first;
    if (first == line.size() || line[first] == '#') {
      lines.push_back(LINE{"", line});
      continue;
    }
    std::string key;
    std::string value;
    if (!split_line(line, key, value)) {
      problem = "line " + std::to_string(number) + " is not KEY=VALUE";
      return false;
    }
    lines.push_back(LINE{key, line});
  }
  lines_ = std::move(lines);
  return true;
}

std::string SETTINGS::text() const {
  std::string out;
  for (const LINE& line : lines_) out += line.text + "\n";
  return out;
}

// ---------------------------------------------------------------------------
// [place]

std::string settings_file_path(const char* xdg_config_home, const char* home) {
  if (is_absolute_name(xdg_config_home)) return std::string(xdg_config_home) + "/talvoric/settings";
  if (is_absolute_name(home)) return std::string(home) + "/.config/talvoric/settings";
  return std::string();
}

std::string settings_file_path() {
  const char* home = std::getenv("HOME");
  if (!is_absolute_name(home)) {
    const passwd* user = getpwuid(getuid());
    if (user != nullptr) home = user->pw_dir;
  }
  return settings_file_path(std::getenv("XDG_CONFIG_HOME"), home);
}

// ---------------------------------------------------------------------------
// [reading]

SETTINGS_STATUS read_settings_file(const std::string& path, SETTINGS& settings,
                                   std::string& problem) {
  settings = SETTINGS();
  problem.clear();
  // Not blocked by a pipe or a device put there in its place.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return SETTINGS_ABSENT;
    problem = "it cannot be read: " + system_reason(errno);
    return SETTINGS_BROKEN;
  }
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    problem = "it is not a plain file";
    return SETTINGS_BROKEN;
  }
  std::string text;
  char buffer[8192];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      problem = "it cannot be read: " + system_reason(errno);
      close(fd);
      return SETTINGS_BROKEN;
    }
    if (got == 0) break;
    text.append(buffer, static_cast<size_t>(got));
    if (text.size() > SETTINGS_MAX_BYTES) {
      close(fd);
      problem = "it is larger than " + std::to_string(SETTINGS_MAX_BYTES / 1024) + " KiB";
      return SETTINGS_BROKEN;
    }
  }
  close(fd);
  return settings.parse(text, problem) ? SETTINGS_READ : SETTINGS_BROKEN;
}

// ---------------------------------------------------------------------------
// [writing]

namespace {

// Holds the settings folder locked against other editors' changes for as
// long as it lives. A lock that cannot be had within three seconds is done
// without: the rename still keeps the file whole.
class FolderLock {
 public:
  explicit FolderLock(const std::string& folder)
      : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ < 0) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() > deadline)
        return;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  ~FolderLock() {
    if (fd_ >= 0) close(fd_);  // which lets go of the lock
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_;
};

std::string folder_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

SETTINGS_UPDATE update_settings_file(const std::string& path,
                                     const std::function<void(SETTINGS&)>& change,
                                     SETTINGS& settings) {
  SETTINGS_UPDATE result;
  settings = SETTINGS();
  if (path.empty()) {
    result.problem = "there is no home folder to keep it in";
    change(settings);
    return result;
  }
  const std::string folder = folder_of(path);
  if (!make_private_folder(folder)) {
    result.problem = folder + ": " + system_reason(errno);
    change(settings);
    return result;
  }
  FolderLock lock(folder);
  std::string problem;
  if (read_settings_file(path, settings, problem) == SETTINGS_BROKEN) {
    // Whatever is there may be someone's work: it is kept, under another
    // name, rather than written over.
    const std::string kept = path + ".broken";
    if (std::rename(path.c_str(), kept.c_str()) != 0) {
      result.problem = path + ": " + problem;
      change(settings);
      return result;
    }
    result.broken_kept_as = kept;
    settings = SETTINGS();
  }
  change(settings);

  REPLACEMENT_FILE file;
  if (!file.open(path.c_str())) {
    result.problem = system_reason(errno);
    return result;
  }
  const std::string text = settings.text();
  if (!text.empty()) std::fwrite(text.data(), 1, text.size(), file.stream());
  if (!file.commit()) {
    result.problem = system_reason(errno);
    return result;
  }
  result.written = true;
  return result;
}
