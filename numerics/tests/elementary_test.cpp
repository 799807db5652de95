/*
 * Holds the elementary functions to long double references, to exact bit patterns and to the
 * exception flags they raise, and holds their constant tables to values computed by another route.
 * The accuracy tests draw on one table of functions, one list of hard arguments and one error
 * measure; each keeps the worst error or a count of misses with an argument where it occurred, so
 * thousands of arguments end in one assertion. The random generators have fixed seeds, so a
 * failure comes back on the next run. The table tests build pi in integer fixed point, so that
 * check of the 2/pi words rests on no floating-point library. No test leaves state another one
 * needs.
 */
#include "numerics/elementary.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "numerics/elementary_tables.h"

namespace {

namespace num = looplab::numerics;
namespace tb = looplab::numerics::tables;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kMaxD = std::numeric_limits<double>::max();
// min() is the smallest normal double, not the most negative one; below it lie the subnormals,
// down to kDenorm = 2^-1074.
constexpr double kMinD = std::numeric_limits<double>::min();
constexpr double kDenorm = std::numeric_limits<double>::denorm_min();

// The error of y against the exact value r, in units in the last place of
// the double nearest r (an ulp of a subnormal result is the smallest one).
long double ulps(double y, long double r) {
    // A NaN is right only where a NaN is expected, and an infinity only with the same sign. A
    // mismatch returns 1e9, far above the limit of one ulp, so it fails the test instead of
    // passing on as a NaN that compares false.
    if (std::isnan(r)) return std::isnan(y) ? 0 : 1e9L;
    if (std::isinf(r)) return y == r ? 0 : 1e9L;
    const double near = double(r);
    // A value near 1 has ilogb 0, so e = -52 and one ulp is 2^-52. At 2^-1070 the plain formula
    // would give -1122, and the floor of -1074 holds it to the subnormal spacing. Zero is handled
    // apart because ilogb(0) is no usable exponent.
    const int e = near == 0 ? -1074 : std::max(std::ilogb(near) - 52, -1074);
    // The difference is taken in long double, so that fractions of an ulp survive; in double it
    // would round to whole steps.
    return std::fabs((long double)y - r) / std::ldexp(1.0L, e);
}

// Long double has 11 bits more than double: its functions stand for the exact
// values here.
struct Unary {
    // The name is more than a label: in_domain and the float tests choose the argument limits by
    // it, and the sine and cosine test looks its entries up by it.
    std::string name;
    std::function<double(double)> f;
    std::function<long double(long double)> exact;
    // The float overload is held separately because it has a stricter rule to meet: correct
    // rounding, not merely an error below one ulp.
    std::function<float(float)> ff;
};

const std::vector<Unary>& unaries() {
    // Built once and kept, so that every call refers to the same vector; a search that takes
    // begin() from one call and end() from another depends on this. The lambdas pick the overload
    // by their parameter type, which a bare overloaded name could not do for std::function.
    static const std::vector<Unary> u = {
        {"sin", [](double x) { return num::sin(x); }, [](long double x) { return sinl(x); },
         [](float x) { return num::sin(x); }},
        {"cos", [](double x) { return num::cos(x); }, [](long double x) { return cosl(x); },
         [](float x) { return num::cos(x); }},
        {"exp", [](double x) { return num::exp(x); }, [](long double x) { return expl(x); },
         [](float x) { return num::exp(x); }},
        {"log", [](double x) { return num::log(x); }, [](long double x) { return logl(x); },
         [](float x) { return num::log(x); }},
        {"atan", [](double x) { return num::atan(x); }, [](long double x) { return atanl(x); },
         [](float x) { return num::atan(x); }},
    };
    return u;
}

// Arguments where the two platform libraries gave other last bits (sin, cos,
// exp of the programs' own values), the edges of each range and a spread of
// magnitudes.
std::vector<double> edge_arguments() {
    // Neighbouring doubles stand on both sides of pi/4, pi/2 and pi, where the choice of quadrant
    // changes. 355 lies only about 3e-5 from 113 pi, so most of its leading digits cancel in the
    // reduction and its sine shows any shortage of bits in pi.
    std::vector<double> v = {
        0.0, -0.0, kDenorm, -kDenorm, kMinD, 1e-300, 1e-20, 1e-8, 2.9802322387695312e-08,
        0.1, 0.5, 0.7853981633974483, 0.7853981633974484, 1.0, 1.5707963267948966,
        1.5707963267948968, 2.0, 3.141592653589793, 3.1415926535897936, 4.71238898038469,
        6.283185307179586, 10.0, 22.0, 100.0, 355.0, 1e5, 823549.0, 823550.0, 1048576.0,
        1e6, 6.5e6, 1e10, 1e15, 9007199254740992.0, 1e22, 1e100, 1e200, 1e300, 1.7e308,
        kMaxD, 5.319372648, 1.06, 0.860145, 2.7, 7.4, 93.0, 0.826, 12.566370614359172,
        // exp's ends: the largest finite result, the smallest subnormal ones.
        709.782712893384, 709.7, -708.39, -744.44, -745.1, 0.6931471805599453,
        -0.6931471805599453, 0.0054, -0.0054, 1e-17,
        // Doubles known to lie very close to a multiple of pi/2.
        6381956970095103.0 * 0x1p797, 5706479885901223.0 * 0x1p-8,
    };
    // Multiples of the rounded pi/2 fall close to an axis, where the sine or the cosine is nearly
    // zero and its relative error is largest.
    for (double k : {1.0, 2.0, 3.0, 7.0, 100.0, 1000.0, 1e5, 1e10}) v.push_back(k * 1.5707963267948966);
    // The count is taken before the loop because the loop appends to the same vector; testing
    // v.size() each time would never end.
    const std::size_t n = v.size();
    for (std::size_t i = 0; i < n; ++i) v.push_back(-v[i]);
    return v;
}

// The bounds for exp sit just outside the points where a double result overflows (about 709.783)
// and rounds to zero (about -745.13). Results further out are fixed values and belong to
// SpecialValues.
bool in_domain(const std::string& name, double x) {
    if (name == "log") return x > 0;
    if (name == "exp") return x < 709.79 && x > -745.2;
    return true;
}

TEST(Elementary, DoubleWithinOneUlpOnEdgesAndSpread) {
    std::mt19937_64 rng(20270104);
    std::vector<double> args = edge_arguments();
    std::uniform_real_distribution<double> mag(-30, 30);
    for (int i = 0; i < 20000; ++i) {
        // Drawing the exponent evenly gives each decade from 1e-30 to 1e30 the same share; an even
        // draw of the value itself would almost never give a small one.
        const double x = std::pow(10.0, mag(rng)) * (rng() & 1 ? 1 : -1);
        args.push_back(x);
        // The shift leaves 53 random bits, which a double holds exactly, and the scale runs from
        // 2^-1075 to 2^924. The arguments therefore reach from zero and the subnormals to just
        // under 2^977.
        args.push_back(std::ldexp(double(rng() >> 11), int(rng() % 2000) - 1075));
    }
    std::uniform_real_distribution<double> small(-10, 10);
    for (int i = 0; i < 20000; ++i) args.push_back(small(rng));
    for (const Unary& u : unaries()) {
        long double worst = 0;
        double at = 0;
        for (double x : args) {
            if (!in_domain(u.name, x) || std::isinf(x)) continue;
            const long double e = ulps(u.f(x), u.exact((long double)x));
            if (e > worst) worst = e, at = x;
        }
        // A correctly rounded result errs by at most half an ulp. The limit of one also admits the
        // double on the other side of the exact value, but nothing further away.
        EXPECT_LT(worst, 1.0L) << u.name << " at " << at;
    }
}

TEST(Elementary, FloatCorrectlyRounded) {
    // Random floats of every magnitude and the edges: the float functions
    // round once, so they equal the exact value rounded to float.
    std::mt19937 rng(7);
    std::vector<float> args;
    for (double x : edge_arguments())
        if (std::fabs(x) < 3e38) args.push_back(float(x));
    for (int i = 0; i < 200000; ++i) {
        // Random bit patterns spread evenly over the exponents, subnormals included. The patterns
        // for infinities and NaN are dropped by the next line.
        const float x = std::bit_cast<float>(uint32_t(rng()));
        if (std::isfinite(x)) args.push_back(x);
    }
    for (const Unary& u : unaries()) {
        int wrong = 0;
        float at = 0;
        for (float x : args) {
            if (u.name == "log" && !(x > 0)) continue;
            // Just inside the range where a float result is finite and not rounded to zero: the
            // logarithm of the largest float is about 88.72.
            if (u.name == "exp" && !(x < 88.7f && x > -103.9f)) continue;
            const float want = float(u.exact((long double)x));
            const float got = u.ff(x);
            // Equality lets zeros of either sign match. Two NaN never compare equal, so that pair
            // is accepted explicitly.
            if (!(got == want || (std::isnan(got) && std::isnan(want)))) ++wrong, at = x;
        }
        EXPECT_EQ(wrong, 0) << u.name << " e.g. at " << at;
    }
}

TEST(Elementary, FloatSineAndCosineCorrectlyRoundedWhereTheRunsTakeThem) {
    // Random bit patterns are mostly huge: here the arguments of the float
    // runs, densely, where the short reduction and the table work: a spread
    // up to the short reduction's end and past it, small ones, and the floats
    // nearest the table's points n pi/32 and the quadrants' ends, where the
    // reduced argument is smallest, with their neighbours.
    std::mt19937 rng(11);
    std::vector<float> args;
    std::uniform_real_distribution<float> wide(-110000.0f, 110000.0f), narrow(-8.0f, 8.0f);
    for (int i = 0; i < 300000; ++i) args.push_back(wide(rng)), args.push_back(narrow(rng));
    // n pi/32 stays below 3928 in size here, so nextafter towards 2e5 and -2e5 gives the float
    // just above and the one just below.
    for (int n = -40000; n <= 40000; ++n) {
        const float x = float((long double)n * 3.14159265358979323846264338327950288L / 32);
        args.push_back(x);
        args.push_back(std::nextafter(x, 2e5f));
        args.push_back(std::nextafter(x, -2e5f));
    }
    // Floats of this size are 1/128 apart, so the loop takes all 2560 of them in the interval,
    // each with its negative.
    for (float x = 102890.0f; x < 102910.0f; x = std::nextafter(x, 1e6f)) args.push_back(x), args.push_back(-x);
    for (const char* name : {"sin", "cos"}) {
        const Unary& u = *std::find_if(unaries().begin(), unaries().end(), [&](const Unary& v) { return v.name == name; });
        int wrong = 0;
        float at = 0;
        for (float x : args) {
            float s = 0, c = 0;
            num::sin_cos(x, s, c);
            const float got = u.ff(x), together = u.name == "sin" ? s : c;
            // Two demands in one: the single function must equal the rounded exact value, and
            // sin_cos must give the same bits as the single function. The second is made on bits
            // so that zeros of different sign do not pass.
            if (got != float(u.exact((long double)x)) || std::bit_cast<uint32_t>(got) != std::bit_cast<uint32_t>(together))
                ++wrong, at = x;
        }
        EXPECT_EQ(wrong, 0) << name << " e.g. at " << at;
    }
}

TEST(Elementary, SinCosTogetherAsApart) {
    for (double x : edge_arguments()) {
        double s = 0, c = 0;
        num::sin_cos(x, s, c);
        // Compared as bits because 0.0 == -0.0 would hide a lost sign: sin(-0.0) must be -0.0
        // along both paths.
        EXPECT_EQ(std::bit_cast<uint64_t>(s), std::bit_cast<uint64_t>(num::sin(x))) << x;
        EXPECT_EQ(std::bit_cast<uint64_t>(c), std::bit_cast<uint64_t>(num::cos(x))) << x;
        float sf = 0, cf = 0;
        num::sin_cos(float(x), sf, cf);
        EXPECT_EQ(std::bit_cast<uint32_t>(sf), std::bit_cast<uint32_t>(num::sin(float(x)))) << x;
        EXPECT_EQ(std::bit_cast<uint32_t>(cf), std::bit_cast<uint32_t>(num::cos(float(x)))) << x;
    }
}

TEST(Elementary, SineOddAndCosineEvenBitForBit) {
    // step_tf takes the exponential of a conjugate pole as the conjugate of
    // its partner's: that needs sin(-x) = -sin(x) and cos(-x) = cos(x) exactly.
    std::mt19937_64 rng(13);
    std::vector<double> args = edge_arguments();
    std::uniform_real_distribution<double> mag(-30, 30);
    for (int i = 0; i < 200000; ++i) {
        // Positive draws are enough, since the loop below evaluates both x and -x.
        args.push_back(std::pow(10.0, mag(rng)));
        args.push_back(std::ldexp(double(rng() >> 11), int(rng() % 2000) - 1075));
    }
    int wrong = 0;
    double at = 0;
    for (double x : args) {
        if (!std::isfinite(x)) continue;
        double s = 0, c = 0, sn = 0, cn = 0;
        num::sin_cos(x, s, c);
        num::sin_cos(-x, sn, cn);
        // Negation flips the sign bit alone, so this holds for zero results too: a sine of 0.0
        // must become -0.0.
        if (std::bit_cast<uint64_t>(sn) != std::bit_cast<uint64_t>(-s) ||
            std::bit_cast<uint64_t>(cn) != std::bit_cast<uint64_t>(c))
            ++wrong, at = x;
    }
    EXPECT_EQ(wrong, 0) << "e.g. at " << at;
}

TEST(Elementary, PowWithinOneUlp) {
    struct Case {
        double x, y;
    };
    // The bases next to 1 are the hardest cases. 1.0000000000000002 is 1 + 2^-52, and raised to
    // 4.5e15 it gives about e^0.9992 = 2.716, so an error in its logarithm is multiplied by 4.5e15
    // before the exponential.
    std::vector<Case> cases = {
        {10, 2}, {10, -3}, {10, 22}, {10, -22}, {10, 300}, {10, -300}, {10, 308}, {2, -1074},
        {2, 1023}, {0.5, 1074}, {1.0000000000000002, 4.5e15}, {0.9999999999999999, -9e15},
        {3.7, 5}, {-3.7, 5}, {-3.7, 4}, {-2, -3}, {1e-5, -7}, {0.001, 36}, {123.456, 0.1},
        {10, 0.05}, {1.5, 1000}, {7.0, 1.0 / 3}, {1e300, 1.02}, {1e-300, 1.03}, {kDenorm, 0.5},
    };
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> base(-6, 6), expo(-40, 40);
    for (int i = 0; i < 20000; ++i) {
        const double x = std::pow(10.0, base(rng));
        // Each base is tried with a whole exponent, truncated towards zero, and with a fractional
        // one. With bases within 1e-6..1e6 and exponents within 40, results stay between 1e-240
        // and 1e240.
        cases.push_back({x, double(int(expo(rng)))});
        cases.push_back({x, expo(rng)});
    }
    long double worst = 0;
    Case at{};
    for (const Case& c : cases) {
        const long double r = powl((long double)c.x, (long double)c.y);
        // Measures only results in the normal range of a double. The comparison is negated so that
        // a NaN reference is left out as well.
        if (!(fabsl(r) < kMaxD) || fabsl(r) < kMinD) continue;
        const long double e = ulps(num::pow(c.x, c.y), r);
        if (e > worst) worst = e, at = c;
    }
    EXPECT_LT(worst, 1.0L) << at.x << "^" << at.y;
    // Exact powers stay exact.
    for (int n = 0; n <= 22; ++n) EXPECT_EQ(num::pow(10.0, double(n)), std::pow(10.0, n)) << n;
}

TEST(Elementary, HypotAndAtan2WithinOneUlp) {
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> mag(-300, 300), ratio(-25, 25);
    long double worst_h = 0, worst_a = 0;
    for (int i = 0; i < 40000; ++i) {
        const double x = std::pow(10.0, mag(rng)) * (rng() & 1 ? 1 : -1);
        // The ratio runs over 25 decades either way, well past the 16 digits of a double, so the
        // smaller operand ranges from decisive to without effect on the length.
        const double y = x * std::pow(10.0, ratio(rng)) * (rng() & 1 ? 1 : -1);
        // Near the ends of the range the product can overflow or vanish; such pairs are skipped.
        if (!std::isfinite(y) || y == 0) continue;
        worst_h = std::max(worst_h, ulps(num::hypot(x, y), hypotl(x, y)));
        worst_a = std::max(worst_a, ulps(num::atan2(y, x), atan2l(y, x)));
    }
    EXPECT_LT(worst_h, 1.0L);
    EXPECT_LT(worst_a, 1.0L);
}

TEST(Elementary, ComplexFunctions) {
    using cd = std::complex<double>;
    using cl = std::complex<long double>;
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> part(-3, 3), mag(-8, 8);
    for (int i = 0; i < 5000; ++i) {
        const cd a(part(rng) * std::pow(10.0, mag(rng)), part(rng));
        const cd b(part(rng), part(rng) * std::pow(10.0, mag(rng)));
        const cl exact = cl(a) / cl(b);
        const cd q = num::quotient(a, b);
        // The error is measured on the modulus of the complex difference, not on each part,
        // because one part may nearly cancel and then has no small relative error of its own.
        EXPECT_LE(std::abs(cl(q) - exact), 0x1p-51L * std::abs(exact)) << a << " / " << b;
        const std::complex<float> qf = num::quotient(std::complex<float>(a), std::complex<float>(b));
        const cl exact_f = cl(std::complex<float>(a)) / cl(std::complex<float>(b));
        EXPECT_LE(std::abs(cl(qf) - exact_f), 0x1p-23L * std::abs(exact_f)) << a << " / " << b;
        // The real part can reach 3e8; scaled by 1e-8 it stays within 3 in size, so the
        // exponential neither overflows nor vanishes.
        const cl e = std::exp(cl(a.real() * 1e-8, a.imag()));
        EXPECT_LE(std::abs(cl(num::exp(cd(a.real() * 1e-8, a.imag()))) - e), 0x1p-51L * std::abs(e));
        const int n = int(rng() % 41) - 20;
        // The base is brought to modulus 1, so no power up to 20 in size leaves the range, and the
        // absolute error serves as the relative one. The limit is wider than for the quotient
        // because the rounding of the base itself grows with n.
        const cl p = std::pow(cl(b) / std::abs(cl(b)), n);
        EXPECT_LE(std::abs(cl(num::integer_power(b / num::abs(b), n)) - p), 0x1p-48L) << b << "^" << n;
        EXPECT_EQ(num::abs(a), num::hypot(a.real(), a.imag()));
        EXPECT_EQ(num::arg(a), num::atan2(a.imag(), a.real()));
    }
    const cd by_zero = num::quotient(cd(1, -1), cd(0, 0));
    // Division by a complex zero sends each part to infinity with its own sign: 1 - i gives +inf
    // and -inf.
    EXPECT_EQ(by_zero.real(), kInf);
    EXPECT_EQ(by_zero.imag(), -kInf);
}

// The values every IEEE library gives at the ends of the ranges.
TEST(Elementary, SpecialValues) {
    struct Case {
        const char* what;
        double got, want;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"sin(-0)", num::sin(-0.0), -0.0},
        {"cos(0)", num::cos(0.0), 1.0},
        {"sin(inf)", num::sin(kInf), nan},
        {"cos(-inf)", num::cos(-kInf), nan},
        {"exp(-inf)", num::exp(-kInf), 0.0},
        {"exp(inf)", num::exp(kInf), kInf},
        {"exp(710)", num::exp(710.0), kInf},
        {"exp(-746)", num::exp(-746.0), 0.0},
        {"exp(-745.1)", num::exp(-745.1), kDenorm},
        {"exp(0)", num::exp(0.0), 1.0},
        {"log(1)", num::log(1.0), 0.0},
        {"log(0)", num::log(0.0), -kInf},
        {"log(-0)", num::log(-0.0), -kInf},
        {"log(-1)", num::log(-1.0), nan},
        {"log(inf)", num::log(kInf), kInf},
        {"log(denorm)", num::log(kDenorm), -744.4400719213812},
        {"pow(0,-1)", num::pow(0.0, -1.0), kInf},
        {"pow(-0,-1)", num::pow(-0.0, -1.0), -kInf},
        {"pow(-0,-2)", num::pow(-0.0, -2.0), kInf},
        {"pow(0,2)", num::pow(0.0, 2.0), 0.0},
        {"pow(-0,3)", num::pow(-0.0, 3.0), -0.0},
        {"pow(x,0)", num::pow(nan, 0.0), 1.0},
        {"pow(1,nan)", num::pow(1.0, nan), 1.0},
        {"pow(-8,1/3)", num::pow(-8.0, 1.0 / 3), nan},
        {"pow(-2,3)", num::pow(-2.0, 3.0), -8.0},
        {"pow(-1,inf)", num::pow(-1.0, kInf), 1.0},
        {"pow(0.5,inf)", num::pow(0.5, kInf), 0.0},
        {"pow(0.5,-inf)", num::pow(0.5, -kInf), kInf},
        {"pow(-inf,-3)", num::pow(-kInf, -3.0), -0.0},
        {"pow(-inf,3)", num::pow(-kInf, 3.0), -kInf},
        {"pow(10,400)", num::pow(10.0, 400.0), kInf},
        {"pow(10,-400)", num::pow(10.0, -400.0), 0.0},
        {"pow(-10,401)", num::pow(-10.0, 401.0), -kInf},
        {"pow(2,1e300)", num::pow(2.0, 1e300), kInf},
        {"pow(2,-1e300)", num::pow(2.0, -1e300), 0.0},
        {"atan(inf)", num::atan(kInf), 1.5707963267948966},
        {"atan(-0)", num::atan(-0.0), -0.0},
        {"atan2(0,-1)", num::atan2(0.0, -1.0), 3.141592653589793},
        {"atan2(-0,-1)", num::atan2(-0.0, -1.0), -3.141592653589793},
        {"atan2(1,0)", num::atan2(1.0, 0.0), 1.5707963267948966},
        {"atan2(-inf,-inf)", num::atan2(-kInf, -kInf), -2.356194490192345},
        {"atan2(1e300,1e-300)", num::atan2(1e300, 1e-300), 1.5707963267948966},
        {"hypot(3,4)", num::hypot(3.0, 4.0), 5.0},
        {"hypot(nan,inf)", num::hypot(nan, kInf), kInf},
        {"hypot(max,max)", num::hypot(kMaxD, kMaxD), kInf},
        {"hypot(1e300,1e300)", num::hypot(1e300, 1e300), 1.4142135623730952e300},
        {"hypot(3e-320,4e-320)", num::hypot(3e-320, 4e-320), 5e-320},
        {"log 10!", num::log_factorial(10), 15.104412573075516},
        {"log 0!", num::log_factorial(0), 0.0},
    };
    for (const Case& c : cases) {
        // Any NaN will do, as its sign and payload are not prescribed. Everything else is compared
        // bit for bit, which is what tells the expected -0.0 of sin(-0) or pow(-inf,-3) from 0.0.
        if (std::isnan(c.want)) {
            EXPECT_TRUE(std::isnan(c.got)) << c.what;
        } else {
            EXPECT_EQ(std::bit_cast<uint64_t>(c.got), std::bit_cast<uint64_t>(c.want))
                << c.what << ": " << c.got << " against " << c.want;
        }
    }
}

