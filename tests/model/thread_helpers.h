// Helpers for the preparations of model tests (CA_HELPERS): threads of
// their own, started for every start and joined by finish, as a document's
// render lends its workers.
#pragma once

#include <thread>
#include <vector>

#include "model/ca_budget.h"

class THREAD_HELPERS final : public CA_HELPERS {
 public:
  ~THREAD_HELPERS() { finish(); }

  int start(void (*work)(void*), void* arg, int threads) override {
    for (int i = 0; i < threads; ++i) threads_.emplace_back(work, arg);
    started += threads;
    return threads;
  }
  void finish() override {
    for (std::thread& t : threads_) t.join();
    threads_.clear();
  }

  int started = 0;  // threads started so far

 private:
  std::vector<std::thread> threads_;
};
