// The fixed-format writer and the free-format writer, as tables of cases.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <vector>

#include "platform/console/console.h"
#include "platform/text/cp866.h"

namespace {

using looplab::console::format;
using looplab::console::Item;
using looplab::console::list_line;
using namespace looplab::text::literals;

// Compares whole output strings, line ends included, with the text expected for a format and its
// items. Most fixed-format tests are tables of Case run through check(), which traces the format
// so that a failing row can be found. Other tests build their formats in loops, pass a format with
// Cyrillic text, or expect std::logic_error. The last two take the free-format writer: its exact
// text, and whether sscanf reads the numbers back.
struct Case {
    const char* fmt;
    std::vector<Item> items;
    std::string expected;
};

// EXPECT_EQ lets the loop go on after a mismatch, so one run reports each failing row of a table.
void check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("format ") + c.fmt);
        EXPECT_EQ(format(c.fmt, c.items), c.expected);
    }
}

// Covers the opposite treatment of overflow: a text too long for its field is cut, while a number
// turns into asterisks. The rows I5.3 and I0 fix the least number of digits and the field that
// grows with the number.
TEST(FixedFormat, TextAndIntegers) {
    check({
        {"(A)", {"abc"}, "abc\n"},
        {"(A5)", {"ab"}, "   ab\n"},
        {"(A3)", {"abcdef"}, "abc\n"},
        {"(2A)", {'\x1b', "[2J"}, "\x1b[2J\n"},
        {"(I3)", {5}, "  5\n"},
        {"(I3)", {-12}, "-12\n"},
        {"(I2)", {-12}, "**\n"},
        {"(I1)", {10}, "*\n"},
        {"(I5.3)", {7}, "  007\n"},
        {"(I11)", {int64_t{-2147483648LL}}, "-2147483648\n"},
        {"(I0)", {123}, "123\n"},
    });
}

// Expected strings include the padding, so they also fix the field width. E12.4 of 1e-120 shows
// the three-digit exponent without its letter, and E10.3E3 shows the zero before the point giving
// way at exactly ten columns.
TEST(FixedFormat, FixedAndExponent) {
    check({
        {"(F10.5)", {1.0f}, "   1.00000\n"},
        {"(F7.3)", {-0.5}, " -0.500\n"},
        {"(F6.2)", {2.675}, "  2.67\n"},   // the binary value lies below 2.675
        {"(F6.2)", {-0.001}, "  0.00\n"},  // no minus on a value shown as zero
        {"(F7.2)", {0.125}, "   0.13\n"},  // exact ties round away from zero
        {"(F4.1)", {-0.25}, "-0.3\n"},
        {"(F5.0)", {2.5}, "   3.\n"},
        {"(F5.2)", {0.006}, " 0.01\n"},
        {"(F5.2)", {0.004}, " 0.00\n"},
        {"(F7.1)", {99.96}, "  100.0\n"},
        {"(F14.3)", {1.0e9}, "1000000000.000\n"},
        {"(F4.3)", {0.5}, ".500\n"},       // the optional zero gives way
        {"(F5.2)", {1234.5}, "*****\n"},
        {"(F3.0)", {5.0}, " 5.\n"},
        {"(F11.7)", {-1.25f}, " -1.2500000\n"},
        {"(E14.6)", {1.0}, "  0.100000E+01\n"},
        {"(E12.4)", {-12345.0}, " -0.1235E+05\n"},
        {"(E12.4)", {0.0}, "  0.0000E+00\n"},
        {"(E10.3E3)", {-1e-5}, "-.100E-004\n"},
        {"(E12.4)", {1e-120}, "  0.1000-119\n"},
        {"(D12.3)", {12345.0}, "   0.123D+05\n"},
        {"(E8.4)", {1.0}, "********\n"},
        {"(F6.2)", {std::nan("")}, "   NaN\n"},
        {"(F10.2)", {std::numeric_limits<double>::infinity()}, "  Infinity\n"},
        {"(F3.1)", {-std::numeric_limits<double>::infinity()}, "***\n"},
    });
}

