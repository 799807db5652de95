// The stability verdict against a second computation made here: the roots
// of the closed loop's characteristic polynomial for loops without delay,
// and for loops with delay the gain at which the loop reaches the edge,
// found by bisection on the open loop's phase (or, for an unstable object,
// the edge known in closed form).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include "control_law/control_law.h"
#include "numerics/polynomial_roots.h"
#include "transient_shared/stability.h"

namespace {

namespace ts = looplab::transient_shared;
using ts::Stability;
using cd = std::complex<double>;
using Poly = std::vector<double>;

struct Gains {
    double K0 = 0, K1 = 0, K2 = 0, lag = 0;
    int action = 0;  // the setpoint's way in: the same loop for the verdict
};

ts::Loop loop(Poly A, Poly B, double KY, double TAU, Gains g) {
    ts::Loop L;
    L.A = A, L.B = B, L.AV = A, L.BV = B;
    L.KY = L.KV = KY, L.TAU = L.TAUV = TAU;
    L.K0 = g.K0, L.K1 = g.K1, L.K2 = g.K2, L.lag = g.lag, L.setpoint_action = g.action;
    return L;
}

Poly mul(const Poly& a, const Poly& b) {
    Poly out(a.size() + b.size() - 1, 0.0);
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t j = 0; j < b.size(); ++j) out[i + j] += a[i] * b[j];
    return out;
}
Poly add(Poly a, const Poly& b) {
    if (a.size() < b.size()) a.resize(b.size(), 0.0);
    for (std::size_t k = 0; k < b.size(); ++k) a[k] += b[k];
    return a;
}

// R = K0/s + K1 + K2 s/(1 + lag s) over one denominator: s (1 + lag s).
void controller(const Gains& g, Poly& num, Poly& den) {
    const Poly lagged{1, g.lag};
    const Poly derivative = mul({0, 0, g.K2}, {1});
    num = add(add(mul({g.K0}, lagged), mul({0, g.K1}, lagged)), derivative);
    den = mul({0, 1}, lagged);
}

// The largest real part of the roots of s(1 + lag s)A + KY B num.
double rightmost_root(const Poly& A, const Poly& B, double KY, const Gains& g) {
    Poly num, den;
    controller(g, num, den);
    Poly KB = B;
    for (double& c : KB) c *= KY;
    Poly p = add(mul(den, A), mul(KB, num));
    while (p.size() > 1 && std::fabs(p.back()) < 1e-12) p.pop_back();
    // The common factor s of an all-PD loop (no K0) is the controller's
    // denominator's own, not the loop's.
    if (g.K0 == 0 && p.front() == 0) p.erase(p.begin());
    std::vector<float> c(p.begin(), p.end()), work(p.size()), re(p.size()), im(p.size());
    const int32_t d = int32_t(p.size()) - 1;
    EXPECT_EQ(looplab::numerics::polynomial_roots(c, work, d, re, im), 0);
    double most = -1e300;
    for (int32_t k = 0; k < d; ++k) most = std::max(most, double(re[std::size_t(k)]));
    return most;
}

std::string describe(const Poly& A, double TAU, const Gains& g) {
    std::string s = "A=";
    for (double a : A) s += std::to_string(a) + " ";
    return s + "TAU=" + std::to_string(TAU) + " K0=" + std::to_string(g.K0) + " K1=" + std::to_string(g.K1) +
           " K2=" + std::to_string(g.K2) + " lag=" + std::to_string(g.lag);
}

