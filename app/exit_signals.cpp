#include "app/exit_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace {

// Read from other threads and written by the handler: only a lock-free
// atomic is safe in both places.
std::atomic<int> received{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler needs a lock-free flag");

int wake_pipe[2] = {-1, -1};

// Every signal that ends a process by default and that a session, a shell
// or the system may send to ask it to end: SIGQUIT (Ctrl+\ in a terminal),
// the two user signals, a power failure, the CPU time limit.
const int kExitSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGPWR, SIGXCPU};
const int kCrashSignals[] = {SIGABRT, SIGFPE, SIGILL, SIGSEGV};
constexpr size_t kCrashCount = sizeof kCrashSignals / sizeof kCrashSignals[0];
struct sigaction crash_actions[kCrashCount];
// Without this flag, zero-filled entries would be installed as if they had been saved.
bool crash_actions_known = false;

// Async-signal-safe: an atomic store and write(2), with errno kept.
void on_exit_signal(int signal_number) {
  const int saved_errno = errno;
  int none = 0;
  // Succeeds only while received is 0: SIGTERM (15) followed by SIGINT leaves 15, and the exit
  // code is 143.
  received.compare_exchange_strong(none, signal_number);
  if (wake_pipe[1] >= 0) {
    const char byte = 1;
    // A full pipe has woken its reader already.
    [[maybe_unused]] const ssize_t ignored = write(wake_pipe[1], &byte, 1);
  }
  errno = saved_errno;
}

}  // namespace

void take_over_signals() {
  // A later call keeps the same descriptors, so a reader already waiting stays connected.
  // O_NONBLOCK keeps the handler from blocking on a full pipe.
  if (wake_pipe[0] < 0 && pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    wake_pipe[0] = wake_pipe[1] = -1;
  }

  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = on_exit_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int s : kExitSignals) sigaction(s, &action, nullptr);

  struct sigaction ignore;
  std::memset(&ignore, 0, sizeof ignore);
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);

  if (crash_actions_known) {
    for (size_t i = 0; i < kCrashCount; ++i) sigaction(kCrashSignals[i], &crash_actions[i], nullptr);
  }
}

void remember_crash_handlers() {
  for (size_t i = 0; i < kCrashCount; ++i) sigaction(kCrashSignals[i], nullptr, &crash_actions[i]);
  crash_actions_known = true;
}

int exit_signal() { return received.load(); }

bool no_exit_signal() { return received.load() == 0; }

int exit_signal_fd() { return wake_pipe[0]; }

int exit_signal_code() {
  const int s = exit_signal();
  return s != 0 ? 128 + s : 0;
}

void forget_exit_signal() {
  received.store(0);
  char buffer[64];
  if (wake_pipe[0] >= 0) {
    // The read end is non-blocking, so an empty pipe returns -1 and ends the loop.
    while (read(wake_pipe[0], buffer, sizeof buffer) > 0) {
    }
  }
}
