#include "document/recovery.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "document/replace_file.h"

namespace {

const char kCopySuffix[] = ".mivo";
const char kPathSuffix[] = ".path";

// A path file longer than this is not one the editor wrote.
constexpr off_t kPathFileMax = 4096;

bool is_absolute(const char* path) { return path != nullptr && path[0] == '/'; }

// Reads the decimal digits at text into value; false when there are none or
// they do not fit. text moves past them.
bool read_digits(const char*& text, unsigned long long& value) {
  if (*text < '0' || *text > '9') return false;
  value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    const unsigned digit = static_cast<unsigned>(*text - '0');
    if (value > (ULLONG_MAX - digit) / 10) return false;
    value = value * 10 + digit;
  }
  return true;
}

// The start time of process pid in clock ticks since boot, from
// /proc/PID/stat (its 22nd field, counted after the parenthesised name,
// which may itself hold blanks and parentheses). 0 when it cannot be read.
unsigned long long start_ticks(pid_t pid) {
  const std::string name = "/proc/" + std::to_string(pid) + "/stat";
  const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char buffer[1024];
  const ssize_t n = read(fd, buffer, sizeof buffer - 1);
  close(fd);
  if (n <= 0) return 0;
  buffer[n] = '\0';
  const char* text = std::strrchr(buffer, ')');
  if (text == nullptr) return 0;
  ++text;
  // Fields 3 (the state) to 21 come before the start time.
  for (int field = 3; field < 22; ++field) {
    while (*text == ' ') ++text;
    while (*text != ' ' && *text != '\0') ++text;
  }
  while (*text == ' ') ++text;
  unsigned long long ticks = 0;
  return read_digits(text, ticks) ? ticks : 0;
}

// Splits a name of the folder into the tag it starts with and the rest
// (".mivo", ".path", or a temporary file's ".mivo.tmp..."); false for names
// the editor never makes.
bool split_name(const char* name, std::string& tag, std::string& rest, pid_t& pid,
                unsigned long long& start) {
  const char* text = name;
  unsigned long long id = 0;
  if (!read_digits(text, id) || id == 0 || id > INT_MAX || *text++ != '-') return false;
  if (!read_digits(text, start) || *text != '.') return false;
  pid = static_cast<pid_t>(id);
  tag.assign(name, static_cast<size_t>(text - name));
  rest = text;
  return true;
}

// Whether the process of a tag runs: one with that id exists and, where the
// system tells start times, started when the tag says.
bool alive(pid_t pid, unsigned long long start) {
  if (kill(pid, 0) != 0 && errno == ESRCH) return false;
  const unsigned long long now = start_ticks(pid);
  return start == 0 || now == 0 || now == start;
}

bool is_regular(const std::string& path, struct stat& st) {
  return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The contents of a small plain file; empty when there is none.
std::string read_small_file(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::string();
  std::string text;
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kPathFileMax) {
    char buffer[kPathFileMax];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) text.assign(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return text;
}

// Writes bytes to path through a file beside it that is renamed over it;
// the file is readable by its owner only. False on any failure, with errno.
bool replace_private_file(const std::string& path, const std::string& bytes) {
  REPLACEMENT_FILE out;
  if (!out.open(path.c_str())) return false;
  if (fchmod(fileno(out.stream()), 0600) != 0) return false;
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), out.stream()) != bytes.size())
    return false;
  return out.commit();
}

bool remove_file(const std::string& path) { return unlink(path.c_str()) == 0 || errno == ENOENT; }

}  // namespace

// ---------------------------------------------------------------------------
// [folder]

std::string recovery_folder(const char* xdg_state_home, const char* home) {
  if (is_absolute(xdg_state_home)) return std::string(xdg_state_home) + "/talvoric";
  if (is_absolute(home)) return std::string(home) + "/.local/state/talvoric";
  return std::string();
}