// Without delay: every law over a grid of gains, on a stable lag, an
// integrating object and an unstable one, the verdict against the roots.
TEST(ClosedLoopStability, WithoutDelayAgreesWithTheRoots) {
    namespace law = looplab::control_law;
    struct Law {
        const char* name;
        int action;
        bool integral, proportional, derivative;
        double lag;  // of the real differentiator, as a part of K2/K1
    };
    const Law laws[] = {
        {"PI", 0, true, true, false, 0},          {"PD", 0, false, true, true, 0},
        {"PD real", 0, false, true, true, 0.125}, {"PID", 0, true, true, true, 0},
        {"PID real", 0, true, true, true, 0.125}, {"PI-D", law::kPI_D, true, true, true, 0},
        {"I-PD", law::kI_PD, true, true, true, 0}, {"P", 0, false, true, false, 0},
        {"I", 0, true, false, false, 0},
    };
    const Poly objects[] = {{1, 3, 3, 1}, {0, 1, 1}, {-1, 1}, {2, 3, 4, 1}};
    const double values[] = {-0.5, 0.3, 1.5, 6};
    for (const Law& l : laws) {
        int stable = 0, unstable = 0;
        for (const Poly& A : objects)
            for (double K0 : values)
                for (double K1 : values)
                    for (double K2 : values) {
                        Gains g;
                        g.K0 = l.integral ? K0 : 0;
                        g.K1 = l.proportional ? K1 : 0;
                        g.K2 = l.derivative ? K2 : 0;
                        g.lag = l.lag * g.K2 / (g.K1 == 0 ? 1 : g.K1);
                        g.action = l.action;
                        if (!l.integral && K0 != values[0]) continue;
                        if (!l.proportional && K1 != values[0]) continue;
                        if (!l.derivative && K2 != values[0]) continue;
                        const double re = rightmost_root(A, {1}, 1.5, g);
                        if (std::fabs(re) < 1e-3) continue;  // at the edge: either answer is rounding
                        const Stability v = ts::closed_loop_stability(loop(A, {1}, 1.5, 0, g));
                        EXPECT_EQ(v, re < 0 ? Stability::kStable : Stability::kUnstable)
                            << l.name << ' ' << describe(A, 0, g) << " rightmost " << re;
                        (re < 0 ? stable : unstable)++;
                    }
        EXPECT_GT(stable, 0) << l.name;
        EXPECT_GT(unstable, 0) << l.name;
    }
}

// A numerator of its own: a zero in the right half-plane, and an improper
// loop (PD on a biproper object) whose characteristic polynomial is of
// higher degree than s*A.
TEST(ClosedLoopStability, WithoutDelayNumeratorsOfTheirOwn) {
    struct Case {
        Poly A, B;
        Gains g;
    };
    const Case cases[] = {
        {{1, 2, 1}, {1, -1}, {0.5, 0.4, 0}},  // non-minimum phase, low gain
        {{1, 2, 1}, {1, -1}, {2, 3, 0}},      // the same, pushed over
        {{1, 1}, {2, 1}, {0, 1, 0.5}},        // improper: PD on (s + 2)/(s + 1)
        {{1, 1}, {2, 1}, {0, 1, -1.2}},       // improper, a root pushed across
        {{-1, 1}, {1}, {0, 3, 0}},            // unstable object held by P control
    };
    for (const Case& c : cases) {
        const double re = rightmost_root(c.A, c.B, 1, c.g);
        ASSERT_GT(std::fabs(re), 1e-3);
        EXPECT_EQ(ts::closed_loop_stability(loop(c.A, c.B, 1, 0, c.g)),
                  re < 0 ? Stability::kStable : Stability::kUnstable)
            << describe(c.A, 0, c.g) << " rightmost " << re;
    }
}

// The open loop R(jw)*KY*B/A*e^(-jw tau), written out here.
cd open_loop(const Poly& A, const Poly& B, double KY, double tau, const Gains& g, double w) {
    const cd s(0, w);
    auto at = [&](const Poly& p) {
        cd v = 0;
        for (std::size_t k = p.size(); k-- > 0;) v = v * s + p[k];
        return v;
    };
    const cd R = g.K0 / s + g.K1 + g.K2 * s / (1.0 + g.lag * s);
    return R * KY * at(B) / at(A) * std::exp(-tau * s);
}

// The factor by which the gains may grow before the loop reaches the edge:
// the least 1/|L| where the open loop's phase crosses -pi (mod 2 pi), each
// crossing found by bisection.  For open loops without unstable poles whose
// gain falls off, as these are.
double gain_margin(const Poly& A, const Poly& B, double KY, double tau, const Gains& g) {
    double margin = 1e300;
    const int steps = 200000;
    double w0 = 1e-4;
    for (int i = 0; i < steps; ++i) {
        const double w1 = w0 * std::pow(1e8, 1.0 / steps);  // up to 1e4
        const cd a = open_loop(A, B, KY, tau, g, w0), b = open_loop(A, B, KY, tau, g, w1);
        // The negative real axis is crossed where the imaginary part changes
        // sign while the real part is negative.
        if (a.imag() * b.imag() <= 0 && a.real() < 0 && b.real() < 0) {
            double lo = w0, hi = w1;
            for (int k = 0; k < 100; ++k) {
                const double mid = (lo + hi) / 2;
                if (open_loop(A, B, KY, tau, g, mid).imag() * a.imag() > 0) lo = mid;
                else hi = mid;
            }
            margin = std::min(margin, 1 / std::abs(open_loop(A, B, KY, tau, g, lo)));
        }
        w0 = w1;
    }
    return margin;
}

