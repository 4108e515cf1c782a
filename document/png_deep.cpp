#include "document/png_deep.h"

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr int kBytesPerPixel = 6;             // red, green, blue, 16 bits each, high byte first
constexpr long kSegmentPixelBytes = 1L << 18;  // about 256 KiB of pixels a segment
constexpr size_t kDictionaryBytes = 32768;    // deflate's window
// Fast, and on these pictures within a few per cent of the size the
// slower levels give: their low bytes hardly repeat.
constexpr int kLevel = 1;
// Segments waiting or being compressed, per thread: enough that no thread
// waits for the writer, few enough to keep the memory small.
constexpr int kSegmentsPerThread = 2;

enum FILTER { FILTER_SUB = 1, FILTER_UP = 2 };

// A row of pixels as the file's bytes.
void row_bytes(const CA_DEEP_COLOUR* row, int w, unsigned char* out) {
  for (int x = 0; x < w; ++x) {
    const CA_DEEP_COLOUR c = row[x];
    out[0] = static_cast<unsigned char>(c >> 40);
    out[1] = static_cast<unsigned char>(c >> 32);
    out[2] = static_cast<unsigned char>(c >> 24);
    out[3] = static_cast<unsigned char>(c >> 16);
    out[4] = static_cast<unsigned char>(c >> 8);
    out[5] = static_cast<unsigned char>(c);
    out += kBytesPerPixel;
  }
}

// One row filtered: its filter byte, then n bytes. Of the two filters that
// suit smooth pictures - each byte less the one a pixel to the left (SUB),
// or the one above (UP) - the row takes the one whose bytes, read as signed,
// add up to less: the usual guess at which compresses better.
void filter_row(const unsigned char* cur, const unsigned char* prev, size_t n, unsigned char* out) {
  unsigned long sub_sum = 0;
  unsigned long up_sum = 0;
  for (size_t i = 0; i < n; ++i) {
    const unsigned char left = i >= kBytesPerPixel ? cur[i - kBytesPerPixel] : 0;
    const signed char sub = static_cast<signed char>(cur[i] - left);
    const signed char up = static_cast<signed char>(cur[i] - prev[i]);
    sub_sum += static_cast<unsigned long>(sub < 0 ? -sub : sub);
    up_sum += static_cast<unsigned long>(up < 0 ? -up : up);
  }
  unsigned char* bytes = out + 1;
  if (up_sum < sub_sum) {
    out[0] = FILTER_UP;
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<unsigned char>(cur[i] - prev[i]);
  } else {
    out[0] = FILTER_SUB;
    for (size_t i = 0; i < n; ++i) {
      const unsigned char left = i >= kBytesPerPixel ? cur[i - kBytesPerPixel] : 0;
      bytes[i] = static_cast<unsigned char>(cur[i] - left);
    }
  }
}

}  // namespace

struct DEEP_PNG_ENCODER::IMPL {
  // One segment: its rows, with those before it that its dictionary needs.
  struct SEGMENT {
    int first_row = 0;      // the segment's rows: first_row .. end_row - 1
    int end_row = 0;
    int dictionary_row = 0; // rows dictionary_row .. first_row - 1 give the dictionary
    int raw_first = 0;      // raw holds rows raw_first .. end_row - 1
    bool last = false;
    std::vector<CA_DEEP_COLOUR> raw;
    // Filled by the thread that compresses it.
    bool done = false;
    bool failed = false;
    std::vector<unsigned char> out;
    uLong adler = 1;
    uLong length = 0;  // bytes of the filtered rows
  };

  int w = 0;
  int h = 0;
  size_t row_size = 0;       // filtered row: filter byte and the pixels
  int rows_per_segment = 1;
  int dictionary_rows = 0;   // rows whose filtered bytes cover the dictionary
  SINK sink;
  bool failed = false;

  // The calling thread's side.
  int next_row = 0;                         // the row add_rows takes next
  std::vector<CA_DEEP_COLOUR> gathering;    // rows of the segment not yet handed out
  int gathering_first = 0;
  std::vector<CA_DEEP_COLOUR> history;      // the rows before it that the next one needs
  int history_first = 0;
  bool header_written = false;
  uLong adler = 1;
  int in_flight_limit = 2;

  // Shared with the threads, under lock.
  std::mutex lock;
  std::condition_variable work_ready;
  std::condition_variable segment_done;
  std::deque<std::unique_ptr<SEGMENT>> segments;  // in order; the oldest first
  size_t handed_out = 0;  // segments[0 .. handed_out - 1] are taken by a thread
  bool quit = false;
  std::vector<std::thread> threads;

