// CA_BUDGET: what the preparations of one document may spend on their
// tables together - the work of filling them, counted in distances worked
// out, and the memory they keep.
//
// Each table kind has its own limits, but a document may hold any number of
// lines, and lines that differ in one digit each want a table of their own:
// without a bound for them all, forty such lines take forty times as long
// and as much memory as one. The document's render hands one budget to the
// preparations of all its attractors in list order; a table that would
// overdraw it is not made, and its attractor draws nothing, just as when its
// table does not fit in memory. The tables in use are counted whether they
// are made now or were made by an earlier render, so a document prepares to
// the same pictures whatever edits led to it. A table shared by several
// attractors is counted once.
//
// Structures that only make the pixels come faster (a polynomial band's
// grid of nearest points) take from the same budget, but only once the
// tables of every attractor are counted: what they take never leaves a
// table out, and what no longer fits is not made - the same pixels then
// come more slowly.
//
// The budget also lends the preparations threads to spread long work over
// (CA_HELPERS), the render's own workers, which wait while the attractors
// are prepared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <unordered_set>

// The most work one preparation may set out to do, as a power of two of
// distances; on two cores this much takes about two seconds. The fuzz build
// lowers it: its instrumented code runs a hundred times slower, and work
// that is bounded but long would pass for a hang there.
#ifndef TALVORIC_ELLIPSE_WORK_SHIFT
#define TALVORIC_ELLIPSE_WORK_SHIFT 29
#endif

// Threads that a preparation may hand work to besides its own.
class CA_HELPERS {
 public:
  // Has up to threads threads each call work(arg) once, and returns how many
  // do: 0 when none can be had (the caller then does all the work itself).
  // After a start that returned more than 0, finish must follow.
  virtual int start(void (*work)(void*), void* arg, int threads) = 0;
  // Waits until every thread of the last start has returned from work.
  virtual void finish() = 0;

 protected:
  ~CA_HELPERS() = default;
};

class CA_BUDGET {
 public:
  // A whole document: as much work as the largest single table may take,
  // and memory enough for the largest single table with room to spare.
  static constexpr int64_t document_work = int64_t{1} << TALVORIC_ELLIPSE_WORK_SHIFT;
  static constexpr size_t document_bytes = size_t{256} << 20;

  explicit CA_BUDGET(int64_t work = document_work, size_t bytes = document_bytes)
      : work_left_(work), bytes_left_(bytes) {}

  // True when a table of this work and size fits in what is left.
  bool fits(int64_t work, size_t bytes) const {
    return work >= 0 && work <= work_left_ && bytes <= bytes_left_;
  }
  // Counts the table at the address given, once however often it is taken;
  // false when it does not fit (or there is no memory to note it), and
  // nothing is counted then.
  bool take(const void* table, int64_t work, size_t bytes) {
    if (counted_.count(table) != 0) return true;
    if (!fits(work, bytes)) return false;
    try {
      counted_.insert(table);
    } catch (const std::bad_alloc&) {
      return false;
    }
    work_left_ -= work;
    bytes_left_ -= bytes;
    return true;
  }

  int64_t work_left() const { return work_left_; }
  size_t bytes_left() const { return bytes_left_; }

  // Up to threads helpers (not counting the preparing thread) that long
  // work may be spread over; none by default.
  void lend_helpers(CA_HELPERS* helpers, int threads) {
    helpers_ = threads > 0 ? helpers : nullptr;
    helper_threads_ = helpers_ != nullptr ? threads : 0;
  }
  CA_HELPERS* helpers() const { return helpers_; }
  int helper_threads() const { return helper_threads_; }

 private:
  int64_t work_left_;
  size_t bytes_left_;
  std::unordered_set<const void*> counted_;
  CA_HELPERS* helpers_ = nullptr;
  int helper_threads_ = 0;
};
