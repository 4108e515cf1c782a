// Allegro with its normal X11 system driver on a private Xvfb, for tests of
// code that needs the timer, the keyboard or the GUI engine (they crash
// under SYSTEM_NONE). No graphics mode is set: tests point `screen` at a
// memory bitmap (ScreenStandIn). Text is in U_UNICODE, as in the editor.
//
// When no X server can be started, no test of the program runs, and the
// program ends with kSkippedCode (77) rather than 0, so that ctest counts
// it as skipped (SKIP_RETURN_CODE), not passed. A server that starts but
// where Allegro does not is a failure.
#pragma once

#include <allegro.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/x_display.h"

class XvfbAllegro : public ::testing::Environment {
 public:
  // What the program ends with when it could not start an X server.
  static constexpr int kSkippedCode = 77;

  XvfbAllegro() { ::testing::UnitTest::GetInstance()->listeners().Append(new SkippedCode); }

  // Empty when Allegro runs on the private server, else why not.
  static const std::string& skip_reason() { return reason(); }
  // Allegro runs on the private server: what a fixture set up may be torn
  // down. False before the environment's set-up and after a failed one.
  static bool running() { return state() == RUNNING; }

  void SetUp() override {
    reason() = "no Xvfb could be started";
    state() = NO_SERVER;
    if (!start_server()) {
      std::fprintf(stderr, "%s: no test runs\n", reason().c_str());
      GTEST_SKIP() << reason();
    }
    // The editor's text format, set before the library starts as the
    // editor does.
    set_uformat(U_UNICODE);
    if (allegro_init() != 0) {
      reason() = "allegro_init failed on the private X server";
      state() = FAILED;
      FAIL() << reason();
    }
    install_timer();
    install_keyboard();
    set_color_depth(32);
    reason().clear();
    state() = RUNNING;
  }

  void TearDown() override {
    // Allegro first: it still talks to the server while it shuts down.
    if (state() == RUNNING) {
      allegro_exit();
      state() = NOT_SET_UP;
    }
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      x_display_forget(display_, pid_);
      pid_ = -1;
    }
    if (pipe_ >= 0) close(pipe_);
    pipe_ = -1;
  }

 private:
  enum State { NOT_SET_UP, NO_SERVER, FAILED, RUNNING };

  // Turns a run in which nothing could run for want of an X server into the
  // skip code, once every report is written. A test that failed keeps the
  // failure.
  class SkippedCode : public ::testing::EmptyTestEventListener {
    void OnTestProgramEnd(const ::testing::UnitTest& unit) override {
      if (state() != NO_SERVER || !unit.Passed()) return;
      std::fflush(stdout);
      std::fflush(stderr);
      std::exit(kSkippedCode);
    }
  };

  static std::string& reason() {
    static std::string r;
    return r;
  }
  static State& state() {
    static State s = NOT_SET_UP;
    return s;
  }

  // A display from 90 up that no server holds (tests/x_display.h).
  bool start_server() {
    for (int n = 90; n <= 400; ++n) {
      if (x_display_in_use(n)) continue;
      const pid_t pid = x_display_start(n, "1024x768x24", pipe_);
      if (pid == kXvfbMissing) return false;
      if (pid < 0) continue;
      pid_ = pid;
      display_ = n;
      setenv("DISPLAY", (":" + std::to_string(n)).c_str(), 1);
      return true;
    }
    return false;
  }

  pid_t pid_ = -1;
  int pipe_ = -1;
  int display_ = -1;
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
