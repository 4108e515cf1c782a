// Saves that go wrong on the way: a file system that fills up, and a
// process killed while it writes or just before the new file replaces the
// old one. Whatever happens, the previous file stays as it was, and the next
// successful save leaves nothing but the file itself in the folder.
//
// Every case runs for the three writers of outside files: the project file,
// the generator-code export and the picture export.
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "document/ca_list.h"
#include "document/picture_file.h"
#include "document/replace_file.h"
#include "tests/allegro_test_env.h"
#include "tests/document/file_size_limit.h"
#include "tests/temp_dir.h"

namespace {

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

}  // namespace
