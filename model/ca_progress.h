// CA_PROGRESS: the progress reports of a long preparation.
//
// A preparation counts its work steps down with step(); the callback hears
// the steps still to do at most once per interval and may ask to stop.
#pragma once

#include <chrono>

#include "model/ca_global.h"

class CA_PROGRESS {
 public:
  // Reports remaining at once (its answer is ignored: nothing has been done
  // yet) and starts the interval. A null callback makes every step silent.
  CA_PROGRESS(progress_callback callback, double interval_ms, int type_id, int index,
              int remaining);

  // One step done. When at least the interval has passed since the last
  // report, reports the steps left; false when the callback asks to stop.
  bool step();
  // Work done elsewhere (on other threads too): the steps left are now
  // remaining. Reports them when they are fewer than last reported and at
  // least the interval has passed since the last report; false when the
  // callback asks to stop.
  bool reached(int remaining);

 private:
  // Reports remaining_ when the interval has passed.
  bool look();

  // The clock is read only every this many steps: a step can be far cheaper
  // than reading the time. The interval is still measured from the last
  // report, so the callback is never heard more often than once per interval.
  static constexpr int steps_per_look = 256;

  progress_callback callback_;
  double interval_ms_;
  int type_id_;
  int index_;
  int remaining_;
  int reported_;  // the steps left at the last report
  int until_look_ = steps_per_look;
  std::chrono::steady_clock::time_point t0_;
};
