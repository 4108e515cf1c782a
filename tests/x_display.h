// Which X display numbers are free for a private Xvfb, and tidying up after
// a server that was killed. A server that ends normally removes its socket
// (and its lock, where it made one); one killed with SIGKILL leaves both,
// and a number that is skipped for that reason would be lost for good on a
// machine that keeps /tmp. Xvfb started with -displayfd takes such a number
// over: it binds the abstract socket first, which only a live server holds,
// then replaces the stale socket file (it makes no lock file then; the locks
// looked at here are those of servers started otherwise). No Allegro here.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

inline std::string x_display_socket(int n) { return "/tmp/.X11-unix/X" + std::to_string(n); }
inline std::string x_display_lock(int n) { return "/tmp/.X" + std::to_string(n) + "-lock"; }

// Whether anybody accepts connections at a local socket name; abstract for
// the name in the abstract namespace of the same spelling. Only "no such
// socket" and "nobody listens" count as no: any other failure may be a
// server that is busy.
inline bool x_socket_listened_on(const std::string& path, bool abstract) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const size_t offset = abstract ? 1 : 0;
  if (path.size() + offset >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path + offset, path.data(), path.size());
  const socklen_t length =
      static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return true;
  const bool listened = connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 ||
                        (errno != ENOENT && errno != ECONNREFUSED);
  close(fd);
  return listened;
}

// The process a server's lock file names: 0 when there is no lock, -1 when
// it names none that can be read.
inline long x_display_lock_owner(int n) {
  std::ifstream in(x_display_lock(n));
  if (!in) return 0;
  long pid = -1;
  if (!(in >> pid) || pid <= 0) return -1;
  return pid;
}

inline bool x_process_runs(long pid) {
  return pid > 0 && (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

// Display n is held, or about to be: a server listens on its socket, or its
// lock names a process that runs (a server that is starting locks first).
// A socket nobody listens on and the lock of a process that is gone do not
// hold it.
inline bool x_display_in_use(int n) {
  const std::string socket_path = x_display_socket(n);
  if (x_socket_listened_on(socket_path, false) || x_socket_listened_on(socket_path, true)) return true;
  const long owner = x_display_lock_owner(n);
  return owner == -1 || x_process_runs(owner);
}

// After the server of display n, process server, has ended: removes the
// socket it left (unless a server listens there again) and its lock.
inline void x_display_forget(int n, pid_t server) {
  const std::string socket_path = x_display_socket(n);
  if (!x_socket_listened_on(socket_path, false) && !x_socket_listened_on(socket_path, true))
    unlink(socket_path.c_str());
  if (server > 0 && x_display_lock_owner(n) == server) unlink(x_display_lock(n).c_str());
}

// Starts Xvfb on display n with one screen of the given size ("1024x768x24")
// and waits up to ten seconds until it accepts connections. Its process id,
// with in report the descriptor it wrote its number to: that must stay open
// while it runs (it writes again whenever it resets, and a closed pipe
// would kill it). kXvfbMissing when there is no Xvfb to run, -1 when it did
// not start. The server goes when this process goes, even when it crashes.
constexpr pid_t kXvfbMissing = -127;
inline pid_t x_display_start(int n, const char* screen, int& report) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return -1;
  }
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    close(fds[0]);
    const int null_fd = open("/dev/null", O_WRONLY);
    if (null_fd >= 0) {
      dup2(null_fd, 1);
      dup2(null_fd, 2);
    }
    const std::string display = ":" + std::to_string(n);
    const std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", display.c_str(), "-displayfd", fd.c_str(), "-noreset", "-screen", "0",
           screen, "-nolisten", "tcp", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  pollfd p{fds[0], POLLIN, 0};
  char buf[16];
  if (poll(&p, 1, 10000) == 1 && read(fds[0], buf, sizeof buf) > 0) {
    report = fds[0];
    return pid;
  }
  close(fds[0]);
  int status = 0;
  kill(pid, SIGTERM);
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 127 ? kXvfbMissing : -1;
}
