// Saves that go wrong on the way: a file system that fills up, and a
// process killed while it writes or just before the new file replaces the
// old one. Whatever happens, the previous file stays as it was, and the next
// successful save leaves nothing but the file itself in the folder. Then
// the saves where a new file beside the old one would not do: names as long
// as the folder allows, and files written in place because renaming would
// split hard links, change the owner, or is not allowed by the folder.
//
// Every case runs for the three writers of outside files: the project file,
// the generator-code export and the picture export.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "document/ca_list.h"
#include "document/picture_file.h"
#include "document/replace_file.h"
#include "tests/allegro_test_env.h"
#include "tests/document/file_size_limit.h"
#include "tests/temp_dir.h"
#include "tests/unprivileged.h"

// fsync as the system's, or failing with EIO while a FailingFsync lives:
// this program's own definition is the one every writer linked into it
// calls.
std::atomic<int> failing_fsync_calls{-1};  // -1: not failing

extern "C" int fsync(int fd) {
  if (failing_fsync_calls.load() >= 0) {
    ++failing_fsync_calls;
    errno = EIO;
    return -1;
  }
  return static_cast<int>(syscall(SYS_fsync, fd));
}

namespace {

struct FailingFsync {
  FailingFsync() { failing_fsync_calls = 0; }
  ~FailingFsync() { failing_fsync_calls = -1; }
  FailingFsync(const FailingFsync&) = delete;
  FailingFsync& operator=(const FailingFsync&) = delete;
  int calls() const { return failing_fsync_calls.load(); }
};

const auto* const allegro_env = ::testing::AddGlobalTestEnvironment(new AllegroNoDisplay);

const char* const kPoint = "POINT,ATTRACT, 255,255,255, 1.0,1.0, 0.5,0.5, 0.1";
const std::string kOldBytes = "the previous file\n";

// A document of attractors lines, each line about 90 bytes when saved.
void fill_document(CA_LIST& list, int attractors) {
  list.clear();
  for (int i = 0; i < attractors; ++i) ASSERT_EQ(list.add_line(kPoint), 0);
}

// One writer: writes a file of several kilobytes (big) or of a few hundred
// bytes at most (small) to path; 0 on success.
struct Writer {
  const char* what;
  const char* name;  // of the file it replaces
  int (*write)(const char* path, bool big);
};

int save_project(const char* path, bool big) {
  CA_LIST list;
  fill_document(list, big ? 200 : 1);
  return list.save(path);
}

int export_code(const char* path, bool big) {
  CA_LIST list;
  fill_document(list, big ? 200 : 1);
  return list.export_code("sky", path);
}

int export_picture(const char* path, bool big) {
  const int side = big ? 80 : 4;
  TestBitmap picture(side, side);
  if (picture.bmp == nullptr) return -1;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) putpixel(picture.bmp, x, y, makecol(x * 3, y * 3, x + y));
  return write_picture(path, picture.bmp, PICTURE_BMP, nullptr);
}

const Writer kWriters[] = {
    {"project save", "p.mivo", save_project},
    {"code export", "p.cpp", export_code},
    {"picture export", "p.bmp", export_picture},
};

std::vector<std::string> sorted_names(const TempDir& dir) {
  std::vector<std::string> names = dir.names();
  std::sort(names.begin(), names.end());
  return names;
}

// What writer writes into a fresh file of a folder of its own.
std::string reference_bytes(const Writer& writer, bool big) {
  TempDir elsewhere;
  EXPECT_EQ(writer.write(elsewhere.file(writer.name).c_str(), big), 0) << writer.what;
  return elsewhere.read(writer.name);
}

// The next successful save replaces the old file and leaves nothing else.
void expect_clean_replacement(const Writer& writer, const TempDir& dir) {
  ASSERT_EQ(writer.write(dir.file(writer.name).c_str(), false), 0) << writer.what;
  EXPECT_EQ(dir.read(writer.name), reference_bytes(writer, false)) << writer.what;
  EXPECT_EQ(sorted_names(dir), std::vector<std::string>{writer.name}) << writer.what;
}

