// CA_CREW: worker threads kept between renders of one document. Starting
// and joining threads for every render costs a few tenths of a millisecond,
// as much as a small preview takes to draw; a crew started once is only
// woken for each render and goes back to sleep when the render is done.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "model/ca_budget.h"

// Also the helpers that a render lends the preparations of its attractors
// (CA_HELPERS): the workers have nothing to draw until they are prepared.
class CA_CREW final : public CA_HELPERS {
 public:
  CA_CREW() = default;
  // Wakes the sleeping workers to end and joins them. No render may be
  // using the crew then.
  ~CA_CREW();
  CA_CREW(const CA_CREW&) = delete;
  CA_CREW& operator=(const CA_CREW&) = delete;

  // Has threads workers (started as needed; more, started by an earlier
  // render, sleep on) each call work(arg) once, and returns how many do: 0
  // when no thread could be had, or while another start has not finished
  // (the caller then needs workers of its own), and then nothing runs.
  // After a start that returned more than 0, finish must follow.
  int start(void (*work)(void*), void* arg, int threads) override;
  // Waits until every worker of the last start has returned from work.
  void finish() override;

 private:
  void serve(int index);

  std::mutex use_;  // held by the render that uses the crew, start to finish
  std::mutex lock_;
  std::condition_variable wake_;  // workers wait here for the next round
  std::condition_variable done_;  // finish waits here
  std::vector<std::thread> threads_;
  // Under lock_.
  void (*work_)(void*) = nullptr;
  void* arg_ = nullptr;
  unsigned long long round_ = 0;  // one more with every start
  int taking_part_ = 0;  // workers 0 .. taking_part_ - 1 run this round
  int busy_ = 0;         // of them, those not yet returned
  bool quit_ = false;
};