// The rows on either side of 0.1 and 10^6 show that the notation is chosen after rounding to six
// digits. Fixed results end in four blanks where the exponent would stand; E results use the full
// width.
TEST(FixedFormat, GeneralEditing) {
    check({
        {"(G14.6)", {0.0f}, "   0.00000    \n"},
        {"(G14.6)", {1.0f}, "   1.00000    \n"},
        {"(G14.6)", {0.1}, "  0.100000    \n"},
        {"(G14.6)", {0.09999996}, "  0.100000    \n"},  // rounds up into the fixed range
        {"(G14.6)", {0.0999994}, "  0.999994E-01\n"},
        {"(G14.6)", {0.05f}, "  0.500000E-01\n"},
        {"(G14.6)", {123456.7}, "   123457.    \n"},
        {"(G14.6)", {999999.6}, "  0.100000E+07\n"},  // rounds out of the fixed range
        {"(G14.6)", {-1e-9}, " -0.100000E-08\n"},
        {"(G14.6)", {-3.14159265}, "  -3.14159    \n"},
        {"(G10.3)", {1234.0}, " 0.123E+04\n"},
        {"(G12.3E3)", {1e-5}, "  0.100E-004\n"},
        {"(G5.2)", {42}, "   42\n"},
        {"(G6.3)", {-100.0}, "******\n"},
        {"(2G14.6)", {0.0f, 0.3926990f}, "   0.00000      0.392699    \n"},
    });
}

// Where correct rounding is hard: exact ties (away from zero), values just
// beside a half or a power of ten, the extremes of double and float, negative
// zero, and precisions past the usual buffers.
TEST(FixedFormat, RoundingAtTheEdges) {
    using D = std::numeric_limits<double>;
    using S = std::numeric_limits<float>;
    // 125 and 135 to two digits give 0.13E+03 and 0.14E+03; rounding ties to even would give
    // 0.12E+03 for the first. 0.15 goes down because its binary value lies just below the tie,
    // while 0.25 is an exact tie and goes up. Negative zero loses its sign in all three notations.
    check({
        {"(E12.4)", {-0.0}, "  0.0000E+00\n"},
        {"(F6.2)", {-0.0}, "  0.00\n"},
        {"(G14.6)", {-0.0}, "   0.00000    \n"},
        {"(F4.0)", {9.5}, " 10.\n"},
        {"(F4.0)", {-8.5}, " -9.\n"},
        {"(F4.1)", {0.15}, " 0.1\n"},   // 0.1499999999999999944
        {"(F4.1)", {0.25}, " 0.3\n"},
        {"(F20.0)", {2251799813685248.5}, "   2251799813685249.\n"},
        {"(E10.2)", {125.0}, "  0.13E+03\n"},
        {"(E10.2)", {135.0}, "  0.14E+03\n"},
        {"(E14.6)", {1e23}, "  0.100000E+24\n"},
        {"(E24.17)", {1e23}, " 0.99999999999999992E+23\n"},
        {"(F32.30)", {0.1}, "0.100000000000000005551115123126\n"},
        {"(F8.5)", {5e-6}, " 0.00001\n"},
        {"(E14.6)", {D::denorm_min()}, "  0.494066-323\n"},
        {"(E14.6)", {D::min()}, "  0.222507-307\n"},
        {"(E14.6)", {D::max()}, "  0.179769+309\n"},
        {"(E14.6)", {S::max()}, "  0.340282E+39\n"},
        {"(E14.6)", {S::denorm_min()}, "  0.140130E-44\n"},
        {"(G14.6)", {999999.5}, "  0.100000E+07\n"},
        {"(G14.6)", {9.999995}, "   10.0000    \n"},
        {"(G14.3)", {0.0625}, "     0.625E-01\n"},
        {"(F85.79)", {std::ldexp(-3.0, -80)},
         "   -0.0000000000000000000000024815418376590830246142260762098885606974363327026367188\n"},
        {"(E70.55)", {std::ldexp(1.0, -80)},
         "         0.8271806125530276748714086920699628535658121109008789063E-24\n"},
    });
}

// Formats are parsed once and kept: many of the same length, more than are
// kept, each used twice, still write by their own descriptors.
TEST(FixedFormat, EachFormatKeepsItsOwnMeaning) {
    // 50 widths with 3 precisions make 150 formats against 32 kept ones, so slots are overwritten
    // many times. In the second round the early formats have been pushed out and must be parsed
    // again with the same result.
    for (int round = 0; round < 2; ++round)
        for (int w = 10; w < 60; ++w)
            for (int d = 1; d <= 3; ++d) {
                const std::string fmt = "(F" + std::to_string(w) + "." + std::to_string(d) + ")";
                // The expected text comes from string operations alone, for example "1.500" for d
                // = 3, so it does not depend on the code under test.
                const std::string number = "1.5" + std::string(std::size_t(d - 1), '0');
                EXPECT_EQ(format(fmt, {1.5}), std::string(std::size_t(w) - number.size(), ' ') + number + "\n")
                    << fmt;
            }
}

