// The pixel pass of the document.
//
// CA_LIST::render is the one render path: the preview, the image export, the
// headless render command and the generator library all come through it. It
// reaches pixels only through CA_RASTER; everything else here is plain
// arithmetic.
//
// Sections: the pixel, the drawing crew (rows drawn on every core), the
// render itself.
#include "document/ca_list.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <new>
#include <exception>
#include <memory>
#include <thread>
#include <vector>

#include "document/ca_dither.h"
#include "document/ca_raster.h"
#include "model/ca_budget.h"
#include "model/ca_colour.h"

namespace {

// How many pixels pass between two looks at the processor clock. Reading the
// clock is a system call on Linux, far dearer than a pixel of a simple
// gradient; this many pixels take well under a millisecond even for the
// cheapest attractors, so progress still comes at the interval asked for.
constexpr int kPixelsPerClockCheck = 1024;

// With the automatic thread count every worker gets at least this many
// pixels, and smaller renders are drawn by the calling thread alone:
// starting and joining a worker costs more than such a share of a picture.
constexpr long long kThreadedMinPixels = 16384;

// Rows a worker may run ahead of the first row not yet written, per worker.
// Rows are written in order by the calling thread, so one slow row holds up
// the others only once this window is full.
constexpr int kWindowRowsPerWorker = 16;
// Narrow pictures get a window of up to this many bytes of rows instead,
// but no more rows than kWindowRowsNarrow, so that a small render (the
// preview) wakes the calling thread a few times rather than every few rows,
// while a cancel still stops the workers within a window of the rows
// written.
constexpr long long kWindowBytes = 256 * 1024;
constexpr long long kWindowRowsNarrow = 128;
// The calling thread is woken to write rows once this share of the window
// is drawn (or when a report is due), not for every row.
constexpr int kWindowSharesPerWrite = 4;

// A worker looks at the stop flag this often within a row, so that a cancel
// is obeyed at once even when single rows take long.
constexpr int kPixelsPerStopCheck = 256;

// Pixels whose sums are gathered together, a row at a time; the most any
// attractor works on at once.
constexpr int kPixelsPerSpan = CA_GLOBAL::row_chunk;

int clamp_to_int(long long v) {
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

double elapsed_ms(clock_t from, clock_t to) {
  return static_cast<double>(to - from) * 1000.0 / static_cast<double>(CLOCKS_PER_SEC);
}

// ---- The pixel ----------------------------------------------------------

// The attractors of a render, in list order.
struct ATTRACTORS {
  CA_GLOBAL* const* first;
  CA_GLOBAL* const* past_last;
};

// Whether every sum from v - bound to v + bound gives the channel value v
// gives (a channel is the sum truncated toward 0 and kept to 0 .. 255): all
// below 1, all at 255 or above, or all within one whole number and the next.
// A sum or bound that is not a number is never settled.
bool settled(double v, double bound) {
  const double low = v - bound;
  const double high = v + bound;
  if (high < 1.0 || low >= 255.0) return true;
  if (!(low >= 1.0 && high < 255.0)) return false;
  return static_cast<int>(low) == static_cast<int>(high);
}

// How the sums of a pixel become what the raster takes, one form a struct:
// the type of a pixel in the row buffers, the pixel of three sums at (x, y)
// of the picture (relative to the requested origin), whether every sum
// within bound of a sum gives the channel it gives, and the raster's call
// for a finished row. A row buffer holds the background on the way in, as
// packed colours, whatever the form.
struct PLAIN_FORM {
  typedef int PIXEL;
  // The picture's row y, for pixel_of; the plain form needs nothing of it.
  struct ROW {
    explicit ROW(int) {}
  };
  static PIXEL pixel_of(const ROW&, int, double r, double g, double b) {
    CA_ACCUM acc;
    acc.r = r;
    acc.g = g;
    acc.b = b;
    return acc.to_colour();
  }
  static PIXEL pixel_of(const ROW&, int, const CA_ACCUM& acc) { return acc.to_colour(); }
  static bool settled_sum(const ROW&, int, double v, double bound) { return settled(v, bound); }
  static void put(CA_RASTER& target, int x, int y, const PIXEL* row, int count) {
    target.put_row(x, y, row, count);
  }
};

struct DITHERED_FORM {
  typedef int PIXEL;
  struct ROW {
    explicit ROW(int y) : ranks(dither_ranks[y & 15]) {}
    double threshold(int x) const { return (ranks[x & 15] + 0.5) / 256.0; }
    const unsigned char* ranks;
  };
  static PIXEL pixel_of(const ROW& row, int x, double r, double g, double b) {
    CA_ACCUM acc;
    acc.r = r;
    acc.g = g;
    acc.b = b;
    return to_dithered_colour(acc, row.threshold(x));
  }
  static PIXEL pixel_of(const ROW& row, int x, const CA_ACCUM& acc) {
    return to_dithered_colour(acc, row.threshold(x));
  }
  // The channel of v is that of v + t: its bound grows by the rounding of
  // the two additions.
  static bool settled_sum(const ROW& row, int x, double v, double bound) {
    const double t = row.threshold(x);
    return settled(v + t, bound * (1.0 + 0x1p-40) + (std::fabs(v) + 1.0) * 0x1p-50);
  }
  static void put(CA_RASTER& target, int x, int y, const PIXEL* row, int count) {
    target.put_row(x, y, row, count);
  }
};

struct DEEP_FORM {
  typedef CA_DEEP_COLOUR PIXEL;
  struct ROW {
    explicit ROW(int) {}
  };
  static PIXEL pixel_of(const ROW&, int, double r, double g, double b) {
    return pack_deep(deep_channel(r), deep_channel(g), deep_channel(b));
  }
  static PIXEL pixel_of(const ROW&, int, const CA_ACCUM& acc) { return to_deep_colour(acc); }
  // deep_channel rounds v x 257: all of the products within the bound (and
  // the rounding of the product) must round alike, or lie at either end.
  static bool settled_sum(const ROW&, int, double v, double bound) {
    const double x = v * 257.0;
    const double b = bound * 257.0 * (1.0 + 0x1p-40) + std::fabs(x) * 0x1p-50 + 0x1p-30;
    const double low = x - b;
    const double high = x + b;
    if (high < 0.5 || low >= 65534.5) return true;
    if (!(low >= 0.5 && high < 65534.5)) return false;
    return static_cast<int>(low + 0.5) == static_cast<int>(high + 0.5);
  }
  static void put(CA_RASTER& target, int x, int y, const PIXEL* row, int count) {
    target.put_deep_row(x, y, row, count);
  }
};

// count pixels of one row from rel_x0 on, relative to the requested origin:
// for each, the background's share (with a background, out holds it on the
// way in) and every attractor's contribution in list order, clamped and
// packed into out. The attractors add to the whole run in turn, each pixel's
// sums growing in the same order as one pixel at a time would. Where they
// add estimates, a pixel whose sums are not clearly within one channel
// value is worked out again one attractor at a time, exactly. Every path
// draws through this, so they agree bit for bit.
template <typename FORM>
void shade_span(const ATTRACTORS& list, int rel_x0, int rel_y, int count, double background_weight,
                typename FORM::PIXEL* out) {
  typedef typename FORM::PIXEL PIXEL;
  double r[kPixelsPerSpan];
  double g[kPixelsPerSpan];
  double b[kPixelsPerSpan];
  double slack[kPixelsPerSpan];
  int dest_background[kPixelsPerSpan];  // with a background: the pixels as they came
  const int attractors = static_cast<int>(list.past_last - list.first);
  const typename FORM::ROW picture_row(rel_y);
  for (int done = 0; done < count; done += kPixelsPerSpan) {
    const int n = std::min(kPixelsPerSpan, count - done);
    PIXEL* const dest = out + done;
    const int x0 = rel_x0 + done;
    // A bound on every amount added to a sum, for the rounding of the sums.
    double largest_sum = 0.0;
    if (background_weight != 0.0) {
      for (int i = 0; i < n; ++i) dest_background[i] = static_cast<int>(dest[i]);
      for (int i = 0; i < n; ++i) {
        // CA_ACCUM's sums start at 0; adding each share keeps -0 out.
        r[i] = 0.0 + colour_r(dest_background[i]) * background_weight;
        g[i] = 0.0 + colour_g(dest_background[i]) * background_weight;
        b[i] = 0.0 + colour_b(dest_background[i]) * background_weight;
      }
      largest_sum = 255.0 * std::fabs(background_weight);
    } else {
      std::fill(r, r + n, 0.0);
      std::fill(g, g + n, 0.0);
      std::fill(b, b + n, 0.0);
    }
    std::fill(slack, slack + n, 0.0);
    const CA_ROW_ACCUM row{r, g, b, slack};
    for (CA_GLOBAL* const* a = list.first; a != list.past_last; ++a) {
      largest_sum += (*a)->contribute_row(x0, rel_y, n, row);
    }
    // Every pixel from its sums.
    int any_slack = 0;
    for (int i = 0; i < n; ++i) {
      dest[i] = FORM::pixel_of(picture_row, x0 + i, r[i], g[i], b[i]);
      any_slack |= slack[i] != 0.0;
    }
    if (any_slack == 0) continue;
    // Where the sums carry slack, only if every sum within the bound of them
    // gives the same pixel. The bound: the slack, and the rounding of each
    // addition, which may differ between the estimated and the exact sums
    // once they differ - at most half a unit in the last place of a sum no
    // larger than all that was added, per addition and per side. The others
    // are worked out again, one attractor at a time and exactly.
    const double rounding = (attractors + 2) * 0x1p-50;
    for (int i = 0; i < n; ++i) {
      const double s = slack[i];
      if (s == 0.0) continue;
      const double bound = s * (1.0 + 0x1p-30) + rounding * (largest_sum + s);
      const int x = x0 + i;
      if (FORM::settled_sum(picture_row, x, r[i], bound) &&
          FORM::settled_sum(picture_row, x, g[i], bound) &&
          FORM::settled_sum(picture_row, x, b[i], bound)) {
        continue;
      }
      CA_ACCUM acc;
      if (background_weight != 0.0) {
        acc.add_r(colour_r(dest_background[i]) * background_weight);
        acc.add_g(colour_g(dest_background[i]) * background_weight);
        acc.add_b(colour_b(dest_background[i]) * background_weight);
      }
      for (CA_GLOBAL* const* a = list.first; a != list.past_last; ++a) {
        (*a)->contribute(x, rel_y, acc);
      }
      dest[i] = FORM::pixel_of(picture_row, x, acc);
    }
  }
}

// count samples of one row, every step-th pixel from rel_x0 on, into out.
// A sample is a pixel of its own, worked out as shade_span works out every
// pixel: a coarse picture's samples are the fine picture's pixels.
template <typename FORM>
void shade_samples(const ATTRACTORS& list, int rel_x0, int rel_y, int count, int step,
                   double background_weight, typename FORM::PIXEL* out) {
  if (step == 1) {
    shade_span<FORM>(list, rel_x0, rel_y, count, background_weight, out);
    return;
  }
  for (int i = 0; i < count; ++i) {
    shade_span<FORM>(list, rel_x0 + i * step, rel_y, 1, background_weight, out + i);
  }
}

// Hands rows of samples to the target: with step 1 a row as it is, with a
// coarser step each sample filling its block of the rectangle.
template <typename FORM>
class SAMPLE_ROWS {
 public:
  typedef typename FORM::PIXEL PIXEL;

  // The rectangle x_start.. x_end - 1, y_start.. y_end - 1 of target.
  // Throws std::bad_alloc when a coarse row cannot be had.
  SAMPLE_ROWS(CA_RASTER& target, int x_start, int y_start, int x_end, int y_end, int step)
      : target_(target), x_start_(x_start), y_start_(y_start), x_end_(x_end), y_end_(y_end),
        step_(step) {
    if (step_ > 1) blocks_.resize(static_cast<size_t>(x_end_ - x_start_));
  }

  // Samples per row and rows of samples.
  int columns() const { return (x_end_ - x_start_ + step_ - 1) / step_; }
  int rows() const { return (y_end_ - y_start_ + step_ - 1) / step_; }
  // The target pixel of a sample.
  int x_of(int column) const { return x_start_ + column * step_; }
  int y_of(int row) const { return y_start_ + row * step_; }

  // The first count samples of sample row row.
  void put(int row, const PIXEL* samples, int count) {
    if (step_ == 1) {
      FORM::put(target_, x_start_, y_start_ + row, samples, count);
      return;
    }
    const int width = std::min(count * step_, x_end_ - x_start_);
    for (int i = 0; i < width; ++i) blocks_[static_cast<size_t>(i)] = samples[i / step_];
    for (int k = 0; k < step_ && y_of(row) + k < y_end_; ++k) {
      FORM::put(target_, x_start_, y_of(row) + k, blocks_.data(), width);
    }
  }

 private:
  CA_RASTER& target_;
  const int x_start_, y_start_, x_end_, y_end_, step_;
  std::vector<PIXEL> blocks_;
};

// ---- The drawing crew ---------------------------------------------------
//
// Workers draw whole rows into a window of row buffers; only the calling
// thread touches the raster: it reads the background of rows before they
// are handed out, writes finished rows in order, and keeps the progress
// callback. A row is handed out once its buffer is free (the row that used
// it before has been written), so the window bounds the memory whatever
// the picture's size.

template <typename FORM>
struct CREW_JOB {
  typedef typename FORM::PIXEL PIXEL;
  // Fixed for the whole render.
  ATTRACTORS list{nullptr, nullptr};
  int rel_x0 = 0;   // the first column relative to the requested origin
  int rel_y0 = 0;   // the first row likewise
  int step = 1;     // pixels from one sample to the next, across and down
  int width = 0;    // samples per row
  int rows = 0;     // rows of samples
  double background_weight = 0.0;
  int window = 0;   // row buffers
  std::vector<PIXEL> buffers;  // window rows of width samples

  std::atomic<bool> stop{false};

  // Under lock.
  std::mutex lock;
  std::condition_variable work_ready;  // workers wait here for rows to draw
  std::condition_variable row_done;    // the calling thread waits here
  int next_row = 0;   // the next row to hand out
  int open_rows = 0;  // rows below this may be handed out
  int drawn = 0;      // rows below this are all drawn
  int wake_at = 0;    // the calling thread waits for drawn to reach this
  std::vector<unsigned char> finished;  // per buffer: its row is drawn

  PIXEL* buffer(int row) { return buffers.data() + static_cast<size_t>(row % window) * width; }
};

// Draws one row into its buffer, which holds the background when its weight
// is not 0. False when the render was stopped part way.
template <typename FORM>
bool draw_row(CREW_JOB<FORM>& job, int row) {
  typename FORM::PIXEL* out = job.buffer(row);
  const int rel_y = job.rel_y0 + row * job.step;
  for (int done = 0; done < job.width; done += kPixelsPerStopCheck) {
    if (job.stop.load(std::memory_order_relaxed)) return false;
    shade_samples<FORM>(job.list, job.rel_x0 + done * job.step, rel_y,
                        std::min(kPixelsPerStopCheck, job.width - done), job.step,
                        job.background_weight, out + done);
  }
  return true;
}

template <typename FORM>
void crew_worker(CREW_JOB<FORM>* job) {
  std::unique_lock<std::mutex> hold(job->lock);
  for (;;) {
    job->work_ready.wait(hold, [job] {
      return job->stop.load(std::memory_order_relaxed) || job->next_row >= job->rows ||
             job->next_row < job->open_rows;
    });
    if (job->stop.load(std::memory_order_relaxed) || job->next_row >= job->rows) return;
    const int row = job->next_row++;
    hold.unlock();
    const bool complete = draw_row(*job, row);
    hold.lock();
    if (!complete) return;
    job->finished[static_cast<size_t>(row % job->window)] = 1;
    if (row == job->drawn) {
      // A buffer below open_rows holds its own row: the row that used it
      // before was written, and its flag cleared, before it was opened.
      while (job->drawn < job->open_rows &&
             job->finished[static_cast<size_t>(job->drawn % job->window)] != 0) {
        ++job->drawn;
      }
      if (job->drawn >= job->wake_at) job->row_done.notify_one();
    }
  }
}

template <typename FORM>
void crew_work(void* job) {
  crew_worker(static_cast<CREW_JOB<FORM>*>(job));
}

// The workers of one render, from the document's crew (or, while another
// render uses that, from a crew of its own); however the render ends, they
// are stopped and done before the job goes away.
template <typename FORM>
class CREW {
 public:
  CREW(CREW_JOB<FORM>& job, CA_CREW& shared, int threads) : job_(job) {
    size_ = shared.start(crew_work<FORM>, &job_, threads);
    workers_ = &shared;
    if (size_ == 0) {
      own_.reset(new (std::nothrow) CA_CREW);
      workers_ = own_.get();
      if (workers_ != nullptr) size_ = workers_->start(crew_work<FORM>, &job_, threads);
    }
  }
  ~CREW() { stop(); }
  CREW(const CREW&) = delete;
  CREW& operator=(const CREW&) = delete;

  int size() const { return size_; }

  void stop() {
    {
      std::lock_guard<std::mutex> hold(job_.lock);
      job_.stop.store(true, std::memory_order_relaxed);
    }
    job_.work_ready.notify_all();
    join();
  }
  // Once every row is handed out the workers end by themselves.
  void join() {
    if (size_ > 0) workers_->finish();
    size_ = 0;
  }

 private:
  CREW_JOB<FORM>& job_;
  CA_CREW* workers_ = nullptr;
  std::unique_ptr<CA_CREW> own_;
  int size_ = 0;
};

// More workers than this gain nothing on any machine this runs on.
constexpr int kMaxThreads = 256;

int thread_count(int setting, long long pixels) {
  if (setting > 0) return std::min(setting, kMaxThreads);
  const long long cores = std::max(1u, std::thread::hardware_concurrency());
  const long long shares = std::max(1LL, pixels / kThreadedMinPixels);
  return static_cast<int>(std::min({cores, shares, static_cast<long long>(kMaxThreads)}));
}

// Threads that work on one preparation, the calling thread among them: as
// many as draw the pixels of a large picture, whatever this picture's size.
int preparation_threads(int setting) {
  if (setting > 0) return std::min(setting, kMaxThreads);
  return static_cast<int>(std::min<unsigned>(std::max(1u, std::thread::hardware_concurrency()),
                                             static_cast<unsigned>(kMaxThreads)));
}

// The pass over rows y_start.. with the crew. Returns 0 when every row is
// written, 5 when the callback cancelled, or -1 when no crew could be set up
// (nothing drawn yet; the caller draws alone then).
//
// The interval is measured on the wall clock here, not with clock(): clock()
// adds up the processor time of every thread, so with the workers busy it
// would run several times faster than the banner the user watches. Measured
// on the wall clock the callback still comes at most once per interval, and
// since the workers are busy meanwhile, that is also at least one interval
// of processor time.
template <typename FORM>
int render_with_crew(CA_RASTER& target, SAMPLE_ROWS<FORM>& out, CREW_JOB<FORM>& job,
                     CA_CREW& workers, int threads, long long remaining,
                     pixel_callback pixel_progress, double pixel_interval_ms) {
  const long long row_bytes =
      static_cast<long long>(job.width) * static_cast<long long>(sizeof(typename FORM::PIXEL));
  const long long narrow_rows = std::min(kWindowBytes / row_bytes, kWindowRowsNarrow);
  job.window = static_cast<int>(std::min<long long>(
      job.rows, std::max<long long>({threads * kWindowRowsPerWorker, 32, narrow_rows})));
  try {
    job.buffers.resize(static_cast<size_t>(job.window) * static_cast<size_t>(job.width));
    job.finished.assign(static_cast<size_t>(job.window), 0);
  } catch (const std::bad_alloc&) {
    return -1;
  }

  typedef std::chrono::steady_clock wall;
  // A day stands for any longer interval (and keeps the conversion finite);
  // zero, negative or not a number report at every finished row.
  const bool timed = pixel_progress != nullptr && pixel_interval_ms > 0.0;
  const double interval_ms = timed ? std::min(pixel_interval_ms, 86400000.0) : 0.0;
  const auto interval = std::chrono::duration_cast<wall::duration>(
      std::chrono::duration<double, std::milli>(interval_ms));
  const bool with_background = job.background_weight != 0.0;

  CREW<FORM> crew(job, workers, threads);
  if (crew.size() == 0) return -1;

  int written = 0;  // rows handed to the target
  int opened = 0;   // rows made available to the workers
  auto last_report = wall::now();
  for (;;) {
    // Free buffers take the next rows, with their background read first.
    const int limit = std::min(job.rows, written + job.window);
    if (opened < limit) {
      if (with_background) {
        for (int row = opened; row < limit; ++row) {
          typename FORM::PIXEL* samples = job.buffer(row);
          for (int i = 0; i < job.width; ++i) {
            samples[i] = target.get_rgb(out.x_of(i), out.y_of(row));
          }
        }
      }
      opened = limit;
      {
        std::lock_guard<std::mutex> hold(job.lock);
        job.open_rows = opened;
      }
      job.work_ready.notify_all();
    }

    // Wait for the next share of rows in order, or for the next report.
    int ready = 0;
    {
      std::unique_lock<std::mutex> hold(job.lock);
      job.wake_at = std::min(job.rows, written + std::max(1, job.window / kWindowSharesPerWrite));
      auto share_drawn = [&] { return job.drawn >= job.wake_at; };
      if (timed) {
        job.row_done.wait_until(hold, last_report + interval, share_drawn);
      } else {
        // Without a callback there is nothing to do but write rows; with a
        // zero interval every wake-up is reported, so wake only for rows.
        job.row_done.wait(hold, share_drawn);
      }
      ready = job.drawn - written;
    }
    for (int i = 0; i < ready; ++i) out.put(written + i, job.buffer(written + i), job.width);
    {
      std::lock_guard<std::mutex> hold(job.lock);
      for (int i = 0; i < ready; ++i) job.finished[static_cast<size_t>((written + i) % job.window)] = 0;
    }
    written += ready;
    remaining -= static_cast<long long>(ready) * job.width;
    if (written == job.rows) break;

    if (pixel_progress != nullptr && wall::now() - last_report >= interval) {
      if (!pixel_progress(clamp_to_int(remaining))) {
        crew.stop();
        // Rows finished by now stay written, like the rows before them.
        for (int row = written; row < opened; ++row) {
          if (job.finished[static_cast<size_t>(row % job.window)] != 0) {
            out.put(row, job.buffer(row), job.width);
          }
        }
        return 5;
      }
      last_report = wall::now();
    }
  }
  crew.join();
  return 0;
}

// The pixel pass of a render, once its attractors are prepared: what
// CA_LIST::render_area worked out for it.
struct PIXEL_PASS {
  ATTRACTORS list;
  long long x_start, y_start;  // the rectangle, clipped to the target
  long long x_end, y_end;
  int origin_x, origin_y;      // what the attractors' coordinates are relative to
  int step;                    // pixels from one sample to the next
  double background_weight;
  pixel_callback pixel_progress;
  double pixel_interval_ms;
  int render_threads;          // the document's setting
};

// The pixels of the pass in the form FORM, on the crew's workers where the
// picture is large enough, else on the calling thread; the codes of
// CA_LIST::render.
template <typename FORM>
int draw_pixels(CA_RASTER& target, const PIXEL_PASS& pass, CA_CREW& crew) {
  const ATTRACTORS& list = pass.list;
  const long long x_start = pass.x_start;
  const long long y_start = pass.y_start;
  const long long x_end = pass.x_end;
  const long long y_end = pass.y_end;
  const int origin_x = pass.origin_x;
  const int origin_y = pass.origin_y;
  const int step = pass.step;
  const double background_weight = pass.background_weight;
  const pixel_callback pixel_progress = pass.pixel_progress;
  const double pixel_interval_ms = pass.pixel_interval_ms;
  const int render_threads = pass.render_threads;

  // An empty rectangle is drawn as soon as it is begun.
  const int area_x_end = static_cast<int>(std::max(x_end, x_start));
  const int area_y_end = static_cast<int>(std::max(y_end, y_start));
  std::unique_ptr<SAMPLE_ROWS<FORM>> out;
  try {
    out.reset(new SAMPLE_ROWS<FORM>(target, static_cast<int>(x_start), static_cast<int>(y_start),
                              area_x_end, area_y_end, step));
  } catch (const std::bad_alloc&) {
    return 6;
  }
  const long long columns = out->columns();
  const long long rows = out->rows();
  // A whole-pixel render counts the rectangle's area as it always has, also
  // for a rectangle that runs backwards (which draws nothing).
  const long long pixels = step == 1 ? std::llabs(x_end - x_start) * std::llabs(y_end - y_start)
                                     : columns * rows;
  int remaining = clamp_to_int(pixels);
  if (pixel_progress != nullptr && !pixel_progress(remaining)) return 5;

  const int rel_x0 = static_cast<int>(x_start - origin_x);
  const int rel_y0 = static_cast<int>(y_start - origin_y);

  const int threads =
      static_cast<int>(std::min<long long>(thread_count(render_threads, columns * rows), rows));
  if (threads > 1 && columns > 0) {
    CREW_JOB<FORM> job;
    job.list = list;
    job.rel_x0 = rel_x0;
    job.rel_y0 = rel_y0;
    job.step = step;
    job.width = static_cast<int>(columns);
    job.rows = static_cast<int>(rows);
    job.background_weight = background_weight;
    const int result = render_with_crew<FORM>(target, *out, job, crew, threads, pixels,
                                              pixel_progress, pixel_interval_ms);
    if (result == 5) return 5;
    if (result == 0) return pixel_progress != nullptr && !pixel_progress(0) ? 5 : 0;
    // No crew: the calling thread draws alone below.
  }

  // A row is gathered in the form's pixels and handed to the target in one go.
  // It is never wider than the target; should even that fail, the render
  // stops like one whose preparation failed.
  std::vector<typename FORM::PIXEL> row;
  try {
    row.resize(static_cast<size_t>(columns));
  } catch (const std::bad_alloc&) {
    return 6;
  }
  typename FORM::PIXEL* const row_start = row.data();

  // The row is drawn in spans that end where the clock is due for a look.
  clock_t last = clock();
  int until_clock_check = kPixelsPerClockCheck;
  const bool with_background = background_weight != 0.0;
  for (int r = 0; r < rows; ++r) {
    const int rel_y = rel_y0 + r * step;
    for (int done = 0; done < columns;) {
      const int span = static_cast<int>(std::min<long long>(until_clock_check, columns - done));
      if (with_background) {
        for (int i = 0; i < span; ++i) {
          row_start[done + i] = target.get_rgb(out->x_of(done + i), out->y_of(r));
        }
      }
      shade_samples<FORM>(list, rel_x0 + done * step, rel_y, span, step, background_weight,
                          row_start + done);
      done += span;
      remaining -= span;
      until_clock_check -= span;
      if (until_clock_check > 0) continue;
      until_clock_check = kPixelsPerClockCheck;
      if (pixel_progress != nullptr && elapsed_ms(last, clock()) >= pixel_interval_ms) {
        if (!pixel_progress(remaining)) {
          out->put(r, row_start, done);
          return 5;
        }
        last = clock();
      }
    }
    out->put(r, row_start, static_cast<int>(columns));
  }

  if (pixel_progress != nullptr && !pixel_progress(0)) return 5;
  return 0;
}

}  // namespace

// ---- The render -----------------------------------------------------------

int CA_LIST::render(CA_RASTER& target, int x, int y, int w, int h, double background_weight,
                    pixel_callback pixel_progress, double pixel_interval_ms,
                    progress_callback prepare_progress, double prepare_interval_ms) const {
  const int size_w = clamp_to_int(std::llabs(static_cast<long long>(w)));
  const int size_h = clamp_to_int(std::llabs(static_cast<long long>(h)));
  return render_area(target, x, y, w, h, x, y, size_w, size_h, 1, background_weight,
                     pixel_progress, pixel_interval_ms, prepare_progress, prepare_interval_ms);
}

int CA_LIST::render_part(CA_RASTER& target, int x, int y, int w, int h, int step,
                         pixel_callback pixel_progress, double pixel_interval_ms,
                         progress_callback prepare_progress, double prepare_interval_ms) const {
  return render_area(target, x, y, w, h, 0, 0, target.width(), target.height(), std::max(step, 1),
                     0.0, pixel_progress, pixel_interval_ms, prepare_progress,
                     prepare_interval_ms);
}

int CA_LIST::render_area(CA_RASTER& target, int x, int y, int w, int h, int origin_x,
                         int origin_y, int size_w, int size_h, int step,
                         double background_weight, pixel_callback pixel_progress,
                         double pixel_interval_ms, progress_callback prepare_progress,
                         double prepare_interval_ms) const {
  if (!target.valid()) return -1;
  if (attractors.empty()) return -2;
  const int target_w = target.width();
  const int target_h = target.height();
  if (x >= target_w) return 1;
  if (y >= target_h) return 3;

  // 64-bit so that no rectangle, however absurd, overflows on the way.
  const long long x_start = std::max(x, 0);
  const long long y_start = std::max(y, 0);
  const long long x_end = std::min(static_cast<long long>(x) + w, static_cast<long long>(target_w));
  const long long y_end = std::min(static_cast<long long>(y) + h, static_cast<long long>(target_h));
  if (x_end < 0) return 2;
  if (y_end < 0) return 4;

  // The tables of all attractors together are held to one budget, so that
  // many lines cost no more than a few. Long preparations may spread their
  // work over the render's workers, which have nothing to draw yet.
  CA_BUDGET budget(table_work, table_bytes);
  budget.lend_helpers(&crew, preparation_threads(render_threads) - 1);
  for (size_t i = 0; i < attractors.size(); ++i) {
    if (!attractors[i]->prepare_within(budget, size_w, size_h, prepare_progress,
                                       prepare_interval_ms, static_cast<int>(i))) {
      return 6;
    }
  }
  // Then what only makes the pixels come faster, from what the tables left.
  for (CA_GLOBAL* attractor : attractors) {
    attractor->prepare_faster_within(budget, size_w, size_h);
  }

  const PIXEL_PASS pass{{attractors.data(), attractors.data() + attractors.size()},
                        x_start, y_start, x_end, y_end, origin_x, origin_y, step,
                        background_weight, pixel_progress, pixel_interval_ms, render_threads};
  switch (target.pixel_form()) {
    case CA_PIXELS_DITHERED: return draw_pixels<DITHERED_FORM>(target, pass, crew);
    case CA_PIXELS_DEEP: return draw_pixels<DEEP_FORM>(target, pass, crew);
    case CA_PIXELS_PLAIN: break;
  }
  return draw_pixels<PLAIN_FORM>(target, pass, crew);
}

int CA_LIST::render_all(CA_RASTER& target, double background_weight,
                        pixel_callback pixel_progress, double pixel_interval_ms,
                        progress_callback prepare_progress, double prepare_interval_ms) const {
  return render(target, 0, 0, target.width(), target.height(), background_weight, pixel_progress,
                pixel_interval_ms, prepare_progress, prepare_interval_ms);
}