// ---------------------------------------------------------------------------
// A full file system

// A folder on a tmpfs of two pages, mounted in a mount namespace of this
// process's own, so nobody else sees it and it goes when the process ends.
// Empty path when mounting is not allowed here.
class SmallFileSystem {
 public:
  SmallFileSystem() {
    static const bool own_namespace =
        unshare(CLONE_NEWNS) == 0 && mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    if (!own_namespace || dir_.path.empty()) return;
    if (mount("tmpfs", dir_.path.c_str(), "tmpfs", 0, "size=8k,mode=0700") != 0) return;
    struct statfs fs;
    mounted_ = statfs(dir_.path.c_str(), &fs) == 0 && fs.f_type == 0x01021994;  // TMPFS_MAGIC
  }
  ~SmallFileSystem() {
    if (mounted_) umount2(dir_.path.c_str(), MNT_DETACH);
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  bool mounted() const { return mounted_; }
  const TempDir& dir() const { return dir_; }

 private:
  TempDir dir_;
  bool mounted_ = false;
};

TEST(FaultInjection, SaveOntoAFullFileSystemKeepsTheOldFile) {
  for (const Writer& writer : kWriters) {
    SmallFileSystem fs;
    if (!fs.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here; FileSizeLimit covers it";
    const TempDir& dir = fs.dir();
    const std::string target = dir.write(writer.name, kOldBytes);
    ASSERT_EQ(dir.read(writer.name), kOldBytes);
    // The old file takes one of the two pages; the new one needs more.
    EXPECT_EQ(writer.write(target.c_str(), true), -1) << writer.what;
    EXPECT_EQ(dir.read(writer.name), kOldBytes) << writer.what;
    EXPECT_EQ(sorted_names(dir), std::vector<std::string>{writer.name}) << writer.what;
    expect_clean_replacement(writer, dir);
  }
}

TEST(FaultInjection, SaveBeyondTheFileSizeLimitKeepsTheOldFile) {
  for (const Writer& writer : kWriters) {
    TempDir dir;
    const std::string target = dir.write(writer.name, kOldBytes);
    {
      FileSizeLimit limit(3000);
      EXPECT_EQ(writer.write(target.c_str(), true), -1) << writer.what;
    }
    EXPECT_EQ(dir.read(writer.name), kOldBytes) << writer.what;
    EXPECT_EQ(sorted_names(dir), std::vector<std::string>{writer.name}) << writer.what;
    expect_clean_replacement(writer, dir);
  }
}

// A disk that cannot write what it was given: fsync fails with EIO. The
// save fails, says why, and the old file stays - also where the file is
// written in place (a second hard link keeps it from being replaced).
TEST(FaultInjection, ASaveWhoseFlushToTheDiskFailsKeepsTheOldFile) {
  for (const Writer& writer : kWriters) {
    for (const bool linked : {false, true}) {
      SCOPED_TRACE(::testing::Message() << writer.what << (linked ? ", in place" : ""));
      TempDir dir;
      const std::string target = dir.write(writer.name, kOldBytes);
      std::vector<std::string> names{writer.name};
      if (linked) {
        ASSERT_EQ(link(target.c_str(), dir.file("link").c_str()), 0);
        names.push_back("link");
      }
      {
        FailingFsync failing;
        errno = 0;
        EXPECT_EQ(writer.write(target.c_str(), true), -1);
        EXPECT_EQ(errno, EIO) << std::strerror(errno);
        EXPECT_GT(failing.calls(), 0);
      }
      EXPECT_EQ(dir.read(writer.name), kOldBytes);
      if (linked) {
        EXPECT_EQ(dir.read("link"), kOldBytes);
      }
      std::sort(names.begin(), names.end());
      EXPECT_EQ(sorted_names(dir), names);
      if (!linked) expect_clean_replacement(writer, dir);
    }
  }
}

// ---------------------------------------------------------------------------
// A save killed half-way

int report_fd = -1;  // in the child: where the seam reports the temporary file

// The seam in the child: tells the parent the temporary file's name, then
// waits to be killed.
void stop_before_rename(const char* temp_path) {
  const std::string line = std::string(temp_path) + "\n";
  if (write(report_fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(4);
  for (;;) pause();
}

// Reads the child's report: a file name ending in a line feed. Empty when
// the child ends or says nothing for 60 seconds.
std::string read_report(int fd) {
  std::string text;
  char c;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 60000) != 1 || read(fd, &c, 1) != 1) return std::string();
    if (c == '\n') return text;
    text += c;
  }
}

// The signal that ended child; 0 when it ended any other way.
int end_signal(pid_t child) {
  int status = 0;
  if (waitpid(child, &status, 0) != child) return 0;
  return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

TEST(FaultInjection, SaveKilledBeforeTheRenameKeepsTheOldFile) {
  for (const Writer& writer : kWriters) {
    TempDir dir;
    const std::string target = dir.write(writer.name, kOldBytes);
    const std::string complete = reference_bytes(writer, true);
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(pipe_fds[0]);
      report_fd = pipe_fds[1];
      replace_file_before_rename = stop_before_rename;
      writer.write(target.c_str(), true);
      _exit(3);  // the seam was never reached
    }
    close(pipe_fds[1]);
    const std::string temp_path = read_report(pipe_fds[0]);
    close(pipe_fds[0]);

    // The child stands between writing and renaming: the new file is
    // complete beside the old one, which is still untouched.
    EXPECT_FALSE(temp_path.empty()) << writer.what;
    const std::string temp_name = std::filesystem::path(temp_path).filename().string();
    EXPECT_EQ(dir.read(temp_name), complete) << writer.what;
    EXPECT_EQ(dir.read(writer.name), kOldBytes) << writer.what;

    kill(child, SIGKILL);
    EXPECT_EQ(end_signal(child), SIGKILL) << writer.what;
    EXPECT_EQ(dir.read(writer.name), kOldBytes) << writer.what;
    std::vector<std::string> expected{writer.name, temp_name};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sorted_names(dir), expected) << writer.what;

    expect_clean_replacement(writer, dir);
  }
}