// Columns can be traced by hand: in "(T3,A,TL2,A)" abc fills columns 3 to 5, the cursor goes back
// from 6 to 4 and X replaces the b. The last row shows that a format without items still ends its
// line.
TEST(FixedFormat, PositionsLiteralsAndLineEnds) {
    check({
        {"(1X,A,T6,A)", {"ab", "c"}, " ab  c\n"},
        {"(T3,A,TL2,A)", {"abc", "X"}, "  aXc\n"},
        {"(A,TR2,A)", {"a", "b"}, "a  b\n"},
        {"(A,5X)", {"a"}, "a\n"},         // a skip at the line end writes nothing
        {"(A,5X\\)", {"a"}, "a     "},    // ... unless the cursor stays there
        {"(A/A,15X\\)", {" a", " b"}, " a\n b               "},
        {"('it''s',A)", {"!"}, "it's!\n"},
        {"(\"say \"\"hi\"\"\")", {}, "say \"hi\"\n"},
        {"('a,b/c:(d)')", {}, "a,b/c:(d)\n"},
        {"(A/A)", {"a", "b"}, "a\nb\n"},
        {"(A//)", {"a"}, "a\n\n\n"},
        {"(//A\\)", {"p"}, "\n\np"},
        {"(/A,F12.4)", {" T=", 0.39269908f}, "\n T=      0.3927\n"},
        {"(3(/),A)", {"t"}, "\n\n\nt\n"},
        {"(A2/A)", {"a", "b"}, " a\nb\n"},
        {"(A,2/A)", {"a", "b"}, "a\n\nb\n"},
        {"(A,A,I1,A\\)", {" B", "(", 0, ")= "}, " B(0)= "},
        {"(A$)", {"x"}, "x"},
        {"(1X,2A\\)", {'\x1b', "[2J"}, " \x1b[2J"},
        {"(10x,a, i2)", {"a", 3}, "          a 3\n"},
        {"(' A',     F5.1)", {2.0}, " A  2.0\n"},
        {"(' hi')", {}, " hi\n"},
        {"(F5.1,)", {1.0}, "  1.0\n"},
        {"(I3)", {}, "\n"},
    });
}

// The first two rows differ by ':' alone: without it the literal after the last item is still
// written, with it output stops before the literal. In the root table the title and the empty line
// are not repeated, because the extra items restart at the last top-level group.
TEST(FixedFormat, StopAndReversion) {
    check({
        {"(I2,' and',I2)", {1}, " 1 and\n"},
        {"(I2,:,' and',I2)", {1}, " 1\n"},
        {"(I2,:,' and',I2)", {1, 2}, " 1 and 2\n"},
        {"(2(I2))", {1, 2, 3}, " 1 2\n 3\n"},
        {"('x',2(I2))", {1, 2, 3, 4, 5}, "x 1 2\n 3 4\n 5\n"},
        {"(I2,I3)", {1, 2, 3}, " 1  2\n 3\n"},
        {"(4G14.6)", {1.0f, 2.0f, 3.0f, 4.0f, 5.0f},
         "   1.00000       2.00000       3.00000       4.00000    \n   5.00000    \n"},
        // A root table: ':' ends the last line after the real part.
        {"(T5,'R'//(2x,1(:'Re(',i2,')=',F6.2,:' Im(',i2,')=',F6.2)))", {1, 1.5f, 1, 0.0f, 2, -3.0f},
         "    R\n\n  Re( 1)=  1.50 Im( 1)=  0.00\n  Re( 2)= -3.00\n"},
        {"(T5,'R'//(2x,1(:'Re(',i2,')=',F6.2)))", {}, "    R\n\n\n"},
    });
}

// A listing whose heading is Cyrillic, with three coefficients to a line. Running out of items in
// the middle of the inner group ends the line without a stray "B(".
TEST(FixedFormat, ChannelListingInCp866) {
    const std::string_view fmt = "(' Полином числителя'/(' ',3(A3,'B(',I1,')=',F10.5)))"_cp;
    std::vector<Item> items;
    for (int i = 0; i < 4; ++i) {
        // Item keeps a view of the text, which is fine here because a string literal lives as long
        // as the program.
        items.emplace_back("   ");
        items.emplace_back(i);
        items.emplace_back(float(i + 1));
    }
    // Six items are two complete triples, so the third repeat of the inner group stops at A3
    // before writing anything.
    EXPECT_EQ(format(fmt, std::span<const Item>(items.data(), 6)),
              std::string(" Полином числителя\n"_cp) + "    B(0)=   1.00000   B(1)=   2.00000\n");
    // The fourth coefficient does not fit the three repeats, so a new line starts from the outer
    // group: its leading blank comes again, the heading does not.
    EXPECT_EQ(format(fmt, items), std::string(" Полином числителя\n"_cp) +
                                      "    B(0)=   1.00000   B(1)=   2.00000   B(2)=   3.00000\n"
                                      "    B(3)=   4.00000\n");
    // A two-digit index does not fit I1.
    EXPECT_EQ(format("(A,A,I1,A\\)", {" B", "(", 10, ")= "}), " B(*)= ");
}

