// The exact final values against limits worked out by hand, and the first
// point of an open object, in both number types of the suite.
#include <gtest/gtest.h>

#include <array>
#include <cfloat>

#include "platform/real/real.h"
#include "transient_shared/final_values.h"

namespace {

namespace ts = looplab::transient_shared;
using looplab::real::Real;

ts::Loop pid(std::vector<double> A, std::vector<double> B, double K0, double K1, double K2) {
    ts::Loop L;
    L.object.a = A, L.object.b = B, L.disturbance.a = A, L.disturbance.b = B;
    L.K0 = K0, L.K1 = K1, L.K2 = K2, L.object.K = 2, L.disturbance.K = 2;
    return L;
}

TEST(FinalLimits, CasesOfTheLoop) {
    struct Case {
        const char* what;
        ts::Loop loop;
        ts::Limit setpoint, disturbance;
    };
    const Case cases[] = {
        // PID on a lag: no error left, no disturbance left.
        {"integral, static", pid({1, 1}, {1}, 3, 2, 1), {1, false}, {0, false}},
        // P on a lag: 2*K1/(2*K1 + a0) and KV*bv0/(a0 + KY*b0*K1).
        {"proportional, static", pid({1, 1}, {1}, 0, 1.5, 0), {3.0 / 4, false}, {2.0 / 4, false}},
        // P on an integrator: the output reaches the setpoint; the disturbance
        // through the integrator settles at 1/K1.
        {"proportional, integrator", pid({0, 1}, {1}, 0, 2, 0), {1, false}, {0.5, false}},
        // D alone on an integrator: KY*K2/(a1 + KY*K2), and the disturbance
        // through the integrator is never taken back.
        {"derivative, integrator", pid({0, 1}, {1}, 0, 0, 0.5), {1.0 / 2, false}, {0, true}},
        // A zero at the origin cancels the integral action.
        {"integral, b0 = 0", pid({1, 1}, {0, 1}, 1, 0, 0), {2.0 / 3, false}, {0, false}},
    };
    for (const Case& c : cases)
        for (double tolerance : {0.0, 1e-9}) {
            const ts::Limits l = ts::final_limits(c.loop, DBL_MAX, tolerance);
            EXPECT_DOUBLE_EQ(l.setpoint.value, c.setpoint.value) << c.what << " " << tolerance;
            EXPECT_EQ(l.setpoint.unbounded, c.setpoint.unbounded) << c.what << " " << tolerance;
            EXPECT_DOUBLE_EQ(l.disturbance.value, c.disturbance.value) << c.what << " " << tolerance;
            EXPECT_EQ(l.disturbance.unbounded, c.disturbance.unbounded) << c.what << " " << tolerance;
        }
}

// P control at the edge of static stability: K1*KY*b0 = -a0, so the loop
// has a pole at s = 0 and the output runs away.  Typed in decimals the two
// terms cancel only to the inputs' rounding; within the caller's tolerance
// that is no value of about 1e12 but no final value at all.
TEST(FinalLimits, ACancellationWithinTheInputsRoundingIsZero) {
    ts::Loop L = pid({double(Real(-0.3)), 1}, {double(Real(0.1))}, 0, double(Real(3)), 0);
    L.object.K = L.disturbance.K = 1;
    ASSERT_NE(double(Real(0.1)) * 3, -double(Real(-0.3))) << "the fixture must not cancel exactly";
    const ts::Limits l = ts::final_limits(L, Real::max().value(), 1e-9);
    EXPECT_TRUE(l.setpoint.unbounded) << l.setpoint.value;
    EXPECT_TRUE(l.disturbance.unbounded) << l.disturbance.value;
    // A small term of its own is no cancellation.
    L.object.a = {1e-13, 1}, L.K1 = 1;
    const double b0 = L.object.b[0];
    EXPECT_NEAR(ts::final_limits(L, Real::max().value(), 1e-9).setpoint.value, b0 / (b0 + 1e-13), 1e-15);
}

TEST(FinalLimits, OpenObjectAndTheLimitOfTheType) {
    ts::Loop L = pid({4, 1}, {1}, 0, 0, 0);
    EXPECT_DOUBLE_EQ(ts::final_limits(L, DBL_MAX).setpoint.value, 0.5);
    L.object.a = {0, 1};
    EXPECT_TRUE(ts::final_limits(L, DBL_MAX).setpoint.unbounded) << "an integrator never settles";
    // A gain beyond the caller's type counts as unbounded, not as a value
    // the type cannot hold.
    L.object.a = {1e-30, 1}, L.object.K = 1e20;
    EXPECT_TRUE(ts::final_limits(L, FLT_MAX).setpoint.unbounded);
    EXPECT_FALSE(ts::final_limits(L, DBL_MAX).setpoint.unbounded);
}

TEST(OpenLoopFirstPoint, ByTheTrueDegreesInBothTypes) {
    const std::array<float, 3> lag{1, 2, 0}, biproper{1, 4, 0};
    const std::array<float, 3> one{1, 0, 0}, two{3, 2, 0};
    // The typed degree 2 of the denominator holds a zero on top.
    EXPECT_EQ(ts::open_loop_first_point<float>(lag, 2, one, 0, 2.0f, 0.0f), 0.0f);
    EXPECT_EQ(ts::open_loop_first_point<float>(biproper, 2, two, 1, 2.0f, 0.0f), 1.0f);
    EXPECT_EQ(ts::open_loop_first_point<float>(biproper, 1, two, 1, 2.0f, 0.5f), 0.0f);
    EXPECT_FALSE(ts::open_loop_first_point<float>(lag, 0, two, 1, 1.0f, 0.0f).has_value());
    const std::array<Real, 2> a{Real(1), Real(4)}, b{Real(3), Real(2)};
    EXPECT_EQ(*ts::open_loop_first_point<Real>(a, 1, b, 1, Real(2), Real(0)), Real(1));
}

}  // namespace
