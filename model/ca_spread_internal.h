// Long work of a preparation spread over the threads that the document's
// budget lends (CA_HELPERS: the render's own workers, which have nothing to
// draw until the attractors are prepared). For the tables' sources in
// model/ only.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "model/ca_budget.h"

// Hands out the items 0 .. count - 1 in shares of share items, one share at
// a time, to the helpers of budget (none without a budget) and to the
// calling thread; work(first, last) does the items first .. last - 1, on
// any of them, and returns how much it did in whatever unit between counts.
// The calling thread alone calls between(done) after each share it does,
// with the amount done so far by all, and stops every thread at the next
// share when it returns false. Every item is done exactly once unless
// stopped; returns false when stopped.
template <typename WORK, typename BETWEEN>
bool spread_over_helpers(CA_BUDGET* budget, int64_t count, int64_t share, WORK& work,
                         BETWEEN between) {
  struct SHARES {
    WORK* work;
    int64_t count;
    int64_t share;
    std::atomic<int64_t> next{0};
    std::atomic<int64_t> done{0};
    std::atomic<bool> stop{false};
    // One share; false when there are none left.
    bool take_one() {
      if (stop.load(std::memory_order_relaxed)) return false;
      const int64_t first = next.fetch_add(share);
      if (first >= count) return false;
      const int64_t last = std::min(count, first + share);
      done.fetch_add((*work)(first, last));
      return true;
    }
    static void run(void* self) {
      SHARES* shares = static_cast<SHARES*>(self);
      while (shares->take_one()) {
      }
    }
  };
  SHARES shares;
  shares.work = &work;
  shares.count = count;
  shares.share = share > 0 ? share : 1;
  CA_HELPERS* const helpers = budget != nullptr ? budget->helpers() : nullptr;
  const int started =
      helpers != nullptr ? helpers->start(&SHARES::run, &shares, budget->helper_threads()) : 0;
  bool stopped = false;
  while (shares.take_one()) {
    if (!between(shares.done.load())) {
      shares.stop = true;
      stopped = true;
      break;
    }
  }
  if (started > 0) helpers->finish();
  return !stopped;
}