TEST(FaultInjection, SaveKilledWhileWritingKeepsTheOldFile) {
  for (const Writer& writer : kWriters) {
    TempDir dir;
    const std::string target = dir.write(writer.name, kOldBytes);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The system kills the child at the first write past 1000 bytes.
      rlimit none{0, 0};
      setrlimit(RLIMIT_CORE, &none);
      signal(SIGXFSZ, SIG_DFL);
      rlimit limit{1000, 1000};
      setrlimit(RLIMIT_FSIZE, &limit);
      writer.write(target.c_str(), true);
      _exit(3);
    }
    EXPECT_EQ(end_signal(child), SIGXFSZ) << writer.what;
    EXPECT_EQ(dir.read(writer.name), kOldBytes) << writer.what;
    // The half-written temporary file is still there...
    const std::vector<std::string> names = sorted_names(dir);
    ASSERT_EQ(names.size(), 2u) << writer.what;
    const std::string& stray = names[0] == writer.name ? names[1] : names[0];
    EXPECT_EQ(stray.rfind(std::string(writer.name) + ".tmp" + std::to_string(child) + "-", 0), 0u)
        << stray;
    EXPECT_EQ(dir.read(stray).size(), 1000u) << writer.what;
    // ...until the next successful save of the same file.
    expect_clean_replacement(writer, dir);
  }
}

// A process id that no process has any more: a child that has ended.
pid_t ended_process() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

