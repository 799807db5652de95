/*
 * Runs the complex arithmetic through tables of named cases, each a lambda that stores its result
 * in the z it is handed. Separate tables cover plain results, results stored over an operand, and
 * checked forms that must report a fault by returning false. The unchecked forms end the whole
 * process on a fault, so they are tried last, in child processes. A new case is a new table row;
 * the loop under the table does the comparing.
 */
#include "graph_shared/complex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace looplab::graph_shared {
namespace {

// The tolerance is absolute, not relative, which suits the small expected values here. It absorbs
// rounding such as the imaginary part of exp(0,pi), where sin(M_PI) is not exactly 0.
void ExpectNear(const Complex& z, double re, double im, const char* what) {
    EXPECT_NEAR(z.Re.value(), re, 1e-11) << what;
    EXPECT_NEAR(z.Im.value(), im, 1e-11) << what;
}

TEST(Complex, Operations) {
    struct Case {
        const char* what;
        std::function<void(Complex&)> op;
        double re, im;
    } cases[] = {
        {"(2,3) + 1", [](Complex& z) { ComplexAddReal({2, 3}, 1, z); }, 3, 3},
        {"(2,3) + (1,-5)", [](Complex& z) { ComplexAdd({2, 3}, {1, -5}, z); }, 3, -2},
        {"(0,1) * (0,1)", [](Complex& z) { ComplexMul({0, 1}, {0, 1}, z); }, -1, 0},
        {"(1,2) * -2", [](Complex& z) { ComplexMulReal({1, 2}, -2, z); }, -2, -4},
        {"(1,0) / (0,1)", [](Complex& z) { ComplexDiv({1, 0}, {0, 1}, z); }, 0, -1},
        {"1 / (0,1)", [](Complex& z) { RealDivComplex(1, {0, 1}, z); }, 0, -1},
        {"(1,2) / (3,4)", [](Complex& z) { ComplexDiv({1, 2}, {3, 4}, z); }, 0.44, 0.08},
        {"2 / (1,1)", [](Complex& z) { RealDivComplex(2, {1, 1}, z); }, 1, -1},
        {"(3,-6) / 3", [](Complex& z) { ComplexDivReal({3, -6}, 3, z); }, 1, -2},
        {"exp(0,0)", [](Complex& z) { ComplexExp({0, 0}, z); }, 1, 0},
        {"exp(0,pi)", [](Complex& z) { ComplexExp({0, M_PI}, z); }, -1, 0},
        {"exp(ln 2, pi/2)", [](Complex& z) { ComplexExp({std::log(2.0), M_PI / 2}, z); }, 0, 2},
    };
    for (const auto& c : cases) {
        // No case expects 99, so an operation that leaves either part unwritten fails.
        Complex z{99, 99};
        c.op(z);
        ExpectNear(z, c.re, c.im, c.what);
    }
}

// Each operation must finish with the old parts of z before replacing them. For (1,2) * (3,4), Re
// is 1*3 - 2*4 = -5 and Im is 1*4 + 2*3 = 10; taking the new Re for Im would give -5*4 + 2*3 =
// -14.
TEST(Complex, ResultMayBeAnOperand) {
    struct Case {
        const char* what;
        std::function<void(Complex&)> op;  // z holds (1, 2) on entry
        double re, im;
    } cases[] = {
        {"z := z * (3,4)", [](Complex& z) { ComplexMul(z, {3, 4}, z); }, -5, 10},
        {"z := (3,4) * z", [](Complex& z) { ComplexMul({3, 4}, z, z); }, -5, 10},
        {"z := z * z", [](Complex& z) { ComplexMul(z, z, z); }, -3, 4},
        {"z := z / (3,4)", [](Complex& z) { ComplexDiv(z, {3, 4}, z); }, 0.44, 0.08},
        {"z := (5,0) / z", [](Complex& z) { ComplexDiv({5, 0}, z, z); }, 1, -2},
        {"z := 5 / z", [](Complex& z) { RealDivComplex(5, z, z); }, 1, -2},
        {"z := exp(z)", [](Complex& z) { ComplexExp(z, z); },
         std::exp(1.0) * std::cos(2.0), std::exp(1.0) * std::sin(2.0)},
    };
    for (const auto& c : cases) {
        Complex z{1, 2};
        c.op(z);
        ExpectNear(z, c.re, c.im, c.what);
    }
}

TEST(Complex, CheckedFormsFlagFaultsAndKeepTheResult) {
    const Complex before{7, 8};
    struct Case {
        const char* what;
        std::function<bool(Complex&)> op;
    } failing[] = {
        {"(1,0) / 0", [](Complex& z) { return ComplexDivChecked({1, 0}, {0, 0}, z); }},
        {"1 / 0", [](Complex& z) { return RealDivComplexChecked(1, {0, 0}, z); }},
        {"(1,1) / real 0", [](Complex& z) { return ComplexDivRealChecked({1, 1}, 0, z); }},
        {"exp(100,0)", [](Complex& z) { return ComplexExpChecked({100, 0}, z); }},
        {"max * max", [](Complex& z) {
             return ComplexMulChecked({Real::max(), 0}, {Real::max(), 0}, z);
         }},
        {"max + max", [](Complex& z) {
             return ComplexAddRealChecked({Real::max(), 0}, Real::max(), z);
         }},
        // A divisor whose squared modulus falls below the range is a zero divisor.
        {"(1,0) / (1e-20,0)", [](Complex& z) { return ComplexDivChecked({1, 0}, {1e-20, 0}, z); }},
    };
    for (const auto& c : failing) {
        Complex z = before;
        EXPECT_FALSE(c.op(z)) << c.what;
        // Compared exactly, without a tolerance: a fault found halfway must not leave even one
        // part changed.
        EXPECT_EQ(z, before) << c.what;
    }
    // Success has to return true and still allow z as both operand and result.
    Complex z{1, 2};
    EXPECT_TRUE(ComplexMulChecked(z, {3, 4}, z));
    ExpectNear(z, -5, 10, "checked z := z * (3,4)");
    EXPECT_TRUE(ComplexDivChecked({1, 2}, {3, 4}, z));
    ExpectNear(z, 0.44, 0.08, "checked division");
}

// EXPECT_EXIT runs the statement in a child process and matches its exit code and error output.
// Code 200 is the division by zero and 205 the overflow: exp(100) is about 2.7e43, beyond the
// largest Real.
TEST(ComplexDeathTest, UncheckedFaultsEndTheProgram) {
    Complex z;
    EXPECT_EXIT(ComplexDiv({1, 0}, {0, 0}, z), testing::ExitedWithCode(200), "Run-time error 200");
    EXPECT_EXIT(ComplexExp({100, 0}, z), testing::ExitedWithCode(205), "Run-time error 205");
}

}  // namespace
}  // namespace looplab::graph_shared
