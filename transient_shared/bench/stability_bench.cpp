// The stability verdict on loops of the kinds the programs judge: the
// classroom loops with and without delay, a long delay, a high gain with
// delay, and a disturbance channel with a multiple pole.
#include <benchmark/benchmark.h>

#include <vector>

#include "control_law/control_law.h"
#include "transient_shared/stability.h"

namespace {

namespace ts = looplab::transient_shared;

ts::Loop loop(std::vector<double> A, double KY, double TAU, double K0, double K1, double K2, double lag = 0,
              int action = 0) {
    ts::Loop L;
    L.object.a = A, L.object.b = {1}, L.disturbance.a = A, L.disturbance.b = {1};
    L.object.K = L.disturbance.K = KY, L.object.TAU = L.disturbance.TAU = TAU;
    L.K0 = K0, L.K1 = K1, L.K2 = K2, L.lag = lag, L.setpoint_action = action;
    return L;
}

const ts::Loop& case_loop(int which) {
    static const ts::Loop loops[] = {
        // trans_gr's default loop: I-PD on 1.5e^(-0.5s)/(s^2 + 2.5s + 1).
        loop({1, 2.5, 1}, 1.5, 0.5, 2.7, 2.3, 0.27, 0, looplab::control_law::kI_PD),
        // PID on a third-order lag with delay.
        loop({1, 3, 3, 1}, 1.5, 1, 0.3, 0.8, 0.6),
        // PID with a real differentiator, no delay.
        loop({1, 3, 3, 1}, 1, 0, 0.3, 0.8, 0.6, 0.09375),
        // PI on a first-order lag with a delay of 1000.
        loop({1, 1}, 1, 1000, 0.0005, 0.4, 0),
        // P from high gain on e^(-0.5s)/(s + 1).
        loop({1, 1}, 1, 0.5, 0, 2e5, 0),
    };
    return loops[which];
}

void BM_ClosedLoopStability(benchmark::State& state) {
    const ts::Loop& L = case_loop(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(ts::closed_loop_stability(L));
}
BENCHMARK(BM_ClosedLoopStability)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// A disturbance channel (s - 1)^9 over a loop that shares one of its roots.
void BM_DisturbanceRunsAway(benchmark::State& state) {
    ts::Loop L = loop({-1, 1}, 1, 0, 1, 2, 0);
    std::vector<double> AV{1};
    for (int k = 0; k < 9; ++k) {
        std::vector<double> next(AV.size() + 1, 0.0);
        for (std::size_t i = 0; i < AV.size(); ++i) next[i + 1] += AV[i], next[i] -= AV[i];
        AV = next;
    }
    L.disturbance.a = AV;
    for (auto _ : state) benchmark::DoNotOptimize(ts::disturbance_runs_away(L));
}
BENCHMARK(BM_DisturbanceRunsAway)->Unit(benchmark::kMicrosecond);

}  // namespace