// The flags a trap would catch: raised where the result is out of range or
// not a number, and by nothing else.
TEST(Elementary, FaultFlags) {
    // Inexact and underflow are left out: almost every result is rounded, and a tiny result that
    // goes to zero, as in exp(-800), counts as normal here.
    constexpr int kTrapped = FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID;
    struct Case {
        const char* what;
        // A function rather than a value, because the call must run after the flags are cleared; a
        // result computed while the table is built would have raised them too early.
        std::function<double()> f;
        int flags;
    };
    const Case cases[] = {
        {"exp(710)", [] { return num::exp(710.0); }, FE_OVERFLOW},
        {"exp(709.78)", [] { return num::exp(709.78); }, 0},
        {"exp(-800)", [] { return num::exp(-800.0); }, 0},
        {"float exp(89)", [] { volatile float x = 89.0f; return double(num::exp(x)); }, FE_OVERFLOW},  // at run time: inline, a constant would fold
        {"log(0)", [] { return num::log(0.0); }, FE_DIVBYZERO},
        {"log(-1)", [] { return num::log(-1.0); }, FE_INVALID},
        {"log(denorm)", [] { return num::log(kDenorm); }, 0},
        {"sin(inf)", [] { return num::sin(kInf); }, FE_INVALID},
        {"sin(max)", [] { return num::sin(kMaxD); }, 0},
        {"cos(1e300)", [] { return num::cos(1e300); }, 0},
        {"pow(0,-2)", [] { return num::pow(0.0, -2.0); }, FE_DIVBYZERO},
        {"pow(-2,0.5)", [] { return num::pow(-2.0, 0.5); }, FE_INVALID},
        {"pow(10,309)", [] { return num::pow(10.0, 309.0); }, FE_OVERFLOW},
        {"pow(10,-400)", [] { return num::pow(10.0, -400.0); }, 0},
        {"pow(1e-300,1e300)", [] { return num::pow(1e-300, 1e300); }, 0},
        {"pow(1.0000001,1e300)", [] { return num::pow(1.0000001, 1e300); }, FE_OVERFLOW},
        {"hypot(max,1)", [] { return num::hypot(kMaxD, 1.0); }, 0},
        {"hypot(max,max)", [] { return num::hypot(kMaxD, kMaxD); }, FE_OVERFLOW},
        {"hypot(1e-310,1e-310)", [] { return num::hypot(1e-310, 1e-310); }, 0},
        {"atan2(max,min)", [] { return num::atan2(kMaxD, kDenorm); }, 0},
        {"atan(max)", [] { return num::atan(kMaxD); }, 0},
    };
    for (const Case& c : cases) {
        std::feclearexcept(FE_ALL_EXCEPT);
        // The volatile store keeps the otherwise unused result, and with it the call that raises
        // the flags.
        volatile double v = c.f();
        (void)v;
        // The whole trapped set is compared, so an additional flag fails the case just as a
        // missing one does.
        EXPECT_EQ(std::fetestexcept(kTrapped), c.flags) << c.what;
    }
}

