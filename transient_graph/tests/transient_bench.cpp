// One transient run at the largest table, NT = 100, on a third-order object
// with delay under PID: the Real computation of trans_gr beside the float one
// of trans_tx on the same loop (the disturbance channel is the object).
#include <benchmark/benchmark.h>

#include <array>

#include "numerics/pi.h"
#include "transient_graph/transient.h"
#include "transient_shared/square_wave.h"
#include "transient_text/akulshin_transient.h"

namespace {

namespace tg = looplab::transient_graph;
namespace tt = looplab::transient_text;

// Both callbacks drop what they get, so the timing covers the computation and its calls to the
// output, not any display or storage of the lines.
struct Quiet final : tg::TransientOutput {
    void Line(std::string_view) override {}
    void Counter(int) override {}
};

void BM_ComputeTransient(benchmark::State& state) {
    tg::TransientInputs in;
    in.np = 100;
    tg::Channel& w = in.object;
    w.M = 0, w.N = 3;
    // The denominator is (s + 1)^3 = 1 + 3s + 3s^2 + s^3: degree N = 3 takes N + 1 = 4
    // coefficients, and M = 0 takes one in b.
    w.a[0] = 1, w.a[1] = 3, w.a[2] = 3, w.a[3] = 1;
    w.b[0] = 1;
    w.K = 1.5, w.TAU = 1.0;
    // w refers to in.object, so this copy has to come after its last field is set; a later change
    // to w would leave the two channels different.
    in.disturbance = w;
    // The same numbers stand in the two benchmarks below as FR = 0.6, K0 = 0.3, K1 = 0.8 and K2 =
    // 0.6; change them together or the times no longer compare.
    in.settings = {0.6, 0.3, 0.8, 0.6};
    in.d1 = in.d2 = 1;
    tg::Points Hz{}, Hv{};
    Quiet out;
    for (auto _ : state) {
        tg::Real DT;
        const tg::TransientFinals f = tg::ComputeTransient(in, Hz, Hv, DT, out);
        benchmark::DoNotOptimize(f);
        // The responses are otherwise unread; exposing the buffer and clobbering memory makes the
        // compiler keep the writes to it on each pass.
        benchmark::DoNotOptimize(Hz.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ComputeTransient)->Unit(benchmark::kMicrosecond);

// Its floor: the same loop through the same method in double, without checks
// and without rounding to Real.
void BM_ComputeTransientFloor(benchmark::State& state) {
    const std::array<double, 4> A{1, 3, 3, 1};
    const std::array<double, 1> B{1};
    std::array<double, 100> Hz{}, Hv{};
    looplab::transient_shared::SquareWaveInputs<double> m;
    m.A = A, m.B = B, m.AV = A, m.BV = B;
    m.N = m.NV = 3, m.M = m.MV = 0;
    m.KY = m.KV = 1.5, m.TAU = m.TAUV = 1.0;
    m.K0 = 0.3, m.K1 = 0.8, m.K2 = 0.6;
    m.FR = 0.6, m.points = 100;
    m.step_pi = looplab::numerics::kPi, m.rounding = 1e-9, m.largest = 1.7e38;
    m.arithmetic = looplab::transient_shared::Arithmetic::kQuotientFirst;
    for (auto _ : state) {
        // The two ones are the step heights, like d1 and d2 above; the third output is left empty.
        looplab::transient_shared::square_wave_floor<double>(m, 1, 1, {Hz, Hv, {}});
        benchmark::DoNotOptimize(Hz.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ComputeTransientFloor)->Unit(benchmark::kMicrosecond);

struct FixedStep final : tt::TransientExchange {
    // Accepts the proposed step unchanged, so the run never waits for an answer.
    float ask_step(float TR) override { return TR; }
    void say(std::string_view) override {}
};

void BM_AkulshinTransientSameLoop(benchmark::State& state) {
    std::array<float, tt::kDenominatorCapacity> A{1, 3, 3, 1};
    std::array<float, tt::kNumeratorCapacity> B{1};
    std::array<float, tt::kMaxPoints> HY{}, HB{}, HE{};
    FixedStep exchange;
    for (auto _ : state) {
        // Declared inside the loop so that each pass starts from heights of 1, whatever the call
        // does to them.
        float D = 1, DV = 1;
        // Unlike the other two benchmarks, this one rebuilds its inputs within the timed loop, so
        // that small cost is part of the result.
        looplab::transient_shared::SquareWaveInputs<float> in = tt::trans_tx_inputs(3, 1);
        in.A = A, in.AV = A, in.B = B, in.BV = B;
        in.K0 = 0.3f, in.K1 = 0.8f, in.K2 = 0.6f;
        in.M = 0, in.N = 3, in.MV = 0, in.NV = 3;
        in.KY = 1.5f, in.KV = 1.5f, in.TAU = 1.0f, in.TAUV = 1.0f;
        in.FR = 0.6f, in.points = 100;
        const tt::TransientRun f = tt::akulshin_transient(in, D, DV, HY, HB, HE, exchange);
        benchmark::DoNotOptimize(f);
        benchmark::DoNotOptimize(HY.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AkulshinTransientSameLoop)->Unit(benchmark::kMicrosecond);

}  // namespace
