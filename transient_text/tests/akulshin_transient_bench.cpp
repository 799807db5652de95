// Cost of one transient computation at the largest table: NT = 100 on a
// third-order object with delay under a PID law with a real differentiator,
// beside its floor: the same method without checks.
#include <benchmark/benchmark.h>

#include <array>

#include "transient_text/akulshin_transient.h"

namespace {

using namespace looplab::transient_text;

// Handing TR straight back makes the recommended step the DT of the run, so the benchmark needs no
// console and no input.
struct FixedStep final : TransientExchange {
    float ask_step(float TR) override { return TR; }
    void say(std::string_view) override {}
};

struct Case {
    std::array<float, kDenominatorCapacity> A{1, 3, 3, 1}, AV{1, 4};
    std::array<float, kNumeratorCapacity> B{1}, BV{1};
    // Code 3 is neither PI-D nor I-PD, so setpoint_action stays 0; code 2 selects the real
    // differentiator, which needs the non-zero K1 set below.
    looplab::transient_shared::SquareWaveInputs<float> in = trans_tx_inputs(3, 2);
    Case() {
        in.A = A, in.AV = AV, in.B = B, in.BV = BV;
        // With all three gains at 0 only HY would be computed, and the timing would miss HB and
        // HE.
        in.K0 = 0.3f, in.K1 = 0.8f, in.K2 = 0.6f;
        in.M = 0, in.N = 3, in.MV = 0, in.NV = 1;
        in.KY = 1.5f, in.KV = 1.0f, in.TAU = 1.0f, in.TAUV = 0.2f;
        // Harmonics k = 1 to 31 fall at k*0.6/7, about 0.086 to 2.66; points may not exceed
        // kMaxPoints, the length of the tables.
        in.FR = 0.6f, in.points = 100;
    }
};

void BM_AkulshinTransient(benchmark::State& state) {
    const Case c;
    std::array<float, kMaxPoints> HY{}, HB{}, HE{};
    FixedStep exchange;
    for (auto _ : state) {
        // Passed by reference and open to change, so each pass starts from fresh values.
        float D = 1, DV = 1;
        const TransientRun f = akulshin_transient(c.in, D, DV, HY, HB, HE, exchange);
        benchmark::DoNotOptimize(f);
        benchmark::DoNotOptimize(HY.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AkulshinTransient)->Unit(benchmark::kMicrosecond);

void BM_AkulshinTransientFloor(benchmark::State& state) {
    const Case c;
    std::array<float, kMaxPoints> HY{}, HB{}, HE{};
    for (auto _ : state) {
        // Steps of 1 and 1 match D and DV above, keeping the two timings comparable.
        looplab::transient_shared::square_wave_floor<float>(c.in, 1, 1, {HY, HB, HE});
        benchmark::DoNotOptimize(HY.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AkulshinTransientFloor)->Unit(benchmark::kMicrosecond);

}  // namespace
