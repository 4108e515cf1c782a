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

#include "document/text_lines.h"

void (*replace_file_before_rename)(const char* temp_path) = nullptr;
void (*replace_file_folder_synced)(const char* folder) = nullptr;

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

// The folder that holds target ("." for a bare name) and the target's own
// name within it.
void split_path(const std::string& target, std::string& folder, std::string& base) {
  const size_t slash = target.find_last_of('/');
  folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
  base = slash == std::string::npos ? target : target.substr(slash + 1);
}

// The name (without folder) of the temporary file that process pid makes
// for a target named base at its given attempt: base cut short where the
// whole would pass name_max bytes - never inside a UTF-8 character - then
// the mark, the process id, "-" and the attempt.
std::string temp_leaf(const std::string& base, pid_t pid, int attempt, long name_max) {
  const std::string suffix = kTempMark + std::to_string(pid) + "-" + std::to_string(attempt);
  size_t keep = base.size();
  if (static_cast<long>(keep + suffix.size()) > name_max) {
    keep = utf8_cut(base, name_max > static_cast<long>(suffix.size())
                              ? static_cast<size_t>(name_max) - suffix.size()
                              : 0);
  }
  return base.substr(0, keep) + suffix;
}

// The temporary file's full name, in target's folder.
std::string temp_name(const std::string& target, pid_t pid, int attempt, long name_max) {
  const size_t slash = target.find_last_of('/');
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  return folder + temp_leaf(base, pid, attempt, name_max);
}

// Reads the decimal digits of text into value; false when there are none,
// there is anything else, or they do not fit.
bool read_digits(const std::string& text, long long& value, long long most) {
  if (text.empty()) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
    if (value > most) return false;
  }
  return true;
}

// The process id in name when name is exactly a temporary file of the
// target named base (as temp_leaf makes them for that folder's name_max);
// -1 otherwise. The numbers are read from the end, since base may itself
// hold anything.
pid_t temp_owner(const std::string& name, const std::string& base, long name_max) {
  const size_t dash = name.find_last_of('-');
  if (dash == std::string::npos) return -1;
  size_t digits = dash;
  while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') --digits;
  const size_t mark = sizeof kTempMark - 1;
  if (digits < mark || name.compare(digits - mark, mark, kTempMark) != 0) return -1;
  long long pid = 0;
  long long attempt = 0;
  if (!read_digits(name.substr(digits, dash - digits), pid, INT_MAX) || pid <= 0 ||
      !read_digits(name.substr(dash + 1), attempt, INT_MAX)) {
    return -1;
  }
  if (temp_leaf(base, static_cast<pid_t>(pid), static_cast<int>(attempt), name_max) != name) return -1;
  return static_cast<pid_t>(pid);
}

// The longest file name the folder of target takes.
long name_max_of(const std::string& target) {
  std::string folder, base;
  split_path(target, folder, base);
  const long n = pathconf(folder.c_str(), _PC_NAME_MAX);
  return n > 0 ? n : NAME_MAX;
}

