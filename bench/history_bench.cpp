// What one recorded edit costs: the exact copy of a document of n
// attractors taken after the change (sharing the lines that did not
// change), its comparison with the current state and the added step; and
// what undo costs: giving the document the state before. Run it from a
// Release build.
#include <benchmark/benchmark.h>

#include <string>

#include "document/ca_history.h"
#include "document/ca_list.h"
#include "model/ca_point.h"

namespace {

const char* const kLines[] = {
    "POINT,ATTRACT,255,128,0,1.0,1.0,0.5,0.5,0.1",
    "POLYNOMIAL,ATTRACT,255,255,255,1,1,0.5,0.5,0.125,0,0.1,TOFUNCTIONVALUE,3,1,2,3,4",
    "ELLIPSE,ABSORB,0,0,255,0.5,2,0.25,0.75,0.2,0.1,30,0.05",
    "CIRCLE,ATTRACT,0,255,0,1,1,0.5,0.5,0.2,0.1",
    "BAR,ATTRACT,1,2,3,0.5,2,0.1,0.2,45,0.3",
};

void fill(CA_LIST& list, int n) {
  for (int i = 0; i < n; ++i) list.add_line(kLines[i % 5]);
}

void RecordEdit(benchmark::State& state) {
  CA_LIST list;
  const int n = static_cast<int>(state.range(0));
  fill(list, n);
  CA_HISTORY history;
  history.restart(list.capture_state());
  CA_POINT* const moved = static_cast<CA_POINT*>(list.get(n / 2 - n / 2 % 5));
  int step = 0;
  for (auto _ : state) {
    moved->set_pos_x(++step / 1e6);
    benchmark::DoNotOptimize(history.commit(list.capture_state(&history.current()), {}, {}));
  }
  state.counters["history_bytes"] = static_cast<double>(history.bytes());
}
BENCHMARK(RecordEdit)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void UndoOneChange(benchmark::State& state) {
  CA_LIST list;
  const int n = static_cast<int>(state.range(0));
  fill(list, n);
  const CA_LIST_STATE before = list.capture_state();
  static_cast<CA_POINT*>(list.get(n / 2 - n / 2 % 5))->set_pos_x(0.25);
  const CA_LIST_STATE after = list.capture_state(&before);
  bool back = true;
  for (auto _ : state) {
    benchmark::DoNotOptimize(list.restore_state(back ? before : after));
    back = !back;
  }
}
BENCHMARK(UndoOneChange)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