// ---- The constants, recomputed another way -----------------------------

// A nonnegative fixed-point number of 32-bit limbs, most significant first:
// limb 0 is the integer part.
using Fixed = std::vector<uint32_t>;

// Works from the least significant limb upwards, and both operands must have the same number of
// limbs. The carry out of limb 0 is dropped. Both limbs are read before the result is stored, so
// add(x, x) doubles x in place.
void add(Fixed& a, const Fixed& b) {
    uint64_t c = 0;
    for (std::size_t i = a.size(); i-- > 0;) {
        const uint64_t v = uint64_t(a[i]) + b[i] + c;
        a[i] = uint32_t(v);
        c = v >> 32;
    }
}
// A limb that goes negative borrows 2^32 from the next higher one: 0 - 1 stores 0xFFFFFFFF and
// passes on a borrow of 1. If b exceeds a, the result wraps around and the top bit of limb 0 is
// set, which the long division below reads as a minus sign.
void sub(Fixed& a, const Fixed& b) {
    int64_t borrow = 0;
    for (std::size_t i = a.size(); i-- > 0;) {
        int64_t v = int64_t(a[i]) - b[i] - borrow;
        borrow = v < 0;
        a[i] = uint32_t(v + (borrow << 32));
    }
}
// Long division from the top limb down, with the remainder as the high half of the next dividend.
// For 1 / 5, limb 0 becomes 0 with remainder 1, and limb 1 becomes 2^32 / 5 = 0x33333333, again
// with remainder 1. The last remainder is dropped, so results are truncated; d must not be zero.
void div_small(Fixed& a, uint32_t d) {
    uint64_t r = 0;
    for (uint32_t& x : a) {
        const uint64_t v = (r << 32) | x;
        x = uint32_t(v / d);
        r = v % d;
    }
}
bool is_zero(const Fixed& a) {
    for (uint32_t x : a)
        if (x) return false;
    return true;
}

