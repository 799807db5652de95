// step_tf ends, refuses and writes the same with the processor's traps and
// flags and with only its own checks (as in a browser), on random answers
// heavy in numbers beyond the float range.
#include <gtest/gtest.h>

#include "platform/console/tests/support/both_ways.h"
#include "platform/dos/numeric_fault.h"
#include "platform/text/cp866.h"

namespace looplab::step_tf {
namespace {

using namespace looplab::console::testing;

// Answers on which a missing check once let the run go on where the traps
// end or refuse it.
const FoundAnswers kFound[] = {
        {"a root beyond the float range",
         "6 -7.20506 2 5 3 -3.64375 0 5 0 87113 9.2853e-39 3 6.25633e-33 -7.26496 -2.98164e+08 5 4 y -5.31996e-44 n 5 5 3 -2.77733e+36 2 Y 6 1 -9.78697e-44 9.73467e-33 5 Y y 5.92192e+38 6.41175e-23 -8.80156e-08 -8.8863e-23 4.19925e-36 -5.66659e-46 -6.12305e-11 n 8.37182e-39 Y 3 -2.89343 6 1.84127e+35 6.2175e+28 -4.55363e-36 4 0 3 Y 0.443208 y 6 0 -2.51714 0.000263281"},
};

TEST(StepTfFaultChecks, SameRunWithAndWithoutTraps) {
    if (!dos::hardware_fp_faults()) GTEST_SKIP() << "no traps to compare with";
    expect_same_both_ways("step_tf", kFound);
}

}  // namespace
}  // namespace looplab::step_tf
