#include "document/recovery_keeper.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>

#include "document/ca_list.h"
#include "document/text_lines.h"

void (*recovery_before_rename)(const char* temp_path) = nullptr;
void (*recovery_folder_synced)(const char* folder) = nullptr;

namespace {

const char kCopySuffix[] = ".mivo";
const char kPathSuffix[] = ".path";
const char kLockSuffix[] = ".lock";
const char kNewSuffix[] = ".new";

// A path file longer than this is not one the editor wrote.
constexpr off_t kPathFileMax = 4096;
constexpr size_t kHostMax = 64;

bool is_absolute(const char* path) { return path != nullptr && path[0] == '/'; }

// Reads the decimal digits at text into value; false when there are none,
// they do not fit, or they do not have the one form std::to_string gives
// (no leading zero). text moves past them.
bool read_digits(const char*& text, unsigned long long& value) {
  if (*text < '0' || *text > '9') return false;
  if (text[0] == '0' && text[1] >= '0' && text[1] <= '9') return false;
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

bool host_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

// What a name in the folder is, when the editor makes names of that form.
enum class Kind { COPY, PATH, LOCK, NEW_FILE };

struct Name {
  std::string tag;
  pid_t pid = 0;
  unsigned long long start = 0;
  std::string host;  // empty for the tags of earlier versions
  Kind kind = Kind::COPY;
};

// The names the editor makes: TAG.mivo, TAG.path, TAG.lock, TAG.mivo.new and
// TAG.path.new, where TAG is PID-START@HOST or PID-START-NUMBER@HOST.
// Earlier versions made "PID-START.mivo" and ".path" and wrote them through
// "PID-START.mivo.tmpPID-N" (the same PID): those are known too, so that
// what they left can be offered and cleaned up, and so is the
// "PID-START.lock" made when such a copy is taken over. Anything else - a user's
// "40001-5.mivo.bak" - is not the editor's.
bool parse_name(const char* name, Name& out) {
  const char* text = name;
  unsigned long long id = 0;
  if (!read_digits(text, id) || id == 0 || id > INT_MAX || *text++ != '-') return false;
  if (!read_digits(text, out.start)) return false;
  out.pid = static_cast<pid_t>(id);
  out.host.clear();
  if (*text == '-' || *text == '@') {
    unsigned long long serial = 0;
    if (*text == '-' && (!read_digits(++text, serial) || *text != '@')) return false;
    const char* host = ++text;
    while (host_char(*text)) ++text;
    const size_t length = static_cast<size_t>(text - host);
    if (length == 0 || length > kHostMax) return false;
    out.host.assign(host, length);
  }
  if (*text != '.') return false;
  out.tag.assign(name, static_cast<size_t>(text - name));
  const std::string rest = text;
  if (rest == kCopySuffix) {
    out.kind = Kind::COPY;
  } else if (rest == kPathSuffix) {
    out.kind = Kind::PATH;
  } else if (rest == kLockSuffix) {
    // Made for earlier versions' copies too, when they are taken over.
    out.kind = Kind::LOCK;
  } else if (!out.host.empty()) {
    if (rest == std::string(kCopySuffix) + kNewSuffix ||
               rest == std::string(kPathSuffix) + kNewSuffix) {
      out.kind = Kind::NEW_FILE;
    } else {
      return false;
    }
  } else {
    // The temporary files of earlier versions: ".mivo.tmp" or ".path.tmp",
    // the same process id, "-" and a number.
    const std::string mark = ".tmp" + std::to_string(out.pid) + "-";
    if (rest.compare(0, 5, kCopySuffix) != 0 && rest.compare(0, 5, kPathSuffix) != 0) return false;
    if (rest.compare(5, mark.size(), mark) != 0) return false;
    const char* attempt = rest.c_str() + 5 + mark.size();
    unsigned long long n = 0;
    if (!read_digits(attempt, n) || *attempt != '\0') return false;
    out.kind = Kind::NEW_FILE;
  }
  return true;
}

// Whether the process of a tag of an earlier version runs: one with that id
// exists and, where the system tells start times, started when the tag
// says. Only a guess across PID namespaces, which is why tags now have locks.
bool process_alive(pid_t pid, unsigned long long start) {
  if (kill(pid, 0) != 0 && errno == ESRCH) return false;
  const unsigned long long now = start_ticks(pid);
  return start == 0 || now == 0 || now == start;
}

bool is_regular_in(int dir, const std::string& name, struct stat& st) {
  return fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

// Removes name from the folder when it is a plain file; a link or anything
// else at that name is not the editor's. errno is kept.
void remove_regular(int dir, const std::string& name) {
  const int saved = errno;
  struct stat st;
  if (is_regular_in(dir, name, st)) unlinkat(dir, name.c_str(), 0);
  errno = saved;
}

// Opens a plain file of the folder for reading, never through a link; -1
// (errno) otherwise.
int open_in(int dir, const std::string& name) {
  const int fd = openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    errno = EINVAL;
    return -1;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

// The contents of a small plain file of the folder; empty when there is
// none.
std::string read_small_file(int dir, const std::string& name) {
  const int fd = open_in(dir, name);
  if (fd < 0) return std::string();
  std::string text;
  struct stat st;
  if (fstat(fd, &st) == 0 && st.st_size <= kPathFileMax) {
    char buffer[kPathFileMax];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) text.assign(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return text;
}

// Flushes the folder's entries to the disk. Only a failing disk counts as a
// failure: some file systems cannot sync folders at all.
bool sync_folder(int dir, const std::string& path) {
  if (fsync(dir) != 0 && errno == EIO) return false;
  if (recovery_folder_synced != nullptr) recovery_folder_synced(path.c_str());
  return true;
}

bool write_all(int fd, const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// tag with a number added, for a second editor with the same tag: before
// the host, as parse_name reads it.
std::string numbered_tag(const std::string& tag, int number) {
  const size_t at = tag.find('@');
  const std::string n = "-" + std::to_string(number);
  return at == std::string::npos ? tag + n : tag.substr(0, at) + n + tag.substr(at);
}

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

const char* refusal_text(RECOVERY_REFUSAL refusal) {
  switch (refusal) {
    case RECOVERY_REFUSAL::LINK: return "it is a symbolic link";
    case RECOVERY_REFUSAL::FOREIGN_OWNER: return "it belongs to another user";
    case RECOVERY_REFUSAL::OPEN_TO_OTHERS: return "other users may write in it";
    case RECOVERY_REFUSAL::NONE: break;
  }
  return "";
}

std::shared_ptr<RECOVERY_FOLDER> RECOVERY_FOLDER::open(const std::string& folder,
                                                       RECOVERY_REFUSAL& refusal) {
  refusal = RECOVERY_REFUSAL::NONE;
  if (folder.empty()) {
    errno = ENOENT;
    return nullptr;
  }
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    struct stat st;
    if ((err == ELOOP || err == ENOTDIR) && lstat(folder.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      refusal = RECOVERY_REFUSAL::LINK;
      errno = EPERM;
    } else {
      errno = err;
    }
    return nullptr;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    const int err = errno;
    close(fd);
    errno = err;
    return nullptr;
  }
  if (st.st_uid != geteuid()) {
    refusal = RECOVERY_REFUSAL::FOREIGN_OWNER;
  } else if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    refusal = RECOVERY_REFUSAL::OPEN_TO_OTHERS;
  }
  if (refusal != RECOVERY_REFUSAL::NONE) {
    close(fd);
    errno = EPERM;
    return nullptr;
  }
  return std::shared_ptr<RECOVERY_FOLDER>(new RECOVERY_FOLDER(fd, folder));
}

RECOVERY_FOLDER::~RECOVERY_FOLDER() { close(fd_); }

bool write_private_file(const RECOVERY_FOLDER& folder, const std::string& name,
                        const std::string& bytes) {
  const int dir = folder.fd();
  const std::string temp = name + kNewSuffix;
  int fd = -1;
  for (int attempt = 0; attempt < 2 && fd < 0; ++attempt) {
    fd = openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // Only this editor makes its names: what is there is what a write of its
    // own left when it failed, or something put there that is not its to
    // write through. The name goes; whatever it pointed at stays as it is.
    if (fd < 0 && errno == EEXIST && attempt == 0) unlinkat(dir, temp.c_str(), 0);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;

  int err = 0;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    err = errno;
  } else if (!S_ISREG(st.st_mode) || st.st_nlink != 1) {
    err = EMLINK;
  } else if (fchmod(fd, 0600) != 0 || !write_all(fd, bytes) || fsync(fd) != 0) {
    err = errno != 0 ? errno : EIO;
  }
  if (close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && recovery_before_rename != nullptr) recovery_before_rename(folder.file(temp).c_str());
  if (err == 0 && renameat(dir, temp.c_str(), dir, name.c_str()) != 0) err = errno;
  if (err != 0) {
    unlinkat(dir, temp.c_str(), 0);
    errno = err;
    return false;
  }
  return sync_folder(dir, folder.path());
}

// ---------------------------------------------------------------------------
// [names]

std::string host_label() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) name[0] = '\0';
  std::string label;
  for (const char* c = name; *c != '\0' && label.size() < kHostMax; ++c)
    label.push_back(host_char(*c) ? *c : '_');
  return label.empty() ? "unknown" : label;
}

std::string process_tag(pid_t pid) {
  return std::to_string(pid) + "-" + std::to_string(start_ticks(pid)) + "@" + host_label();
}

// ---------------------------------------------------------------------------
// [leftovers]

class RECOVERY_CLAIM {
 public:
  RECOVERY_CLAIM(std::shared_ptr<RECOVERY_FOLDER> dir, std::string tag, int lock_fd)
      : dir_(std::move(dir)), tag_(std::move(tag)), lock_fd_(lock_fd) {}
  ~RECOVERY_CLAIM() { close(lock_fd_); }
  RECOVERY_CLAIM(const RECOVERY_CLAIM&) = delete;
  RECOVERY_CLAIM& operator=(const RECOVERY_CLAIM&) = delete;

  int dir() const { return dir_->fd(); }
  const RECOVERY_FOLDER& folder() const { return *dir_; }
  std::string name(const char* suffix) const { return tag_ + suffix; }

 private:
  std::shared_ptr<RECOVERY_FOLDER> dir_;
  std::string tag_;
  int lock_fd_;
};

namespace {

// Takes over the files of tag, whose editor must have ended: its lock is
// taken, or - for a tag without a lock, as earlier versions left them - one
// is made and taken once the process id says the editor has gone. Null when
// the editor still runs, another editor took the files first, or the lock is
// not a plain file of the editor's.
std::shared_ptr<RECOVERY_CLAIM> claim_tag(const std::shared_ptr<RECOVERY_FOLDER>& dir,
                                          const Name& name) {
  const std::string lock = name.tag + kLockSuffix;
  for (int attempt = 0; attempt < 3; ++attempt) {
    int fd = openat(dir->fd(), lock.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      if (errno != ENOENT || process_alive(name.pid, name.start)) return nullptr;
      fd = openat(dir->fd(), lock.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd < 0) {
        if (errno == EEXIST) continue;
        return nullptr;
      }
    }
    struct stat held;
    if (fstat(fd, &held) != 0 || !S_ISREG(held.st_mode) || flock(fd, LOCK_EX | LOCK_NB) != 0) {
      close(fd);
      return nullptr;
    }
    // Between the open and the lock another editor may have taken the files
    // over and removed them, lock file and all: then the lock is on a file
    // that no longer has this name.
    struct stat now;
    if (fstatat(dir->fd(), lock.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
        now.st_ino == held.st_ino && now.st_dev == held.st_dev) {
      return std::make_shared<RECOVERY_CLAIM>(dir, name.tag, fd);
    }
    close(fd);
  }
  return nullptr;
}

}  // namespace

std::vector<RECOVERY_LEFTOVER> find_leftovers(const std::string& folder,
                                              RECOVERY_REFUSAL* refusal) {
  std::vector<RECOVERY_LEFTOVER> found;
  RECOVERY_REFUSAL why = RECOVERY_REFUSAL::NONE;
  const std::shared_ptr<RECOVERY_FOLDER> dir = RECOVERY_FOLDER::open(folder, why);
  if (refusal != nullptr) *refusal = why;
  if (dir == nullptr) return found;

  const int listing = dup(dir->fd());
  DIR* entries = listing >= 0 ? fdopendir(listing) : nullptr;
  if (entries == nullptr) {
    if (listing >= 0) close(listing);
    return found;
  }
  // The editor's names by tag.
  struct Files {
    Name name;
    bool copy = false;
    bool path = false;
    bool lock = false;
    std::vector<std::string> unfinished;
  };
  std::map<std::string, Files> tags;
  const std::string here = host_label();
  while (const dirent* entry = readdir(entries)) {
    Name name;
    if (!parse_name(entry->d_name, name)) continue;
    // Another machine's editor may well still run: its process ids and
    // locks mean nothing here.
    if (!name.host.empty() && name.host != here) continue;
    Files& files = tags[name.tag];
    files.name = name;
    switch (name.kind) {
      case Kind::COPY: files.copy = true; break;
      case Kind::PATH: files.path = true; break;
      case Kind::LOCK: files.lock = true; break;
      case Kind::NEW_FILE: files.unfinished.push_back(entry->d_name); break;
    }
  }
  closedir(entries);

  for (const auto& [tag, files] : tags) {
    const std::shared_ptr<RECOVERY_CLAIM> claim = claim_tag(dir, files.name);
    if (claim == nullptr) continue;
    // Unfinished writes of an ended editor never complete.
    for (const std::string& name : files.unfinished) remove_regular(dir->fd(), name);
    struct stat st;
    const std::string copy = tag + kCopySuffix;
    if (files.copy && is_regular_in(dir->fd(), copy, st)) {
      RECOVERY_LEFTOVER leftover;
      leftover.copy_path = dir->file(copy);
      leftover.written = st.st_mtime;
      if (files.path) leftover.project_path = read_small_file(dir->fd(), tag + kPathSuffix);
      leftover.claim = claim;
      found.push_back(leftover);
    } else {
      // Nothing to offer: what is left of the editor goes, the lock last.
      remove_regular(dir->fd(), tag + kPathSuffix);
      remove_regular(dir->fd(), tag + kLockSuffix);
    }
  }
  std::sort(found.begin(), found.end(), [](const RECOVERY_LEFTOVER& a, const RECOVERY_LEFTOVER& b) {
    if (a.written != b.written) return a.written > b.written;
    return a.copy_path > b.copy_path;
  });
  return found;
}

namespace {

// The leftover's copy, open for reading; null with errno when it cannot be.
std::FILE* open_leftover(const RECOVERY_LEFTOVER& leftover) {
  if (leftover.claim == nullptr) {
    errno = EINVAL;
    return nullptr;
  }
  const int fd = open_in(leftover.claim->dir(), leftover.claim->name(kCopySuffix));
  if (fd < 0) return nullptr;
  std::FILE* file = fdopen(fd, "rb");
  if (file == nullptr) close(fd);
  return file;
}

}  // namespace

RECOVERY_READ load_leftover(const RECOVERY_LEFTOVER& leftover, CA_LIST& list,
                            bool (*keep_reading)()) {
  std::FILE* file = open_leftover(leftover);
  if (file == nullptr) return errno == ENOENT ? RECOVERY_READ::GONE : RECOVERY_READ::FAILED;
  const int result = list.load_stream(file, keep_reading);
  std::fclose(file);
  return result == 0 ? RECOVERY_READ::OK : RECOVERY_READ::FAILED;
}

RECOVERY_SUMMARY summarise_copy(std::FILE* file) {
  RECOVERY_SUMMARY summary;
  if (file == nullptr) return summary;
  std::u16string description;
  std::string line;
  if (!read_line_wide(file, summary.name) || !read_line_wide(file, description) ||
      !read_line_narrow(file, line) || !read_line_narrow(file, line))
    return summary;
  summary.readable = true;
  // Only the count matters: one character of each line is kept.
  while (read_line_narrow(file, line, 1)) ++summary.attractor_lines;
  return summary;
}

RECOVERY_SUMMARY summarise_leftover(const RECOVERY_LEFTOVER& leftover) {
  std::FILE* file = open_leftover(leftover);
  if (file == nullptr) return RECOVERY_SUMMARY();
  const RECOVERY_SUMMARY summary = summarise_copy(file);
  std::fclose(file);
  return summary;
}

bool remove_leftover(const RECOVERY_LEFTOVER& leftover) {
  if (leftover.claim == nullptr) return false;
  const RECOVERY_CLAIM& claim = *leftover.claim;
  const std::string copy = claim.name(kCopySuffix);
  struct stat st;
  if (is_regular_in(claim.dir(), copy, st) && unlinkat(claim.dir(), copy.c_str(), 0) != 0)
    return false;
  remove_regular(claim.dir(), claim.name(kPathSuffix));
  remove_regular(claim.dir(), claim.name(kLockSuffix));
  return !is_regular_in(claim.dir(), copy, st);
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
    : folder_(std::move(folder)), base_tag_(std::move(tag)), clock_(clock), tag_(base_tag_) {}

RECOVERY_KEEPER::~RECOVERY_KEEPER() {
  if (lock_fd_ >= 0) close(lock_fd_);
  for (int fd : left_locks_) close(fd);
}

void RECOVERY_KEEPER::update(CA_LIST_STATE state, const std::string& project_path) {
  const time_point now = clock_();
  std::lock_guard<std::mutex> guard(state_mutex_);
  if (holds_ && snapshot_->from_state && project_path == snapshot_->path &&
      state.same_as(snapshot_->state))
    return;
  auto snapshot = std::make_shared<Snapshot>();
  snapshot->from_state = true;
  snapshot->state = std::move(state);
  snapshot->path = project_path;
  snapshot_ = std::move(snapshot);
  holds_ = true;
  ++generation_;
  schedule_.changed(now);
}

void RECOVERY_KEEPER::update(const std::string& project_bytes, const std::string& project_path) {
  const time_point now = clock_();
  std::lock_guard<std::mutex> guard(state_mutex_);
  if (holds_ && !snapshot_->from_state && project_bytes == snapshot_->bytes &&
      project_path == snapshot_->path)
    return;
  auto snapshot = std::make_shared<Snapshot>();
  snapshot->bytes = project_bytes;
  snapshot->path = project_path;
  snapshot_ = std::move(snapshot);
  holds_ = true;
  ++generation_;
  schedule_.changed(now);
}

void RECOVERY_KEEPER::clear() {
  {
    std::lock_guard<std::mutex> state(state_mutex_);
    holds_ = false;
    snapshot_.reset();
    ++generation_;
    schedule_.cancel();
  }
  // A write that took its snapshot before the clear finishes first; its
  // file goes with the rest.
  std::lock_guard<std::mutex> io(io_mutex_);
  if (dir_ != nullptr && lock_fd_ >= 0) {
    unlinkat(dir_->fd(), (tag_ + kCopySuffix).c_str(), 0);
    unlinkat(dir_->fd(), (tag_ + kPathSuffix).c_str(), 0);
  }
  copy_written_ = false;
  written_path_.clear();
  path_file_known_ = true;
}

void RECOVERY_KEEPER::leave_for_next_start() {
  std::lock_guard<std::mutex> io(io_mutex_);
  // What is not on disk yet goes there first.
  write_locked();
  std::lock_guard<std::mutex> state(state_mutex_);
  holds_ = false;
  snapshot_.reset();
  ++generation_;
  schedule_.cancel();
  if (lock_fd_ < 0 || !copy_written_) return;
  // The lock stays held, so that no other editor offers the copy while this
  // one runs; the next copy needs a tag of its own.
  left_locks_.push_back(lock_fd_);
  lock_fd_ = -1;
  copy_written_ = false;
  written_path_.clear();
  path_file_known_ = false;
  tag_ = base_tag_;
}

void RECOVERY_KEEPER::finish() {
  clear();
  std::lock_guard<std::mutex> io(io_mutex_);
  release_lock_locked(true);
}

void RECOVERY_KEEPER::release_lock_locked(bool remove) {
  if (lock_fd_ < 0) return;
  // The name goes while the lock is still held: an editor that opened it
  // meanwhile sees that its lock is no longer on this name.
  if (remove && dir_ != nullptr) unlinkat(dir_->fd(), (tag_ + kLockSuffix).c_str(), 0);
  close(lock_fd_);
  lock_fd_ = -1;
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

void RECOVERY_KEEPER::refuse(RECOVERY_REFUSAL refusal) {
  std::lock_guard<std::mutex> state(state_mutex_);
  refusal_ = refusal;
  if (refusal != RECOVERY_REFUSAL::NONE) last_error_ = EPERM;
}

std::string RECOVERY_KEEPER::copy_path() const {
  std::lock_guard<std::mutex> state(state_mutex_);
  return folder_ + "/" + tag_ + kCopySuffix;
}

std::string RECOVERY_KEEPER::path_file() const {
  std::lock_guard<std::mutex> state(state_mutex_);
  return folder_ + "/" + tag_ + kPathSuffix;
}

int RECOVERY_KEEPER::last_error() const {
  std::lock_guard<std::mutex> state(state_mutex_);
  return last_error_;
}

RECOVERY_REFUSAL RECOVERY_KEEPER::refusal() const {
  std::lock_guard<std::mutex> state(state_mutex_);
  return refusal_;
}

bool RECOVERY_KEEPER::prepare_locked() {
  {
    std::lock_guard<std::mutex> state(state_mutex_);
    if (refusal_ != RECOVERY_REFUSAL::NONE) {
      errno = EPERM;
      return false;
    }
  }
  if (dir_ == nullptr) {
    if (!make_private_folder(folder_)) return false;
    RECOVERY_REFUSAL refusal = RECOVERY_REFUSAL::NONE;
    dir_ = RECOVERY_FOLDER::open(folder_, refusal);
    if (dir_ == nullptr) {
      const int err = errno;
      if (refusal != RECOVERY_REFUSAL::NONE) {
        std::lock_guard<std::mutex> state(state_mutex_);
        refusal_ = refusal;
      }
      errno = err;
      return false;
    }
  }
  if (lock_fd_ >= 0) return true;
  // A tag no other editor holds: the lock file is made anew, and another
  // editor that has it already (in another PID namespace with the same id
  // and start time, or this process's earlier copy) keeps it.
  for (int tries = 0; tries < 100; ++tries, ++kept_serial_) {
    const std::string tag = kept_serial_ == 0 ? base_tag_ : numbered_tag(base_tag_, kept_serial_);
    const std::string lock = tag + kLockSuffix;
    const int fd =
        openat(dir_->fd(), lock.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int err = errno;
      close(fd);
      // An editor that looked for leftovers took the new lock between its
      // making and its locking, found no copy under it and removes it: the
      // name is that editor's now, and the next number is tried.
      if (err == EWOULDBLOCK) continue;
      // A file system without locks: a copy here could not be told from a
      // leftover.
      unlinkat(dir_->fd(), lock.c_str(), 0);
      errno = err;
      return false;
    }
    lock_fd_ = fd;
    copy_written_ = false;
    written_path_.clear();
    path_file_known_ = true;
    std::lock_guard<std::mutex> state(state_mutex_);
    tag_ = tag;
    return true;
  }
  errno = EEXIST;
  return false;
}

bool RECOVERY_KEEPER::write_locked() {
  std::shared_ptr<const Snapshot> snapshot;
  unsigned long generation = 0;
  {
    std::lock_guard<std::mutex> state(state_mutex_);
    if (!holds_ || !schedule_.pending()) return true;
    snapshot = snapshot_;
    generation = generation_;
  }

  errno = 0;
  bool ok = prepare_locked();
  std::string bytes;
  bool writable = true;
  if (ok && snapshot->from_state) {
    // A document that cannot be saved (a surrogate half in a text) cannot be
    // kept either: the copy on disk stays as it was.
    CA_LIST list;
    writable = list.restore_state(snapshot->state) == 0 && list.project_text(bytes) == 0;
  }
  const std::string& copy_bytes = snapshot->from_state ? bytes : snapshot->bytes;
  if (ok && writable) {
    // The path file first: a copy on disk never names an older project than
    // the one it holds.
    const std::string& path = snapshot->path;
    if (!path_file_known_ || path != written_path_) {
      const std::string path_file = tag_ + kPathSuffix;
      if (path.empty()) {
        ok = unlinkat(dir_->fd(), path_file.c_str(), 0) == 0 || errno == ENOENT;
      } else {
        ok = write_private_file(*dir_, path_file, path);
      }
      path_file_known_ = ok;
      if (ok) written_path_ = path;
    }
    if (ok) ok = write_private_file(*dir_, tag_ + kCopySuffix, copy_bytes);
    if (ok) copy_written_ = true;
  }
  const int error = ok ? 0 : (errno != 0 ? errno : EIO);
  if (error == ENOENT && dir_ != nullptr) {
    // The folder went away under the editor: it is made again, with a new
    // lock, at the next try.
    release_lock_locked(false);
    dir_.reset();
  }

  std::lock_guard<std::mutex> state(state_mutex_);
  last_error_ = refusal_ != RECOVERY_REFUSAL::NONE ? EPERM : error;
  if (!ok) {
    schedule_.failed(clock_());
    return false;
  }
  // An update that came meanwhile is written at its own time.
  if (generation == generation_) schedule_.written();
  return true;
}