// atan(1/n) by its series.
Fixed arctan_inverse(uint32_t n, std::size_t limbs) {
    Fixed sum(limbs), term(limbs);
    term[0] = 1;
    div_small(term, n);
    // term holds 1/n^k and part the same divided by k, added and subtracted in turn: for n = 5 the
    // sum begins 1/5 - 1/375. The loop ends because truncation finally turns term into zero, which
    // needs n of at least 2.
    for (uint32_t k = 1, sign = 0; !is_zero(term); k += 2, sign ^= 1) {
        Fixed part = term;
        div_small(part, k);
        sign ? sub(sum, part) : add(sum, part);
        div_small(term, n);
        div_small(term, n);
    }
    return sum;
}

TEST(ElementaryTables, TwoOverPiWords) {
    // pi = 16 atan(1/5) - 4 atan(1/239) in fixed point, then 2/pi by long
    // division of 2 by pi, bit by bit.
    const std::size_t limbs = 45;
    Fixed a = arctan_inverse(5, limbs), b = arctan_inverse(239, limbs);
    Fixed pi(limbs);
    for (int i = 0; i < 16; ++i) add(pi, a);
    for (int i = 0; i < 4; ++i) sub(pi, b);
    Fixed rem(limbs);
    // Twice 2 is 4, which exceeds pi, so the first bit is 1 and 0.858 remains. Doubled to 1.717 it
    // gives 0, doubled again to 3.434 it gives 1: binary 0.101, the start of 2/pi = 0.6366.
    rem[0] = 2;
    std::vector<uint32_t> words;
    uint32_t w = 0;
    for (int bit = 0; bit < 32 * 40; ++bit) {
        add(rem, rem);  // rem < pi, so twice it stays below 8
        w <<= 1;
        Fixed trial = rem;
        sub(trial, pi);
        // Both numbers are below 8, so a difference that is not negative cannot reach the top bit
        // of limb 0. If that bit is clear, pi fitted and the subtraction is kept; otherwise rem
        // stays as it was.
        if (!(trial[0] & 0x80000000u)) {
            rem = trial;
            w |= 1;
        }
        if (bit % 32 == 31) words.push_back(w), w = 0;
    }
    // The first quotient bit of 2/pi (weight 1/2) is the top of word 0.
    for (std::size_t k = 0; k < words.size(); ++k) EXPECT_EQ(words[k], tb::two_over_pi[k]) << k;
    // And the pieces of pi/2 sum to it.
    const long double hp = (long double)tb::half_pi_piece[0] + tb::half_pi_piece[1] + tb::half_pi_piece[2];
    // Equality in long double, not a tolerance: the pieces together must carry pi/2 beyond the
    // precision of a double, which half_pi[0] alone, checked next, cannot.
    EXPECT_EQ(hp, 1.5707963267948966192313216916397514L);
    EXPECT_EQ(tb::half_pi[0], 1.5707963267948966);
}

