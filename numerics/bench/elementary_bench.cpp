// The elementary functions against the C library's, on the arguments the
// programs meet (a few units to a few hundred; float and double).
#include "numerics/elementary.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// Times each function of looplab::numerics beside its C library counterpart on identical input.
// PAIR and SIN_COS_PAIR turn one line into two registered benchmarks, whose lambdas go to run. It
// asks arguments for a table before timing starts, then applies the lambda to the whole table in
// each iteration. The fixed seed gives both halves of a pair the same values, so their times can
// be compared.
template <class T>
std::vector<T> arguments(T lo, T hi) {
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> d{double(lo), double(hi)};
    std::vector<T> v(1024);
    // Values are drawn in double and then narrowed, so a float table can round up to hi itself.
    for (T& x : v) x = T(d(rng));
    return v;
}

template <class T, class F>
void run(benchmark::State& state, F f, T lo, T hi) {
    const std::vector<T> args = arguments<T>(lo, hi);
    for (auto _ : state) {
        // The sum uses every result, and DoNotOptimize keeps the compiler from dropping the loop
        // as dead code. The addition is timed too, equally on both sides.
        T sum = 0;
        for (T x : args) sum += f(x);
        benchmark::DoNotOptimize(sum);
    }
    // Counts calls, not passes: 1000 iterations over 1024 arguments report 1024000 items.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(args.size()));
}

namespace n = looplab::numerics;

// ours and theirs are expressions pasted into a lambda, so they must call their argument x. name
// becomes part of two function names and has to be unique.
#define PAIR(name, T, ours, theirs, lo, hi)                                                     \
    void BM_##name##_ours(benchmark::State& s) { run<T>(s, [](T x) { return ours; }, lo, hi); } \
    void BM_##name##_library(benchmark::State& s) { run<T>(s, [](T x) { return theirs; }, lo, hi); } \
    BENCHMARK(BM_##name##_ours);                                                                \
    BENCHMARK(BM_##name##_library);

// Draws are uniform, so wide ranges lean to their top: about 90% of sin_double_large lies above
// 1e11.
PAIR(sin_double, double, n::sin(x), std::sin(x), -10.0, 10.0)
PAIR(cos_double, double, n::cos(x), std::cos(x), -10.0, 10.0)
PAIR(sin_double_large, double, n::sin(x), std::sin(x), 1e6, 1e12)
PAIR(exp_double, double, n::exp(x), std::exp(x), -50.0, 50.0)
PAIR(log_double, double, n::log(x), std::log(x), 1e-5, 1e5)
PAIR(pow_double, double, n::pow(x, 7.0), std::pow(x, 7.0), 0.1, 10.0)
PAIR(atan_double, double, n::atan(x), std::atan(x), -20.0, 20.0)
PAIR(hypot_double, double, n::hypot(x, 0.7 * x + 1), std::hypot(x, 0.7 * x + 1), -20.0, 20.0)
PAIR(sin_float, float, n::sin(x), std::sin(x), -10.0f, 10.0f)
PAIR(cos_float, float, n::cos(x), std::cos(x), -10.0f, 10.0f)
PAIR(exp_float, float, n::exp(x), std::exp(x), -50.0f, 50.0f)
// Decaying terms: results down to the subnormals, and below them.
PAIR(exp_float_decay, float, n::exp(x), std::exp(x), -100.0f, 0.0f)
PAIR(exp_float_subnormal, float, n::exp(x), std::exp(x), -103.0f, -88.0f)
PAIR(exp_float_far, float, n::exp(x), std::exp(x), -1000.0f, -104.0f)
PAIR(exp_double_decay, double, n::exp(x), std::exp(x), -745.0, 0.0)

// Both of one argument at once (the float runs' call).
#define SIN_COS_PAIR(name, T, library, lo, hi)                                                              \
    void BM_##name##_ours(benchmark::State& s) {                                                            \
        run<T>(s, [](T x) { T a, b; n::sin_cos(x, a, b); return a + b; }, lo, hi);                          \
    }                                                                                                       \
    void BM_##name##_library(benchmark::State& s) {                                                         \
        run<T>(s, [](T x) { T a, b; library(x, &a, &b); return a + b; }, lo, hi);                           \
    }                                                                                                       \
    BENCHMARK(BM_##name##_ours);                                                                            \
    BENCHMARK(BM_##name##_library);

SIN_COS_PAIR(sin_cos_double, double, ::sincos, -10.0, 10.0)
SIN_COS_PAIR(sin_cos_float, float, ::sincosf, -10.0f, 10.0f)

}  // namespace

