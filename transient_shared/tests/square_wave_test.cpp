// The square-wave method on both number types and in both orders of
// operations is one method: the same loop gives the same responses to
// within float's rounding, and the same verdict on a harmonic on a pole.
#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <numbers>

#include "control_law/control_law.h"
#include "platform/dos/numeric_fault.h"
#include "platform/real/real.h"
#include "transient_shared/square_wave.h"

namespace {

namespace ts = looplab::transient_shared;
using looplab::real::Real;

template <class Num>
struct LoopRun {
    std::array<Num, 4> A{1, 3, 3, 1}, B{1};
    std::array<Num, 100> Y{}, Bv{}, E{};
    ts::SquareWaveHarmonics<Num> h;
};

template <class Num>
ts::SquareWaveInputs<Num> inputs(const LoopRun<Num>& r, ts::Arithmetic order, double FR) {
    ts::SquareWaveInputs<Num> in;
    in.A = r.A, in.B = r.B, in.AV = r.A, in.BV = r.B;
    in.N = in.NV = 3, in.M = in.MV = 0;
    in.KY = in.KV = Num(1.5), in.TAU = in.TAUV = Num(1);
    in.K0 = Num(0.3), in.K1 = Num(0.8), in.K2 = Num(0.6);
    in.FR = Num(FR), in.points = 40;
    in.step_pi = std::numbers::pi, in.rounding = 1e-9, in.largest = FLT_MAX;
    in.arithmetic = order;
    return in;
}

template <class Num>
void compute(LoopRun<Num>& r, ts::Arithmetic order, double FR) {
    const ts::SquareWaveInputs<Num> in = inputs(r, order, FR);
    r.h = ts::square_wave_harmonics(in);
    if (r.h.pole != ts::PoleOf::kNone) return;
    ts::square_wave_points(in, r.h, ts::square_wave_limits(in), r.h.TR, Num(1), Num(1),
                           {std::span(r.Y).first(40), std::span(r.Bv).first(40), std::span(r.E).first(40)});
}

TEST(SquareWave, OneMethodOnBothTypesAndInBothOrders) {
    LoopRun<float> f;
    LoopRun<Real> g, q;
    compute(f, ts::Arithmetic::kProductFirst, 0.6);
    compute(g, ts::Arithmetic::kProductFirst, 0.6);
    compute(q, ts::Arithmetic::kQuotientFirst, 0.6);
    EXPECT_NEAR(double(f.h.TR), g.h.TR.value(), 1e-5);
    for (int i = 0; i < 40; ++i) {
        EXPECT_NEAR(double(f.Y[i]), g.Y[i].value(), 2e-5) << i;
        EXPECT_NEAR(double(f.Bv[i]), g.Bv[i].value(), 2e-5) << i;
        EXPECT_NEAR(double(f.E[i]), g.E[i].value(), 2e-5) << i;
        EXPECT_NEAR(g.Y[i].value(), q.Y[i].value(), 1e-9) << i;
        EXPECT_NEAR(g.Bv[i].value(), q.Bv[i].value(), 1e-9) << i;
    }
    // The loop settles at the setpoint: the last points near 1, the error near 0.
    EXPECT_NEAR(double(f.Y[39]), 1, 0.05);
    EXPECT_NEAR(double(f.E[39]), 0, 0.1);
}

// Objects without a pole on the axis whose closed loops have a pair there:
// 1/(s + 1)^3 under P control with K1 = 8 (KY = 1), s^3 + 3s^2 + 3s + 9 = 0
// at s = +-j sqrt 3; 1/(s + 1)^2 under PI control with K0 = 4, K1 = 1, whose
// integrator makes the loop s^3 + 2s^2 + 2s + 4 = (s + 2)(s^2 + 2), poles at
// +-j sqrt 2.  The harmonic on the pole (k = 1 of FR = 7 times its
// frequency) is refused in both types.
TEST(SquareWave, AHarmonicOnAClosedLoopPole) {
    struct Case {
        const char* what;
        std::array<double, 4> A;
        int32_t N;
        double K0, K1, omega;
    };
    const Case cases[] = {
        {"P on 1/(s+1)^3", {1, 3, 3, 1}, 3, 0, 8, std::sqrt(3.0)},
        {"PI on 1/(s+1)^2", {1, 2, 1, 0}, 2, 4, 1, std::sqrt(2.0)},
    };
    auto check = [](auto zero, const Case& c) {
        using Num = decltype(zero);
        LoopRun<Num> r;
        for (std::size_t k = 0; k < 4; ++k) r.A[k] = Num(c.A[k]);
        ts::SquareWaveInputs<Num> in = inputs(r, ts::Arithmetic::kProductFirst, 7 * c.omega);
        in.N = in.NV = c.N;
        in.KY = Num(1), in.TAU = Num(0), in.K0 = Num(c.K0), in.K1 = Num(c.K1), in.K2 = Num(0);
        in.rounding = 1e-5;
        const ts::SquareWaveHarmonics<Num> h = ts::square_wave_harmonics(in);
        EXPECT_EQ(h.pole, ts::PoleOf::kClosedLoop) << c.what;
        EXPECT_EQ(h.harmonic, 1) << c.what;
    };
    for (const Case& c : cases) {
        check(0.0f, c);
        check(Real(), c);
    }
}

// A denominator beyond the range, or one whose |A|^2 is (which the division
// would hide again: a finite numerator over an infinite divisor is 0), is a
// fault, found by the method's own checks alone as a platform without traps
// finds it, and by Real in Real; the scaled division of the product-first
// order never forms |A|^2.
TEST(SquareWave, ADenominatorBeyondTheRangeIsAFault) {
    const struct {
        const char* what;
        ts::Arithmetic order;
        std::array<float, 2> A;
        int32_t N;
        bool fault;
    } cases[] = {
        {"1 + 1e38 s, product first", ts::Arithmetic::kProductFirst, {1, 1e38f}, 1, true},
        {"1 + 1e38 s, quotient first", ts::Arithmetic::kQuotientFirst, {1, 1e38f}, 1, true},
        {"3e19 squared, product first", ts::Arithmetic::kProductFirst, {3e19f, 0}, 0, false},
        {"3e19 squared, quotient first", ts::Arithmetic::kQuotientFirst, {3e19f, 0}, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto faulted = [&](auto zero) {
            using Num = decltype(zero);
            LoopRun<Num> r;
            r.A = {Num(c.A[0]), Num(c.A[1]), 0, 0};
            ts::SquareWaveInputs<Num> in = inputs(r, c.order, 70);
            in.N = in.NV = c.N, in.KV = Num(0);
            looplab::dos::run_without_hardware_fp_faults(true);
            bool fault;
            {
                const looplab::dos::FaultGuard guard;
                (void)ts::square_wave_harmonics(in);
                fault = guard.faulted();
            }
            looplab::dos::run_without_hardware_fp_faults(false);
            return fault;
        };
        EXPECT_EQ(faulted(0.0f), c.fault);
        EXPECT_EQ(faulted(Real()), c.fault);
    }
}

}  // namespace
