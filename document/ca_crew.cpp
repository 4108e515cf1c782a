#include "document/ca_crew.h"

#include <exception>

CA_CREW::~CA_CREW() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    quit_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) {
    if (t.joinable()) t.join();
  }
}

int CA_CREW::start(void (*work)(void*), void* arg, int threads) {
  if (threads < 1 || !use_.try_lock()) return 0;
  std::lock_guard<std::mutex> hold(lock_);
  try {
    while (static_cast<int>(threads_.size()) < threads) {
      threads_.emplace_back(&CA_CREW::serve, this, static_cast<int>(threads_.size()));
    }
  } catch (const std::exception&) {
    // No more threads to be had: the ones running do the work.
  }
  const int workers = static_cast<int>(threads_.size());
  taking_part_ = threads < workers ? threads : workers;
  if (taking_part_ == 0) {
    use_.unlock();
    return 0;
  }
  work_ = work;
  arg_ = arg;
  busy_ = taking_part_;
  ++round_;
  wake_.notify_all();
  return taking_part_;
}

void CA_CREW::finish() {
  {
    std::unique_lock<std::mutex> hold(lock_);
    done_.wait(hold, [this] { return busy_ == 0; });
  }
  use_.unlock();
}

void CA_CREW::serve(int index) {
  // A new round starts only once every worker of the last one is done, so
  // a worker that wakes late still finds the round it was woken for.
  unsigned long long seen = 0;
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    wake_.wait(hold, [&] { return quit_ || round_ != seen; });
    if (quit_) return;
    seen = round_;
    if (index >= taking_part_) continue;
    void (*const work)(void*) = work_;
    void* const arg = arg_;
    hold.unlock();
    work(arg);
    hold.lock();
    if (--busy_ == 0) done_.notify_all();
  }
}
