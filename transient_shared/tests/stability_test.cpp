// The stability verdict against a second computation made here: the roots
// of the closed loop's characteristic polynomial for loops without delay,
// and for loops with delay the gain at which the loop reaches the edge,
// found by bisection on the open loop's phase (or, for an unstable object,
// the edge known in closed form), or the roots of a rational approximation
// of the delay refined on the exact equation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <complex>
#include <numbers>
#include <random>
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
constexpr double kPiD = std::numbers::pi;

struct Gains {
    double K0 = 0, K1 = 0, K2 = 0, lag = 0;
    int action = 0;  // the setpoint's way in: the same loop for the verdict
};

ts::Loop loop(Poly A, Poly B, double KY, double TAU, Gains g) {
    ts::Loop L;
    L.object.a = A, L.object.b = B, L.disturbance.a = A, L.disturbance.b = B;
    L.object.K = L.disturbance.K = KY, L.object.TAU = L.disturbance.TAU = TAU;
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
double gain_margin(const Poly& A, const Poly& B, double KY, double tau, const Gains& g, int steps = 200000) {
    double margin = 1e300;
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

// Loops at the extremes, each stable or not for a reason given beside it:
// roots far apart (a small leading coefficient), huge gains, a delay
// turning a high-gain loop thousands of times, long delays, leading terms
// that cancel in the inputs' rounding.
TEST(ClosedLoopStability, AtTheExtremes) {
    struct Case {
        const char* what;
        Poly A, B;
        double KY, tau;
        Gains g;
        Stability expected;
    };
    const double cube = 1e-3;  // (1 + 0.001s)^3
    const Case cases[] = {
        // 1e-9s^4 + 3e-6s^3 + 3e-3s^2 + 1.5s + 66.67, stable by Hurwitz:
        // a3a2 = 9e-9 > a4a1 = 1.5e-9, a3a2a1 = 1.35e-8 > a4a1^2 + a3^2a0 = 2.9e-9.
        {"PI on fast poles", {1, 3 * cube, 3 * cube * cube, cube * cube * cube}, {1}, 1, 0, {66.67, 0.5, 0},
         Stability::kStable},
        // A lag of 1.25e-6 puts a root near -8e5 beside those of 1/(s + 1)^3.
        {"real PID, tiny K2", {1, 3, 3, 1}, {1}, 1, 0, {0.002, 1, 1e-5, 0.125e-5}, Stability::kStable},
        // s^4 + 3s^3 + (5e11 + 3)s^2 + (1e12 + 1)s + 1e11, stable by Hurwitz:
        // a3a2 = 1.5e12 > a1 = 1e12, a3a2a1 = 1.5e24 > a1^2 + a3^2a0 = 1e24.
        {"PID, huge gains", {1, 3, 3, 1}, {1}, 1, 0, {1e11, 1e12, 5e11}, Stability::kStable},
        // A lag of 1.25e-9: a root near -8e8 and a well-damped pair.
        {"real PD, K2 1e-8", {1, 2, 1}, {1}, 1, 0, {0, 1, 1e-8, 0.125e-8}, Stability::kStable},
        // s + 1 + K e^(-0.5s) far beyond its margin: roots at Re s near 18
        // and 23 (found below), among tens of thousands to the right.
        {"P 2e5 with delay", {1, 1}, {1}, 1, 0.5, {0, 2e5, 0}, Stability::kUnstable},
        {"P 2e6 with delay", {1, 1}, {1}, 1, 0.5, {0, 2e6, 0}, Stability::kUnstable},
        // s + 1 + 2e^(-3e4 s): unstable for K > 1 at any delay beyond
        // acos(-1/K)/sqrt(K^2 - 1), here 1.2.
        {"P 2, delay 3e4", {1, 1}, {1}, 1, 3e4, {0, 2, 0}, Stability::kUnstable},
        // The same below K = 1: stable at any delay.
        {"P 0.9, delay 3e4", {1, 1}, {1}, 1, 3e4, {0, 0.9, 0}, Stability::kStable},
        // The real differentiator's lag makes the open loop fall off (the
        // ideal one keeps a gain of 1 here: unstable, see below).
        {"PID real with delay", {1, 1}, {1}, 1, 0.2, {0.1, 1, 1, 0.125}, Stability::kStable},
        // 0.3s^3 - 0.1*3 s^3 cancels exactly in decimals, leaving
        // 0.1s^2 + 2.1s + 1; in double the rounding leaves -5.6e-17 s^3, a root near +1.8e15.
        {"PID, leading terms cancel", {1, 3, 0.3}, {1, 0.1}, 1, 0, {1, 1, -3}, Stability::kStable},
        // The same typed in float, as trans_tx reads it.
        {"PID, leading terms cancel in float", {1, 3, double(0.3f)}, {1, double(0.1f)}, 1, 0, {1, 1, -3},
         Stability::kStable},
        // PI 4, 1 on 1/(s + 1)^2: (s + 2)(s^2 + 2), a pair on the axis.
        {"PI at the edge", {1, 2, 1}, {1}, 1, 0, {4, 1, 0}, Stability::kUnstable},
        // A delay of 1000 on a PI loop well inside its margin.
        {"PI, delay 1000", {1, 1}, {1}, 1, 1000, {0.0005, 0.4, 0}, Stability::kStable},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ts::closed_loop_stability(loop(c.A, c.B, c.KY, c.tau, c.g)), c.expected) << c.what;
    // The real differentiator's lag against the ideal one: only the lag
    // lets the open loop fall below 1 at high frequency.
    EXPECT_GT(gain_margin({1, 1}, {1}, 1, 0.2, {0.1, 1, 1, 0.125}), 1);
    EXPECT_EQ(ts::closed_loop_stability(loop({1, 1}, {1}, 1, 0.2, {0.1, 1, 1, 0})), Stability::kUnstable);
    // The high-gain delayed loops have such roots: Newton's iteration on
    // s + 1 + K e^(-s/2) = 0 from |s| = K e^(-Re s/2) at Im s = 2 pi.
    EXPECT_GT(gain_margin({1, 1}, {1}, 1, 1000, {0.0005, 0.4, 0}), 1);
    for (double K : {2e5, 2e6}) {
        cd s(2 * std::log(K / std::hypot(2 * kPiD, 1.0)), 2 * kPiD);
        for (int it = 0; it < 100; ++it) s -= (s + 1.0 + K * std::exp(-0.5 * s)) / (1.0 - 0.5 * K * std::exp(-0.5 * s));
        EXPECT_LT(std::abs(s + 1.0 + K * std::exp(-0.5 * s)), 1e-6 * K);
        EXPECT_GT(s.real(), 10) << K;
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
    L.disturbance.a = {-1, 1}, L.disturbance.b = {1};
    EXPECT_TRUE(ts::disturbance_runs_away(L));
    L.disturbance.b = {-1, 1};  // (s - 1)/(s - 1)
    EXPECT_FALSE(ts::disturbance_runs_away(L));
    L.object.a = {-1, 0, 1}, L.disturbance.b = {1};  // the object (s - 1)(s + 1) shares it
    EXPECT_FALSE(ts::disturbance_runs_away(L));
    L.object.a = {1, 1}, L.disturbance.a = {2, 3, 1};  // stable poles only
    EXPECT_FALSE(ts::disturbance_runs_away(L));
    L.disturbance.a = {0, 1};  // an integrator: the final value's matter
    EXPECT_FALSE(ts::disturbance_runs_away(L));
    L.disturbance.a = {2, -1, 1};  // a pair on the right
    EXPECT_TRUE(ts::disturbance_runs_away(L));
}

// (s - 1)^k, free term first.
Poly power_of_s_minus_1(int k) {
    Poly p{1};
    for (int i = 0; i < k; ++i) p = mul(p, {-1, 1});
    return p;
}

// A multiple pole on the right is taken out only by as many roots of the
// object and BV: each root cancels one pole.
TEST(DisturbanceStability, MultiplePolesCancelRootByRoot) {
    struct Case {
        const char* what;
        Poly A, AV, BV;
        bool runs_away;
    };
    const Case cases[] = {
        {"(s-1)^2 over (s-1)(s+2)", {-2, 1, 1}, power_of_s_minus_1(2), {1}, true},
        {"(s-1)^2 over (s-1)^2(s+2)", mul(power_of_s_minus_1(2), {2, 1}), power_of_s_minus_1(2), {1}, false},
        {"(s-1)^2, one in A, one in BV", {-2, 1, 1}, power_of_s_minus_1(2), {-1, 1}, false},
        {"(s-1)^9 over (s-1)(s+2)", {-2, 1, 1}, power_of_s_minus_1(9), {1}, true},
        {"(s-1)^9, eight in BV, one in A", {-2, 1, 1}, power_of_s_minus_1(9), power_of_s_minus_1(8), false},
        {"(s^2-2s+2)^2 over (s^2-2s+2)(s+1)", mul({2, -2, 1}, {1, 1}), mul({2, -2, 1}, {2, -2, 1}), {1}, true},
        {"(s^2-2s+2)^2 over (s^2-2s+2)^2", mul({2, -2, 1}, {2, -2, 1}), mul({2, -2, 1}, {2, -2, 1}), {1}, false},
    };
    for (const Case& c : cases) {
        ts::Loop L = loop(c.A, {1}, 1, 0, {1, 2, 0});
        L.disturbance.a = c.AV, L.disturbance.b = c.BV;
        EXPECT_EQ(ts::disturbance_runs_away(L), c.runs_away) << c.what;
    }
}

// ---- random loops against their roots found another way ----

using cl = std::complex<long double>;

// The roots of p (free term first, nonzero leading coefficient) by Durand
// and Kerner's iteration in long double, from a circle of the roots' mean size.
std::vector<cl> roots_long(const std::vector<long double>& p) {
    const int n = int(p.size()) - 1;
    const long double size = std::pow(std::fabs(p.front() / p.back()), 1.0L / n) + 1e-3L;
    std::vector<cl> z;
    for (int k = 0; k < n; ++k) z.push_back(std::polar(size, (long double)(2 * kPiD * k / n + 0.3)));
    const auto at = [&](cl x) {
        cl v = p.back();
        for (int k = n - 1; k >= 0; --k) v = v * x + p[std::size_t(k)];
        return v / p.back();
    };
    for (int it = 0; it < 400; ++it) {
        long double moved = 0;
        for (int k = 0; k < n; ++k) {
            cl den = 1;
            for (int j = 0; j < n; ++j)
                if (j != k) den *= z[std::size_t(k)] - z[std::size_t(j)];
            const cl step = at(z[std::size_t(k)]) / den;
            z[std::size_t(k)] -= step;
            moved = std::max(moved, std::abs(step) / std::max(1.0L, std::abs(z[std::size_t(k)])));
        }
        if (moved < 1e-15L) break;
    }
    return z;
}

// The largest real part of the roots of D(s) + N(s)e^(-tau s) (tau > 0)
// up to the frequency reach, where |N/D| has fallen below 1 for good (no
// root to the right lies beyond): the roots of the [m/m] Pade approximation
// of the delay, m fitted to the reach, and starts along the axis, each
// refined by Newton's iteration on the exact equation.
double rightmost_delayed_root(const Poly& D, const Poly& N, double tau, double reach) {
    const int m = 12 + int(1.5 * reach * tau);
    // e^(-x) ~ Q(-x)/Q(x), in the variable u = s tau.
    std::vector<long double> Q(std::size_t(m + 1));
    // c_k = (2m-k)! m! / ((2m)! k! (m-k)!).
    for (int k = 0; k <= m; ++k) {
        long double c = 1;
        for (int i = 0; i < k; ++i) c *= (long double)(m - i) / ((2 * m - i) * (long double)(i + 1));
        Q[std::size_t(k)] = c;
    }
    const auto scaled = [&](const Poly& p) {
        std::vector<long double> out;
        long double f = 1;
        for (double c : p) out.push_back(c * f), f /= tau;
        return out;
    };
    const std::vector<long double> Du = scaled(D), Nu = scaled(N);
    const auto times_long = [](const std::vector<long double>& a, const std::vector<long double>& b) {
        std::vector<long double> out(a.size() + b.size() - 1, 0);
        for (std::size_t i = 0; i < a.size(); ++i)
            for (std::size_t j = 0; j < b.size(); ++j) out[i + j] += a[i] * b[j];
        return out;
    };
    std::vector<long double> Qm = Q;
    for (std::size_t k = 1; k < Qm.size(); k += 2) Qm[k] = -Qm[k];
    std::vector<long double> p = times_long(Du, Q);
    const std::vector<long double> q = times_long(Nu, Qm);
    p.resize(std::max(p.size(), q.size()), 0);
    for (std::size_t k = 0; k < q.size(); ++k) p[k] += q[k];
    while (p.size() > 1 && p.back() == 0) p.pop_back();
    const auto value = [](const Poly& c, cl s, cl& d) {
        cl v = 0;
        d = 0;
        for (std::size_t k = c.size(); k-- > 0;) d = d * s + v, v = v * s + (long double)c[k];
        return v;
    };
    double most = -1e300;
    std::vector<cl> starts;
    for (cl u : roots_long(p))
        if (std::abs(u) <= 0.8L * m) starts.push_back(u / (long double)tau);
    for (double w = 0; w <= 1.2 * reach; w += kPiD / (4 * tau)) starts.push_back(cl(0.01L, w));
    for (cl s : starts) {
        bool converged = false;
        for (int it = 0; it < 80 && !converged; ++it) {
            cl dD, dN;
            const cl e = std::exp(-(long double)tau * s);
            const cl vD = value(D, s, dD), vN = value(N, s, dN);
            const cl f = vD + vN * e, df = dD + (dN - (long double)tau * vN) * e;
            converged = std::abs(f) <= 1e-13L * (std::abs(vD) + std::abs(vN * e));
            if (!converged) s -= f / df;
        }
        if (converged) most = std::max(most, double(s.real()));
    }
    return most;
}

// The highest frequency at which |open loop| is still 1 or more, on 3000
// frequencies from 1e-3 to 1e3.
double gain_reach(const Poly& A, const Poly& B, double KY, const Gains& g) {
    double reach = 0;
    for (double w = 1e-3; w < 1e3; w *= std::pow(1e6, 1.0 / 3000))
        if (std::abs(open_loop(A, B, KY, 0, g, w)) >= 1) reach = w;
    return reach;
}

// Seeded random loops of every law, with and without delay (up to 100), their
// gains spread across each loop's margin, against the rightmost closed-loop
// root: without delay from numerics' root finder, with delay from the Pade
// approximation refined on the exact equation.
TEST(ClosedLoopStability, RandomLoopsAgreeWithTheirRoots) {
    namespace law = looplab::control_law;
    struct Law {
        const char* name;
        int action;
        bool integral, proportional, derivative, real;
    };
    const Law laws[] = {
        {"PI", 0, true, true, false, false},      {"PD", 0, false, true, true, false},
        {"PD real", 0, false, true, true, true},  {"PID", 0, true, true, true, false},
        {"PID real", 0, true, true, true, true},  {"PI-D", law::kPI_D, true, true, true, false},
        {"I-PD", law::kI_PD, true, true, true, false}, {"P", 0, false, true, false, false},
        {"I", 0, true, false, false, false},
    };
    std::mt19937 rng(20270104);
    std::uniform_real_distribution<double> unit(0, 1);
    const auto log_uniform = [&](double lo, double hi) { return lo * std::pow(hi / lo, unit(rng)); };
    int compared[2][2] = {};  // [delayed][unstable]
    for (int i = 0; i < 3000; ++i) {
        const Law& l = laws[std::size_t(i) % std::size(laws)];
        // An object of order 1 to 4 from real poles, damped pairs and now
        // and then an integrator; a zero now and then.
        Poly A{1};
        const int order = 1 + int(unit(rng) * 4);
        for (int k = 0; k < order;) {
            const double u = unit(rng);
            if (u < 0.1 && k == 0) A = mul(A, {0, 1}), ++k;
            else if (u < 0.4 && k + 2 <= order) {
                const double w = log_uniform(0.2, 5), zeta = log_uniform(0.1, 1);
                A = mul(A, {w * w, 2 * zeta * w, 1}), k += 2;
            } else {
                A = mul(A, {log_uniform(0.2, 5), 1}), ++k;
            }
        }
        Poly B{1};
        if (unit(rng) < 0.3 && order >= 2) B = {log_uniform(0.2, 5), unit(rng) < 0.3 ? -1.0 : 1.0};
        const double KY = log_uniform(0.5, 2);
        const double tau = unit(rng) < 0.3 ? 0 : log_uniform(0.01, 100);
        Gains g;
        g.K0 = l.integral ? log_uniform(0.05, 2) : 0;
        g.K1 = l.proportional ? log_uniform(0.1, 3) : 0;
        g.K2 = l.derivative ? log_uniform(0.02, 1) : 0;
        g.action = l.action;
        if (l.real) g.lag = 0.125 * g.K2 / g.K1;
        // Near the margin, found roughly (3000 frequencies): only to place the gains.
        const double margin = gain_margin(A, B, KY, tau, g, 3000);
        g = scaled(g, margin > 1e-6 && margin < 1e6 ? margin * log_uniform(0.5, 2) : log_uniform(0.01, 100));
        Poly num, den;
        controller(g, num, den);
        Poly KB = B;
        for (double& c : KB) c *= KY;
        Poly D = mul(den, A), N = mul(KB, num);
        double re;
        if (tau == 0) {
            re = rightmost_root(A, B, KY, g);
        } else {
            // The controller's common factor s of a law without K0 is its own.
            if (g.K0 == 0) D.erase(D.begin()), N.erase(N.begin());
            while (N.size() > 1 && std::fabs(N.back()) < 1e-12) N.pop_back();
            while (D.size() > 1 && std::fabs(D.back()) < 1e-12) D.pop_back();
            // A high-frequency gain near 1 puts roots without end near the
            // axis, out of the approximation's reach: its own tests decide it.
            if (N.size() >= D.size()) continue;
            // Beyond the approximation's reach: left to the tests of the extremes.
            const double reach = gain_reach(A, B, KY, g);
            if (reach * tau > 24) continue;
            re = rightmost_delayed_root(D, N, tau, reach);
            if (re == -1e300) continue;
        }
        if (std::fabs(re) < 1e-3 * std::max(1.0, tau == 0 ? 1.0 : 1 / tau)) continue;  // at the edge
        const Stability v = ts::closed_loop_stability(loop(A, B, KY, tau, g));
        EXPECT_EQ(v, re < 0 ? Stability::kStable : Stability::kUnstable)
            << l.name << ' ' << describe(A, tau, g) << " B=" << B.front() << ',' << B.back() << " KY=" << KY
            << " rightmost " << re;
        ++compared[tau > 0][re > 0];
    }
    // Both verdicts met, with and without delay.
    for (int delayed = 0; delayed < 2; ++delayed)
        for (int unstable = 0; unstable < 2; ++unstable) EXPECT_GT(compared[delayed][unstable], 100);
}

}  // namespace
