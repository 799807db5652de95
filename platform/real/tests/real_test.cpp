/*
 * Checks Real's image bytes, rounding, range limits, faults, functions and decimal conversions.
 * Tables give expected results for chosen inputs, while loops over random or systematically built
 * values compare two ways of computing the same thing. The random generators have constant seeds.
 * Faults are watched in two ways: under a FaultGuard the operation returns and the guard is asked,
 * and in the death tests a child process must end with the expected exit code.
 */
#include "platform/real/real.h"

#include <gtest/gtest.h>

#include "platform/dos/dos.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>

namespace looplab::real {
namespace {
using dos::FaultGuard;

// Writes the bytes in storage order, exponent first, as two upper-case digits each with a blank
// between, to match the strings in the tables.
std::string hex(const Image& b) {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (uint8_t x : b) {
        if (!s.empty()) s.push_back(' ');
        s.push_back(digits[x >> 4]);
        s.push_back(digits[x & 15]);
    }
    return s;
}

struct ImageCase {
    double value;
    const char* image;  // byte 0 first
};

TEST(RealImage, KnownValuesAndBack) {
    const ImageCase cases[] = {
        {0.0, "00 00 00 00 00 00"},
        {1.0, "81 00 00 00 00 00"},
        {-1.0, "81 00 00 00 00 80"},
        {0.5, "80 00 00 00 00 00"},
        {-2.5, "82 00 00 00 00 A0"},
        {2.8, "82 33 33 33 33 33"},
        {0.15, "7E 9A 99 99 99 19"},
        {1.5, "81 00 00 00 00 40"},
        {100.0, "87 00 00 00 00 48"},
        {std::ldexp(1.0, -128), "01 00 00 00 00 00"},
        {std::ldexp(double((uint64_t(1) << 40) - 1), 87), "FF FF FF FF FF 7F"},
        {-std::ldexp(double((uint64_t(1) << 40) - 1), 87), "FF FF FF FF FF FF"},
    };
    for (const auto& c : cases) {
        const Real r(c.value);
        EXPECT_EQ(hex(r.image()), c.image) << c.value;
        // Compared with r and not with c.value, because 2.8 and 0.15 have no exact Real.
        EXPECT_EQ(Real::from_image(r.image()), r) << c.value;
    }
    // The largest Real has all 40 significant bits set: (2^40 - 1) * 2^87.
    EXPECT_EQ(Real::max(), Real(std::ldexp(double((uint64_t(1) << 40) - 1), 87)));
    EXPECT_EQ(Real::min_positive().value(), std::ldexp(1.0, -128));
}

TEST(RealImage, EveryImageSurvivesTheRoundTrip) {
    std::mt19937_64 gen(42);
    for (int i = 0; i < 20000; ++i) {
        Image b;
        uint64_t bits = gen();
        // Uses up 48 of the 64 random bits, the lowest byte first.
        for (auto& x : b) x = uint8_t(bits), bits >>= 8;
        // Such an image reads as zero, whose own image is six zero bytes, so the bytes would not
        // come back as they were.
        if (b[0] == 0) continue;  // exponent 0 is zero whatever the other bytes hold
        const Real r = Real::from_image(b);
        ASSERT_EQ(r.image(), b) << hex(b);
        ASSERT_EQ(Real(r.value()), r);  // already exact: the constructor keeps it
    }
    EXPECT_EQ(Real::from_image({0, 1, 2, 3, 4, 5}), Real(0));
}

// Reals between 1 and 2 lie 2u apart, so odd multiples of u are ties. 1 + u sits between 1 and 1 +
// 2u and goes down; 1 + 3u sits between 1 + 2u and 1 + 4u and goes up, in both cases to the
// neighbour whose last bit is 0.
TEST(RealRounding, At40SignificantBits) {
    const double u = std::ldexp(1.0, -40);  // half an ulp at 1
    struct Case {
        double in, out;
    } cases[] = {
        {1 + u, 1},                        // a tie goes to the even neighbour
        {1 + 3 * u, 1 + 4 * u},            // ... here upwards
        {1 + u + std::ldexp(1.0, -52), 1 + 2 * u},  // above the tie
        {1 + u - std::ldexp(1.0, -52), 1},
        {-(1 + 3 * u), -(1 + 4 * u)},      // symmetric for negatives
        {0.1, 0.1000000000000227373675443232059478759765625},
    };
    for (const auto& c : cases) EXPECT_EQ(Real(c.in).value(), c.out) << c.in;

    // Every operation rounds its exact double result.
    const Real one_ulp = Real(1 + 2 * u);
    // 1 + u is exact in double, so the tie is resolved by the rounding to 40 bits alone.
    EXPECT_EQ((Real(1) + Real(u)).value(), 1.0);
    // The exact square is 1 + 4u + 4u^2; the last term, 2^-78, is far too small to survive.
    EXPECT_EQ((one_ulp * one_ulp).value(), 1 + 4 * u);
    EXPECT_EQ((Real(1) / Real(3)).value(), Real(1.0 / 3.0).value());
    // Guards against a quotient left in double precision, which the line above would not
    // distinguish if the constructor did not round either.
    EXPECT_NE((Real(1) / Real(3)).value(), 1.0 / 3.0);
}

// The rounding on the bits agrees with rounding the scaled significand to
// an integer, ties to even, over the whole range and at the ties.
TEST(RealRounding, OnTheBitsAsByTheSignificand) {
    // Works the rounding out separately from the code under test: scale to a 40-bit integer,
    // round, scale back. It makes no range check, so the inputs must stay away from the ends of
    // the range.
    auto reference = [](double x) {
        int e = 0;
        std::frexp(x, &e);
        return std::ldexp(std::nearbyint(std::ldexp(x, 40 - e)), e - 40);
    };
    std::mt19937_64 rng(7);
    // Together with a significand from 1 up to 2 this keeps |x| at least 2^-127 and below 2^126,
    // where round_to_real takes its inline way.
    std::uniform_real_distribution<double> exponent(-127, 125);
    for (int i = 0; i < 2000000; ++i) {
        // 52 random bits fill the whole fraction of a double, including the 13 bits that the
        // rounding drops.
        double x = std::ldexp(1 + double(rng() >> 12) / double(uint64_t(1) << 52), int(exponent(rng)));
        if (i % 3 == 0) {
            // Exactly on a tie, or one double either side of it.
            uint64_t bits = std::bit_cast<uint64_t>(x) & ~uint64_t(0x1FFF);
            // With the 13 dropped bits cleared, 0x1000 is exactly half of the last kept place.
            // Where i % 9 is 0 the bits become 0x1001, just above the tie; where it is 3 they
            // become 0xFFF, just below; where it is 6 they stay on it.
            bits |= 0x1000 + (i % 9 == 0 ? 1 : 0) - (i % 9 == 3 ? 1 : 0);
            x = std::bit_cast<double>(bits);
        }
        if (i % 2) x = -x;
        ASSERT_EQ(Real(x).value(), reference(x)) << std::hexfloat << x;
    }
}

// The inline rounding against the checked way it leaves the rare values
// to, on both sides of the range's ends and on every exponent between: at a
// tie, either side of one, on a carry into the next binade, both signs.
TEST(RealRounding, InlineAsTheCheckedWay) {
    // Patterns for the 13 dropped bits and the two lowest kept ones. 0x1000 is a tie with an even
    // last kept bit, which goes down; 0x3000 is a tie with an odd one, which goes up.
    const uint64_t low[] = {0, 1, 0xFFF, 0x1000, 0x1001, 0x2FFF, 0x3000, 0x3001, 0x1FFF, 0x2000};
    // The biased exponents 880 to 1160 reach past both ends of 895..1148, the span of the inline
    // way. The high part with all bits set makes a rounding up carry through the whole fraction
    // into the exponent.
    for (uint64_t sign = 0; sign < 2; ++sign)
        for (uint64_t e = 880; e <= 1160; ++e)
            for (uint64_t high : {uint64_t(0), uint64_t(0xFFFFFFFFFFu) << 13, uint64_t(0x5555555555u) << 13})
                for (uint64_t l : low) {
                    const double x = std::bit_cast<double>((sign << 63) | (e << 52) | ((high | l) & ((uint64_t(1) << 52) - 1)));
                    FaultGuard inline_way(dos::InCodeOnly{});
                    const Real a = round_to_real(x);
                    const bool a_faulted = inline_way.faulted();
                    // Without this a fault from the inline way would still be set and be counted
                    // for the checked way too.
                    inline_way.clear();
                    const Real b = round_to_real_rare(x);
                    ASSERT_EQ(a_faulted, inline_way.faulted()) << std::hexfloat << x;
                    // Compares bits, since == would take -0.0 and +0.0 for the same value.
                    ASSERT_EQ(std::bit_cast<uint64_t>(a.value()), std::bit_cast<uint64_t>(b.value())) << std::hexfloat << x;
                }
}

TEST(RealFunctions, SinCosGivesTheValuesOfSinAndCos) {
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> angle(-400, 400);
    for (int i = 0; i < 20000; ++i) {
        // The angle is rounded to a Real here, once, so that all three functions get the same
        // argument.
        const Real x = angle(rng);
        Real s, c;
        sin_cos(x, s, c);
        // Exact equality, not closeness: callers may replace the two separate calls by the joint
        // one without changing a digit.
        ASSERT_EQ(s, sin(x)) << x.value();
        ASSERT_EQ(c, cos(x)) << x.value();
    }
}

TEST(RealRange, LimitsUnderflowAndRoundingOntoTheLargest) {
    const double max = Real::max().value();
    // Reals next to the largest are 2^87 apart. The excess here is about 2^82, well under half of
    // that, so the range must be judged after rounding and not before.
    EXPECT_EQ(Real(max * (1 + std::ldexp(1.0, -45))), Real::max());  // rounds down onto it
    EXPECT_EQ(Real(-max), -Real::max());
    const double min = Real::min_positive().value();
    // The shortfall is 2^-173, while Reals rounded to 40 bits just below 2^-128 would be 2^-168
    // apart, so the nearest one is 2^-128 itself.
    EXPECT_EQ(Real(min * (1 - std::ldexp(1.0, -45))), Real::min_positive());  // rounds up onto it
    // 2^-129 needs no rounding at 40 bits and is still below the range, so it becomes zero and is
    // not lifted to the smallest Real.
    EXPECT_EQ(Real::min_positive() / Real(2), Real(0));
    EXPECT_EQ(Real(1e-40), Real(0));
    EXPECT_EQ(Real(-1e-40).image(), Image{});  // no negative zero
    EXPECT_EQ((-Real(0)).image(), Image{});
}

// EXPECT_EXIT runs each statement in a child process, so ending the program there does not end the
// tests. It checks both the exit code and the message on standard error.
TEST(RealFaultsDeathTest, EndTheProgramWithTheRunTimeError) {
    EXPECT_EXIT(Real::max() * Real(2), testing::ExitedWithCode(205), "Run-time error 205");
    EXPECT_EXIT(Real(1e39), testing::ExitedWithCode(205), "Run-time error 205");
    EXPECT_EXIT(Real(1) / Real(0), testing::ExitedWithCode(200), "Run-time error 200");
    // 89 passes exp's test of the argument; e^89 is about 4.5e38, and the fault comes from
    // rounding the result. The 1000 below is stopped before the double exponential is computed.
    EXPECT_EXIT(exp(Real(89)), testing::ExitedWithCode(205), "Run-time error 205");
    EXPECT_EXIT(exp(Real(1000)), testing::ExitedWithCode(205), "Run-time error 205");
    EXPECT_EXIT(ln(Real(0)), testing::ExitedWithCode(207), "Run-time error 207");
    EXPECT_EXIT(sqrt(Real(-1)), testing::ExitedWithCode(207), "Run-time error 207");
    EXPECT_EXIT(round(Real(3e9)), testing::ExitedWithCode(207), "Run-time error 207");
}

// The programs run with floating-point traps on; Real must find its faults
// itself before a double operation would trap.
void ExercisesUnderTraps() {
    looplab::dos::enable_fp_traps();
    // Gathers the results, so that the calls have a use and the exit code can depend on them.
    double sink = 0;
    // One result falls below the range and becomes zero; the other, about 1.65e38, lies just under
    // the largest Real.
    sink += exp(Real(-1000)).value() + exp(Real(88)).value();
    // Two halves of the largest Real add up to the largest Real again, the biggest sum that is no
    // fault.
    sink += (Real::max() * Real(0.5) + Real::max() * Real(0.5)).value();
    sink += Real(std::ldexp(1.0, -140)).value() + (Real::min_positive() * Real::min_positive()).value();
    sink += convert_real("1.7014118346e38").value.value() + convert_real("1e-99999").value.value();
    // Both texts are beyond the range and must come back as errors, without a double operation
    // overflowing on the way.
    sink += double(convert_real("2e39").error + convert_real("1e99999999999").error);
    sink += double(format_default(Real::max()).size() + format_fixed(Real::max(), 0, 10).size());
    {
        // From here on the operations do fault; the guard lets the function carry on past them.
        FaultGuard trap;
        sink += (Real(1) / Real(0)).value() + ln(Real(0)).value() + sqrt(Real(-4)).value();
        sink += exp(Real(1e30)).value() + (Real::max() * Real::max()).value() + double(round(Real(1e20)));
        // The division by zero was the first of the faults above, so its code must be the one
        // kept. Exit codes 3 and 4 tell a wrong fault code from a zero sum.
        if (trap.code() != kDivisionByZero) std::exit(3);
    }
    std::exit(sink != 0 ? 0 : 4);
}

TEST(RealFaultsDeathTest, NoOperationTrapsInDouble) {
    // A trap inside a double operation would end the child some other way than with exit code 0.
    EXPECT_EXIT(ExercisesUnderTraps(), testing::ExitedWithCode(0), "");
}

TEST(RealFaults, TrapTurnsThemIntoAFlag) {
    // Declared before the inner guard, so it takes over again as the innermost one when the block
    // closes.
    FaultGuard outer;
    {
        FaultGuard trap;
        EXPECT_EQ(Real(1) / Real(0), Real(0));
        // Overflows with code 205 while 200 is already held, and like any faulted operation here
        // gives zero.
        EXPECT_EQ(Real::max() + Real::max(), Real(0));
        EXPECT_TRUE(trap.faulted());
        EXPECT_EQ(trap.code(), 200);  // the first fault is kept
        trap.clear();
        EXPECT_EQ(exp(Real(88)).value(), Real(std::exp(88.0)).value());
        EXPECT_FALSE(trap.faulted());
    }
    EXPECT_FALSE(outer.faulted());  // the inner trap kept its faults to itself
    // The returned value is dropped on purpose; what counts is that the fault reaches the outer
    // guard.
    ln(Real(-1));
    EXPECT_EQ(outer.code(), 207);
}

// The table sets round, which takes halves away from zero, against trunc, which cuts toward zero:
// -2.5 gives -3 and -2, and -0.5 gives -1 and 0.
TEST(RealFunctions, RoundingAndPowers) {
    struct Case {
        double x;
        int32_t round, trunc;
    } cases[] = {{2.5, 3, 2}, {-2.5, -3, -2}, {2.4999, 2, 2}, {-0.5, -1, 0}, {0.49, 0, 0}, {-2.7, -3, -2}};
    for (const auto& c : cases) {
        EXPECT_EQ(round(Real(c.x)), c.round) << c.x;
        EXPECT_EQ(trunc(Real(c.x)), c.trunc) << c.x;
    }
    EXPECT_EQ(power(Real(2), 10), Real(1024));
    // Multiplies up to 4 first and then divides 1 by it.
    EXPECT_EQ(power(Real(2), -2), Real(0.25));
    EXPECT_EQ(power(Real(-3), 3), Real(-27));
    EXPECT_EQ(power(Real(0), 0), Real(1));
    // The fraction keeps the sign of its argument: -2.75 less -2.
    EXPECT_EQ(frac(Real(-2.75)), Real(-0.75));
    EXPECT_EQ(sqrt(Real(2)), Real(std::sqrt(2.0)));
    EXPECT_EQ(abs(Real(-2.5)), Real(2.5));
}

// The exponent form has width - 7 decimals within 1 to 10: width 10 gives 3. Width 3 is raised to
// one decimal and the text becomes wider than asked, and width 20 stops at ten decimals and is
// filled with blanks.
TEST(RealFormat, DefaultAndExponentForms) {
    struct Case {
        double x;
        int width;  // 0: the default form
        const char* text;
    } cases[] = {
        {2.8, 0, " 2.8000000000E+00"},
        {0.15, 0, " 1.5000000000E-01"},
        {-2.5, 0, "-2.5000000000E+00"},
        {0, 0, " 0.0000000000E+00"},
        {1e10, 0, " 1.0000000000E+10"},
        {1.7014118346e38, 0, " 1.7014118346E+38"},
        {std::ldexp(1.0, -128), 0, " 2.9387358771E-39"},
        {9.9999999999, 0, " 9.9999999999E+00"},
        {9.999999999996, 0, " 1.0000000000E+01"},  // rounding carries into the exponent
        {2.8, 10, " 2.800E+00"},
        {-2.8, 8, "-2.8E+00"},
        {2.8, 3, " 2.8E+00"},                     // never fewer than one decimal
        {2.8, 20, "    2.8000000000E+00"},        // at most ten, then blanks
    };
    for (const auto& c : cases) {
        const Real r(c.x);
        // Width 0 is a marker of this table and is not passed on to format_exp.
        EXPECT_EQ(c.width == 0 ? format_default(r) : format_exp(r, c.width), c.text) << c.x;
    }
}

TEST(RealFormat, FixedForms) {
    struct Case {
        double x;
        int width, decimals;
        const char* text;
    } cases[] = {
        {1, 4, 5, "1.00000"},          // the forms' values, wider than their minimum width
        {-3, 4, 5, "-3.00000"},
        {2.96156, 4, 5, "2.96156"},
        {0.15, 5, 10, "0.1500000000"},  // the field editor's start text
        {1.5, 5, 10, "1.5000000000"},
        {0.15, 5, 3, "0.150"},
        {0.1, 7, 4, " 0.1000"},
        {1.5, 6, 4, "1.5000"},
        {-0.125, 0, 4, "-0.1250"},
        {12.5, 10, 5, "  12.50000"},
        {2.5, 0, 0, "3"},               // halves away from zero
        {-2.5, 3, 0, " -3"},
        {9.625, 0, 2, "9.63"},
        {99.5, 0, 0, "100"},
        {0.0004, 0, 3, "0.000"},
        {-0.03125, 0, 1, "0.0"},        // all zeros: no minus sign
        {-0.0625, 0, 1, "-0.1"},
        {0, 8, 4, "  0.0000"},
        {123.456, 0, 10, "123.4560000000"},  // 12 significant digits, then zeros
        {1.0 / 3.0, 0, 15, "0.333333333333000"},
        {1e15, 0, 2, "1000000000000000.00"},
        {20000, 0, 4, "20000.0000"},
        {2.0015, 7, 5, "2.00150"},             // report and table fields
        {1, 6, 4, "1.0000"},
        {-0.328125, 10, 5, "  -0.32813"},      // an exact half, away from zero
        {549755813886.5, 0, 1, "549755813887.0"},  // a half at the twelfth digit, away from zero
        // 50^10 needs 47 bits; wider than its field, 12 digits of the Real.
        {97656250000000000.0, 10, 5, "97656249999900000.00000"},
    };
    // In the last row the nearest Real to 50^10 is 97656249999949824. Its twelfth digit stands for
    // 100000s, and the 49824 beyond it is less than half of that, so the digits end in ...2499999
    // followed by zeros.
    for (const auto& c : cases)
        EXPECT_EQ(format_fixed(Real(c.x), c.width, c.decimals), c.text) << c.x << ':' << c.decimals;
}

// The same value is laid out under both rules. 19666.2111 with five decimals needs 11 columns, so
// in 10 it gives up one decimal. -1234567890 does not fit even without decimals and takes the
// exponent form. For -1e20 in 7 columns the shortest exponent form has 8 characters, which leaves
// the stars.
TEST(RealFormat, ValuesWiderThanTheirColumn) {
    struct Case {
        double x;
        int width, decimals;
        const char* keep;     // on a screen
        const char* in_full;  // in a report
    } cases[] = {
        {1.5, 10, 5, "   1.50000", "   1.50000"},
        {-0.123456, 10, 5, "  -0.12346", "  -0.12346"},
        {0, 7, 4, " 0.0000", " 0.0000"},
        {19666.2111, 10, 5, "19666.2111", "19666.21110"},
        {-11793.75701, 10, 5, "-11793.757", "-11793.75701"},
        {110000, 7, 3, " 110000", "110000.000"},
        {123456789, 10, 5, " 123456789", "123456789.00000"},
        {-1234567890, 10, 5, "-1.235E+09", "-1234567890.00000"},
        // 12 significant digits of the Real, then zeros.
        {1e20, 10, 5, "1.0000E+20", "99999999999900000000.00000"},
        {1e20, 7, 4, "1.0E+20", "99999999999900000000.0000"},
        {-1e20, 7, 4, "*******", "-99999999999900000000.0000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_in_column(Real(c.x), c.width, c.decimals, ColumnRule::kKeepColumn), c.keep) << c.x;
        EXPECT_EQ(format_in_column(Real(c.x), c.width, c.decimals, ColumnRule::kInFull), c.in_full) << c.x;
    }
}

// Positions count from 1 and include leading blanks and the sign. A text that breaks off gives its
// length plus 1, as "1e" gives 3. No FaultGuard is set, so a number beyond the range must come
// back as an error and not as a fault, which would end the test program.
TEST(RealConvert, ValuesAndErrorPositions) {
    struct Case {
        const char* text;
        int error;
        double value;
    } cases[] = {
        {"1.5", 0, 1.5},
        {"-2.5", 0, -2.5},
        {"15", 0, 15},
        {"+7", 0, 7},
        {"  3", 0, 3},       // leading blanks are skipped
        {".5", 0, 0.5},
        {"5.", 0, 5},
        {"1e3", 0, 1000},
        {"2.5E-2", 0, 0.025},
        {"1e-50", 0, 0},     // below the range: 0
        {"0.000", 0, 0},
        {"1.2.3", 4, 0},
        {"", 1, 0},
        {"   ", 4, 0},
        {"-", 2, 0},
        {".", 2, 0},
        {"1 5", 2, 0},
        {"3 ", 2, 0},        // nothing may follow the number
        {"1-", 2, 0},
        {"--1", 2, 0},
        {"1,5", 2, 0},
        {"1e", 3, 0},
        {"1e+", 4, 0},
        {"2e39", 1, 0},      // beyond the range
        {"1e99999999999", 1, 0},
        {"1.7014118346e38", 0, 1.7014118346e38},
    };
    for (const auto& c : cases) {
        const RealConversion r = convert_real(c.text);
        EXPECT_EQ(r.error, c.error) << '"' << c.text << '"';
        // The value column is a filler where an error is expected, so the value is left unchecked
        // there.
        if (c.error == 0) {
            // Expects the text to give the same Real as rounding the double literal does.
            EXPECT_EQ(r.value, Real(c.value)) << '"' << c.text << '"';
        }
    }
    EXPECT_EQ(convert_real("0.15").value.image(), Real(0.15).image());
}

// The error stands at the digit that leaves the range: 3276 still fits, so "32768" fails at its
// fifth character. In "-32769" the sign moves that to 6, and "100000" fails at 6 because 10000
// still fits.
TEST(RealConvert, SixteenBitIntegers) {
    struct Case {
        const char* text;
        int error;
        int value;
    } cases[] = {
        {"12", 0, 12},     {"-32768", 0, -32768}, {"32767", 0, 32767}, {"+5", 0, 5},
        {"007", 0, 7},     {" 3", 0, 3},          {"32768", 5, 0},     {"-32769", 6, 0},
        {"100000", 6, 0},  {"1.5", 2, 0},         {"", 1, 0},          {"-", 2, 0},
        {"1 ", 2, 0},      {"a", 1, 0},
    };
    for (const auto& c : cases) {
        const IntConversion r = convert_int16(c.text);
        EXPECT_EQ(r.error, c.error) << '"' << c.text << '"';
        if (c.error == 0) {
            EXPECT_EQ(r.value, c.value) << '"' << c.text << '"';
        }
    }
}

}  // namespace
}  // namespace looplab::real