  ~IMPL() { stop(); }

  void stop() {
    {
      std::lock_guard<std::mutex> hold(lock);
      quit = true;
    }
    work_ready.notify_all();
    for (std::thread& t : threads) t.join();
    threads.clear();
  }

  void serve() {
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    const bool ready = deflateInit2(&zs, kLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    std::vector<unsigned char> filtered;
    std::vector<unsigned char> bytes[2];
    std::unique_lock<std::mutex> hold(lock);
    for (;;) {
      work_ready.wait(hold, [this] { return quit || handed_out < segments.size(); });
      if (quit) break;
      SEGMENT* s = segments[handed_out++].get();
      hold.unlock();
      const bool ok = ready && compress(*s, zs, filtered, bytes);
      hold.lock();
      s->failed = !ok;
      s->done = true;
      segment_done.notify_all();
    }
    if (ready) deflateEnd(&zs);
  }

  bool compress(SEGMENT& s, z_stream& zs, std::vector<unsigned char>& filtered,
                std::vector<unsigned char> (&bytes)[2]) {
    const size_t n = static_cast<size_t>(w) * kBytesPerPixel;
    try {
      bytes[0].assign(n, 0);
      bytes[1].assign(n, 0);
      filtered.resize(static_cast<size_t>(s.end_row - s.dictionary_row) * row_size);
    } catch (const std::bad_alloc&) {
      return false;
    }
    unsigned char* prev = bytes[0].data();
    unsigned char* cur = bytes[1].data();
    int row = s.raw_first;
    const CA_DEEP_COLOUR* raw = s.raw.data();
    if (row < s.dictionary_row) {  // only the row above the first one filtered
      row_bytes(raw, w, prev);
      raw += w;
      ++row;
    }
    unsigned char* out = filtered.data();
    for (; row < s.end_row; ++row, raw += w, out += row_size) {
      row_bytes(raw, w, cur);
      filter_row(cur, prev, n, out);
      std::swap(prev, cur);
    }

    const size_t before = static_cast<size_t>(s.first_row - s.dictionary_row) * row_size;
    const unsigned char* input = filtered.data() + before;
    const size_t length = filtered.size() - before;
    if (deflateReset(&zs) != Z_OK) return false;
    if (before > 0) {
      const size_t dictionary = std::min(before, kDictionaryBytes);
      if (deflateSetDictionary(&zs, input - dictionary, static_cast<uInt>(dictionary)) != Z_OK) {
        return false;
      }
    }
    try {
      s.out.resize(deflateBound(&zs, static_cast<uLong>(length)) + 64);
    } catch (const std::bad_alloc&) {
      return false;
    }
    zs.next_in = const_cast<unsigned char*>(input);
    zs.avail_in = static_cast<uInt>(length);
    size_t produced = 0;
    const int flush = s.last ? Z_FINISH : Z_SYNC_FLUSH;
    for (;;) {
      zs.next_out = s.out.data() + produced;
      zs.avail_out = static_cast<uInt>(s.out.size() - produced);
      const int result = deflate(&zs, flush);
      produced = s.out.size() - zs.avail_out;
      if (result == Z_STREAM_ERROR) return false;
      if (s.last ? result == Z_STREAM_END : (zs.avail_in == 0 && zs.avail_out > 0)) break;
      try {
        s.out.resize(s.out.size() * 2);
      } catch (const std::bad_alloc&) {
        return false;
      }
    }
    s.out.resize(produced);
    s.adler = adler32(1L, input, static_cast<uInt>(length));
    s.length = static_cast<uLong>(length);
    return true;
  }

  // Hands the finished segments at the front to the sink, waiting for the
  // front one while more than keep are not yet handed on.
  bool drain(size_t keep) {
    for (;;) {
      std::unique_ptr<SEGMENT> front;
      {
        std::unique_lock<std::mutex> hold(lock);
        if (segments.empty()) return true;
        if (!segments.front()->done) {
          if (segments.size() <= keep) return true;
          segment_done.wait(hold, [this] { return segments.front()->done; });
        }
        front = std::move(segments.front());
        segments.pop_front();
        --handed_out;
      }
      if (front->failed) return false;
      std::vector<unsigned char>& piece = front->out;
      if (!header_written) {
        // Deflate with a 32 KiB window, the fastest level: 78 01.
        const unsigned char header[2] = {0x78, 0x01};
        piece.insert(piece.begin(), header, header + 2);
        header_written = true;
      }
      adler = adler32_combine(adler, front->adler, static_cast<z_off_t>(front->length));
      if (front->last) {
        const unsigned char end[4] = {static_cast<unsigned char>(adler >> 24),
                                      static_cast<unsigned char>(adler >> 16),
                                      static_cast<unsigned char>(adler >> 8),
                                      static_cast<unsigned char>(adler)};
        piece.insert(piece.end(), end, end + 4);
      }
      if (!sink(piece.data(), piece.size())) return false;
    }
  }

  // The gathered rows as a segment for the threads.
  bool hand_out() {
    std::unique_ptr<SEGMENT> s(new (std::nothrow) SEGMENT);
    if (s == nullptr) return false;
    const int rows = static_cast<int>(gathering.size() / static_cast<size_t>(w));
    s->first_row = gathering_first;
    s->end_row = gathering_first + rows;
    s->dictionary_row = std::max(0, gathering_first - dictionary_rows);
    s->raw_first = std::max(0, s->dictionary_row - 1);
    s->last = s->end_row == h;
    try {
      const size_t skip = static_cast<size_t>(s->raw_first - history_first) * w;
      s->raw.reserve(history.size() - skip + gathering.size());
      s->raw.assign(history.begin() + static_cast<long>(skip), history.end());
      s->raw.insert(s->raw.end(), gathering.begin(), gathering.end());
      // The next segment needs the rows of this one's end.
      const int keep_first = std::max(0, s->end_row - dictionary_rows - 1);
      const size_t keep_from = static_cast<size_t>(keep_first - s->raw_first) * w;
      history.assign(s->raw.begin() + static_cast<long>(keep_from), s->raw.end());
      history_first = keep_first;
    } catch (const std::bad_alloc&) {
      return false;
    }
    gathering.clear();
    gathering_first = s->end_row;
    {
      std::lock_guard<std::mutex> hold(lock);
      segments.push_back(std::move(s));
    }
    work_ready.notify_one();
    return drain(static_cast<size_t>(in_flight_limit));
  }
};

DEEP_PNG_ENCODER::DEEP_PNG_ENCODER() = default;

DEEP_PNG_ENCODER::~DEEP_PNG_ENCODER() = default;

int DEEP_PNG_ENCODER::segment_rows(int w) {
  const long row = static_cast<long>(std::max(1, w)) * kBytesPerPixel;
  return static_cast<int>(std::max(1L, kSegmentPixelBytes / row));
}

bool DEEP_PNG_ENCODER::start(int w, int h, int threads, SINK sink) {
  if (impl_ != nullptr || w < 1 || h < 1 || w > 65535 || h > 65535) return false;
  impl_.reset(new (std::nothrow) IMPL);
  if (impl_ == nullptr) return false;
  IMPL& m = *impl_;
  m.w = w;
  m.h = h;
  m.row_size = static_cast<size_t>(w) * kBytesPerPixel + 1;
  m.rows_per_segment = std::min(h, segment_rows(w));
  m.dictionary_rows = static_cast<int>((kDictionaryBytes + m.row_size - 1) / m.row_size);
  m.sink = std::move(sink);
  const int count = std::max(1, threads);
  m.in_flight_limit = count * kSegmentsPerThread;
  try {
    m.gathering.reserve(static_cast<size_t>(m.rows_per_segment) * static_cast<size_t>(w));
    for (int i = 0; i < count; ++i) m.threads.emplace_back([&m] { m.serve(); });
  } catch (...) {
    // No memory or no thread: what was started stops with the encoder.
    m.failed = true;
    return false;
  }
  return true;
}

bool DEEP_PNG_ENCODER::add_rows(const CA_DEEP_COLOUR* rows, int count, int stride) {
  if (impl_ == nullptr || impl_->failed) return false;
  IMPL& m = *impl_;
  if (count < 0 || count > m.h - m.next_row) return m.failed = true, false;
  for (int r = 0; r < count; ++r) {
    const CA_DEEP_COLOUR* row = rows + static_cast<long>(r) * stride;
    m.gathering.insert(m.gathering.end(), row, row + m.w);
    ++m.next_row;
    const int gathered = static_cast<int>(m.gathering.size() / static_cast<size_t>(m.w));
    if ((gathered == m.rows_per_segment || m.next_row == m.h) && !m.hand_out()) {
      return m.failed = true, false;
    }
  }
  return true;
}

bool DEEP_PNG_ENCODER::finish() {
  if (impl_ == nullptr || impl_->failed) return false;
  IMPL& m = *impl_;
  if (m.next_row != m.h || !m.drain(0)) return m.failed = true, false;
  m.stop();
  return true;
}