TEST(FaultInjection, OnlyLeftoversOfEndedSavesOfTheSameFileAreRemoved) {
  TempDir dir;
  const pid_t ended = ended_process();
  ASSERT_GT(ended, 0);
  // A running process whose save is still under way.
  const pid_t running = fork();
  ASSERT_GE(running, 0);
  if (running == 0) {
    for (;;) pause();
  }
  const std::string e = std::to_string(ended);
  const std::vector<std::string> removed = {
      "p.mivo.tmp" + e + "-0",
      "p.mivo.tmp" + e + "-17",
      "p.mivo.tmp" + std::to_string(getpid()) + "-3",  // this process's own
  };
  const std::vector<std::string> kept = {
      "p.mivo.tmp" + std::to_string(running) + "-0",  // still being written
      "p.mivo.tmp" + e + "-0x",
      "p.mivo.tmp" + e + "-",
      "p.mivo.tmp" + e,
      "p.mivo.tmp-0",
      "p.mivo.tmp" + e + "-0.bak",
      "p.mivo.TMP" + e + "-0",
      "p.mivo.tmp+" + e + "-0",
      "p.mivo.tmp99999999999-0",
      "xp.mivo.tmp" + e + "-0",
      "q.mivo.tmp" + e + "-0",
      "p.mivo",
  };
  for (const std::string& name : removed) dir.write(name, "left by a killed save");
  for (const std::string& name : kept) dir.write(name, "someone else's " + name);
  std::filesystem::create_directory(dir.file("p.mivo.tmp" + e + "-1"));
  std::filesystem::create_symlink("p.mivo", dir.file("p.mivo.tmp" + e + "-2"));

  // A failed save removes nothing.
  CA_LIST list;
  fill_document(list, 1);
  list.set_description(std::u16string(u"x") + char16_t(0xD800));  // cannot be written
  EXPECT_EQ(list.save(dir.file("p.mivo").c_str()), -1);
  EXPECT_EQ(dir.names().size(), removed.size() + kept.size() + 2);

  fill_document(list, 1);
  list.set_description(u"fine");
  ASSERT_EQ(list.save(dir.file("p.mivo").c_str()), 0);
  kill(running, SIGKILL);
  waitpid(running, nullptr, 0);

  std::vector<std::string> expected = kept;
  expected.push_back("p.mivo.tmp" + e + "-1");
  expected.push_back("p.mivo.tmp" + e + "-2");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(sorted_names(dir), expected);
  for (const std::string& name : kept) {
    if (name != "p.mivo") {
      EXPECT_EQ(dir.read(name), "someone else's " + name);
    }
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("p.mivo.tmp" + e + "-1")));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("p.mivo.tmp" + e + "-2")));
}

TEST(FaultInjection, LeftoversBesideTheTargetOfALinkAreRemoved) {
  // The temporary files of a save through a link lie beside the file the
  // link names, so that is where the leftovers are found.
  TempDir dir;
  std::filesystem::create_directory(dir.file("real"));
  dir.write("real/p.mivo", kOldBytes);
  std::filesystem::create_symlink("real/p.mivo", dir.file("p.mivo"));
  const std::string stray = "real/p.mivo.tmp" + std::to_string(ended_process()) + "-0";
  dir.write(stray, "left by a killed save");
  dir.write("p.mivo.tmp" + std::to_string(ended_process()) + "-0", "not beside the target");

  ASSERT_EQ(save_project(dir.file("p.mivo").c_str(), false), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("p.mivo")));
  EXPECT_EQ(dir.read("real/p.mivo"), reference_bytes(kWriters[0], false));
  EXPECT_FALSE(std::filesystem::exists(dir.file(stray)));
  EXPECT_EQ(dir.names().size(), 3u);
}

// ---------------------------------------------------------------------------
// Long names

// A name of exactly bytes bytes ending in ext: 'n's, with a three-byte
// character (U+20AC) placed where a shortened temporary name would cut it.
std::string long_name(size_t bytes, const std::string& ext, bool euro) {
  std::string name(bytes - ext.size(), 'n');
  if (euro && name.size() > 240) name.replace(232, 3, "\xE2\x82\xAC");
  return name + ext;
}