// Removes the temporary files of target that no save will finish: those of
// processes that no longer run, which were killed half-way, and this
// process's own, as it writes one replacement of a target at a time. Files
// of running processes, and anything not named exactly as a temporary file
// of target, are left alone. errno is kept.
void remove_stale_temps(const std::string& target, long name_max) {
  const int saved_errno = errno;
  std::string folder, base;
  split_path(target, folder, base);
  DIR* dir = opendir(folder.c_str());
  if (dir != nullptr) {
    const pid_t self = getpid();
    while (const dirent* entry = readdir(dir)) {
      const pid_t owner = temp_owner(entry->d_name, base, name_max);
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
std::FILE* create_temp_beside(const std::string& target, long name_max, std::string& temp_path) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp_path = temp_name(target, getpid(), attempt, name_max);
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

// An unnamed file for reading and writing in TMPDIR (else /tmp), gone when
// closed; null when none can be made.
std::FILE* unnamed_temp_file() {
  const char* env = std::getenv("TMPDIR");
  const std::string folder = env != nullptr && *env != '\0' ? env : "/tmp";
  int fd = open(folder.c_str(), O_RDWR | O_TMPFILE | O_CLOEXEC, 0600);
  if (fd < 0) {
    // Where the file system cannot make unnamed files: a named one, removed
    // at once.
    std::string pattern = folder + "/talvoric-XXXXXX";
    fd = mkostemp(&pattern[0], O_CLOEXEC);
    if (fd < 0) return nullptr;
    unlink(pattern.c_str());
  }
  std::FILE* file = fdopen(fd, "w+b");
  if (file == nullptr) {
    const int err = errno;
    close(fd);
    errno = err;
  }
  return file;
}

// Flushes the entries of target's folder to the disk, so that a rename into
// it survives a power cut. Only a failing disk counts as a failure (errno
// EIO): a folder that cannot be opened for reading, or a file system that
// cannot sync folders, leaves the rename as durable as the system makes it.
bool sync_folder_of(const std::string& target) {
  std::string folder, base;
  split_path(target, folder, base);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return true;
  const bool failed = fsync(fd) != 0 && errno == EIO;
  close(fd);
  if (failed) {
    errno = EIO;
    return false;
  }
  if (replace_file_folder_synced != nullptr) replace_file_folder_synced(folder.c_str());
  return true;
}

// Copies everything of from (read from its start) to fd from offset 0;
// the number of bytes, or -1 with errno set.
off_t copy_to_fd(std::FILE* from, int fd) {
  if (std::fseek(from, 0, SEEK_SET) != 0) return -1;
  char buffer[1 << 16];
  off_t at = 0;
  for (;;) {
    const size_t n = std::fread(buffer, 1, sizeof buffer, from);
    if (n == 0) break;
    for (size_t done = 0; done < n;) {
      const ssize_t w = pwrite(fd, buffer + done, n - done, at);
      if (w < 0) {
        if (errno == EINTR) continue;
        return -1;
      }
      done += static_cast<size_t>(w);
      at += w;
    }
  }
  if (std::ferror(from) != 0) {
    errno = EIO;
    return -1;
  }
  return at;
}

// Copies the whole file behind fd into to; false when it cannot be read
// or copied.
bool copy_from_fd(int fd, std::FILE* to) {
  char buffer[1 << 16];
  off_t at = 0;
  for (;;) {
    const ssize_t n = pread(fd, buffer, sizeof buffer, at);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    if (std::fwrite(buffer, 1, static_cast<size_t>(n), to) != static_cast<size_t>(n)) return false;
    at += n;
  }
  return std::fflush(to) == 0;
}

}  // namespace

bool name_fits_folder(const char* path) {
  const std::string target = path != nullptr ? path : "";
  std::string folder, base;
  split_path(target, folder, base);
  if (target.size() >= PATH_MAX || static_cast<long>(base.size()) > name_max_of(target)) {
    errno = ENAMETOOLONG;
    return false;
  }
  return true;
}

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
  bool keep_in_place = false;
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
    // A new file in its place would split the links or change the owner.
    keep_in_place = st.st_nlink > 1 || st.st_uid != geteuid();
  }
  name_max_ = name_max_of(target_);
  // A temporary file's name is cut to fit the folder, so a target whose own
  // name does not fit could be written in full and then never take its name.
  if (!name_fits_folder(target_.c_str())) return false;

  if (!keep_in_place) {
    file_ = create_temp_beside(target_, name_max_, temp_path_);
    if (file_ != nullptr) {
      // The new file must carry the old one's group too; where it cannot,
      // the old file is written in place.
      struct stat made;
      if (!replaces_ || (fstat(fileno(file_), &made) == 0 && made.st_gid == st.st_gid) ||
          fchown(fileno(file_), static_cast<uid_t>(-1), st.st_gid) == 0) {
        return true;
      }
      discard();
    } else {
      const int err = errno;
      temp_path_.clear();
      // Only a folder that refuses new files is a reason to write in place.
      if (!replaces_ || (err != EACCES && err != EPERM)) {
        errno = err;
        return false;
      }
    }
  }
  return open_in_place();
}

bool REPLACEMENT_FILE::open_in_place() {
  in_place_fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
  if (in_place_fd_ < 0) return false;
  struct stat st;
  const int err = fstat(in_place_fd_, &st) != 0 ? errno : (S_ISREG(st.st_mode) ? 0 : EINVAL);
  if (err != 0) {
    discard();
    errno = err;
    return false;
  }
  file_ = unnamed_temp_file();
  if (file_ == nullptr) {
    const int failure = errno;
    discard();
    errno = failure;
    return false;
  }
  return true;
}

bool REPLACEMENT_FILE::commit() {
  if (file_ == nullptr) return false;
  if (in_place()) return commit_in_place();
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
  // The new file is in place; a failing disk may still lose the rename.
  if (err == 0 && !sync_folder_of(target_)) failed();
  if (err == 0) remove_stale_temps(target_, name_max_);
  errno = err;
  return err == 0;
}

bool REPLACEMENT_FILE::commit_in_place() {
  int err = 0;
  auto failed = [&err]() {
    if (err == 0) err = errno != 0 ? errno : EIO;
  };
  errno = 0;
  if (std::ferror(file_) != 0) {
    err = EIO;
  } else if (std::fflush(file_) != 0) {
    failed();
  }
  if (err == 0) {
    // The old contents aside first, where that can be done (the file may be
    // write-only to us, or the temporary folder full): they are written
    // back should the new ones fail half-way.
    std::FILE* old_copy = nullptr;
    const int reader = ::open(target_.c_str(), O_RDONLY | O_CLOEXEC);
    if (reader >= 0) {
      old_copy = unnamed_temp_file();
      if (old_copy != nullptr && !copy_from_fd(reader, old_copy)) {
        std::fclose(old_copy);
        old_copy = nullptr;
      }
      close(reader);
    }
    errno = 0;
    const off_t size = copy_to_fd(file_, in_place_fd_);
    if (size < 0 || ftruncate(in_place_fd_, size) != 0 || fsync(in_place_fd_) != 0) {
      failed();
      if (old_copy != nullptr) {
        const int saved = errno;
        const off_t old_size = copy_to_fd(old_copy, in_place_fd_);
        if (old_size >= 0 && ftruncate(in_place_fd_, old_size) == 0) fsync(in_place_fd_);
        errno = saved;
      }
    }
    if (old_copy != nullptr) std::fclose(old_copy);
  }
  std::fclose(file_);
  file_ = nullptr;
  if (close(in_place_fd_) != 0) failed();
  in_place_fd_ = -1;
  if (err == 0) remove_stale_temps(target_, name_max_);
  errno = err;
  return err == 0;
}

void REPLACEMENT_FILE::discard() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  if (in_place_fd_ >= 0) close(in_place_fd_);
  in_place_fd_ = -1;
  if (!temp_path_.empty()) unlink(temp_path_.c_str());
  temp_path_.clear();
}
