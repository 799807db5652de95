// The task's writing and the rows' reading of the exchange file.
#include "tuning_exchange/exchange.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/dos/numeric_fault.h"

namespace looplab::tuning_exchange {

std::string write_task(const Task& t) {
    std::string out;
    char buf[64];
    auto i = [&](int32_t v) {
        std::snprintf(buf, sizeof buf, "%d\r\n", int(v));
        out += buf;
    };
    auto g = [&](float v) {
        std::snprintf(buf, sizeof buf, "%g\r\n", double(v));
        out += buf;
    };
    i(t.VIBR);
    i(t.M);
    for (int32_t k = 0; k <= t.M && k < kCoefficients; ++k) g(t.b[k]);
    i(t.N);
    for (int32_t k = 0; k <= t.N && k < kCoefficients; ++k) g(t.a[k]);
    g(t.K);
    g(t.TAU);
    g(t.exponent_vibr);
    i(t.CONTR);
    if (carries_alfa(t.CONTR)) g(t.ALFA);
    g(t.W0);
    g(t.DELTA_W);
    i(t.N_W);
    return out;
}

int read_rows(std::string_view text, const std::array<float*, kRowValues>& columns) {
    const dos::FaultGuard quiet;  // an out-of-range number is refused, not trapped
    const std::string buf(text);   // strtof needs the terminator
    const char* p = buf.c_str();
    int count = 0;
    for (; count < kRows * kRowValues; ++count) {
        char* end = nullptr;
        const float v = std::strtof(p, &end);
        // A value the graph cannot place (not finite) ends the table like a
        // text that is no number at all.
        if (end == p || !std::isfinite(v)) break;
        columns[count % kRowValues][count / kRowValues] = v;
        p = end;
    }
    return count;
}

}  // namespace looplab::tuning_exchange
