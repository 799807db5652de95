// step_tf ends, refuses and writes the same with the processor's traps and
// flags and with only its own checks (as in a browser), on random answers
// heavy in numbers beyond the float range.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "platform/console/tests/support/both_ways.h"
#include "platform/dos/numeric_fault.h"
#include "platform/text/cp866.h"

namespace looplab::step_tf {
namespace {

using namespace looplab::console::testing;

// Answers (blank-separated lines) on which a missing check once let the
// run go on where the traps end or refuse it.
struct Found {
    const char* what;
    const char* answers;
};
const Found kFound[] = {
        {"a root beyond the float range",
         "6 -7.20506 2 5 3 -3.64375 0 5 0 87113 9.2853e-39 3 6.25633e-33 -7.26496 -2.98164e+08 5 4 y -5.31996e-44 n 5 5 3 -2.77733e+36 2 Y 6 1 -9.78697e-44 9.73467e-33 5 Y y 5.92192e+38 6.41175e-23 -8.80156e-08 -8.8863e-23 4.19925e-36 -5.66659e-46 -6.12305e-11 n 8.37182e-39 Y 3 -2.89343 6 1.84127e+35 6.2175e+28 -4.55363e-36 4 0 3 Y 0.443208 y 6 0 -2.51714 0.000263281"},
};

std::string lines(const char* blank_separated) {
    std::string s(blank_separated);
    for (char& c : s)
        if (c == ' ') c = '\n';
    return s + '\n';
}

TEST(StepTfFaultChecks, SameRunWithAndWithoutTraps) {
    if (!dos::hardware_fp_faults()) GTEST_SKIP() << "no traps to compare with";
    const char* bin = std::getenv("LOOPLAB_BIN_DIR");
    const std::string exe = std::string(bin && *bin ? bin : LOOPLAB_BIN_DIR) + "/step_tf";
    const int cases = std::getenv("LOOPLAB_FAULT_CASES") ? std::atoi(std::getenv("LOOPLAB_FAULT_CASES")) : 150;
    std::mt19937 g(std::getenv("LOOPLAB_FAULT_SEED") ? unsigned(std::atoi(std::getenv("LOOPLAB_FAULT_SEED"))) : 3u);
    int differ = 0;
    for (const Found& f : kFound) {
        const ConsoleRun trapped = run_console(exe, lines(f.answers), false),
                         checked = run_console(exe, lines(f.answers), true);
        EXPECT_EQ(trapped, checked) << f.what << ": with traps " << trapped.status << " " << trapped.err
                                    << ", checks only " << checked.status << " " << checked.err;
    }
    for (int i = 0; i < cases; ++i) {
        const std::string answers = random_answers(g, 10 + int(g() % 50));
        const ConsoleRun trapped = run_console(exe, answers, false), checked = run_console(exe, answers, true);
        if (trapped == checked) continue;
        if (++differ <= 3)
            ADD_FAILURE() << "answers:\n" << answers << "with traps " << trapped.status << ": " << trapped.err
                          << "\nchecks only " << checked.status << ": " << checked.err;
    }
    EXPECT_EQ(differ, 0);
}

}  // namespace
}  // namespace looplab::step_tf
