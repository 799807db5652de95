// The shared decimal rounding: correctly rounded digits, exact ties away
// from zero (recognised from the binary value), the extremes of double.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/dos/decimal.h"

namespace {

namespace dos = looplab::dos;
using Limits = std::numeric_limits<double>;

TEST(DecimalRounding, SignificantDigits) {
    struct Case {
        double v;
        int n;
        const char* digits;
        int x;
    } cases[] = {
        {0.125, 2, "13", -1},             // a tie below the point: away from zero
        {-0.125, 2, "13", -1},
        {0.375, 2, "38", -1},             // a tie that even rounding also takes up
        {0.15, 1, "1", -1},               // 0.1499999999999999944: no tie
        {125.0, 2, "13", 2},              // a tie above the point (5 divides the value)
        {250.0, 1, "3", 2},
        {2.5e22, 1, "2", 22},             // not exact in binary: below the half
        {8.5, 1, "9", 0},
        {9.5, 1, "1", 1},                 // the carry makes a new leading digit
        {99.5, 2, "10", 2},
        {9.999999999996, 11, "10000000000", 1},
        {1e23, 1, "1", 23},               // the double just below 10^23
        {1e23, 17, "99999999999999992", 22},
        {0.1, 25, "1000000000000000055511151", -1},
        {Limits::denorm_min(), 3, "494", -324},
        {Limits::min(), 6, "222507", -308},
        {Limits::max(), 6, "179769", 308},
        // 2^-80 has 56 significant digits ending in 5: a tie at 55, and the
        // digits of a precision beyond the stack buffer.
        {std::ldexp(1.0, -80), 55, "8271806125530276748714086920699628535658121109008789063", -25},
        {std::ldexp(1.0, -80), 70, "8271806125530276748714086920699628535658121109008789062500000000000000", -25},
    };
    for (const auto& c : cases) {
        std::string digits;
        int x = 0;
        dos::round_significant(c.v, c.n, digits, x);
        EXPECT_EQ(digits, c.digits) << c.v << " to " << c.n;
        EXPECT_EQ(x, c.x) << c.v << " to " << c.n;
    }
}

TEST(DecimalRounding, FixedDecimals) {
    struct Case {
        double v;
        int d, max_significant;
        const char* text;
    } cases[] = {
        {0.125, 2, 0, "0.13"},
        {-0.125, 2, 0, "-0.13"},
        {2.675, 2, 0, "2.67"},            // the binary value lies below the half
        {0.5, 0, 0, "1"},                 // no point without decimals
        {-2.5, 0, 0, "-3"},
        {9.5, 0, 0, "10"},                // the carry adds a digit on top
        {0.0625, 3, 0, "0.063"},
        {0.005, 2, 0, "0.01"},            // above the half in binary
        {0.004, 2, 0, "0.00"},
        {-0.004, 2, 0, "0.00"},           // shown as zero: no minus
        {-0.0, 3, 0, "0.000"},
        {0.0, 0, 0, "0"},
        {2251799813685248.5, 0, 0, "2251799813685249"},  // a tie at 2^51
        {1e22, 0, 0, "10000000000000000000000"},
        {Limits::denorm_min(), 5, 0, "0.00000"},
        {0.1, 30, 0, "0.100000000000000005551115123126"},
        {std::ldexp(1.0, -80), 79, 0,
         "0.0000000000000000000000008271806125530276748714086920699628535658121109008789063"},
        // At most 12 significant digits taken, zeros in the places below.
        {123.456, 10, 12, "123.4560000000"},
        {1.0 / 3.0, 15, 12, "0.333333333333000"},
        {549755813886.5, 1, 12, "549755813887.0"},  // a tie at the twelfth digit
        {99999999999.96, 1, 12, "100000000000.0"},  // the carry adds a digit
        {1234567890123456.0, 2, 12, "1234567890120000.00"},
        {0.0004, 3, 12, "0.000"},         // the decimals bind before the digits
        {-0.03125, 1, 12, "0.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dos::round_fixed(c.v, c.d, c.max_significant), c.text)
            << c.v << " with " << c.d << " decimals, " << c.max_significant << " digits";
}

}  // namespace
