// Render speed in pixels per second.
//
//   render/TYPE      one attractor of TYPE on a 640x480 target
//   preview/all      one attractor of every type on a 320x240 preview,
//                    prepared once, then rendered again and again
//   preview/all_both_modes
//                    the same with a TOCURVE polynomial added, so that both
//                    polynomial modes are in it
//
// Times are wall-clock: the pixels are drawn on every core, so the calling
// thread's processor time would leave most of the work out.
//
// A new attractor type joins both by adding a line to kTypes.
#include <allegro.h>
#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "document/ca_list.h"
#include "document/ca_target.h"

namespace {

struct TypeCase {
  const char* type;
  const char* line;
};

// One typical attractor per type: centred, a fair share of the canvas.
const TypeCase kTypes[] = {
    {"GLOBAL", "GLOBAL,ATTRACT,255,128,0,1.0"},
    {"POINT", "POINT,ATTRACT,255,255,255,1.0,1.0,0.5,0.5,0.5"},
    {"POINTE", "POINTE,ATTRACT,255,255,255,1.0,1.0,0.5,0.5,0.8,0.4,30"},
    {"HBAR", "HBAR,ATTRACT,0,255,0,1.0,1.0,0.5,0.2"},
    {"VBAR", "VBAR,ABSORB,0,0,255,1.0,2.0,0.5,0.2"},
    {"BAR", "BAR,ATTRACT,255,0,0,1.0,1.0,0.5,0.5,30,0.2"},
    {"POLYNOMIAL", "POLYNOMIAL,ATTRACT,255,255,0,1.0,1.0,0.5,0.5,0.125,0,0.1,TOFUNCTIONVALUE,2,1,0,0"},
    {"CIRCLE", "CIRCLE,ATTRACT,0,255,255,1.0,1.0,0.5,0.5,0.3,0.1"},
    {"CIRCLEF", "CIRCLEF,ATTRACT,255,0,255,1.0,1.0,0.5,0.5,0.2,0.1"},
    {"ELLIPSE", "ELLIPSE,ATTRACT,255,255,255,1.0,1.0,0.5,0.5,0.6,0.4,30,0.1"},
};

// Measured on their own but left out of the preview set: the curve search is
// the slowest per pixel, and the preview figure is about a typical gradient.
const TypeCase kRenderOnly[] = {
    {"POLYNOMIAL_TOCURVE",
     "POLYNOMIAL,ATTRACT,255,255,0,1.0,1.0,0.5,0.5,0.125,0,0.1,TOCURVE,2,1,0,0"},
};

// The editor reports progress every 250 ms; so does the benchmark, so that
// the cost of watching the clock is part of the figure.
bool keep_going(int) { return true; }

void render_loop(benchmark::State& state, CA_LIST& list, int w, int h) {
  BITMAP* bmp = create_bitmap_ex(32, w, h);
  if (bmp == nullptr) {
    state.SkipWithError("cannot create the target bitmap");
    return;
  }
  CA_TARGET target(bmp);
  // The first render prepares; the loop measures renders of a prepared list.
  if (list.render_all(target, 0.0, keep_going, 250.0, nullptr, 250.0) != 0) {
    state.SkipWithError("render failed");
  } else {
    for (auto _ : state) {
      benchmark::DoNotOptimize(list.render_all(target, 0.0, keep_going, 250.0, nullptr, 250.0));
    }
    state.counters["pixels/s"] = benchmark::Counter(static_cast<double>(w) * h,
                                                    benchmark::Counter::kIsIterationInvariantRate);
  }
  destroy_bitmap(bmp);
}

void bm_render_type(benchmark::State& state, const TypeCase* type) {
  CA_LIST list;
  list.add_line(type->line);
  render_loop(state, list, 640, 480);
}

void bm_preview_all(benchmark::State& state) {
  CA_LIST list;
  for (const TypeCase& t : kTypes) list.add_line(t.line);
  state.SetLabel(std::to_string(list.count()) + " attractors");
  render_loop(state, list, 320, 240);
}

void bm_preview_both_modes(benchmark::State& state) {
  CA_LIST list;
  for (const TypeCase& t : kTypes) list.add_line(t.line);
  for (const TypeCase& t : kRenderOnly) list.add_line(t.line);
  state.SetLabel(std::to_string(list.count()) + " attractors");
  render_loop(state, list, 320, 240);
}

}  // namespace

int main(int argc, char** argv) {
  if (install_allegro(SYSTEM_NONE, &errno, std::atexit) != 0) return 1;
  set_color_depth(32);

  std::vector<const TypeCase*> measured;
  for (const TypeCase& t : kTypes) measured.push_back(&t);
  for (const TypeCase& t : kRenderOnly) measured.push_back(&t);
  for (const TypeCase* type : measured) {
    const TypeCase& t = *type;
    CA_LIST probe;
    if (probe.add_line(t.line) != 0) {
      std::fprintf(stderr, "render_bench: type %s is not built yet; skipped\n", t.type);
      continue;
    }
    benchmark::RegisterBenchmark((std::string("render/") + t.type).c_str(), bm_render_type, &t)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  benchmark::RegisterBenchmark("preview/all", bm_preview_all)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("preview/all_both_modes", bm_preview_both_modes)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