std::string recovery_folder() {
  const char* home = std::getenv("HOME");
  if (!is_absolute(home)) {
    const passwd* user = getpwuid(getuid());
    if (user != nullptr) home = user->pw_dir;
  }
  return recovery_folder(std::getenv("XDG_STATE_HOME"), home);
}

bool make_private_folder(const std::string& folder) {
  if (folder.empty()) {
    errno = ENOENT;
    return false;
  }
  // Each folder on the way, the last one included.
  for (size_t end = 1; end <= folder.size(); ++end) {
    if (end < folder.size() && folder[end] != '/') continue;
    const std::string part = folder.substr(0, end);
    if (mkdir(part.c_str(), 0700) == 0) {
      // The umask may have taken bits away; the mode is exactly 0700.
      if (chmod(part.c_str(), 0700) != 0) return false;
    } else if (errno != EEXIST) {
      return false;
    }
  }
  struct stat st;
  if (stat(folder.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode)) {
    errno = ENOTDIR;
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// [names]

std::string process_tag(pid_t pid) {
  return std::to_string(pid) + "-" + std::to_string(start_ticks(pid));
}

bool tag_alive(const std::string& tag) {
  std::string parsed;
  std::string rest;
  pid_t pid = 0;
  unsigned long long start = 0;
  if (!split_name((tag + ".").c_str(), parsed, rest, pid, start)) return false;
  return alive(pid, start);
}

std::vector<RECOVERY_LEFTOVER> find_leftovers(const std::string& folder) {
  std::vector<RECOVERY_LEFTOVER> found;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return found;

  // The editor's files by tag, only of processes that have ended.
  struct Files {
    bool copy = false;
    bool path = false;
    std::vector<std::string> others;
  };
  std::map<std::string, Files> dead;
  std::map<std::string, bool> known;  // tag -> alive
  while (const dirent* entry = readdir(dir)) {
    std::string tag;
    std::string rest;
    pid_t pid = 0;
    unsigned long long start = 0;
    if (!split_name(entry->d_name, tag, rest, pid, start)) continue;
    auto k = known.find(tag);
    if (k == known.end()) k = known.emplace(tag, alive(pid, start)).first;
    if (k->second) continue;
    Files& files = dead[tag];
    if (rest == kCopySuffix) {
      files.copy = true;
    } else if (rest == kPathSuffix) {
      files.path = true;
    } else {
      files.others.push_back(entry->d_name);
    }
  }
  closedir(dir);

  for (const auto& [tag, files] : dead) {
    const std::string base = folder + "/" + tag;
    struct stat st;
    // Unfinished writes of an ended editor never complete.
    for (const std::string& other : files.others) {
      const std::string path = folder + "/" + other;
      if (is_regular(path, st)) unlink(path.c_str());
    }
    if (files.copy && is_regular(base + kCopySuffix, st)) {
      RECOVERY_LEFTOVER leftover;
      leftover.copy_path = base + kCopySuffix;
      leftover.written = st.st_mtime;
      if (files.path) leftover.project_path = read_small_file(base + kPathSuffix);
      found.push_back(leftover);
    } else if (files.path && is_regular(base + kPathSuffix, st)) {
      unlink((base + kPathSuffix).c_str());
    }
  }
  std::sort(found.begin(), found.end(), [](const RECOVERY_LEFTOVER& a, const RECOVERY_LEFTOVER& b) {
    if (a.written != b.written) return a.written > b.written;
    return a.copy_path > b.copy_path;
  });
  return found;
}

bool remove_leftover(const RECOVERY_LEFTOVER& leftover) {
  const std::string& copy = leftover.copy_path;
  const size_t suffix = sizeof kCopySuffix - 1;
  if (copy.size() <= suffix || copy.compare(copy.size() - suffix, suffix, kCopySuffix) != 0)
    return false;
  const bool removed = remove_file(copy);
  if (removed) remove_file(copy.substr(0, copy.size() - suffix) + kPathSuffix);
  return removed;
}

// ---------------------------------------------------------------------------
// [schedule]

constexpr std::chrono::milliseconds RECOVERY_SCHEDULE::quiet_time;
constexpr std::chrono::milliseconds RECOVERY_SCHEDULE::longest_wait;
constexpr std::chrono::milliseconds RECOVERY_SCHEDULE::retry_time;

void RECOVERY_SCHEDULE::changed(time_point now) {
  if (!pending_) {
    pending_ = true;
    first_ = now;
  }
  last_ = now;
}

bool RECOVERY_SCHEDULE::due(time_point now) const {
  if (!pending_ || now < retry_at_) return false;
  return now - last_ >= quiet_time || now - first_ >= longest_wait;
}

// ---------------------------------------------------------------------------
// [keeper]

RECOVERY_KEEPER::RECOVERY_KEEPER(std::string folder, std::string tag, clock_function clock)
    : folder_(std::move(folder)),
      copy_path_(folder_ + "/" + tag + kCopySuffix),
      path_file_(folder_ + "/" + tag + kPathSuffix),
      clock_(clock) {}

void RECOVERY_KEEPER::update(const std::string& project_bytes, const std::string& project_path) {
  const time_point now = clock_();
  std::lock_guard<std::mutex> state(state_mutex_);
  if (holds_ && project_bytes == bytes_ && project_path == path_) return;
  holds_ = true;
  bytes_ = project_bytes;
  path_ = project_path;
  ++generation_;
  schedule_.changed(now);
}

void RECOVERY_KEEPER::clear() {
  {
    std::lock_guard<std::mutex> state(state_mutex_);
    holds_ = false;
    bytes_.clear();
    path_.clear();
    ++generation_;
    schedule_.cancel();
  }
  // A write that took its snapshot before the clear finishes first; its
  // file goes with the rest.
  std::lock_guard<std::mutex> io(io_mutex_);
  remove_file(copy_path_);
  remove_file(path_file_);
  written_path_.clear();
  path_file_known_ = true;
}

bool RECOVERY_KEEPER::tick() {
  std::lock_guard<std::mutex> io(io_mutex_);
  {
    std::lock_guard<std::mutex> state(state_mutex_);
    if (!schedule_.due(clock_())) return false;
  }
  return write_locked();
}

bool RECOVERY_KEEPER::flush() {
  std::lock_guard<std::mutex> io(io_mutex_);
  return write_locked();
}

bool RECOVERY_KEEPER::holds_changes() const {
  std::lock_guard<std::mutex> state(state_mutex_);
  return holds_;
}

int RECOVERY_KEEPER::last_error() const {
  std::lock_guard<std::mutex> state(state_mutex_);
  return last_error_;
}

bool RECOVERY_KEEPER::write_locked() {
  std::string bytes;
  std::string path;
  unsigned long generation = 0;
  {
    std::lock_guard<std::mutex> state(state_mutex_);
    if (!holds_ || !schedule_.pending()) return true;
    bytes = bytes_;
    path = path_;
    generation = generation_;
  }

  errno = 0;
  bool ok = make_private_folder(folder_);
  // The path file first: a copy on disk never names an older project than
  // the one it holds.
  if (ok && (!path_file_known_ || path != written_path_)) {
    ok = path.empty() ? remove_file(path_file_) : replace_private_file(path_file_, path);
    if (ok) {
      written_path_ = path;
      path_file_known_ = true;
    } else {
      path_file_known_ = false;
    }
  }
  if (ok) ok = replace_private_file(copy_path_, bytes);
  const int error = ok ? 0 : (errno != 0 ? errno : EIO);

  std::lock_guard<std::mutex> state(state_mutex_);
  last_error_ = error;
  if (!ok) {
    schedule_.failed(clock_());
    return false;
  }
  // An update that came meanwhile is written at its own time.
  if (generation == generation_) schedule_.written();
  return true;
}