TEST(ElementaryTables, LogsPowersAndArctangents) {
    for (int j = 0; j < 64; ++j) {
        // Each entry is a head and a small tail whose sum carries more bits than one double; they
        // are added in long double, since a sum in double would lose the tail.
        const long double v = (long double)tb::exp2_64[j][0] + tb::exp2_64[j][1];
        EXPECT_LE(fabsl(v - exp2l(j / 64.0L)), 0x1p-63L) << j;
        EXPECT_LE(std::fabs(tb::exp2_64[j][1]), 0x1p-53 * tb::exp2_64[j][0]) << j;
    }
    for (int j = 96; j <= 192; ++j) {
        // The table covers 0.75 to 1.5 in steps of 1/128 and begins at j = 96, hence the shifted
        // index; j = 128 is the logarithm of 1.
        const long double v = (long double)tb::log_128[j - 96][0] + tb::log_128[j - 96][1];
        EXPECT_LE(fabsl(v - logl(j / 128.0L)), 0x1p-64L) << j;
    }
    for (int j = 0; j <= 128; ++j) {
        const long double v = (long double)tb::atan_128[j][0] + tb::atan_128[j][1];
        EXPECT_LE(fabsl(v - atanl(j / 128.0L)), 0x1p-64L) << j;
    }
    // sin and cos of n pi/32: exact zeros and ones on the axes, the rest to
    // long double's precision (its n pi/32 is within 2^-61 of the exact one).
    for (int n = 0; n < 64; ++n) {
        const long double a = n * 3.14159265358979323846264338327950288L / 32;
        // An entry holds the sine as T[0] + T[1] and the cosine as T[2] + T[3]; 64 steps of pi/32
        // make a full turn.
        const double* T = tb::sin_cos_pi_32[n];
        EXPECT_LE(fabsl((long double)T[0] + T[1] - sinl(a)), 0x1p-60L) << n;
        EXPECT_LE(fabsl((long double)T[2] + T[3] - cosl(a)), 0x1p-60L) << n;
        if (n % 16 == 0) {
            // Every sixteenth entry lies on an axis. Both tails must be zero and exactly one head
            // zero, which the tolerance above could not ensure, as it would accept a tiny residue
            // in place of the zero.
            EXPECT_TRUE(T[1] == 0 && T[3] == 0 && (T[0] == 0) != (T[2] == 0)) << n;
        }
    }
    EXPECT_EQ(tb::thirty_two_over_pi, double(32 / 3.14159265358979323846264338327950288L));
    EXPECT_LE(fabsl((long double)tb::ln2[0] + tb::ln2[1] - 0.693147180559945309417232121458176568L), 0x1p-64L);
    // No remainder after scaling by 2^42 means no bits below 2^-42. As ln 2 is below 1, the head
    // then has at most 42 significant bits, and its product with an integer of up to 11 bits fits
    // the 53 bits of a double without rounding.
    EXPECT_EQ(std::fmod(tb::ln2[0] * 0x1p42, 1.0), 0.0);  // 42 bits
    EXPECT_EQ(std::fmod(tb::ln2_64[0] * 0x1p42, 1.0), 0.0);  // 36 bits
}

}  // namespace