Gains scaled(Gains g, double k) {
    g.K0 *= k, g.K1 *= k, g.K2 *= k;  // the lag, a ratio of them, stays
    return g;
}

// With delay: every law on lags with delay, just below and just above the
// gain margin found by bisection, and the loops at their own gains.
TEST(ClosedLoopStability, WithDelayAgreesWithTheGainMargin) {
    namespace law = looplab::control_law;
    struct Case {
        const char* what;
        Poly A;
        double KY, tau;
        Gains g;
    };
    const Case cases[] = {
        {"PI", {1, 1}, 1, 1, {0.8, 1.2, 0}},
        {"PD", {1, 3, 3, 1}, 1, 0.5, {0, 1, 0.5}},
        {"PD real", {1, 3, 3, 1}, 1, 0.5, {0, 1, 0.5, 0.0625}},
        {"PID", {1, 3, 3, 1}, 1.5, 1, {0.3, 0.8, 0.6}},
        {"PID real", {1, 3, 3, 1}, 1.5, 1, {0.3, 0.8, 0.6, 0.09375}},
        {"PI-D", {1, 2.5, 1}, 1.5, 0.5, {2.0015, 2.96156, 0.22949, 0, law::kPI_D}},
        {"I-PD", {1, 2.5, 1}, 1.5, 0.5, {2.7, 2.3, 0.27, 0, law::kI_PD}},
        {"P on an integrator", {0, 1, 1}, 1, 0.3, {0, 2, 0}},
        {"I", {1, 1}, 1, 0.2, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        const double k = gain_margin(c.A, {1}, c.KY, c.tau, c.g);
        ASSERT_LT(k, 1e6) << c.what;
        EXPECT_EQ(ts::closed_loop_stability(loop(c.A, {1}, c.KY, c.tau, scaled(c.g, 0.97 * k))), Stability::kStable)
            << c.what << " margin " << k;
        EXPECT_EQ(ts::closed_loop_stability(loop(c.A, {1}, c.KY, c.tau, scaled(c.g, 1.03 * k))),
                  Stability::kUnstable)
            << c.what << " margin " << k;
        if (std::fabs(k - 1) > 0.03) {
            EXPECT_EQ(ts::closed_loop_stability(loop(c.A, {1}, c.KY, c.tau, c.g)),
                      k > 1 ? Stability::kStable : Stability::kUnstable)
                << c.what << " margin " << k;
        }
    }
}

// trans_gr's default I-PD on 1.5e^(-0.5s)/(s^2 + 2.5s + 1): a curve that
// settles on the screen, a loop that runs away.
TEST(ClosedLoopStability, DefaultIPDOnTheLaggedObjectIsUnstable) {
    const Gains g{2.7, 2.3, 0.27, 0, looplab::control_law::kI_PD};
    EXPECT_LT(gain_margin({1, 2.5, 1}, {1}, 1.5, 0.5, g), 1);
    EXPECT_EQ(ts::closed_loop_stability(loop({1, 2.5, 1}, {1}, 1.5, 0.5, g)), Stability::kUnstable);
}

// PI on a lag is stable at any positive gains without delay; the delay alone
// makes this one unstable.
TEST(ClosedLoopStability, OnlyTheDelayMakesItUnstable) {
    const Gains g{2, 3, 0};
    EXPECT_LT(rightmost_root({1, 1}, {1}, 1, g), 0);
    EXPECT_EQ(ts::closed_loop_stability(loop({1, 1}, {1}, 1, 0, g)), Stability::kStable);
    EXPECT_LT(gain_margin({1, 1}, {1}, 1, 1, g), 1);
    EXPECT_EQ(ts::closed_loop_stability(loop({1, 1}, {1}, 1, 1, g)), Stability::kUnstable);
}

// s - 1 + K e^(-tau s) = 0, P control of the unstable 1/(s - 1): stable for
// K > 1 while tau < atan(w)/w with w = sqrt(K^2 - 1), the frequency at which
// its roots cross the axis.
TEST(ClosedLoopStability, UnstableObjectHeldByItsControllerUpToADelay) {
    for (double K : {1.5, 3.0, 8.0}) {
        const double w = std::sqrt(K * K - 1), edge = std::atan(w) / w;
        for (double tau : {0.0, 0.8 * edge, 1.2 * edge})
            EXPECT_EQ(ts::closed_loop_stability(loop({-1, 1}, {1}, 1, tau, {0, K, 0})),
                      tau < edge ? Stability::kStable : Stability::kUnstable)
                << "K=" << K << " tau=" << tau << " edge " << edge;
    }
    // Too little gain holds it at no delay at all.
    EXPECT_EQ(ts::closed_loop_stability(loop({-1, 1}, {1}, 1, 0, {0, 0.5, 0})), Stability::kUnstable);
}

// An ideal derivative on a first-order lag with delay: the open loop keeps
// the gain K2*KY/a1 at infinite frequency; from 1 on the loop has roots far
// to the right, whatever the other gains.
TEST(ClosedLoopStability, GainOfOneOrMoreAtInfiniteFrequencyWithDelay) {
    EXPECT_EQ(ts::closed_loop_stability(loop({1, 1}, {1}, 1, 0.2, {0.1, 0.1, 1.0})), Stability::kUnstable);
    EXPECT_EQ(ts::closed_loop_stability(loop({1, 1}, {1}, 2, 0.2, {0.1, 0.1, 0.6})), Stability::kUnstable);
    // Below 1 the count decides, against the gain margin.
    const Gains g{0.1, 0.1, 0.4};
    EXPECT_GT(gain_margin({1, 1}, {1}, 1, 0.2, g), 1);
    EXPECT_EQ(ts::closed_loop_stability(loop({1, 1}, {1}, 1, 0.2, g)), Stability::kStable);
    // Without the delay the same gain at infinity is no harm.
    EXPECT_EQ(ts::closed_loop_stability(loop({1, 1}, {1}, 1, 0, {0.1, 0.1, 1.0})), Stability::kStable);
}

// The open object on its own (all gains 0): only a root to the right of the
// axis makes it run away; an integrator is said by its final value.
TEST(ObjectStability, RightHalfPlaneRootsOnly) {
    struct Case {
        Poly A;
        bool unstable;
    } cases[] = {
        {{1, 1}, false},          {{-1, 1}, true},        {{0, 1}, false},
        {{0, 0, 1}, false},       {{1, 0, 1}, false},     {{2, -1, 1}, true},
        {{6, 11, 6, 1}, false},   {{-6, 11, -6, 1}, true}, {{0, 0, -1, 1}, true},
        {{1, 2, 3, 4, 5}, true},  {{5, 4, 3, 2, 1}, true}, {{1, 4, 6, 4, 1}, false},
    };
    for (const Case& c : cases) {
        std::vector<float> p(c.A.begin(), c.A.end()), work(p.size()), re(p.size()), im(p.size());
        const int32_t d = int32_t(p.size()) - 1;
        ASSERT_EQ(looplab::numerics::polynomial_roots(p, work, d, re, im), 0);
        bool right = false;
        for (int32_t k = 0; k < d; ++k) right = right || re[std::size_t(k)] > 1e-4;
        ASSERT_EQ(right, c.unstable) << describe(c.A, 0, {});  // the table itself, by the roots
        EXPECT_EQ(ts::has_right_half_plane_root(c.A), c.unstable) << describe(c.A, 0, {});
        // With no controller the loop is the object: the same verdict, but
        // an integrator left on the axis never settles either.
        bool on_axis = false;
        for (int32_t k = 0; k < d; ++k) on_axis = on_axis || std::fabs(re[std::size_t(k)]) <= 1e-4;
        EXPECT_EQ(ts::closed_loop_stability(loop(c.A, {1}, 1, 0, {})),
                  c.unstable || on_axis ? Stability::kUnstable : Stability::kStable)
            << describe(c.A, 0, {});
    }
}

// A disturbance channel of its own with a pole at s = 1: taken out when the
// loop's object has it too, or its numerator does; left in otherwise.
TEST(DisturbanceStability, OwnUnstablePoleNotCancelled) {
    ts::Loop L = loop({1, 1}, {1}, 1, 0, {1, 2, 0});
    L.AV = {-1, 1}, L.BV = {1};
    EXPECT_TRUE(ts::disturbance_runs_away(L));
    L.BV = {-1, 1};  // (s - 1)/(s - 1)
    EXPECT_FALSE(ts::disturbance_runs_away(L));
    L.A = {-1, 0, 1}, L.BV = {1};  // the object (s - 1)(s + 1) shares it
    EXPECT_FALSE(ts::disturbance_runs_away(L));
    L.A = {1, 1}, L.AV = {2, 3, 1};  // stable poles only
    EXPECT_FALSE(ts::disturbance_runs_away(L));
    L.AV = {0, 1};  // an integrator: the final value's matter
    EXPECT_FALSE(ts::disturbance_runs_away(L));
    L.AV = {2, -1, 1};  // a pair on the right
    EXPECT_TRUE(ts::disturbance_runs_away(L));
}

}  // namespace
