/*
 * Times step_response on two fixed objects, one of order 15 and one of order 3. Each benchmark
 * fills a StepData, calls form_working_numerator once outside the timed loop, then solves the same
 * data again on every pass. A last untimed call checks that the object was tabulated, so the time
 * of a refusal is not reported as a result.
 */
#include "step_response/step_calc.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <vector>

namespace {

using looplab::step_tf::StepData;

// A 15th-order object with simple roots spread over the left half plane,
// 500 instants, with initial values.
StepData object15() {
    // Coefficients by rising power of s, starting from the constant 1.
    std::vector<std::complex<double>> p{1.0};
    // Multiplies p by (s - r): each coefficient moves up one power and is also subtracted r times
    // in place. From {1}, r = -0.5 gives {0.5, 1}.
    auto mul = [&](std::complex<double> r) {
        std::vector<std::complex<double>> q(p.size() + 1, 0.0);
        for (std::size_t j = 0; j < p.size(); ++j) {
            q[j + 1] += p[j];
            q[j] -= r * p[j];
        }
        p = q;
    };
    for (int k = 0; k < 7; ++k) {
        // Angles run from 0.55 to 0.91 of pi, so the real parts stay negative; seven conjugate
        // pairs and the root -0.5 make 15.
        const std::complex<double> r = std::polar(1.0 + 0.1 * k, M_PI * (0.55 + 0.06 * k));
        mul(r);
        mul(std::conj(r));
    }
    mul(-0.5);
    StepData d;
    d.N = 15;
    // Conjugate roots leave only rounding in the imaginary parts, so they are dropped.
    for (int i = 0; i <= 15; ++i) d.a[i] = float(p[i].real());
    d.M = 2;
    d.b[0] = 1;
    d.b[1] = 0.5f;
    d.b[2] = 0.1f;
    d.K = 2;
    d.X0 = 1;
    d.TAU = 0.5f;
    d.NT = 500;
    d.T0 = 0;
    d.DT = 0.05f;
    d.initial_values = true;
    d.y0[0] = 0.5f;
    d.y0[1] = -0.2f;
    return d;
}

void BM_StepResponse(benchmark::State& state) {
    StepData d = object15();
    looplab::step_tf::form_working_numerator(d);
    for (auto _ : state) {
        const looplab::step_tf::StepResult r = looplab::step_tf::step_response(d);
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(d.H.data());
    }
    if (looplab::step_tf::step_response(d).kind != looplab::step_tf::StepStatus::Tabulated) state.SkipWithError("object refused");
}
BENCHMARK(BM_StepResponse)->Unit(benchmark::kMicrosecond);

// A third-order object with a real root and a complex pair, 500 instants:
// the single-precision path, where the exponentials of the table dominate.
void BM_StepResponseThirdOrder(benchmark::State& state) {
    StepData d;
    d.N = 3;  // (s+1)(s^2+2s+5)
    // Expanded, s^3 + 3s^2 + 7s + 5, stored from the constant up; the roots are -1 and -1 ± 2i.
    d.a[0] = 5;
    d.a[1] = 7;
    d.a[2] = 3;
    d.a[3] = 1;
    d.M = 1;
    d.b[0] = 3;
    d.b[1] = 2;
    d.K = 1.5f;
    d.X0 = 2;
    d.NT = 500;
    d.T0 = 0;
    d.DT = 0.02f;
    looplab::step_tf::form_working_numerator(d);
    for (auto _ : state) {
        const looplab::step_tf::StepResult r = looplab::step_tf::step_response(d);
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(d.H.data());
    }
    if (looplab::step_tf::step_response(d).kind != looplab::step_tf::StepStatus::Tabulated)
        state.SkipWithError("object refused");
}
BENCHMARK(BM_StepResponseThirdOrder)->Unit(benchmark::kMicrosecond);

}  // namespace
