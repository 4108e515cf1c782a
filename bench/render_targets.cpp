// The render-speed targets, measured in one run and printed side by side,
// without a display: every render goes into a plain memory raster.
//
//   render_targets [--runs N]
//       the table of targets (see kTargets below), each the median of N runs
//       (default 3), and the machine's core count
//   render_targets --preview N
//       only the preview figure, as "preview-ms MEDIAN" (for compare_4096.sh)
//   render_targets --profile LINE WxH RENDERS THREADS
//       renders one attractor line RENDERS times (prepared once) on THREADS
//       threads (0: automatic) and prints the time per render; meant to run
//       under callgrind or perf for a per-pixel profile. LINE "preview"
//       stands for the preview's attractors, one of each type
//
// compare_4096.sh runs the same pictures through talvoric-render as whole
// processes writing files, beside ImageMagick.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "document/ca_list.h"
#include "document/ca_memory_raster.h"

namespace {

// The editor's progress interval, so that watching the clock is part of
// every figure.
bool keep_going(int) { return true; }

double now_ms() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

// One attractor of every type, both polynomial modes.
const char* const kOneOfEach[] = {
    "GLOBAL,ATTRACT,255,128,0,1.0",
    "POINT,ATTRACT,255,255,255,1.0,1.0,0.5,0.5,0.5",
    "POINTE,ATTRACT,255,255,255,1.0,1.0,0.5,0.5,0.8,0.4,30",
    "HBAR,ATTRACT,0,255,0,1.0,1.0,0.5,0.2",
    "VBAR,ABSORB,0,0,255,1.0,2.0,0.5,0.2",
    "BAR,ATTRACT,255,0,0,1.0,1.0,0.5,0.5,30,0.2",
    "POLYNOMIAL,ATTRACT,255,255,0,1.0,1.0,0.5,0.5,0.125,0,0.1,TOFUNCTIONVALUE,2,1,0,0",
    "POLYNOMIAL,ATTRACT,255,255,0,1.0,1.0,0.5,0.5,0.125,0,0.1,TOCURVE,2,1,0,0",
    "CIRCLE,ATTRACT,0,255,255,1.0,1.0,0.5,0.5,0.3,0.1",
    "CIRCLEF,ATTRACT,255,0,255,1.0,1.0,0.5,0.5,0.2,0.1",
    "ELLIPSE,ATTRACT,255,255,255,1.0,1.0,0.5,0.5,0.6,0.4,30,0.1",
};

// Full axes 0.8 and 0.4 of the canvas, turned 30 degrees, band 0.1: the
// picture compare_4096.sh sets beside ImageMagick's.
const char* const kRotatedEllipse = "ELLIPSE,ATTRACT,255,255,255,1.0,1.0,0.5,0.5,0.8,0.4,30,0.1";
const char* const kTocurve =
    "POLYNOMIAL,ATTRACT,255,255,0,1.0,1.0,0.5,0.5,0.125,0,0.1,TOCURVE,2,1,0,0";

struct Timing {
  double prepare_ms = 0.0;
  double total_ms = 0.0;  // preparation and pixels
  bool ok = false;
};

// A fresh document rendered whole. The preparation is timed on its own
// first: a w x h rectangle on a 1x1 raster prepares for w x h and draws one
// pixel; the whole render then finds everything prepared.
Timing time_fresh(const std::vector<const char*>& lines, int w, int h) {
  Timing t;
  CA_LIST list;
  for (const char* line : lines) {
    if (list.add_line(line) != 0) return t;
  }
  CA_MEMORY_RASTER dot(1, 1);
  CA_MEMORY_RASTER raster(w, h);
  double start = now_ms();
  if (list.render(dot, 0, 0, w, h, 0.0, keep_going, 250.0, nullptr, 250.0) != 0) return t;
  t.prepare_ms = now_ms() - start;
  start = now_ms();
  if (list.render_all(raster, 0.0, keep_going, 250.0, nullptr, 250.0) != 0) return t;
  t.total_ms = t.prepare_ms + (now_ms() - start);
  t.ok = true;
  return t;
}

// Milliseconds per render of a prepared document (median of renders).
double time_prepared(const std::vector<const char*>& lines, int w, int h, int threads,
                     int renders) {
  CA_LIST list;
  for (const char* line : lines) {
    if (list.add_line(line) != 0) return -1.0;
  }
  list.set_render_threads(threads);
  CA_MEMORY_RASTER raster(w, h);
  if (list.render_all(raster, 0.0, keep_going, 250.0, nullptr, 250.0) != 0) return -1.0;
  std::vector<double> each;
  for (int i = 0; i < renders; ++i) {
    const double start = now_ms();
    list.render_all(raster, 0.0, keep_going, 250.0, nullptr, 250.0);
    each.push_back(now_ms() - start);
  }
  return median(each);
}

void print_row(const char* what, double ms, const char* goal) {
  if (ms < 0.0) {
    std::printf("| %-52s | %12s | %-28s |\n", what, "failed", goal);
  } else {
    std::printf("| %-52s | %9.1f ms | %-28s |\n", what, ms, goal);
  }
}

void print_fresh(const char* what, const std::vector<const char*>& lines, int size, int runs,
                 const char* goal) {
  std::vector<double> total;
  std::vector<double> prepare;
  for (int i = 0; i < runs; ++i) {
    const Timing t = time_fresh(lines, size, size);
    if (!t.ok) {
      print_row(what, -1.0, goal);
      return;
    }
    total.push_back(t.total_ms);
    prepare.push_back(t.prepare_ms);
  }
  print_row(what, median(total), goal);
  const std::string part = std::string("  of which preparation");
  print_row(part.c_str(), median(prepare), "");
}

int targets(int runs) {
  const unsigned cores = std::thread::hardware_concurrency();
  std::printf("render_targets: %u cores, medians of %d runs, in-process renders into memory\n",
              cores, runs);
  std::printf("| %-52s | %12s | %-28s |\n", "picture", "time", "target");
  std::printf("|%s|%s|%s|\n", std::string(54, '-').c_str(), std::string(14, '-').c_str(),
              std::string(30, '-').c_str());

  const std::vector<const char*> each(std::begin(kOneOfEach), std::end(kOneOfEach));
  // The ten types once each: the polynomial in its default mode.
  std::vector<const char*> ten;
  for (const char* line : kOneOfEach) {
    if (std::strstr(line, "TOCURVE") == nullptr) ten.push_back(line);
  }
  print_row("320x240 preview, one of each type, prepared",
            time_prepared(each, 320, 240, 0, 20 * runs), "under 4 ms per render");
  print_row("  the same on one thread", time_prepared(each, 320, 240, 1, 5 * runs), "");
  print_fresh("4096x4096 rotated ELLIPSE, band 0.1", {kRotatedEllipse}, 4096, runs,
              "no slower than ImageMagick");
  print_fresh("4096x4096 POLYNOMIAL TOCURVE, band 0.1", {kTocurve}, 4096, runs, "under 2 s");
  print_fresh("2048x2048 POLYNOMIAL TOCURVE, band 0.1", {kTocurve}, 2048, runs,
              "under a quarter of 4096's");
  print_fresh("4096x4096, all ten types in one document", ten, 4096, runs, "under 1.5 s");
  return 0;
}

int preview_only(int runs) {
  const std::vector<const char*> each(std::begin(kOneOfEach), std::end(kOneOfEach));
  const double ms = time_prepared(each, 320, 240, 0, 20 * runs);
  if (ms < 0.0) {
    std::fprintf(stderr, "render_targets: the preview does not render\n");
    return 1;
  }
  std::printf("preview-ms %.3f\n", ms);
  return 0;
}

int profile(const char* line, const char* size, int renders, int threads) {
  int w = 0;
  int h = 0;
  if (std::sscanf(size, "%dx%d", &w, &h) != 2 || w < 1 || h < 1 || renders < 1) {
    std::fprintf(stderr, "render_targets: bad size or count\n");
    return 2;
  }
  const std::vector<const char*> lines =
      std::strcmp(line, "preview") == 0
          ? std::vector<const char*>(std::begin(kOneOfEach), std::end(kOneOfEach))
          : std::vector<const char*>{line};
  const double ms = time_prepared(lines, w, h, threads, renders);
  if (ms < 0.0) {
    std::fprintf(stderr, "render_targets: the line does not render\n");
    return 1;
  }
  std::printf("%.3f ms per render, %.2f ns per pixel\n", ms, ms * 1e6 / (static_cast<double>(w) * h));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && std::strcmp(argv[1], "--profile") == 0) {
    return profile(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]));
  }
  if (argc == 3 && std::strcmp(argv[1], "--runs") == 0 && std::atoi(argv[2]) > 0) {
    return targets(std::atoi(argv[2]));
  }
  if (argc == 3 && std::strcmp(argv[1], "--preview") == 0 && std::atoi(argv[2]) > 0) {
    return preview_only(std::atoi(argv[2]));
  }
  if (argc == 1) return targets(3);
  std::fprintf(stderr,
               "usage: render_targets [--runs N]\n"
               "       render_targets --preview N\n"
               "       render_targets --profile LINE WxH RENDERS THREADS\n");
  return 2;
}
