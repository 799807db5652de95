// Cost of one transient computation at the largest table: NT = 100 on a
// third-order object with delay under a PID law with a real differentiator.
#include <benchmark/benchmark.h>

#include <array>

#include "transient_text/akulshin_transient.h"

namespace {

using namespace looplab::transient_text;

struct FixedStep final : TransientExchange {
    float ask_step(float TR) override { return TR; }
    void say(std::string_view) override {}
};

void BM_AkulshinTransient(benchmark::State& state) {
    std::array<float, kDenominatorCapacity> A{1, 3, 3, 1}, AV{1, 4};
    std::array<float, kNumeratorCapacity> B{1}, BV{1};
    std::array<float, kMaxPoints> HY{}, HB{}, HE{};
    FixedStep exchange;
    for (auto _ : state) {
        float D = 1, DV = 1, DT = 0;
        const FinalValues f =
            akulshin_transient(100, 0.6f, A, AV, B, BV, 0.3f, 0.8f, 0.6f, 0, 3, 0, 1, 1.5f, 1.0f,
                               1.0f, 0.2f, D, DV, HY, HB, HE, DT, 3, 2, exchange);
        benchmark::DoNotOptimize(f);
        benchmark::DoNotOptimize(HY.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AkulshinTransient)->Unit(benchmark::kMicrosecond);

}  // namespace
