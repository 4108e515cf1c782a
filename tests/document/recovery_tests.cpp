// Recovery copies without a display: the folder, the 5-second rule on an
// injected clock, the copy writer (atomic, private, removed when nothing is
// unsaved) and the leftovers that ended processes leave.
#include "document/recovery.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "document/ca_list.h"
#include "document/replace_file.h"
#include "tests/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using time_point = RECOVERY_SCHEDULE::time_point;

// The injected clock: tests move it by hand.
time_point fake_now{};
// The keepers under test call this function for the time, so adding to fake_now is enough to make
// time pass for them; nothing here sleeps.
time_point fake_clock() { return fake_now; }

// The mask keeps the setuid, setgid and sticky bits along with the permissions, so a stray special
// bit also fails a comparison with 0700. A path that cannot be read gives 0, which matches none of
// the expected modes.
mode_t mode_of(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

// lstat does not follow links, so even a dangling symbolic link counts as present. A failure of
// lstat reads as absent.
bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The tag of a process that has ended: a child that exits at once.
std::string ended_process_tag() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  // The tag must be taken before waitpid. Until the child is reaped its id stays reserved and its
  // process entry can still be looked up, even if it has already exited; afterwards both are gone.
  const std::string tag = process_tag(child);
  int status = 0;
  waitpid(child, &status, 0);
  return tag;
}

// A file that cannot be opened reads as an empty string, so a missing copy shows up as a text
// mismatch.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The iterator gives no fixed order and throws if the folder is missing, so callers compare
// against a single expected name in a folder known to exist.
std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  return names;
}

// Copies written back to back could carry almost equal times. Setting whole seconds by hand makes
// the newest-first order certain.
void set_mtime(const std::string& path, std::time_t when) {
  const timespec times[2] = {{when, 0}, {when, 0}};
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}

TEST(RecoveryFolder, FromXdgStateHomeOrHome) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* expected;
  };
  // An empty or relative first value counts as unset and falls back to the home folder. With
  // neither value usable the result is empty, which make_private_folder refuses.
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
  // With a mask of 0 the mode asked for reaches the disk unchanged. A mask such as 077 would hide
  // a folder requested with 0777.
  const mode_t old_mask = umask(0);
  const std::string folder = dir.file("state/deeper/talvoric");
  const bool made = make_private_folder(folder);
  // The mask belongs to the whole process, so it is restored before the ASSERT, which leaves the
  // test at once on failure.
  umask(old_mask);
  ASSERT_TRUE(made);
  EXPECT_EQ(mode_of(folder), 0700u);
  // Parents created on the way must be private too, not just the last folder.
  EXPECT_EQ(mode_of(dir.file("state")), 0700u);
  EXPECT_TRUE(make_private_folder(folder)) << "an existing folder is fine";

  dir.write("file", "x");
  // Cleared first so that the value checked below has to come from this call.
  errno = 0;
  EXPECT_FALSE(make_private_folder(dir.file("file")));
  EXPECT_EQ(errno, ENOTDIR);
  EXPECT_FALSE(make_private_folder(dir.file("file/below")));
  EXPECT_FALSE(make_private_folder(""));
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
  // Changes fall at 0, 0.5 and so on up to 4.5 s, each checked 400 ms later, the last at 4.9 s.
  // The quiet second is never reached, so only the five-second limit can make the copy due at 5 s,
  // when the last change is 0.5 s old.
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
  // The failure at 1 s moves the next try to 6 s. At 5 s the copy is still not due, although both
  // the quiet second and the five seconds since the change have passed.
  s.failed(t2 + 1s);
  EXPECT_FALSE(s.due(t2 + 5s));
  EXPECT_TRUE(s.due(t2 + 6s));
  s.cancel();
  EXPECT_FALSE(s.due(t2 + 60s));
}

// The members depend on their order: folder is built from dir and keeper from folder, and
// destruction runs the other way, so the keeper goes before its directory.
class RecoveryKeeper : public ::testing::Test {
 protected:
  void SetUp() override { fake_now = time_point{} + 1000s; }
  // The hook is global; left set, it would run during the writes of later tests.
  void TearDown() override { replace_file_before_rename = nullptr; }

  TempDir dir;
  std::string folder = dir.file("state/talvoric");
  RECOVERY_KEEPER keeper{folder, "4242-17", fake_clock};
};