TEST(LongNames, EveryLegalNameIsWrittenAndReplaced) {
  for (const Writer& writer : kWriters) {
    const std::string ext = std::filesystem::path(writer.name).extension().string();
    for (size_t bytes : {200u, 240u, 245u, 250u, 254u, 255u}) {
      for (bool euro : {false, true}) {
        SCOPED_TRACE(std::string(writer.what) + ", " + std::to_string(bytes) + " bytes" +
                     (euro ? ", with a UTF-8 character" : ""));
        TempDir dir;
        const std::string name = long_name(bytes, ext, euro);
        ASSERT_EQ(name.size(), bytes);
        EXPECT_EQ(writer.write(dir.file(name).c_str(), true), 0) << std::strerror(errno);
        EXPECT_EQ(dir.read(name), reference_bytes(writer, true));
        EXPECT_EQ(writer.write(dir.file(name).c_str(), false), 0) << std::strerror(errno);
        EXPECT_EQ(dir.read(name), reference_bytes(writer, false));
        EXPECT_EQ(dir.names(), std::vector<std::string>{name});
      }
    }
  }
}

TEST(LongNames, ALeftoverOfALongNameIsRecognisedAndRemoved) {
  // A save killed before its rename leaves a temporary file whose name had
  // to be shortened; the next save of the same file still knows it.
  for (bool euro : {false, true}) {
    TempDir dir;
    const std::string name = long_name(255, ".mivo", euro);
    const std::string target = dir.write(name, kOldBytes);
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(pipe_fds[0]);
      report_fd = pipe_fds[1];
      replace_file_before_rename = stop_before_rename;
      save_project(target.c_str(), true);
      _exit(3);
    }
    close(pipe_fds[1]);
    const std::string temp_path = read_report(pipe_fds[0]);
    close(pipe_fds[0]);
    kill(child, SIGKILL);
    EXPECT_EQ(end_signal(child), SIGKILL);
    const std::string leftover = std::filesystem::path(temp_path).filename().string();
    EXPECT_LE(leftover.size(), 255u);
    EXPECT_EQ(leftover.find(".tmp" + std::to_string(child) + "-"), leftover.size() - 4 -
                                                                     std::to_string(child).size() - 2)
        << leftover;
    // Cut at a character's start: the kept part is the name's own beginning.
    EXPECT_EQ(name.compare(0, leftover.find(".tmp"), leftover, 0, leftover.find(".tmp")), 0);
    EXPECT_EQ(dir.names().size(), 2u);
    ASSERT_EQ(save_project(target.c_str(), false), 0);
    EXPECT_EQ(dir.names(), std::vector<std::string>{name});
  }
}

// ---------------------------------------------------------------------------
// Written in place

struct stat stat_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st;
}

TEST(InPlace, AFileWithAnotherHardLinkStaysOneFile) {
  for (const Writer& writer : kWriters) {
    SCOPED_TRACE(writer.what);
    TempDir dir;
    const std::string target = dir.write(writer.name, kOldBytes);
    chmod(target.c_str(), 0640);
    const std::string other = dir.file(std::string("other-") + writer.name);
    ASSERT_EQ(link(target.c_str(), other.c_str()), 0);
    const ino_t inode = stat_of(target).st_ino;

    ASSERT_EQ(writer.write(target.c_str(), true), 0) << std::strerror(errno);
    const std::string expected = reference_bytes(writer, true);
    EXPECT_EQ(dir.read(writer.name), expected);
    EXPECT_EQ(dir.read(std::string("other-") + writer.name), expected);
    EXPECT_EQ(stat_of(target).st_ino, inode);
    EXPECT_EQ(stat_of(target).st_nlink, 2u);
    EXPECT_EQ(stat_of(target).st_mode & 0777, 0640u);
    // Shorter contents cut the file to their length.
    ASSERT_EQ(writer.write(target.c_str(), false), 0);
    EXPECT_EQ(dir.read(std::string("other-") + writer.name), reference_bytes(writer, false));
    EXPECT_EQ(dir.names().size(), 2u);
  }
}