// Covers malformed formats, items of the wrong kind and formats that cannot use up their items.
// The kind errors appear when the walk reaches the item, so "(A,F10.5)" fails after its first text
// was already placed.
TEST(FixedFormat, ProgrammingErrorsThrow) {
    // The expected text is left empty because this table is not passed to check(); the loop below
    // looks just at the exception.
    const std::vector<Case> bad = {
        {"", {}, ""},           {"A", {"x"}, ""},        {"(A", {"x"}, ""},
        {"(A))", {"x"}, ""},    {"(Q5)", {1}, ""},       {"(F10)", {1.0}, ""},
        {"(F10.)", {1.0}, ""},  {"(I)", {1}, ""},        {"('abc)", {}, ""},
        {"(0X)", {}, ""},       {"(T0,A)", {"x"}, ""},   {"(3'a')", {}, ""},
        {"(99999X)", {}, ""},   {"(E10.0)", {1.0}, ""},  {"(A0)", {"x"}, ""},
        {"(2(A)", {"x"}, ""},
        {"(A)", {3}, ""},       {"(I3)", {1.5}, ""},     {"(F5.1)", {3}, ""},
        {"(A,F10.5)", {"x", "y"}, ""},
        {"('x')", {1}, ""},          // items but no descriptor
        {"(I2,(/))", {1, 2}, ""},    // the reversion group takes no items
    };
    for (const Case& c : bad) {
        SCOPED_TRACE(std::string("format ") + c.fmt);
        EXPECT_THROW(format(c.fmt, c.items), std::logic_error);
    }
}

// The rows around 0.1 and 10^7 fix where fixed notation ends; 9999999.6 rounds to seven digits as
// 10^7 and so takes the E form. A text that brings its own leading blank gets no second one, and
// an empty list still gives a line with one blank.
TEST(ListLine, Forms) {
    const std::vector<std::pair<std::vector<Item>, std::string>> cases = {
        {{1.0f}, " 1.000000\n"},
        {{0.01f}, " 1.000000E-02\n"},
        {{0.1f}, " 0.1000000\n"},
        {{-2.5f}, " -2.500000\n"},
        {{0.0f}, " 0.000000\n"},
        {{1234567.0f}, " 1234567.\n"},
        {{1e7f}, " 1.000000E+07\n"},
        {{9999999.6}, " 1.000000E+07\n"},
        {{1e-30f}, " 1.000000E-30\n"},
        {{1e-100}, " 1.000000E-100\n"},
        {{3}, " 3\n"},
        {{-3}, " -3\n"},
        {{" IER=", 3}, " IER= 3\n"},
        {{" text"}, " text\n"},
        {{"x"}, " x\n"},
        {{}, " \n"},
        {{1, 2.0f}, " 1 2.000000\n"},
    };
    for (const auto& [items, expected] : cases) EXPECT_EQ(list_line(items), expected);
}

// The result file of the tuning core is read back with "%g".
TEST(ListLine, ReadsBackWithScanf) {
    // The values cover zero, both signs, both notations and the ends of the float range, down to a
    // denormal.
    for (float v : {0.0f, 1.0f, -1.0f, 0.1f, 0.099999f, 3.4028235e38f, 1.17549435e-38f, 1e-45f,
                    123.456f, -9876543.0f, 1e6f, 2.5e-7f}) {
        const std::string line = list_line({v});
        float back = 0;
        // ASSERT stops the test at a line that cannot be read, since back would then hold no value
        // worth comparing.
        ASSERT_EQ(std::sscanf(line.c_str(), "%g", &back), 1) << line;
        // Seven significant digits leave a relative error of at most 5e-7, within the 1e-6
        // allowed. The added 1e-45 keeps the tolerance above zero for 0 and for the smallest
        // denormal, where the product vanishes.
        EXPECT_NEAR(back, v, std::fabs(v) * 1e-6f + 1e-45f) << line;
    }
}

}  // namespace
