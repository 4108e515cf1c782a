// Signals that ask the editor to end: the handler only records them, the
// library's crash handlers are undone, and the exit watch ends a process
// whose main thread does not come back, with the recovery copy written.
// No display: the watch and the copy need none.
#include "app/exit_signals.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>
#include <string>
#include <thread>

#include "app/main_loop.h"
#include "app/recovery.h"
#include "document/ca_list.h"
#include "document/recovery_keeper.h"
#include "editor/edit_history.h"
#include "editor/gui_state.h"
#include "tests/temp_dir.h"
#include "tests/edit_setup.h"

namespace {

bool pipe_readable() {
  pollfd wake = {exit_signal_fd(), POLLIN, 0};
  return poll(&wake, 1, 0) == 1;
}

void (*handler_of(int s))(int) {
  struct sigaction now;
  sigaction(s, nullptr, &now);
  return now.sa_handler;
}

void first_stand_in(int) {}
void second_stand_in(int) {}

class ExitSignals : public ::testing::Test {
 protected:
  void SetUp() override {
    take_over_signals();
    forget_exit_signal();
  }
  void TearDown() override { forget_exit_signal(); }
};

// Every signal that ends a process by default and that a session or the
// system may send to ask for the end.
const int kExitSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGPWR, SIGXCPU};

TEST_F(ExitSignals, AreRecordedAndTheProcessGoesOn) {
  for (int s : kExitSignals) {
    SCOPED_TRACE(strsignal(s));
    EXPECT_EQ(exit_signal(), 0);
    EXPECT_FALSE(pipe_readable());
    ASSERT_EQ(raise(s), 0);
    EXPECT_EQ(exit_signal(), s);
    EXPECT_EQ(exit_signal_code(), 128 + s);
    EXPECT_TRUE(pipe_readable()) << "the exit watch wakes up";
    forget_exit_signal();
  }
}

TEST_F(ExitSignals, TheFirstOneCounts) {
  raise(SIGHUP);
  raise(SIGTERM);
  EXPECT_EQ(exit_signal(), SIGHUP);
  EXPECT_EQ(exit_signal_code(), 129);
  forget_exit_signal();
  EXPECT_EQ(exit_signal(), 0);
  EXPECT_EQ(exit_signal_code(), 0);
  EXPECT_FALSE(pipe_readable());
}

TEST(ExitSignalsTakeOver, PutsBackTheCrashHandlersThatWereThereBefore) {
  // In a child, whose handlers the test may change at will.
  const pid_t child = fork();
  if (child == 0) {
    signal(SIGSEGV, first_stand_in);
    signal(SIGABRT, SIG_DFL);
    remember_crash_handlers();
    take_over_signals();
    // What the library does when it starts.
    signal(SIGSEGV, second_stand_in);
    signal(SIGABRT, second_stand_in);
    signal(SIGTERM, second_stand_in);
    take_over_signals();
    const bool back = handler_of(SIGSEGV) == first_stand_in && handler_of(SIGABRT) == SIG_DFL &&
                      handler_of(SIGTERM) != second_stand_in && handler_of(SIGPIPE) == SIG_IGN;
    _exit(back ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The children stand for editors whose main thread waits in a library
// dialog and never looks at the signal: the watch has to end them, one for
// each exit signal, all at once.
TEST(ExitWatch, EndsAStuckEditorWithItsWorkKept) {
  const char* const line = "POINT,ATTRACT, 255,128,0, 1.0,1.5, 0.3,0.6, 0.6";
  struct Editor {
    int signal;
    TempDir dir;
    pid_t pid = 0;
    std::string copy;  // named while the process runs
  };
  std::vector<std::unique_ptr<Editor>> editors;
  for (int s : kExitSignals) {
    editors.push_back(std::make_unique<Editor>());
    Editor& e = *editors.back();
    e.signal = s;
    e.pid = fork();
    if (e.pid == 0) {
      take_over_signals();
      start_exit_watch();
      start_recovery(e.dir.path);
      test_document().add_line(line);
      record_edit();
      follow_unsaved_mark();
      for (;;) pause();
    }
  }

  CA_LIST expected;
  ASSERT_EQ(expected.add_line(line), 0);
  std::string bytes;
  ASSERT_EQ(expected.project_text(bytes), 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (const auto& e : editors) {
    // The copy appears within the schedule, before any signal.
    e->copy = process_tag(e->pid) + ".mivo";
    while (e->dir.read(e->copy).empty() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(kill(e->pid, e->signal), 0);
  }
  for (const auto& e : editors) {
    SCOPED_TRACE(strsignal(e->signal));
    int status = 0;
    pid_t ended = 0;
    while ((ended = waitpid(e->pid, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (ended == 0) {
      kill(e->pid, SIGKILL);
      waitpid(e->pid, &status, 0);
      ADD_FAILURE() << "the editor did not end after the signal";
      continue;
    }
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 128 + e->signal);
    EXPECT_EQ(e->dir.read(e->copy), bytes);
  }
}

}  // namespace