TEST_F(RecoveryKeeper, WritesTheSnapshotOnScheduleAsAPrivateFile) {
  EXPECT_EQ(keeper.copy_path(), folder + "/4242-17.mivo");
  EXPECT_FALSE(keeper.tick());
  EXPECT_FALSE(exists(folder)) << "no folder before there is something to keep";

  // The change is made at 1000 s, so the tick at 1000.5 s finds nothing due and the one at 1001 s
  // writes.
  keeper.update("first", "");
  fake_now += 500ms;
  EXPECT_FALSE(keeper.tick());
  EXPECT_FALSE(exists(keeper.copy_path()));
  fake_now += 500ms;
  ASSERT_TRUE(keeper.tick());
  EXPECT_EQ(dir.read("state/talvoric/4242-17.mivo"), "first");
  EXPECT_EQ(mode_of(folder), 0700u);
  EXPECT_EQ(mode_of(keeper.copy_path()), 0600u);
  EXPECT_FALSE(exists(keeper.path_file())) << "a project never saved has no path";
  EXPECT_FALSE(keeper.tick()) << "written once";

  keeper.update("first", "");
  fake_now += 10s;
  EXPECT_FALSE(keeper.tick()) << "the same snapshot is no change";

  keeper.update("second", "/home/u/sky.mivo");
  fake_now += 1s;
  ASSERT_TRUE(keeper.tick());
  EXPECT_EQ(dir.read("state/talvoric/4242-17.mivo"), "second");
  EXPECT_EQ(dir.read("state/talvoric/4242-17.path"), "/home/u/sky.mivo");
  EXPECT_EQ(mode_of(keeper.path_file()), 0600u);

  keeper.update("third", "");
  // The clock has not moved since the update, so a tick would not write yet; flush skips the wait.
  EXPECT_TRUE(keeper.flush()) << "a flush writes at once";
  EXPECT_EQ(dir.read("state/talvoric/4242-17.mivo"), "third");
  EXPECT_FALSE(exists(keeper.path_file())) << "the project path went, so does its file";
  EXPECT_EQ(keeper.last_error(), 0);
}

TEST_F(RecoveryKeeper, ReplacesTheCopyOnlyOnceTheNewOneIsComplete) {
  keeper.update("old copy", "");
  ASSERT_TRUE(keeper.flush());

  // The hook's lambda captures nothing, so the path it reads and the texts it records have to be
  // static.
  static std::string seen_copy;
  static std::string seen_temp;
  static std::string copy;
  copy = keeper.copy_path();
  // Set after the first flush, so it sees just the second write, at the moment when the finished
  // temporary file and the old copy both exist.
  replace_file_before_rename = [](const char* temp) {
    seen_temp = read_file(temp);
    seen_copy = read_file(copy);
  };
  keeper.update("new copy", "");
  ASSERT_TRUE(keeper.flush());
  EXPECT_EQ(seen_temp, "new copy") << "the new copy is complete before it replaces the old";
  EXPECT_EQ(seen_copy, "old copy") << "until then the old one is whole";
  EXPECT_EQ(dir.read("state/talvoric/4242-17.mivo"), "new copy");
  EXPECT_EQ(names_in(folder), std::vector<std::string>{"4242-17.mivo"})
      << "no temporary file stays";
}

TEST_F(RecoveryKeeper, ClearRemovesTheCopyAndItsPath) {
  // Saving and discarding both clear the unsaved mark, which clears the keeper.
  keeper.update("work", "/home/u/sky.mivo");
  ASSERT_TRUE(keeper.flush());
  ASSERT_TRUE(exists(keeper.copy_path()));
  ASSERT_TRUE(exists(keeper.path_file()));
  // Writing a copy does not count as saving: the changes are still held after the flush, until
  // clear drops them.
  EXPECT_TRUE(keeper.holds_changes());

  keeper.clear();
  EXPECT_FALSE(keeper.holds_changes());
  EXPECT_FALSE(exists(keeper.copy_path()));
  EXPECT_FALSE(exists(keeper.path_file()));
  fake_now += 60s;
  EXPECT_FALSE(keeper.tick()) << "nothing pending after a clear";
  // With nothing pending, flush reports success and writes no file.
  EXPECT_TRUE(keeper.flush());
  EXPECT_FALSE(exists(keeper.copy_path()));

  // Editing again after the save starts a new copy, path file included.
  keeper.update("more work", "/home/u/sky.mivo");
  // The path is the same as before the clear, so a keeper that compared it with the last one
  // written, and forgot that the file was removed, would fail here.
  ASSERT_TRUE(keeper.flush());
  EXPECT_EQ(dir.read("state/talvoric/4242-17.path"), "/home/u/sky.mivo");
}

