// ComputeExtendedResponse over 100 points of a sixth-order object with delay.
#include <benchmark/benchmark.h>

#include "frequency_response/response.h"

namespace {

using namespace looplab::freq;

void BM_ExtendedResponse100(benchmark::State& state) {
    TransferFunction tf = DefaultObject();
    tf.M = 2;
    tf.N = 6;
    const double a[] = {1, 6, 15, 20, 15, 6, 1};
    for (int k = 0; k <= 6; ++k) tf.a[std::size_t(k)] = a[k];
    tf.b[1] = 0.5;
    tf.b[2] = 0.1;
    tf.TAU = 0.8;
    CalculationParameters p = DefaultParameters(0.15);
    p.PointCount = 100;
    p.FrequencyStep = 0.05;
    FrequencyResponse r;
    for (auto _ : state) {
        ComputeExtendedResponse(tf, p, r);
        benchmark::DoNotOptimize(r.Amplitude[100]);
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_ExtendedResponse100);

}  // namespace