TEST(InPlace, AnotherUsersFileKeepsItsOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  uid_t uid;
  gid_t gid;
  ASSERT_TRUE(unprivileged_ids(uid, gid));
  for (const Writer& writer : kWriters) {
    SCOPED_TRACE(writer.what);
    TempDir dir;
    const std::string target = dir.write(writer.name, kOldBytes);
    ASSERT_EQ(chown(target.c_str(), uid, gid), 0);
    ASSERT_EQ(writer.write(target.c_str(), true), 0) << std::strerror(errno);
    EXPECT_EQ(dir.read(writer.name), reference_bytes(writer, true));
    EXPECT_EQ(stat_of(target).st_uid, uid);
    EXPECT_EQ(stat_of(target).st_gid, gid);
    EXPECT_EQ(dir.names(), std::vector<std::string>{writer.name});
  }
}

TEST(InPlace, AWritableFileInAReadOnlyFolderIsSaved) {
  uid_t uid = geteuid();
  gid_t gid = getegid();
  if (uid == 0) {
    ASSERT_TRUE(unprivileged_ids(uid, gid));
  }
  for (const Writer& writer : kWriters) {
    SCOPED_TRACE(writer.what);
    TempDir dir;
    ASSERT_EQ(chown(dir.path.c_str(), uid, gid), 0);
    std::filesystem::create_directory(dir.file("ro"));
    const std::string target = dir.write(std::string("ro/") + writer.name, kOldBytes);
    ASSERT_EQ(chown(dir.file("ro").c_str(), uid, gid), 0);
    ASSERT_EQ(chown(target.c_str(), uid, gid), 0);
    ASSERT_EQ(chmod(target.c_str(), 0604), 0);
    ASSERT_EQ(chmod(dir.file("ro").c_str(), 0555), 0);

    const int result = run_unprivileged([&] { return writer.write(target.c_str(), true); }, uid, gid);
    chmod(dir.file("ro").c_str(), 0755);
    if (result == -1) GTEST_SKIP() << "cannot run as an unprivileged user here";
    EXPECT_EQ(result, 0);
    EXPECT_EQ(dir.read(std::string("ro/") + writer.name), reference_bytes(writer, true));
    EXPECT_EQ(stat_of(target).st_mode & 0777, 0604u);
    EXPECT_EQ(stat_of(target).st_uid, uid);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.file("ro")))
      names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{writer.name});

    // A new file cannot be made there: that still fails, and says why.
    ASSERT_EQ(chmod(dir.file("ro").c_str(), 0555), 0);
    const int made = run_unprivileged(
        [&] {
          errno = 0;
          return writer.write(dir.file("ro/new.file").c_str(), false) == -1 && errno == EACCES ? 0 : 1;
        },
        uid, gid);
    chmod(dir.file("ro").c_str(), 0755);
    EXPECT_EQ(made, 0);
    EXPECT_FALSE(std::filesystem::exists(dir.file("ro/new.file")));
  }
}

TEST(InPlace, AFailedWriteInPlacePutsTheOldContentsBack) {
  // A file with a second link on a file system that fills up: the new,
  // bigger contents do not fit, and both names show the old ones again.
  for (const Writer& writer : kWriters) {
    SCOPED_TRACE(writer.what);
    SmallFileSystem fs;
    if (!fs.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
    const TempDir& dir = fs.dir();
    const std::string target = dir.write(writer.name, kOldBytes);
    ASSERT_EQ(link(target.c_str(), dir.file("second").c_str()), 0);
    EXPECT_EQ(writer.write(target.c_str(), true), -1);
    EXPECT_EQ(dir.read(writer.name), kOldBytes);
    EXPECT_EQ(dir.read("second"), kOldBytes);
    std::vector<std::string> names = sorted_names(dir);
    std::vector<std::string> expected{"second", writer.name};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    ASSERT_EQ(writer.write(target.c_str(), false), 0);
    EXPECT_EQ(dir.read("second"), reference_bytes(writer, false));
  }
}

}  // namespace
