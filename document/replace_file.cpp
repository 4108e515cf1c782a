#include "document/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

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

// A new, empty, exclusively created file next to target; its name goes to
// temp_path. Null when none can be created.
std::FILE* create_temp_beside(const std::string& target, std::string& temp_path) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp_path = target + ".tmp" + std::to_string(getpid()) + "-" + std::to_string(attempt);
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
  if (err == 0 && std::rename(temp_path_.c_str(), target_.c_str()) != 0) failed();
  if (err != 0) unlink(temp_path_.c_str());
  temp_path_.clear();
  errno = err;
  return err == 0;
}

void REPLACEMENT_FILE::discard() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  if (!temp_path_.empty()) unlink(temp_path_.c_str());
  temp_path_.clear();
}
