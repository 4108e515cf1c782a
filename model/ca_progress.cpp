/*
 * Counts remaining work down and tells a callback, step and reached filtering calls cheaply before
 * look checks the interval.
 */
#include "model/ca_progress.h"

CA_PROGRESS::CA_PROGRESS(progress_callback callback, double interval_ms, int type_id, int index,
                         int remaining)
    : callback_(callback),
      interval_ms_(interval_ms),
      type_id_(type_id),
      index_(index),
      remaining_(remaining),
      reported_(remaining),
      t0_(std::chrono::steady_clock::now()) {
  if (callback_ != nullptr) callback_(remaining_, type_id_, index_);
}

bool CA_PROGRESS::step() {
  --remaining_;
  // With a callback, calls 1 to 255 return here and the 256th looks.
  if (callback_ == nullptr || --until_look_ > 0) return true;
  return look();
}

bool CA_PROGRESS::reached(int remaining) {
  remaining_ = remaining;
  if (callback_ == nullptr || remaining_ >= reported_) return true;
  return look();
}

bool CA_PROGRESS::look() {
  until_look_ = steps_per_look;
  const std::chrono::duration<double, std::milli> waited = std::chrono::steady_clock::now() - t0_;
  // A NaN interval also ends here, unreported.
  if (!(waited.count() >= interval_ms_)) return true;
  reported_ = remaining_;
  if (!callback_(remaining_, type_id_, index_)) return false;
  // Read afresh, so time spent inside the callback doesn't count towards the next interval.
  t0_ = std::chrono::steady_clock::now();
  return true;
}