TEST_F(RecoveryKeeper, AFolderThatCannotBeMadeIsReportedAndTriedAgainLater) {
  TempDir other;
  other.write("state", "a file where the folder should be");
  RECOVERY_KEEPER blocked(other.file("state/talvoric"), "4242-17", fake_clock);
  blocked.update("work", "");
  fake_now += 1s;
  // A tick returns false both when nothing is due and when the write fails; last_error tells the
  // two apart.
  EXPECT_FALSE(blocked.tick());
  EXPECT_EQ(blocked.last_error(), ENOTDIR);
  fake_now += 1s;
  EXPECT_FALSE(blocked.tick()) << "no second try within five seconds";

  ASSERT_EQ(unlink(other.file("state").c_str()), 0);
  // The try failed at 1001 s and the clock now stands at 1007 s, past the five-second wait, so
  // this tick tries again, makes the folder and resets the error.
  fake_now += 5s;
  EXPECT_TRUE(blocked.tick());
  EXPECT_EQ(blocked.last_error(), 0);
  EXPECT_EQ(other.read("state/talvoric/4242-17.mivo"), "work");
}

TEST_F(RecoveryKeeper, NoCopyAppearsAfterAClearWhileAnotherThreadWrites) {
  // The exit watch writes from its own thread while the editor saves: a
  // write that started before the save must not leave a copy behind it.
  std::atomic<bool> stop{false};
  // This thread flushes without pause, so update, clear and flush overlap on one keeper, which has
  // to do its own locking.
  std::thread writer([this, &stop] {
    while (!stop) keeper.flush();
  });
  for (int i = 0; i < 200; ++i) {
    keeper.update("work " + std::to_string(i), i % 2 ? "/home/u/sky.mivo" : "");
    // Yielding in every third round gives the writer a chance to start a write before the clear,
    // which varies how the two interleave.
    if (i % 3 == 0) std::this_thread::yield();
    keeper.clear();
    // These checks are EXPECT, not ASSERT: returning early would destroy a thread that is still
    // joinable, which ends the program.
    EXPECT_FALSE(exists(keeper.copy_path())) << "round " << i;
    EXPECT_FALSE(exists(keeper.path_file())) << "round " << i;
  }
  keeper.update("last", "");
  stop = true;
  writer.join();
  // The writer may or may not have written the last update before it stopped. This flush makes the
  // result the same in both cases.
  ASSERT_TRUE(keeper.flush());
  EXPECT_EQ(read_file(keeper.copy_path()), "last");
  EXPECT_EQ(names_in(folder), std::vector<std::string>{"4242-17.mivo"});
}

