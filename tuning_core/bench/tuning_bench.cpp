// One whole run without files: 100 rows of PID on 1/(s+1)^3 with delay,
// beside its floor: the same run without checks.
#include <benchmark/benchmark.h>

#include <string>

#include "tuning_core/bench/floor.h"
#include "tuning_core/tuning_core.h"

namespace {

using namespace looplab::tuning_core;

Task pid_task() {
    Task t;
    t.VIBR = 1;
    t.M = 0;
    t.b = {1};
    t.N = 3;
    t.a = {1, 3, 3, 1};
    t.K = 1;
    t.TAU = 1;
    t.exponent_vibr = 1.5f;
    t.CONTR = kPID;
    t.ALFA = 0.15f;
    t.W0 = 0.01f;
    t.DELTA_W = 0.01f;
    t.N_W = 99;
    return t;
}

void BM_PidRunHundredRows(benchmark::State& state) {
    const Task t = pid_task();
    static OscCore core;
    for (auto _ : state) {
        const ExitStatus s = run_task(core, t).kind;
        if (s != kFinished || core.row_count < 100) state.SkipWithError("the run did not give 100 rows");
        benchmark::DoNotOptimize(core.SettingTable.data());
    }
}
BENCHMARK(BM_PidRunHundredRows)->Unit(benchmark::kMicrosecond);

// Its floor: the same run without checks.
void BM_PidRunHundredRowsFloor(benchmark::State& state) {
    const Task t = pid_task();
    for (auto _ : state) {
        if (looplab::tuning_bench::floor_run(t) < 100) state.SkipWithError("the run did not give 100 rows");
    }
}
BENCHMARK(BM_PidRunHundredRowsFloor)->Unit(benchmark::kMicrosecond);

}  // namespace
