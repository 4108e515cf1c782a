#include "document/replace_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

void (*replace_file_before_rename)(const char* temp_path) = nullptr;

namespace {

// The file a write replaces, in target: symbolic links are followed one by
// one, so that the link stays and its target gets the new contents - also
// when the target does not exist yet. False (errno ELOOP) for a chain of
// links that does not end.
bool resolve_target(const char* path, std::string& target) {
  constexpr int kMostLinks = 40;
  target = path;
  for (int hops = 0; hops <= kMostLinks; ++hops) {
    struct stat st;
    if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    char buffer[PATH_MAX];
    const ssize_t n = readlink(target.c_str(), buffer, sizeof buffer);
    if (n < 0) return false;
    if (static_cast<size_t>(n) >= sizeof buffer) {
      errno = ENAMETOOLONG;
      return false;
    }
    const std::string link(buffer, static_cast<size_t>(n));
    if (link.empty()) {
      errno = ENOENT;
      return false;
    }
    // A relative link is relative to the folder holding the link.
    const size_t slash = target.find_last_of('/');
    if (link[0] == '/' || slash == std::string::npos) {
      target = link;
    } else {
      target = target.substr(0, slash + 1) + link;
    }
  }
  errno = ELOOP;
  return false;
}

const char kTempMark[] = ".tmp";

// The name of the temporary file that process pid makes for target at its
// given attempt.
std::string temp_name(const std::string& target, pid_t pid, int attempt) {
  return target + kTempMark + std::to_string(pid) + "-" + std::to_string(attempt);
}

// Reads the decimal digits at text into value; false when there are none or
// they do not fit. text moves past them.
bool read_digits(const char*& text, long long& value, long long most) {
  if (*text < '0' || *text > '9') return false;
  value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + (*text - '0');
    if (value > most) return false;
  }
  return true;
}

// The process id in name when name is a temporary file of base (the
// target's own name, without its folder); -1 otherwise.
pid_t temp_owner(const char* name, const std::string& base) {
  if (std::strncmp(name, base.c_str(), base.size()) != 0) return -1;
  const char* rest = name + base.size();
  const size_t mark = sizeof kTempMark - 1;
  if (std::strncmp(rest, kTempMark, mark) != 0) return -1;
  rest += mark;
  long long pid = 0;
  long long attempt = 0;
  if (!read_digits(rest, pid, INT_MAX) || *rest++ != '-' || !read_digits(rest, attempt, INT_MAX) ||
      *rest != '\0' || pid <= 0) {
    return -1;
  }
  return static_cast<pid_t>(pid);
}

// Removes the temporary files of target that no save will finish: those of
// processes that no longer run, which were killed half-way, and this
// process's own, as it writes one replacement of a target at a time. Files
// of running processes, and anything not named exactly as a temporary file
// of target, are left alone. errno is kept.
void remove_stale_temps(const std::string& target) {
  const int saved_errno = errno;
  const size_t slash = target.find_last_of('/');
  const std::string folder =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  DIR* dir = opendir(folder.c_str());
  if (dir != nullptr) {
    const pid_t self = getpid();
    while (const dirent* entry = readdir(dir)) {
      const pid_t owner = temp_owner(entry->d_name, base);
      if (owner <= 0) continue;
      if (owner != self && !(kill(owner, 0) != 0 && errno == ESRCH)) continue;
      const std::string path = folder + "/" + entry->d_name;
      struct stat st;
      if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(path.c_str());
    }
    closedir(dir);
  }
  errno = saved_errno;
}

// A new, empty, exclusively created file next to target; its name goes to
// temp_path. Null when none can be created.
std::FILE* create_temp_beside(const std::string& target, std::string& temp_path) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp_path = temp_name(target, getpid(), attempt);
    const int fd = open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      std::FILE* file = fdopen(fd, "wb");
      if (file == nullptr) {
        const int err = errno;
        close(fd);
        unlink(temp_path.c_str());
        errno = err;
      }
      return file;
    }
    if (errno != EEXIST) return nullptr;
  }
  return nullptr;
}

}  // namespace

REPLACEMENT_FILE::~REPLACEMENT_FILE() { discard(); }

bool REPLACEMENT_FILE::open(const char* path) {
  discard();
  if (path == nullptr || *path == '\0') {
    errno = ENOENT;
    return false;
  }
  if (!resolve_target(path, target_)) return false;

  // Only a plain file that may be written is ever replaced: renaming over a
  // read-only file or a folder would succeed where writing it would not.
  struct stat st;
  replaces_ = stat(target_.c_str(), &st) == 0;
  if (replaces_) {
    if (S_ISDIR(st.st_mode)) {
      errno = EISDIR;
      return false;
    }
    if (!S_ISREG(st.st_mode)) {
      errno = EINVAL;
      return false;
    }
    if (access(target_.c_str(), W_OK) != 0) return false;
    mode_ = st.st_mode & 07777;
  }

  file_ = create_temp_beside(target_, temp_path_);
  if (file_ == nullptr) {
    temp_path_.clear();
    return false;
  }
  return true;
}

bool REPLACEMENT_FILE::commit() {
  if (file_ == nullptr) return false;
  // The first failure decides what errno says afterwards.
  int err = 0;
  auto failed = [&err]() {
    if (err == 0) err = errno != 0 ? errno : EIO;
  };
  errno = 0;
  if (std::ferror(file_) != 0) {
    err = EIO;
  } else if (std::fflush(file_) != 0 || fsync(fileno(file_)) != 0) {
    failed();
  } else if (replaces_ && fchmod(fileno(file_), mode_) != 0) {
    failed();
  }
  if (std::fclose(file_) != 0) failed();
  file_ = nullptr;
  if (err == 0 && replace_file_before_rename != nullptr) {
    replace_file_before_rename(temp_path_.c_str());
  }
  if (err == 0 && std::rename(temp_path_.c_str(), target_.c_str()) != 0) failed();
  if (err != 0) unlink(temp_path_.c_str());
  temp_path_.clear();
  if (err == 0) remove_stale_temps(target_);
  errno = err;
  return err == 0;
}

void REPLACEMENT_FILE::discard() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  if (!temp_path_.empty()) unlink(temp_path_.c_str());
  temp_path_.clear();
}
