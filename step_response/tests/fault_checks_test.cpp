// step_tf ends, refuses and writes the same with the processor's traps and
// flags and with only its own checks (as in a browser), on random answers
// heavy in numbers beyond the float range.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "platform/console/tests/support/both_ways.h"
#include "platform/dos/numeric_fault.h"
#include "platform/text/cp866.h"

namespace looplab::step_tf {
namespace {

using namespace looplab::console::testing;

// Answers on which a missing check once let the run go on where the traps
// end or refuse it.
const FoundAnswers kFound[] = {
        {"a root search that leaves the range and still ends with finite roots",
         "0 1 11 0.2 1e29 0 1 2 0.1 2 0.5 0.826 6 0.2 0.2 1 0 Y Y 31 0 0.2 0.5 Y n n"},
        {"a root beyond the float range",
         "6 -7.20506 2 5 3 -3.64375 0 5 0 87113 9.2853e-39 3 6.25633e-33 -7.26496 -2.98164e+08 5 4 y -5.31996e-44 n 5 5 3 -2.77733e+36 2 Y 6 1 -9.78697e-44 9.73467e-33 5 Y y 5.92192e+38 6.41175e-23 -8.80156e-08 -8.8863e-23 4.19925e-36 -5.66659e-46 -6.12305e-11 n 8.37182e-39 Y 3 -2.89343 6 1.84127e+35 6.2175e+28 -4.55363e-36 4 0 3 Y 0.443208 y 6 0 -2.51714 0.000263281"},
};

TEST(StepTfFaultChecks, SameRunWithAndWithoutTraps) {
    if (!dos::hardware_fp_faults()) GTEST_SKIP() << "no traps to compare with";
    expect_same_both_ways("step_tf", kFound);
}

// A coefficient of an extreme object: ordinary, or from far below to far
// above the float range's middle (the root search then meets values beyond
// the double range on the way).
std::string extreme(std::mt19937& g) {
    std::uniform_real_distribution<double> u(0, 1);
    char buf[32];
    const double sign = g() % 2 ? -1 : 1;
    if (u(g) < 0.5) std::snprintf(buf, sizeof buf, "%g", sign * (0.1 + 9.9 * u(g)));
    else std::snprintf(buf, sizeof buf, "%g", sign * (1 + 9 * u(g)) * std::pow(10.0, int(g() % 71) - 35));
    return buf;
}

// A whole dialog up to the root stage and past it: an object of degree 1..15
// with extreme coefficients, zero initial conditions, a short table, no
// print, no other data.
std::string extreme_object(std::mt19937& g) {
    std::string s;
    auto line = [&](const std::string& v) { s += v + "\n"; };
    const int m = int(g() % 4), n = 1 + int(g() % 15);
    line(std::to_string(m));
    for (int i = 0; i <= m; ++i) line(extreme(g));
    line(std::to_string(n));
    for (int i = 0; i <= n; ++i) line(extreme(g));
    line(extreme(g));                     // gain
    line(g() % 2 ? "0" : "0.5");          // delay
    line("Y");
    line("Y");                            // zero initial conditions
    line(std::to_string(2 + g() % 30));   // points
    line("0");
    line(g() % 2 ? "0.2" : "1e-3");       // step
    line("1");
    line("Y");
    line("n");
    line("n");
    return s;
}

TEST(StepTfFaultChecks, RootStageOfExtremeObjectsSameWithAndWithoutTraps) {
    if (!dos::hardware_fp_faults()) GTEST_SKIP() << "no traps to compare with";
    expect_same_both_ways("step_tf", {}, "", extreme_object);
}

}  // namespace
}  // namespace looplab::step_tf