TEST(RecoveryCopy, IsTheProjectFileTheDocumentWouldSave) {
  TempDir dir;
  CA_LIST list;
  list.set_name(u"Dawn \u00e9t\u00e9");
  list.set_description(u"");
  list.set_width(640);
  ASSERT_EQ(list.add_line("POINT,ATTRACT, 255,128,0, 1.0,1.5, 0.3,0.6, 0.6"), 0);
  ASSERT_EQ(list.add_line("GLOBAL,ATTRACT,20,40,60,1.0"), 0);

  std::string text;
  // The text is taken before save runs, so it cannot depend on anything that saving might do to
  // the list.
  ASSERT_EQ(list.project_text(text), 0);
  EXPECT_EQ(list.get_description(), u"") << "taking the text changes nothing";
  ASSERT_EQ(list.save(dir.file("saved.mivo").c_str()), 0);
  EXPECT_EQ(text, dir.read("saved.mivo"));

  CA_LIST surrogate;
  // 0xD800 is half of a surrogate pair and no character by itself, so the name cannot be encoded
  // and project_text returns -1.
  surrogate.set_name(std::u16string(1, static_cast<char16_t>(0xD800)));
  EXPECT_EQ(surrogate.project_text(text), -1);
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
  // Both are preconditions: if the system had already given the old id to a process with the same
  // tag, the counts below would mean nothing.
  ASSERT_FALSE(tag_alive(older));
  ASSERT_TRUE(tag_alive(running));

  set_mtime(dir.write(older + ".mivo", "older work"), 1000);
  dir.write(older + ".path", "/home/u/older.mivo");
  set_mtime(dir.write(newer + ".mivo", "newer work"), 2000);
  dir.write(running + ".mivo", "this editor's own copy");
  dir.write(running + ".mivo.tmp" + std::to_string(getpid()) + "-0", "a write in progress");
  dir.write("notes.txt", "not the editor's");

  const std::vector<RECOVERY_LEFTOVER> found = find_leftovers(folder());
  // Six files are in the folder, but just the two copies of ended processes count; the path file
  // is folded into its copy's entry.
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].copy_path, dir.file(newer + ".mivo"));
  EXPECT_EQ(found[0].project_path, "");
  EXPECT_EQ(found[0].written, 2000);
  EXPECT_EQ(found[1].copy_path, dir.file(older + ".mivo"));
  EXPECT_EQ(found[1].project_path, "/home/u/older.mivo");

  EXPECT_TRUE(remove_leftover(found[1]));
  EXPECT_FALSE(exists(dir.file(older + ".mivo")));
  EXPECT_FALSE(exists(dir.file(older + ".path")));
  EXPECT_TRUE(exists(dir.file(running + ".mivo"))) << "a running editor's files stay";
  EXPECT_TRUE(exists(dir.file(running + ".mivo.tmp" + std::to_string(getpid()) + "-0")));
  EXPECT_TRUE(exists(dir.file("notes.txt")));
}

TEST_F(RecoveryLeftovers, WhatEndedWritesLeftHalfWayIsRemoved) {
  const std::string ended = ended_process_tag();
  const std::string orphan = ended_process_tag();
  // The temporary name repeats the process id: a tag of 1234-567 gives 1234-567.mivo.tmp1234-0.
  const std::string temp = ended + ".mivo.tmp" + ended.substr(0, ended.find('-')) + "-0";
  dir.write(temp, "half a co");
  dir.write(orphan + ".path", "/home/u/gone.mivo");
  // The search also tidies up: it returns nothing here, yet this call is what removes the two
  // files checked next.
  EXPECT_TRUE(find_leftovers(folder()).empty());
  EXPECT_FALSE(exists(dir.file(temp)));
  EXPECT_FALSE(exists(dir.file(orphan + ".path"))) << "a path file without its copy";
  EXPECT_TRUE(find_leftovers(dir.file("no-such-folder")).empty());
}

TEST_F(RecoveryLeftovers, AProcessThatReusedTheIdDoesNotHideTheCopy) {
  // This process's id with another start time: the editor that wrote it has
  // ended and the id now belongs to someone else.
  const std::string tag = std::to_string(getpid()) + "-1";
  // Guards the unlikely case that this process's real tag ends in 1, where the made-up tag would
  // be its own.
  ASSERT_NE(tag, process_tag(getpid()));
  EXPECT_FALSE(tag_alive(tag));
  dir.write(tag + ".mivo", "work");
  ASSERT_EQ(find_leftovers(folder()).size(), 1u);
}

TEST_F(RecoveryLeftovers, AKeeperOfAnEndedEditorLeavesItsCopyForTheNext) {
  // A child keeps a copy and is killed before it can clear it.
  const pid_t child = fork();
  if (child == 0) {
    // Built after the fork and without a tag, so the keeper names its copy after the child, not
    // after the test process.
    RECOVERY_KEEPER k(folder());
    k.update("work of the child", "/home/u/child.mivo");
    // _exit runs no destructors, so neither the keeper nor the inherited fixture can clean up in
    // the child. The exit status carries the result of the flush to the parent.
    _exit(k.flush() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  const std::vector<RECOVERY_LEFTOVER> found = find_leftovers(folder());
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(read_file(found[0].copy_path), "work of the child");
  EXPECT_EQ(found[0].project_path, "/home/u/child.mivo");

  // A running keeper's copy is never offered.
  RECOVERY_KEEPER mine(folder());
  mine.update("my work", "");
  ASSERT_TRUE(mine.flush());
  // The folder now holds two copies, and the count stays at one because this process is still
  // running.
  EXPECT_EQ(find_leftovers(folder()).size(), 1u);
}

}  // namespace
