// trans_tx ends, refuses and writes the same with the processor's traps and
// flags and with only its own checks (as in a browser), on random answers
// heavy in numbers beyond the float range.
#include <gtest/gtest.h>

#include "platform/console/tests/support/both_ways.h"
#include "platform/dos/numeric_fault.h"
#include "platform/text/cp866.h"

namespace looplab::transient_text {
namespace {

using namespace looplab::console::testing;

// Answers on which a missing check once let the run go on where the traps
// end or refuse it.
const FoundAnswers kFound[] = {
        {"a denominator beyond the range that the division hides",
         "Ан АУ -8.79923 -1.37461 -7.9898e-44 -4.33759 2.5737 9.55503 -9.10786 0 -3.15727e+30 6 3.78696e-28 Y Y 2 -3.5744 5.76671 0 8.52193e+17 2 8.45217 3 0.00668159 9.46295e+38 5 1 -5.56968 3 2.90596 6 -9.25037e-20 -0.149599"},
        {"a harmonic sum beyond the range where there is no final value",
         "Ан АУ 4.68383e+25 0.415994 2 8.90996 5 -4.99152 3 -7.31083 0 2.70864 0 1 0 4 2 0 -7.26201 1 5.96817e+37 0 -6.95976e-17 5 6 5 3 Y -0.515607 0 0 4 6.57803 3 3 8.80104 -6.70962e+24 4.88573e-45 1.96604e-10 3.83362e+15 1.58347e+26 7.6083 4"},
        {"a stability bound beyond double's range",
         "Ан АУ 3 3.8098 4 -2.38578e-32 2 1.12185 1 1 -3.49809e-25 6.96508e-07 3 -7.2557e-12 -1.45116e+37 5 Y -7.9017e-06 8.88198e+29 4 7.52527 4 -1.38512 y 1 -6.82118e+20 -8.48981e-28 -2.11128 -6.19954 y -1.78761e+40 -9.18372e+13 -6.2052e-42 4.4878 -6.5804e+16 1 -3.48465 1.31536 -6.75064e+31 7.35848e+11 2 4.02634 6 3 1 1 4"},
};

TEST(TransTxFaultChecks, SameRunWithAndWithoutTraps) {
    if (!dos::hardware_fp_faults()) GTEST_SKIP() << "no traps to compare with";
    // The two title lines, then answers.
    expect_same_both_ways("trans_tx", kFound, "Ан\nАУ\n");
}

}  // namespace
}  // namespace looplab::transient_text
