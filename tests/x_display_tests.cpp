// The choice of a display for the tests' private X servers
// (tests/x_display.h) against what a killed server leaves behind: a socket
// nobody listens on and a lock naming a process that has gone hold no
// number, Xvfb takes such a number over, and the leftovers of a killed
// server can be removed; a live server's number and one whose lock names a
// running process stay taken. The numbers used lie from 450 up, where no
// picker looks, so no test program starting meanwhile takes them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/x_display.h"
#include "tests/xvfb_allegro_env.h"

namespace {

const auto* const xvfb_env = ::testing::AddGlobalTestEnvironment(new XvfbAllegro);

bool exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

void write_lock(int n, long pid) {
  std::ofstream out(x_display_lock(n));
  char text[16];
  std::snprintf(text, sizeof text, "%10ld\n", pid);
  out << text;
}

// The id of a process that has just ended.
pid_t dead_process() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

// One Xvfb of the test's own on a fixed number, stopped with SIGKILL, as a
// crash or a test would, unless told otherwise.
struct TestServer {
  pid_t pid = -1;
  int report = -1;
  explicit TestServer(int n) { pid = x_display_start(n, "64x64x24", report); }
  void kill_hard() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    pid = -1;
  }
  void stop() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    pid = -1;
  }
  ~TestServer() {
    kill_hard();
    if (report >= 0) close(report);
  }
};

TEST(XDisplay, TheRunningServersNumberIsInUse) {
  SKIP_WITHOUT_XVFB();
  const char* display = std::getenv("DISPLAY");
  ASSERT_NE(display, nullptr);
  ASSERT_EQ(display[0], ':');
  EXPECT_TRUE(x_display_in_use(std::atoi(display + 1)));
}

TEST(XDisplay, AKilledServersNumberIsTakenOverAndItsLeftoversRemoved) {
  SKIP_WITHOUT_XVFB();
  int n = 450;
  while (n < 500 && (exists(x_display_socket(n)) || exists(x_display_lock(n)))) ++n;
  ASSERT_LT(n, 500) << "no number above 450 without leftovers";
  ASSERT_FALSE(x_display_in_use(n));

  const pid_t dead = dead_process();
  {
    TestServer first(n);
    ASSERT_GT(first.pid, 0);
    EXPECT_TRUE(x_display_in_use(n));
    first.kill_hard();
  }
  ASSERT_TRUE(exists(x_display_socket(n))) << "the killed server left no socket to test with";
  write_lock(n, dead);
  EXPECT_FALSE(x_display_in_use(n)) << "a socket nobody listens on and a dead process's lock";

  // A lock whose process runs holds the number: its server is starting.
  // So does one that cannot be read.
  write_lock(n, getpid());
  EXPECT_TRUE(x_display_in_use(n));
  { std::ofstream(x_display_lock(n)) << "garbage\n"; }
  EXPECT_TRUE(x_display_in_use(n));
  write_lock(n, dead);

  // Xvfb takes the number over; once it is killed too, its leftovers go.
  {
    TestServer second(n);
    ASSERT_GT(second.pid, 0) << "Xvfb did not take over the killed server's number";
    EXPECT_TRUE(x_display_in_use(n));
    write_lock(n, second.pid);
    const pid_t server = second.pid;
    second.kill_hard();
    x_display_forget(n, server);
    EXPECT_FALSE(exists(x_display_socket(n)));
    EXPECT_FALSE(exists(x_display_lock(n)));

    // Another process's lock stays, and so does a live server's socket.
    TestServer third(n);
    ASSERT_GT(third.pid, 0);
    write_lock(n, dead);
    x_display_forget(n, server);
    EXPECT_TRUE(exists(x_display_socket(n)));
    EXPECT_TRUE(exists(x_display_lock(n)));
    third.stop();
    EXPECT_FALSE(exists(x_display_socket(n))) << "a server ended by SIGTERM left its socket";
  }
  unlink(x_display_lock(n).c_str());
}

}  // namespace
