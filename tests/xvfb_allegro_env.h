// Allegro with its normal X11 system driver on a private Xvfb, for tests of
// code that needs the timer, the keyboard or the GUI engine (they crash
// under SYSTEM_NONE). No graphics mode is set: tests point `screen` at a
// memory bitmap (ScreenStandIn). Text is in U_UNICODE, as in the editor. When no X server can be started the tests
// skip themselves (XvfbAllegro::skip_reason).
#pragma once

#include <allegro.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

class XvfbAllegro : public ::testing::Environment {
 public:
  // Empty when Allegro runs on the private server, else why not.
  static const std::string& skip_reason() { return reason(); }

  void SetUp() override {
    reason() = "no Xvfb could be started";
    if (!start_server()) return;
    // The editor's text format, set before the library starts as the
    // editor does.
    set_uformat(U_UNICODE);
    if (allegro_init() != 0) {
      reason() = "allegro_init failed on the private X server";
      return;
    }
    install_timer();
    install_keyboard();
    set_color_depth(32);
    reason().clear();
  }

  void TearDown() override {
    // Allegro first: it still talks to the server while it shuts down.
    allegro_exit();
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    if (pipe_ >= 0) close(pipe_);
    pipe_ = -1;
  }

 private:
  static std::string& reason() {
    static std::string r;
    return r;
  }

  // A display from 90 up that nobody holds; Xvfb reports the number on a
  // pipe once it accepts connections.
  bool start_server() {
    for (int n = 90; n <= 400; ++n) {
      const std::string num = std::to_string(n);
      if (access(("/tmp/.X11-unix/X" + num).c_str(), F_OK) == 0 ||
          access(("/tmp/.X" + num + "-lock").c_str(), F_OK) == 0)
        continue;
      int fds[2];
      if (pipe(fds) != 0) return false;
      const pid_t pid = fork();
      if (pid < 0) return false;
      if (pid == 0) {
        // The server goes when the test process goes, even when it crashes.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(fds[0]);
        const int null_fd = open("/dev/null", O_WRONLY);
        if (null_fd >= 0) {
          dup2(null_fd, 1);
          dup2(null_fd, 2);
        }
        const std::string display = ":" + num;
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", display.c_str(), "-displayfd", fd.c_str(), "-noreset", "-screen",
               "0", "1024x768x24", "-nolisten", "tcp", static_cast<char*>(nullptr));
        _exit(127);
      }
      close(fds[1]);
      pollfd p{fds[0], POLLIN, 0};
      char buf[16];
      const bool ready = poll(&p, 1, 10000) == 1 && read(fds[0], buf, sizeof buf) > 0;
      if (ready) {
        // Kept open: the server writes the number again whenever it resets,
        // and a closed pipe would kill it.
        pipe_ = fds[0];
        pid_ = pid;
        setenv("DISPLAY", (":" + num).c_str(), 1);
        return true;
      }
      close(fds[0]);
      int status = 0;
      kill(pid, SIGTERM);
      waitpid(pid, &status, 0);
      if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return false;  // no Xvfb at all
    }
    return false;
  }

  pid_t pid_ = -1;
  int pipe_ = -1;
};

#define SKIP_WITHOUT_XVFB()                                                     \
  do {                                                                          \
    if (!XvfbAllegro::skip_reason().empty()) GTEST_SKIP() << XvfbAllegro::skip_reason(); \
  } while (0)

// A memory bitmap standing in for the screen while it lives.
struct ScreenStandIn {
  BITMAP* bmp;
  ScreenStandIn(int w, int h) : bmp(create_bitmap(w, h)) { screen = bmp; }
  ~ScreenStandIn() {
    screen = nullptr;
    if (bmp != nullptr) destroy_bitmap(bmp);
  }
  ScreenStandIn(const ScreenStandIn&) = delete;
  ScreenStandIn& operator=(const ScreenStandIn&) = delete;
};

// Keeps a key (or the left mouse button) pressed most of the time from
// another thread, with short releases: code that waits for a press and then
// for the release sees both, however its polling happens to fall.
class HeldInput {
 public:
  // The index of a key in the library's key array.
  static HeldInput key_index(int k) { return HeldInput(k); }
  // The left mouse button.
  static HeldInput left_button() { return HeldInput(-1); }

  HeldInput(HeldInput&& other) = delete;
  ~HeldInput() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    set(false);
  }

 private:
  explicit HeldInput(int k) : key_(k) {
    set(true);
    thread_ = std::thread([this] {
      while (!stop_) {
        set(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        set(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
  }
  void set(bool down) {
    if (key_ >= 0)
      key[key_] = down ? 1 : 0;
    else
      mouse_b = down ? 1 : 0;
  }

  int key_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};
