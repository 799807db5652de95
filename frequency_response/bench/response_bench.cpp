// ComputeExtendedResponse over 100 points of a sixth-order object with delay,
// beside its floor: the same arithmetic in double, without checks.
#include <benchmark/benchmark.h>

#include "frequency_response/response.h"

namespace {

using namespace looplab::freq;

// The denominator is (s + 1)^6 written out, so its coefficients are the binomials 1, 6, 15, 20,
// 15, 6, 1. b[0] stays as DefaultObject gives it.
struct Case {
    TransferFunction tf = DefaultObject();
    CalculationParameters p = DefaultParameters(0.15);
    Case() {
        tf.M = 2;
        tf.N = 6;
        const double a[] = {1, 6, 15, 20, 15, 6, 1};
        for (int k = 0; k <= 6; ++k) tf.a[std::size_t(k)] = a[k];
        tf.b[1] = 0.5;
        tf.b[2] = 0.1;
        tf.TAU = 0.8;
        p.PointCount = 100;
        p.FrequencyStep = 0.05;
    }
};

void BM_ExtendedResponse100(benchmark::State& state) {
    Case c;
    FrequencyResponse r;
    for (auto _ : state) {
        ComputeExtendedResponse(c.tf, c.p, r);
        benchmark::DoNotOptimize(r.Amplitude[100]);
    }
    // Counts points, 100 for each iteration, so the rate is per point and compares directly with
    // the floor's.
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_ExtendedResponse100);

void BM_ExtendedResponse100Floor(benchmark::State& state) {
    Case c;
    // Applied once, before the timed loop, so its cost stays out of the floor's figure.
    ApplyStartFrequencyRule(c.tf, c.p);
    for (auto _ : state) benchmark::DoNotOptimize(ExtendedResponseFloor(c.tf, c.p));
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_ExtendedResponse100Floor);

}  // namespace
