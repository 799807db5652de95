// RealLanes against Real, lane by lane: where a lane has not failed it holds
// Real's value bit for bit and Real reported nothing; where Real reports a
// fault the lane has failed; a value well inside the range never fails, so
// the lanes do the work; a failed lane stays failed; no operation raises a
// floating-point flag.
#include "platform/real/real_lanes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/dos/numeric_fault.h"

namespace looplab::real {
namespace {

using dos::FaultGuard;
constexpr int kTrapped = FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID;
constexpr int kLanes = RealLanes::kCount;

uint64_t bits(Real x) { return std::bit_cast<uint64_t>(x.value()); }

// Reals from every part of the range: zero, the smallest and largest, their
// neighbours, values whose products and quotients leave the range either
// way, and ordinary ones of random 40-bit significands.
std::vector<Real> Operands() {
    std::vector<Real> v = {Real(0), Real::min_positive(), -Real::min_positive(), Real::max(), -Real::max(),
                           Real(1), Real(-1), Real(0.5), Real(3), Real(1e-20), Real(1e20), Real(-1e19),
                           Real(1.3e19), Real(5e-20), Real(std::ldexp(1.0, 63)), Real(std::ldexp(1.0, -64)),
                           Real(std::ldexp(1.0, 126)), Real(std::ldexp(1.0, 125) * 1.99), Real(89), Real(88.7)};
    std::mt19937_64 rng(2027);
    std::uniform_int_distribution<int> exponent(-127, 126);
    for (int i = 0; i < 300; ++i) {
        const double f = 1 + double(rng() >> 24) / double(uint64_t(1) << 40);
        const int e = i % 3 == 0 ? exponent(rng) : int(rng() % 40) - 20;
        v.push_back(Real(std::ldexp(i % 2 ? -f : f, e)));
    }
    return v;
}

using RealOp = std::function<Real(Real, Real)>;
using LanesOp = std::function<RealLanes(RealLanes, RealLanes)>;
struct Op {
    const char* name;
    RealOp real;
    LanesOp lanes;
};

const Op kOps[] = {
    {"+", [](Real a, Real b) { return a + b; }, [](RealLanes a, RealLanes b) { return a + b; }},
    {"-", [](Real a, Real b) { return a - b; }, [](RealLanes a, RealLanes b) { return a - b; }},
    {"*", [](Real a, Real b) { return a * b; }, [](RealLanes a, RealLanes b) { return a * b; }},
    {"/", [](Real a, Real b) { return a / b; }, [](RealLanes a, RealLanes b) { return a / b; }},
    {"neg", [](Real a, Real) { return -a; }, [](RealLanes a, RealLanes) { return -a; }},
    {"exp", [](Real a, Real) { return exp(a); }, [](RealLanes a, RealLanes) { return exp(a); }},
    {"sqrt", [](Real a, Real) { return sqrt(a); }, [](RealLanes a, RealLanes) { return sqrt(a); }},
    {"arctan", [](Real a, Real) { return arctan(a); }, [](RealLanes a, RealLanes) { return arctan(a); }},
    {"sin", [](Real a, Real) { return sin(a); },
     [](RealLanes a, RealLanes) {
         RealLanes s, c;
         sin_cos(a, s, c);
         return s;
     }},
    {"cos", [](Real a, Real) { return cos(a); },
     [](RealLanes a, RealLanes) {
         RealLanes s, c;
         sin_cos(a, s, c);
         return c;
     }},
};

// Real's result of op, and whether it reported a fault.
struct Outcome {
    Real value;
    bool faulted;
};
Outcome RealOutcome(const Op& op, Real a, Real b) {
    const FaultGuard trap(dos::InCodeOnly{});
    const Real r = op.real(a, b);
    return {r, trap.faulted()};
}

TEST(RealLanes, EachLaneIsRealOrFailsWhereRealReportsAFault) {
    const std::vector<Real> x = Operands();
    for (const Op& op : kOps) {
        int compared = 0;
        for (std::size_t i = 0; i < x.size(); ++i) {
            // Four different pairs side by side, so that the lanes are not
            // all alike.
            Real a[kLanes], b[kLanes];
            for (int j = 0; j < kLanes; ++j) {
                a[j] = x[(i + std::size_t(j) * 7) % x.size()];
                b[j] = x[(i * 13 + std::size_t(j) * 3 + 1) % x.size()];
            }
            std::feclearexcept(FE_ALL_EXCEPT);
            const RealLanes r = op.lanes(RealLanes(a[0], a[1], a[2], a[3]), RealLanes(b[0], b[1], b[2], b[3]));
            ASSERT_EQ(std::fetestexcept(kTrapped), 0) << op.name;
            for (int j = 0; j < kLanes; ++j) {
                const Outcome want = RealOutcome(op, a[j], b[j]);
                const std::string what = std::string(op.name) + " of " + std::to_string(a[j].value()) + ", " +
                                         std::to_string(b[j].value());
                if (want.faulted) {
                    EXPECT_TRUE(r.failed(j)) << what;
                } else if (std::fabs(want.value.value()) < std::ldexp(1.0, 126)) {
                    ASSERT_FALSE(r.failed(j)) << what;
                    EXPECT_EQ(bits(r.lane(j)), bits(want.value)) << what;
                    ++compared;
                } else if (!r.failed(j)) {
                    EXPECT_EQ(bits(r.lane(j)), bits(want.value)) << what;
                }
            }
        }
        EXPECT_GT(compared, 100) << op.name;
    }
}

// Lane 0 of a op b against Real; the kind of Real's result (0 for a value
// below the range, 1 the smallest Real, 2 another) where the lane holds it.
int ExpectSameAsReal(const Op& op, Real a, Real b) {
    const Outcome want = RealOutcome(op, a, b);
    const RealLanes r = op.lanes(RealLanes(a), RealLanes(b));
    const std::string what = std::string(op.name) + " of " + std::to_string(a.value()) + ", " + std::to_string(b.value());
    if (want.faulted) {
        EXPECT_TRUE(r.failed(0)) << what;
        return -1;
    }
    if (r.failed(0)) {
        EXPECT_GE(std::fabs(want.value.value()), std::ldexp(1.0, 126)) << what;
        return -1;
    }
    EXPECT_EQ(bits(r.lane(0)), bits(want.value)) << std::hexfloat << what;
    if (want.value == Real(0)) return 0;
    return std::fabs(want.value.value()) == Real::min_positive().value() ? 1 : 2;
}

// Products and quotients near the range's ends: at random 40-bit
// significands within a binade or two of 2^-129 and 2^126, and products
// just below 2^-128, (2 - 2^-38 j)(1 + 2^-39 j) 2^-129 = 2^-128 - 2^-206 j^2,
// which Real rounds up onto the smallest Real while j^2 < 2^37 and takes to 0
// beyond.
TEST(RealLanes, RoundsAsRealAtTheRangesEnds) {
    std::mt19937_64 rng(5);
    auto significand = [&] { return 1 + double(rng() >> 24) / double(uint64_t(1) << 40); };
    int kinds[3] = {0, 0, 0};
    for (int i = 0; i < 200000; ++i) {
        const int ea = int(rng() % 120) - 60;
        const bool divide = i % 4 >= 2;
        const int target = i % 2 == 0 ? -129 : 126;
        const int eb = (divide ? ea - target : target - ea) + int(rng() % 3) - 1;
        if (eb < -127 || eb > 125) continue;  // b itself a Real
        const Real a = Real(std::ldexp(i % 3 ? significand() : -significand(), ea));
        const Real b = Real(std::ldexp(significand(), eb));
        const int kind = ExpectSameAsReal(kOps[divide ? 3 : 2], a, b);
        if (kind >= 0) ++kinds[kind];
    }
    EXPECT_GT(kinds[0], 10000);
    EXPECT_GT(kinds[2], 10000);
    int onto_smallest = 0, below = 0;
    for (int j = 1 << 12; j < 1 << 20; j += 97) {
        const Real a = Real(std::ldexp(2 - std::ldexp(double(j), -38), -65));
        const Real b = Real(std::ldexp(1 + std::ldexp(double(j), -39), -64));
        const int kind = ExpectSameAsReal(kOps[2], a, b);
        onto_smallest += kind == 1;
        below += kind == 0;
    }
    EXPECT_GT(onto_smallest, 100);
    EXPECT_GT(below, 100);
}

TEST(RealLanes, AFailedLaneStaysFailed) {
    const Real big = Real::max();
    // Lane 0 overflows, lane 1 divides by zero, lane 2 takes an exponential
    // beyond the range, lane 3 stays whole.
    const RealLanes a(big, Real(1), Real(100), Real(2));
    const RealLanes b(big, Real(0), Real(1), Real(3));
    const RealLanes failing[] = {a * b, a / b, exp(a)};
    EXPECT_TRUE(failing[0].failed(0));
    EXPECT_TRUE(failing[1].failed(1));
    EXPECT_TRUE(failing[2].failed(2));
    // Every operation carries a failure on, with zeros, ones and itself.
    RealLanes f = a * b;  // lane 0 failed
    const RealLanes zero(Real(0)), one(Real(1));
    std::feclearexcept(FE_ALL_EXCEPT);
    const RealLanes results[] = {f + zero, zero + f, f - f, f * zero, zero * f, f / one,           zero / f,
                                 f / f,    -f,       exp(f), sqrt(f),  arctan(f), f * f * f * f * f * f};
    for (const RealLanes& r : results) {
        EXPECT_TRUE(r.failed(0));
        EXPECT_FALSE(r.failed(3));
    }
    RealLanes s, c;
    sin_cos(f, s, c);
    EXPECT_TRUE(s.failed(0));
    EXPECT_TRUE(c.failed(0));
    EXPECT_EQ(std::fetestexcept(kTrapped), 0);
}

}  // namespace
}  // namespace looplab::real
