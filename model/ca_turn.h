// CA_TURN: the sine and cosine of a shape's angle, kept for the cheap
// estimates of a pixel's place that rule pixels out before the exact
// distance, and recomputed only when the angle changes.
#pragma once

#include <atomic>
#include <cmath>

// contribute calls follow, and the pixel pass calls contribute from several
// threads at once. Each thread that finds the angle changed computes the
// same two values and stores them before the angle, so a thread that finds
// the angle current finds its sine and cosine too. The values are atomic
// only so that these concurrent stores are well defined; reading them costs
// what reading a plain double does.
struct CA_TURN {
  std::atomic<double> rad{0.0};
  std::atomic<double> sin_a{0.0};
  std::atomic<double> cos_a{1.0};

  CA_TURN() = default;
  // A copy is a private snapshot: the angle is read first, so the sine and
  // cosine read after it are at least as new.
  CA_TURN(const CA_TURN& other)
      : rad(other.rad.load(std::memory_order_acquire)),
        sin_a(other.sin_a.load(std::memory_order_relaxed)),
        cos_a(other.cos_a.load(std::memory_order_relaxed)) {}
  CA_TURN& operator=(const CA_TURN&) = delete;

  void follow(double angle_rad) {
    if (angle_rad == rad.load(std::memory_order_acquire)) return;
    sin_a.store(std::sin(angle_rad), std::memory_order_relaxed);
    cos_a.store(std::cos(angle_rad), std::memory_order_relaxed);
    rad.store(angle_rad, std::memory_order_release);
  }
};
