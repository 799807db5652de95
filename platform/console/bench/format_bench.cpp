// How long the fixed-format writer takes for one value in F, E and G forms,
// alone in its statement and as one of the five columns of a table row.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "platform/console/console.h"

namespace {

using looplab::console::format;
using looplab::console::Item;

// Values of the size the tables print: a spread of magnitudes and signs.
const std::vector<double>& values() {
    static const std::vector<double> v = [] {
        std::mt19937_64 rng(16);
        std::uniform_real_distribution<double> mant(-1.0, 1.0);
        std::uniform_int_distribution<int> exp10(-4, 5);
        std::vector<double> out(1024);
        for (double& x : out) x = float(mant(rng) * std::pow(10.0, exp10(rng)));
        return out;
    }();
    return v;
}

void OneValue(benchmark::State& state, const char* fmt) {
    const auto& v = values();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(format(fmt, {v[i++ & 1023]}));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(OneValue, F, "(F12.5)");
BENCHMARK_CAPTURE(OneValue, E, "(E14.6)");
BENCHMARK_CAPTURE(OneValue, G, "(G14.6)");

void TableRow(benchmark::State& state, const char* fmt) {
    const auto& v = values();
    std::size_t i = 0;
    for (auto _ : state) {
        const Item row[] = {v[i & 1023], v[(i + 1) & 1023], v[(i + 2) & 1023], v[(i + 3) & 1023],
                            v[(i + 4) & 1023]};
        i += 5;
        benchmark::DoNotOptimize(format(fmt, row));
    }
    state.SetItemsProcessed(state.iterations() * 5);
}
BENCHMARK_CAPTURE(TableRow, F, "(1X,5F12.5)");
BENCHMARK_CAPTURE(TableRow, E, "(1X,5E14.6)");
BENCHMARK_CAPTURE(TableRow, G, "(1X,5G14.6)");

void ListLine(benchmark::State& state) {
    const auto& v = values();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(looplab::console::list_line({v[i++ & 1023]}));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ListLine);

}  // namespace
