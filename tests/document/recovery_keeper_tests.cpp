// Recovery copies without a display: the folder and which folders are not
// trusted, the 5-second rule on an injected clock, the copy writer (atomic,
// private, never through a link, removed when nothing is unsaved) and the
// leftovers of ended editors - which copies count as ended (a lock the
// kernel lets go of, whatever the process ids look like), and which names
// are the editor's to remove.
#include "document/recovery_keeper.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "document/ca_list.h"
#include "tests/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using time_point = RECOVERY_SCHEDULE::time_point;

// The injected clock: tests move it by hand.
time_point fake_now{};
time_point fake_clock() { return fake_now; }

const char* const kPoint = "POINT,ATTRACT, 255,128,0, 1.0,1.5, 0.3,0.6, 0.6";
const char* const kGlobal = "GLOBAL,ATTRACT,20,40,60,1.0";

mode_t mode_of(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

bool is_link(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The tag of a process that has ended: a child that exits at once.
std::string ended_process_tag() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  const std::string tag = process_tag(child);
  int status = 0;
  waitpid(child, &status, 0);
  return tag;
}

// The same tag as an editor of an earlier version named it: without the
// machine's name.
std::string without_host(const std::string& tag) { return tag.substr(0, tag.find('@')); }

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::set<std::string> names_in(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    names.insert(e.path().filename().string());
  return names;
}

void set_mtime(const std::string& path, std::time_t when) {
  const timespec times[2] = {{when, 0}, {when, 0}};
  utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// The project bytes of a document with these lines.
std::string project_bytes(const std::vector<std::string>& lines) {
  CA_LIST list;
  for (const std::string& l : lines) EXPECT_EQ(list.add_line(l), 0);
  std::string bytes;
  EXPECT_EQ(list.project_text(bytes), 0);
  return bytes;
}

void end_child(pid_t child) {
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
}

TEST(RecoveryFolder, FromXdgStateHomeOrHome) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* expected;
  };
  const Case cases[] = {
      {"/state", "/home/u", "/state/talvoric"},
      {nullptr, "/home/u", "/home/u/.local/state/talvoric"},
      {"", "/home/u", "/home/u/.local/state/talvoric"},
      {"relative/state", "/home/u", "/home/u/.local/state/talvoric"},
      {"/state", nullptr, "/state/talvoric"},
      {nullptr, nullptr, ""},
      {nullptr, "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(recovery_folder(c.xdg, c.home), c.expected)
        << (c.xdg ? c.xdg : "(unset)") << " / " << (c.home ? c.home : "(unset)");
  }
}

TEST(RecoveryFolder, MadeWithMode0700WhateverTheUmask) {
  TempDir dir;
  const mode_t old_mask = umask(0);
  const std::string folder = dir.file("state/deeper/talvoric");
  const bool made = make_private_folder(folder);
  umask(old_mask);
  ASSERT_TRUE(made);
  EXPECT_EQ(mode_of(folder), 0700u);
  EXPECT_EQ(mode_of(dir.file("state")), 0700u);
  EXPECT_TRUE(make_private_folder(folder)) << "an existing folder is fine";

  dir.write("file", "x");
  errno = 0;
  EXPECT_FALSE(make_private_folder(dir.file("file")));
  EXPECT_EQ(errno, ENOTDIR);
  EXPECT_FALSE(make_private_folder(dir.file("file/below")));
  EXPECT_FALSE(make_private_folder(""));
}

// A folder that others could plant links or copies in: refused for reading
// leftovers and for writing copies, with nothing in it or behind it touched.
TEST(RecoveryFolder, OneOthersCouldWriteInIsNeitherReadNorWritten) {
  struct Case {
    const char* what;
    mode_t mode;
    bool foreign;  // owned by another user (needs root to make)
    bool link;     // the folder is a link to a private folder
    RECOVERY_REFUSAL refusal;
  };
  const Case cases[] = {
      {"private", 0700, false, false, RECOVERY_REFUSAL::NONE},
      {"readable by all", 0755, false, false, RECOVERY_REFUSAL::NONE},
      {"writable by all", 0777, false, false, RECOVERY_REFUSAL::OPEN_TO_OTHERS},
      {"writable by the group", 0770, false, false, RECOVERY_REFUSAL::OPEN_TO_OTHERS},
      {"like /tmp", 01777, false, false, RECOVERY_REFUSAL::OPEN_TO_OTHERS},
      {"another user's, writable by all", 0777, true, false, RECOVERY_REFUSAL::FOREIGN_OWNER},
      {"another user's, private", 0700, true, false, RECOVERY_REFUSAL::FOREIGN_OWNER},
      {"a link to a private folder", 0700, false, true, RECOVERY_REFUSAL::LINK},
  };
  const passwd* nobody = getpwnam("nobody");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.foreign && (geteuid() != 0 || nobody == nullptr)) {
      std::printf("[ skipped ] %s: making a folder of another user needs root and \"nobody\"\n",
                  c.what);
      continue;
    }
    TempDir dir;
    const std::string real = dir.file(c.link ? "elsewhere" : "talvoric");
    ASSERT_EQ(mkdir(real.c_str(), 0700), 0);
    ASSERT_EQ(chmod(real.c_str(), c.mode), 0);
    if (c.foreign) {
      ASSERT_EQ(chown(real.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    }
    const std::string folder = dir.file("talvoric");
    if (c.link) {
      ASSERT_EQ(symlink(real.c_str(), folder.c_str()), 0);
    }

    // A dead editor's copy and a user's file that looks like one.
    const std::string dead = ended_process_tag();
    dir.write((c.link ? "elsewhere/" : "talvoric/") + dead + ".mivo", "planted work");
    dir.write((c.link ? "elsewhere/" : "talvoric/") + without_host(dead) + ".mivo.bak", "mine");
    const std::set<std::string> before = names_in(real);

    RECOVERY_REFUSAL refusal = RECOVERY_REFUSAL::NONE;
    const std::vector<RECOVERY_LEFTOVER> found = find_leftovers(folder, &refusal);
    EXPECT_EQ(refusal, c.refusal);
    RECOVERY_KEEPER keeper(folder, "4242-17@here", fake_clock);
    keeper.update("work", "/home/u/sky.mivo");
    const bool written = keeper.flush();
    if (c.refusal == RECOVERY_REFUSAL::NONE) {
      EXPECT_EQ(found.size(), 1u);
      EXPECT_TRUE(written);
      EXPECT_EQ(keeper.refusal(), RECOVERY_REFUSAL::NONE);
      continue;
    }
    EXPECT_TRUE(found.empty()) << "nothing is offered from there";
    EXPECT_FALSE(written) << "nothing is written there";
    EXPECT_EQ(keeper.refusal(), c.refusal);
    EXPECT_EQ(keeper.last_error(), EPERM);
    EXPECT_STRNE(refusal_text(c.refusal), "");
    EXPECT_EQ(names_in(real), before) << "nothing there is made or removed";
    fake_now += 60s;
    EXPECT_FALSE(keeper.tick()) << "and nothing later either";
    EXPECT_EQ(names_in(real), before);
    if (c.foreign) {
      EXPECT_EQ(chown(real.c_str(), 0, 0), 0) << "the folder is given back";
    }
  }
}

TEST(RecoverySchedule, WrittenAfterASecondOfQuietAndAtMostFiveSecondsAfterAChange) {
  const time_point t0{};
  RECOVERY_SCHEDULE s;
  EXPECT_FALSE(s.due(t0 + 10s)) << "nothing changed";

  s.changed(t0);
  EXPECT_FALSE(s.due(t0 + 999ms));
  EXPECT_TRUE(s.due(t0 + 1s));
  s.written();
  EXPECT_FALSE(s.due(t0 + 20s));

  // Steady editing, a change every half second: still on disk five seconds
  // after the first change that was not.
  const time_point t1 = t0 + 30s;
  for (int i = 0; i < 10; ++i) {
    s.changed(t1 + i * 500ms);
    EXPECT_FALSE(s.due(t1 + i * 500ms + 400ms)) << "change " << i;
  }
  EXPECT_TRUE(s.due(t1 + 5s));
  s.written();

  // A failed write waits five seconds before the next try.
  const time_point t2 = t1 + 60s;
  s.changed(t2);
  ASSERT_TRUE(s.due(t2 + 1s));
  s.failed(t2 + 1s);
  EXPECT_FALSE(s.due(t2 + 5s));
  EXPECT_TRUE(s.due(t2 + 6s));
  s.cancel();
  EXPECT_FALSE(s.due(t2 + 60s));
}

class RecoveryKeeper : public ::testing::Test {
 protected:
  void SetUp() override { fake_now = time_point{} + 1000s; }
  void TearDown() override {
    recovery_before_rename = nullptr;
    recovery_folder_synced = nullptr;
  }

  TempDir dir;
  std::string folder = dir.file("state/talvoric");
  const std::string tag = "4242-17@" + host_label();
  RECOVERY_KEEPER keeper{folder, tag, fake_clock};
  std::string copy_name = tag + ".mivo";
  std::string path_name = tag + ".path";
  std::string lock_name = tag + ".lock";
};

TEST_F(RecoveryKeeper, WritesTheSnapshotOnScheduleAsAPrivateFile) {
  EXPECT_EQ(keeper.copy_path(), folder + "/" + copy_name);
  EXPECT_FALSE(keeper.tick());
  EXPECT_FALSE(exists(folder)) << "no folder before there is something to keep";

  keeper.update("first", "");
  fake_now += 500ms;
  EXPECT_FALSE(keeper.tick());
  EXPECT_FALSE(exists(keeper.copy_path()));
  fake_now += 500ms;
  ASSERT_TRUE(keeper.tick());
  EXPECT_EQ(read_file(folder + "/" + copy_name), "first");
  EXPECT_EQ(mode_of(folder), 0700u);
  EXPECT_EQ(mode_of(keeper.copy_path()), 0600u);
  EXPECT_EQ(mode_of(folder + "/" + lock_name), 0600u);
  EXPECT_FALSE(exists(keeper.path_file())) << "a project never saved has no path";
  EXPECT_FALSE(keeper.tick()) << "written once";

  keeper.update("first", "");
  fake_now += 10s;
  EXPECT_FALSE(keeper.tick()) << "the same snapshot is no change";

  keeper.update("second", "/home/u/sky.mivo");
  fake_now += 1s;
  ASSERT_TRUE(keeper.tick());
  EXPECT_EQ(read_file(folder + "/" + copy_name), "second");
  EXPECT_EQ(read_file(folder + "/" + path_name), "/home/u/sky.mivo");
  EXPECT_EQ(mode_of(keeper.path_file()), 0600u);

  keeper.update("third", "");
  EXPECT_TRUE(keeper.flush()) << "a flush writes at once";
  EXPECT_EQ(read_file(folder + "/" + copy_name), "third");
  EXPECT_FALSE(exists(keeper.path_file())) << "the project path went, so does its file";
  EXPECT_EQ(keeper.last_error(), 0);
}

TEST_F(RecoveryKeeper, ADocumentStateIsWrittenAsTheProjectFileAndOnlyWhenItChanged) {
  CA_LIST list;
  list.set_name(u"Dawn");
  ASSERT_EQ(list.add_line(kPoint), 0);
  ASSERT_EQ(list.add_line(kGlobal), 0);
  std::string expected;
  ASSERT_EQ(list.project_text(expected), 0);

  const CA_LIST_STATE state = list.capture_state();
  keeper.update(state, "/home/u/dawn.mivo");
  ASSERT_TRUE(keeper.flush());
  EXPECT_EQ(read_file(keeper.copy_path()), expected) << "what a save of the document would write";

  // Idling: the same document again and again is no change, so nothing is
  // written, however long it stays unsaved.
  for (int i = 0; i < 10; ++i) {
    keeper.update(list.capture_state(&state), "/home/u/dawn.mivo");
    fake_now += 1s;
    EXPECT_FALSE(keeper.tick()) << "second " << i;
  }
  // A new path alone is a change.
  keeper.update(state, "/home/u/dusk.mivo");
  fake_now += 1s;
  EXPECT_TRUE(keeper.tick());
  EXPECT_EQ(read_file(keeper.path_file()), "/home/u/dusk.mivo");

  CA_LIST surrogate;
  surrogate.set_name(std::u16string(1, static_cast<char16_t>(0xD800)));
  keeper.update(surrogate.capture_state(), "/home/u/dusk.mivo");
  EXPECT_TRUE(keeper.flush()) << "a document that cannot be written is not a failing disk";
  EXPECT_EQ(read_file(keeper.copy_path()), expected) << "the last copy that could be made stays";
}

TEST_F(RecoveryKeeper, ReplacesTheCopyOnlyOnceTheNewOneIsCompleteAndSyncsTheFolder) {
  keeper.update("old copy", "");
  ASSERT_TRUE(keeper.flush());

  static std::string seen_copy;
  static std::string seen_temp;
  static std::string copy;
  static std::vector<std::string> synced;  // the copy as it was at each folder sync
  copy = keeper.copy_path();
  synced.clear();
  recovery_before_rename = [](const char* temp) {
    seen_temp = read_file(temp);
    seen_copy = read_file(copy);
  };
  recovery_folder_synced = [](const char* folder) {
    EXPECT_EQ(copy.rfind(std::string(folder) + "/", 0), 0u) << folder;
    synced.push_back(read_file(copy));
  };
  keeper.update("new copy", "");
  ASSERT_TRUE(keeper.flush());
  EXPECT_EQ(seen_temp, "new copy") << "the new copy is complete before it replaces the old";
  EXPECT_EQ(seen_copy, "old copy") << "until then the old one is whole";
  EXPECT_EQ(read_file(folder + "/" + copy_name), "new copy");
  EXPECT_EQ(synced, std::vector<std::string>{"new copy"})
      << "the folder is flushed after the rename, so a power cut keeps one of the two";
  EXPECT_EQ(names_in(folder), (std::set<std::string>{copy_name, lock_name}))
      << "no temporary file stays";
}

TEST_F(RecoveryKeeper, AnUpdateThatComesWhileACopyIsWrittenReachesTheNextCopy) {
  // The exit watch writes on its own thread while the editor goes on: a
  // change made during a write is not in that write, and must not be taken
  // for written.
  static RECOVERY_KEEPER* writing = nullptr;
  writing = &keeper;
  recovery_before_rename = [](const char*) {
    recovery_before_rename = nullptr;
    writing->update("newer", "");
  };
  keeper.update("older", "");
  fake_now += 1s;
  ASSERT_TRUE(keeper.tick());
  EXPECT_EQ(read_file(keeper.copy_path()), "older");
  fake_now += 1s;
  EXPECT_TRUE(keeper.tick()) << "the newer snapshot is still pending";
  EXPECT_EQ(read_file(keeper.copy_path()), "newer");
  fake_now += 1s;
  EXPECT_FALSE(keeper.tick()) << "and then written";

  // The same through a flush.
  recovery_before_rename = [](const char*) {
    recovery_before_rename = nullptr;
    writing->update("newest", "");
  };
  keeper.update("between", "");
  ASSERT_TRUE(keeper.flush());
  EXPECT_EQ(read_file(keeper.copy_path()), "between");
  ASSERT_TRUE(keeper.flush());
  EXPECT_EQ(read_file(keeper.copy_path()), "newest");
}

TEST_F(RecoveryKeeper, ClearRemovesTheCopyAndItsPath) {
  // Saving and discarding both clear the unsaved mark, which clears the keeper.
  keeper.update("work", "/home/u/sky.mivo");
  ASSERT_TRUE(keeper.flush());
  ASSERT_TRUE(exists(keeper.copy_path()));
  ASSERT_TRUE(exists(keeper.path_file()));
  EXPECT_TRUE(keeper.holds_changes());

  keeper.clear();
  EXPECT_FALSE(keeper.holds_changes());
  EXPECT_FALSE(exists(keeper.copy_path()));
  EXPECT_FALSE(exists(keeper.path_file()));
  EXPECT_TRUE(exists(folder + "/" + lock_name)) << "the lock is the editor's for its whole life";
  fake_now += 60s;
  EXPECT_FALSE(keeper.tick()) << "nothing pending after a clear";
  EXPECT_TRUE(keeper.flush());
  EXPECT_FALSE(exists(keeper.copy_path()));

  // Editing again after the save starts a new copy, path file included.
  keeper.update("more work", "/home/u/sky.mivo");
  ASSERT_TRUE(keeper.flush());
  EXPECT_EQ(read_file(folder + "/" + path_name), "/home/u/sky.mivo");

  // The normal end takes the lock file too.
  keeper.finish();
  EXPECT_TRUE(names_in(folder).empty());
}

TEST_F(RecoveryKeeper, AFolderThatCannotBeMadeIsReportedAndTriedAgainLater) {
  TempDir other;
  other.write("state", "a file where the folder should be");
  RECOVERY_KEEPER blocked(other.file("state/talvoric"), tag, fake_clock);
  blocked.update("work", "");
  fake_now += 1s;
  EXPECT_FALSE(blocked.tick());
  EXPECT_EQ(blocked.last_error(), ENOTDIR);
  EXPECT_EQ(blocked.refusal(), RECOVERY_REFUSAL::NONE) << "not a folder to distrust";
  fake_now += 1s;
  EXPECT_FALSE(blocked.tick()) << "no second try within five seconds";

  ASSERT_EQ(unlink(other.file("state").c_str()), 0);
  fake_now += 5s;
  EXPECT_TRUE(blocked.tick());
  EXPECT_EQ(blocked.last_error(), 0);
  EXPECT_EQ(other.read("state/talvoric/" + copy_name), "work");

  // The folder removed while the editor runs is made again, lock and all.
  std::filesystem::remove_all(other.file("state"));
  blocked.update("more work", "");
  EXPECT_FALSE(blocked.flush());
  fake_now += 5s;
  EXPECT_TRUE(blocked.tick());
  EXPECT_EQ(other.read("state/talvoric/" + copy_name), "more work");
  EXPECT_TRUE(exists(other.file("state/talvoric/" + lock_name)));
}

TEST_F(RecoveryKeeper, NoCopyAppearsAfterAClearWhileAnotherThreadWrites) {
  // The exit watch writes from its own thread while the editor saves: a
  // write that started before the save must not leave a copy behind it.
  std::atomic<bool> stop{false};
  std::thread writer([this, &stop] {
    while (!stop) keeper.flush();
  });
  for (int i = 0; i < 200; ++i) {
    keeper.update("work " + std::to_string(i), i % 2 ? "/home/u/sky.mivo" : "");
    if (i % 3 == 0) std::this_thread::yield();
    keeper.clear();
    EXPECT_FALSE(exists(keeper.copy_path())) << "round " << i;
    EXPECT_FALSE(exists(keeper.path_file())) << "round " << i;
  }
  keeper.update("last", "");
  stop = true;
  writer.join();
  ASSERT_TRUE(keeper.flush());
  EXPECT_EQ(read_file(keeper.copy_path()), "last");
  EXPECT_EQ(names_in(folder), (std::set<std::string>{copy_name, lock_name}));
}

TEST_F(RecoveryKeeper, StatesAreTurnedIntoTextOnTheWritersThreadWhileTheEditorGoesOn) {
  // The editor goes on changing its document while the exit watch turns the
  // last state it was given into a copy: the states share their lines with
  // the document's history, and neither side waits for the other's work.
  std::atomic<bool> stop{false};
  std::thread writer([this, &stop] {
    while (!stop) keeper.flush();
  });
  CA_LIST list;
  CA_LIST_STATE state = list.capture_state();
  for (int i = 0; i < 200; ++i) {
    ASSERT_EQ(list.add_line(i % 2 ? kPoint : kGlobal), 0);
    state = list.capture_state(&state);
    keeper.update(state, "/home/u/sky.mivo");
  }
  stop = true;
  writer.join();
  ASSERT_TRUE(keeper.flush());
  std::string expected;
  ASSERT_EQ(list.project_text(expected), 0);
  EXPECT_EQ(read_file(keeper.copy_path()), expected);
}

// Links and hard links planted at every name the keeper writes, pointing at
// a file of the user's outside the folder: the writes land in the folder,
// the user's file stays as it was, and so does every later write.
TEST_F(RecoveryKeeper, NeverWritesThroughALinkOrAHardLinkPlantedAtItsNames) {
  struct Case {
    const char* what;
    const char* name_suffix;  // after the tag
    bool hard;
  };
  const Case cases[] = {
      {"a link at the copy", ".mivo", false},
      {"a link at the path file", ".path", false},
      {"a link at the new copy", ".mivo.new", false},
      {"a link at the new path file", ".path.new", false},
      {"a link at the lock", ".lock", false},
      {"a hard link at the copy", ".mivo", true},
      {"a hard link at the path file", ".path", true},
      {"a hard link at the new copy", ".mivo.new", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir other;
    const std::string state = other.file("talvoric");
    ASSERT_TRUE(make_private_folder(state));
    const std::string victim = other.write("victim.txt", "the user's own file\n");
    const mode_t victim_mode = mode_of(victim);
    const std::string planted = state + "/" + tag + c.name_suffix;
    if (c.hard) {
      ASSERT_EQ(link(victim.c_str(), planted.c_str()), 0);
    } else {
      ASSERT_EQ(symlink(victim.c_str(), planted.c_str()), 0);
    }

    RECOVERY_KEEPER k(state, tag, fake_clock);
    k.update("the copy", "/home/u/sky.mivo");
    ASSERT_TRUE(k.flush()) << std::strerror(k.last_error());
    k.update("the copy again", "/home/u/dusk.mivo");
    ASSERT_TRUE(k.flush());
    EXPECT_EQ(read_file(victim), "the user's own file\n");
    EXPECT_EQ(mode_of(victim), victim_mode);
    EXPECT_EQ(read_file(k.copy_path()), "the copy again");
    EXPECT_EQ(read_file(k.path_file()), "/home/u/dusk.mivo");
    EXPECT_FALSE(is_link(k.copy_path()));
    EXPECT_FALSE(is_link(k.path_file()));
    struct stat st;
    ASSERT_EQ(stat(k.copy_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_nlink, 1u);
    k.clear();
    EXPECT_EQ(read_file(victim), "the user's own file\n") << "a clear removes names, not targets";
  }
}

TEST(RecoveryCopy, IsTheProjectFileTheDocumentWouldSave) {
  TempDir dir;
  CA_LIST list;
  list.set_name(u"Dawn \u00e9t\u00e9");
  list.set_description(u"");
  list.set_width(640);
  ASSERT_EQ(list.add_line(kPoint), 0);
  ASSERT_EQ(list.add_line(kGlobal), 0);

  std::string text;
  ASSERT_EQ(list.project_text(text), 0);
  EXPECT_EQ(list.get_description(), u"") << "taking the text changes nothing";
  ASSERT_EQ(list.save(dir.file("saved.mivo").c_str()), 0);
  EXPECT_EQ(text, dir.read("saved.mivo"));

  CA_LIST surrogate;
  surrogate.set_name(std::u16string(1, static_cast<char16_t>(0xD800)));
  EXPECT_EQ(surrogate.project_text(text), -1);
}

TEST(RecoveryCopy, TheSummaryCountsTheLinesALoadWouldRead) {
  struct Case {
    const char* what;
    std::string bytes;
    bool readable;
    const char16_t* name;
    long lines;
  };
  const Case cases[] = {
      {"a saved project", project_bytes({kPoint, kGlobal, kPoint}), true, u"...", 3},
      {"no attractors", "\xEF\xBB\xBFSky\r\n.\r\n320\r\n240\r\n", true, u"Sky", 0},
      {"blank lines and a newer type", "Sky\n.\n320\n240\n\n\nPOINT,x\n\nSPIRAL,1,2\n", true,
       u"Sky", 2},
      {"a last line cut short", "Sky\r\n.\r\n320\r\n240\r\nPOINT,ATTRACT, 25", true, u"Sky", 1},
      {"a head cut short", "Sky\r\n.\r\n320\r\n", false, u"", 0},
      {"nothing", "", false, u"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::FILE* file = fmemopen(const_cast<char*>(c.bytes.data()), c.bytes.size(), "rb");
    if (c.bytes.empty()) file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    const RECOVERY_SUMMARY summary = summarise_copy(file);
    std::fclose(file);
    EXPECT_EQ(summary.readable, c.readable);
    if (!c.readable) continue;
    EXPECT_EQ(summary.name, c.name);
    EXPECT_EQ(summary.attractor_lines, c.lines);
  }
  EXPECT_FALSE(summarise_copy(nullptr).readable);
}

class RecoveryLeftovers : public ::testing::Test {
 protected:
  TempDir dir;
  std::string folder() const { return dir.path; }
};

TEST_F(RecoveryLeftovers, CopiesOfEndedProcessesNewestFirstWithTheirPaths) {
  const std::string older = ended_process_tag();
  const std::string newer = ended_process_tag();
  const std::string running = process_tag(getpid());
  ASSERT_NE(kill(std::stoi(older), 0), 0) << "the process of the older copy has ended";

  set_mtime(dir.write(older + ".mivo", "older work"), 1000);
  dir.write(older + ".path", "/home/u/older.mivo");
  set_mtime(dir.write(newer + ".mivo", project_bytes({kPoint, kGlobal})), 2000);
  dir.write(running + ".mivo", "this editor's own copy");
  dir.write(running + ".mivo.tmp" + std::to_string(getpid()) + "-0", "a write in progress");
  dir.write("notes.txt", "not the editor's");

  const std::vector<RECOVERY_LEFTOVER> found = find_leftovers(folder());
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].copy_path, dir.file(newer + ".mivo"));
  EXPECT_EQ(found[0].project_path, "");
  EXPECT_EQ(found[0].written, 2000);
  EXPECT_EQ(found[1].copy_path, dir.file(older + ".mivo"));
  EXPECT_EQ(found[1].project_path, "/home/u/older.mivo");

  CA_LIST list;
  EXPECT_EQ(load_leftover(found[0], list), RECOVERY_READ::OK);
  EXPECT_EQ(list.count(), 2);
  EXPECT_EQ(summarise_leftover(found[0]).attractor_lines, 2);
  EXPECT_EQ(load_leftover(found[1], list), RECOVERY_READ::FAILED) << "not a project file";

  EXPECT_TRUE(remove_leftover(found[1]));
  EXPECT_FALSE(exists(dir.file(older + ".mivo")));
  EXPECT_FALSE(exists(dir.file(older + ".path")));
  EXPECT_FALSE(exists(dir.file(older + ".lock")));
  EXPECT_TRUE(exists(dir.file(running + ".mivo"))) << "a running editor's files stay";
  EXPECT_TRUE(exists(dir.file(running + ".mivo.tmp" + std::to_string(getpid()) + "-0")));
  EXPECT_TRUE(exists(dir.file("notes.txt")));
}

TEST_F(RecoveryLeftovers, WhatEndedWritesLeftHalfWayIsRemoved) {
  const std::string ended = ended_process_tag();
  const std::string orphan = ended_process_tag();
  const std::string lonely = ended_process_tag();
  const std::string old = without_host(ended_process_tag());
  const std::string old_pid = old.substr(0, old.find('-'));
  const std::vector<std::string> unfinished = {
      ended + ".mivo.new", ended + ".path.new",
      // What an earlier version left.
      old + ".mivo.tmp" + old_pid + "-0", old + ".path.tmp" + old_pid + "-12"};
  for (const std::string& name : unfinished) dir.write(name, "half a co");
  dir.write(orphan + ".path", "/home/u/gone.mivo");
  dir.write(lonely + ".lock", "");
  EXPECT_TRUE(find_leftovers(folder()).empty());
  for (const std::string& name : unfinished) EXPECT_FALSE(exists(dir.file(name))) << name;
  EXPECT_FALSE(exists(dir.file(orphan + ".path"))) << "a path file without its copy";
  EXPECT_TRUE(dir.names().empty()) << "the locks of those tags go too";
  EXPECT_TRUE(find_leftovers(dir.file("no-such-folder")).empty());
}

// Files of the user's that look like the editor's, and links at the
// editor's names: none is removed, read through or offered.
TEST_F(RecoveryLeftovers, OnlyTheEditorsOwnNamesAreEverRemovedAndNeverThroughALink) {
  TempDir outside;
  const std::string victim = outside.write("victim.mivo", project_bytes({kPoint}));
  const std::string secret = outside.write("secret.txt", "/home/u/secret.mivo");
  const std::string dead = ended_process_tag();
  const std::string old = without_host(dead);
  const std::string other_pid = std::to_string(std::stoi(old) + 1);
  const std::vector<std::string> lookalikes = {
      old + ".mivo.bak", old + ".mivo~", old + ".txt", old + ".mivo.tmp", old + ".mivo.new",
      old + ".mivo.tmp" + other_pid + "-0", old + ".mivo.tmp" + old.substr(0, old.find('-')) + "-x",
      dead + ".mivo.bak", dead + ".mivo.tmp1-0", dead + ".lock~", "0" + old + ".mivo",
      "x" + old + ".mivo", old + "@.mivo", old + "@a.b.mivo", old + "-01@h.mivo"};
  for (const std::string& name : lookalikes) dir.write(name, "the user's");
  for (const std::string& name : lookalikes) set_mtime(dir.file(name), 1000);

  // A dead editor's names as links to the user's files.
  const std::string linked = ended_process_tag();
  ASSERT_EQ(symlink(victim.c_str(), dir.file(linked + ".mivo").c_str()), 0);
  ASSERT_EQ(symlink(secret.c_str(), dir.file(linked + ".path").c_str()), 0);
  const std::string pathed = ended_process_tag();
  dir.write(pathed + ".mivo", project_bytes({kGlobal}));
  ASSERT_EQ(symlink(secret.c_str(), dir.file(pathed + ".path").c_str()), 0);
  ASSERT_EQ(symlink(victim.c_str(), dir.file(pathed + ".mivo.new").c_str()), 0);

  const std::vector<RECOVERY_LEFTOVER> found = find_leftovers(folder());
  ASSERT_EQ(found.size(), 1u) << "a link is no copy";
  EXPECT_EQ(found[0].copy_path, dir.file(pathed + ".mivo"));
  EXPECT_EQ(found[0].project_path, "") << "the path is not read through a link";
  EXPECT_TRUE(remove_leftover(found[0]));
  for (const std::string& name : lookalikes) EXPECT_EQ(dir.read(name), "the user's") << name;
  EXPECT_TRUE(is_link(dir.file(linked + ".mivo")));
  EXPECT_TRUE(is_link(dir.file(pathed + ".path")));
  EXPECT_TRUE(is_link(dir.file(pathed + ".mivo.new")));
  EXPECT_EQ(read_file(victim), project_bytes({kPoint}));
  EXPECT_EQ(read_file(secret), "/home/u/secret.mivo");
}

TEST_F(RecoveryLeftovers, AProcessThatReusedTheIdDoesNotHideTheCopy) {
  // This process's id with another start time, as an earlier version named
  // it (no lock to ask): the editor that wrote it has ended and the id now
  // belongs to someone else.
  const std::string tag = std::to_string(getpid()) + "-1";
  ASSERT_NE(tag, without_host(process_tag(getpid())));
  dir.write(tag + ".mivo", "work");
  ASSERT_EQ(find_leftovers(folder()).size(), 1u);
}

TEST_F(RecoveryLeftovers, ACopyOfAnotherMachineIsNeverTakenForALeftover) {
  // A home folder shared over the network: the process ids, start times and
  // locks of another machine's editors say nothing here.
  const std::string foreign = without_host(ended_process_tag()) + "@another-machine";
  for (const char* suffix : {".mivo", ".path", ".lock", ".mivo.new"})
    dir.write(foreign + suffix, "another machine's");
  EXPECT_TRUE(find_leftovers(folder()).empty());
  EXPECT_EQ(dir.names().size(), 4u) << "nothing of it is removed";
}

TEST_F(RecoveryLeftovers, AKeeperOfAnEndedEditorLeavesItsCopyForTheNext) {
  // A child keeps a copy and is killed before it can clear it.
  const pid_t child = fork();
  if (child == 0) {
    RECOVERY_KEEPER k(folder());
    k.update("work of the child", "/home/u/child.mivo");
    _exit(k.flush() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  std::vector<RECOVERY_LEFTOVER> found = find_leftovers(folder());
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(read_file(found[0].copy_path), "work of the child");
  EXPECT_EQ(found[0].project_path, "/home/u/child.mivo");

  // A running keeper's copy is never offered (nor the child's while the
  // leftovers found hold it).
  EXPECT_TRUE(find_leftovers(folder()).empty());
  found.clear();
  RECOVERY_KEEPER mine(folder());
  mine.update("my work", "");
  ASSERT_TRUE(mine.flush());
  EXPECT_EQ(find_leftovers(folder()).size(), 1u);
}

// The copy of an editor that runs in another PID namespace (a container, a
// sandbox): its process id means another process here, but its lock says
// that it runs - until it is killed.
TEST_F(RecoveryLeftovers, AnEditorInAnotherPidNamespaceKeepsItsCopyUntilItEnds) {
  int who[2];    // the editor's process id, from its parent
  int ready[2];  // a byte from the editor once its copy is written
  ASSERT_EQ(pipe(who), 0);
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(who[0]);
    close(ready[0]);
    if (unshare(CLONE_NEWPID) != 0) _exit(77);
    const pid_t editor = fork();
    if (editor == 0) {
      // Process 1 of the new namespace, named as an editor there names
      // itself: its id there and its own start time.
      std::ifstream stat("/proc/self/stat");
      std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
      std::istringstream fields(text.substr(text.rfind(')') + 2));
      std::string field;
      for (int i = 3; i <= 22; ++i) fields >> field;
      RECOVERY_KEEPER k(folder(), std::to_string(getpid()) + "-" + field + "@" + host_label());
      k.update("work in the container", "");
      const char written = k.flush() ? 1 : 0;
      if (write(ready[1], &written, 1) != 1) _exit(1);
      for (;;) pause();
    }
    // The editor's id as this namespace knows it, for the test to end it.
    if (editor < 0 || write(who[1], &editor, sizeof editor) != sizeof editor) _exit(1);
    waitpid(editor, nullptr, 0);
    _exit(0);
  }
  close(who[1]);
  close(ready[1]);
  pid_t editor = 0;
  const bool told = read(who[0], &editor, sizeof editor) == sizeof editor;
  close(who[0]);
  if (!told) {
    close(ready[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
      GTEST_SKIP() << "this machine does not let the test make a PID namespace (unshare: "
                   << std::strerror(EPERM) << ")";
    FAIL() << "the editor in the namespace did not start";
  }
  char written = 0;
  const bool flushed = read(ready[0], &written, 1) == 1 && written == 1;
  close(ready[0]);
  if (!flushed) end_child(editor);
  ASSERT_TRUE(flushed) << "the editor in the namespace could not write its copy";
  const std::vector<std::string> names = dir.names();
  ASSERT_EQ(names.size(), 2u) << "the copy and its lock";
  EXPECT_EQ(names[0].rfind("1-", 0), 0u) << "process 1 there: " << names[0];

  EXPECT_TRUE(find_leftovers(folder()).empty()) << "the editor there still runs";
  EXPECT_EQ(dir.names().size(), 2u);

  end_child(editor);
  int status = 0;
  waitpid(child, &status, 0);
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  std::vector<RECOVERY_LEFTOVER> found;
  while ((found = find_leftovers(folder())).empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  ASSERT_EQ(found.size(), 1u) << "once it has ended, its copy is offered";
  EXPECT_EQ(read_file(found[0].copy_path), "work in the container");
}

// Two editors that start together: the first to take a leftover has it
// until it lets go; the other is not offered it meanwhile.
TEST_F(RecoveryLeftovers, ALeftoverTakenByOneEditorIsNotOfferedToAnother) {
  const std::string dead = ended_process_tag();
  dir.write(dead + ".mivo", "work");
  int ready[2];
  int done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  const pid_t child = fork();
  if (child == 0) {
    const std::vector<RECOVERY_LEFTOVER> mine = find_leftovers(folder());
    const char n = static_cast<char>(mine.size());
    if (write(ready[1], &n, 1) != 1) _exit(1);
    char go = 0;
    if (read(done[0], &go, 1) != 1) _exit(1);
    _exit(go == 'r' && remove_leftover(mine[0]) ? 0 : 2);
  }
  char n = 0;
  ASSERT_EQ(read(ready[0], &n, 1), 1);
  ASSERT_EQ(n, 1);
  EXPECT_TRUE(find_leftovers(folder()).empty()) << "taken by the other editor";

  const char keep = 'k';
  ASSERT_EQ(write(done[1], &keep, 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  const std::vector<RECOVERY_LEFTOVER> found = find_leftovers(folder());
  ASSERT_EQ(found.size(), 1u) << "kept for the next start by the other editor";

  // An editor that takes no locks (an earlier version) removes it meanwhile:
  // the read says the copy is gone, not that it cannot be read.
  ASSERT_EQ(unlink(dir.file(dead + ".mivo").c_str()), 0);
  CA_LIST list;
  EXPECT_EQ(load_leftover(found[0], list), RECOVERY_READ::GONE);
  EXPECT_FALSE(summarise_leftover(found[0]).readable);
  for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
}

TEST_F(RecoveryLeftovers, ACopyLeftForTheNextStartStaysLockedWhileItsEditorRuns) {
  const std::string tag = "4242-17@" + host_label();
  {
    RECOVERY_KEEPER k(folder(), tag, fake_clock);
    k.update("restored work", "/home/u/sky.mivo");
    ASSERT_TRUE(k.flush());
    k.update("restored and changed", "/home/u/sky.mivo");
    k.leave_for_next_start();
    EXPECT_FALSE(k.holds_changes());
    EXPECT_EQ(read_file(dir.file(tag + ".mivo")), "restored and changed")
        << "what was not on disk yet is written first";
    EXPECT_TRUE(find_leftovers(folder()).empty()) << "this editor still runs";

    k.update("a new document", "");
    ASSERT_TRUE(k.flush());
    EXPECT_NE(k.copy_path(), dir.file(tag + ".mivo")) << "later copies under a tag of their own";
    EXPECT_EQ(read_file(dir.file(tag + ".mivo")), "restored and changed");
  }
  // The editor has ended: both are offered.
  EXPECT_EQ(find_leftovers(folder()).size(), 2u);
}

TEST_F(RecoveryLeftovers, TwoKeepersOfOneTagGetTwoSetsOfFiles) {
  // Process ids repeat across PID namespaces: the second keeper that would
  // have the same tag takes a number.
  const std::string tag = "1-5@" + host_label();
  RECOVERY_KEEPER first(folder(), tag, fake_clock);
  RECOVERY_KEEPER second(folder(), tag, fake_clock);
  first.update("first", "");
  second.update("second", "");
  ASSERT_TRUE(first.flush());
  ASSERT_TRUE(second.flush());
  EXPECT_NE(first.copy_path(), second.copy_path());
  EXPECT_EQ(read_file(first.copy_path()), "first");
  EXPECT_EQ(read_file(second.copy_path()), "second");
}

}  // namespace
