/*
 * Times the root finder, in microseconds, at degrees 8 and 36 on polynomials with roots near the
 * unit circle.
 */
#include "numerics/polynomial_roots.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <vector>

namespace {

// A real polynomial whose roots lie evenly round a circle of radius 0.9..1.1.
std::vector<float> circle_polynomial(int degree) {
    std::vector<std::complex<double>> p{1.0};
    for (int k = 0; k < degree; ++k) {
        // Neighbouring k share k / 2 and differ in sign, giving conjugate pairs: degree 8 starts
        // at +20 and -20 degrees. An odd degree ends with the unpaired root -1.
        const double angle = M_PI * (2 * (k / 2) + 1) / (degree + 1) * (k % 2 ? -1 : 1);
        const std::complex<double> r =
            degree % 2 && k == degree - 1 ? -1.0 : std::polar(0.9 + 0.2 * (k / 2) / degree, angle);
        std::vector<std::complex<double>> q(p.size() + 1, 0.0);
        for (std::size_t i = 0; i < p.size(); ++i) {
            // Multiplies by (z - r), lowest power first, the order polynomial_roots expects.
            q[i + 1] += p[i];
            q[i] -= r * p[i];
        }
        p = q;
    }
    std::vector<float> a;
    for (const auto& c : p) a.push_back(float(c.real()));
    return a;
}

void BM_PolynomialRoots(benchmark::State& state) {
    const int degree = int(state.range(0));
    std::vector<float> a = circle_polynomial(degree);
    std::vector<float> work(a.size()), re(degree), im(degree);
    for (auto _ : state) {
        // The finder restores a on return, so every iteration solves the same polynomial.
        const int32_t ier = looplab::numerics::polynomial_roots(a, work, degree, re, im);
        benchmark::DoNotOptimize(ier);
        benchmark::DoNotOptimize(re.data());
    }
}
BENCHMARK(BM_PolynomialRoots)->Arg(8)->Arg(36)->Unit(benchmark::kMicrosecond);

}  // namespace
