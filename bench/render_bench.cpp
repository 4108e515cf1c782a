// Render speed in pixels per second.
//
//   render/TYPE      one attractor of TYPE on a 640x480 target
//   preview/all      one attractor of every type on a 320x240 preview,
//                    prepared once, then rendered again and again
//
// A new attractor type joins both by adding a line to kTypes.
#include <allegro.h>
#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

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

}  // namespace

int main(int argc, char** argv) {
  if (install_allegro(SYSTEM_NONE, &errno, std::atexit) != 0) return 1;
  set_color_depth(32);

  for (const TypeCase& t : kTypes) {
    CA_LIST probe;
    if (probe.add_line(t.line) != 0) {
      std::fprintf(stderr, "render_bench: type %s is not built yet; skipped\n", t.type);
      continue;
    }
    benchmark::RegisterBenchmark((std::string("render/") + t.type).c_str(), bm_render_type, &t)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("preview/all", bm_preview_all)->Unit(benchmark::kMillisecond);

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
