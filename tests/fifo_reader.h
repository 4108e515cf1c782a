// Whether a reader gives up on a FIFO instead of waiting for a writer that
// never comes. The reader runs on its own thread; if it is still inside after
// a generous wait, the FIFO is opened for writing and closed again so that
// the blocked open returns and the thread can be joined - the test then
// fails instead of hanging the whole run.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>

inline bool gives_up_on_fifo(const std::string& fifo_path,
                             const std::function<void(const char*)>& reader) {
  if (mkfifo(fifo_path.c_str(), 0600) != 0) return false;
  auto done = std::async(std::launch::async, [&] { reader(fifo_path.c_str()); });
  if (done.wait_for(std::chrono::seconds(30)) == std::future_status::ready) {
    done.get();
    return true;
  }
  // Keep releasing until the reader is out: it may open the FIFO again.
  while (done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
    const int fd = open(fifo_path.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) close(fd);
  }
  done.get();
  return false;
}
