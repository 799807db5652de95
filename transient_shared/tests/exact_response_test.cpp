// The loop's true responses against references worked out another way:
// closed forms from the poles and residues of loops without delay, the
// series of the loop's echoes through the delay where each echo has a
// closed form, and otherwise the square-wave sum itself with a half period
// far past settling and a great many harmonics (the part of an ideal
// derivative's kicks taken out as a staircase known exactly, so that the
// rest converges fast).
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "control_law/control_law.h"
#include "transient_shared/exact_response.h"
#include "transient_shared/final_values.h"

namespace {

namespace ts = looplab::transient_shared;
namespace law = looplab::control_law;
using cd = std::complex<double>;
using Poly = std::vector<double>;

ts::Loop loop(Poly A, Poly B, double KY, double TAU, double K0, double K1, double K2, int action = 0) {
    ts::Loop L;
    L.object.a = L.disturbance.a = A, L.object.b = L.disturbance.b = B;
    L.object.K = L.disturbance.K = KY, L.object.TAU = L.disturbance.TAU = TAU;
    L.K0 = K0, L.K1 = K1, L.K2 = K2;
    L.setpoint_action = action;
    return L;
}

cd value(const Poly& p, cd s) {
    cd v = 0;
    for (std::size_t k = p.size(); k-- > 0;) v = v * s + p[k];
    return v;
}

// The step response of N/D (deg D <= 2, D(0) != 0, distinct roots) from
// the residues of N/(s D): N(0)/D(0) + sum over the roots p of
// N(p)/(p D'(p)) e^(pt).
double rational_step(const Poly& N, const Poly& D, double t) {
    std::vector<cd> roots;
    if (D.size() == 2) roots = {cd(-D[0] / D[1])};
    if (D.size() == 3) {
        const cd disc = std::sqrt(cd(D[1] * D[1] - 4 * D[2] * D[0]));
        roots = {(-D[1] + disc) / (2 * D[2]), (-D[1] - disc) / (2 * D[2])};
    }
    Poly dD;
    for (std::size_t k = 1; k < D.size(); ++k) dD.push_back(double(k) * D[k]);
    cd y = value(N, 0) / value(D, 0);
    for (cd p : roots) y += value(N, p) / (p * value(dD, p)) * std::exp(p * t);
    return y.real();
}

double factorial(int j) { return j <= 1 ? 1 : j * factorial(j - 1); }

// Sum over the echoes j = 1, 2, ... of a delayed loop while j*tau <= t.
double echoes(double t, double tau, const std::function<double(int j, double x)>& echo) {
    double y = 0;
    for (int j = 1; j * tau <= t; ++j) y += echo(j, t - j * tau);
    return y;
}

// The closed loop's setpoint and disturbance transfer functions.
struct Transfer {
    ts::Loop L;
    cd W(cd s) const { return L.object.K * value(L.object.b, s) / value(L.object.a, s) * std::exp(-s * L.object.TAU); }
    cd C(cd s) const { return L.K0 == 0 ? L.K1 + L.K2 * s : L.K0 / s + L.K1 + L.K2 * s; }
    cd P(cd s) const {
        if (L.setpoint_action == law::kPI_D) return (L.K0 == 0 ? 0.0 : L.K0 / s) + L.K1;
        if (L.setpoint_action == law::kI_PD) return L.K0 == 0 ? 0.0 : L.K0 / s;
        return C(s);
    }
    cd setpoint(cd s) const { return W(s) * P(s) / (1.0 + W(s) * C(s)); }
    cd disturbance(cd s) const { return W(s) / (1.0 + W(s) * C(s)); }
};

// The square-wave sum of Phi over half a period `half` with `harmonics`
// odd harmonics, at time t < half; `kick` (the value of Phi at infinite
// frequency, e_f e^(-s tau) / (1 + e_g e^(-s tau))) taken out and added back
// as its exact staircase.
double harmonic_sum(const std::function<cd(cd)>& Phi, double final, double t, double half, int harmonics,
                    double e_f = 0, double e_g = 0, double tau = 0) {
    const auto kick = [&](cd s) { return e_f * std::exp(-s * tau) / (1.0 + e_g * std::exp(-s * tau)); };
    double stair = 0, gain = e_f;
    for (int j = 1; e_f != 0 && j * tau <= t; ++j, gain *= -e_g) stair += gain;
    const double rest_final = final - (e_f == 0 ? 0 : e_f / (1 + e_g));
    const double w0 = std::numbers::pi / half;
    double sum = 0;
    for (int k = harmonics - 1; k >= 0; --k) {
        const double w = (2 * k + 1) * w0;
        const cd s(0, w);
        const cd R = Phi(s) - (e_f == 0 ? cd(0) : kick(s));
        sum += (R * std::exp(cd(0, w * t))).imag() / (2 * k + 1);
    }
    return stair + rest_final / 2 + 2 / std::numbers::pi * sum;
}

std::vector<double> grid(double t_end, int n) {
    std::vector<double> t;
    for (int i = 0; i < n; ++i) t.push_back(t_end * i / (n - 1));
    return t;
}

// Loops with a reference in closed form.
struct ClosedForm {
    const char* what;
    ts::Loop L;
    bool disturbance;
    std::function<double(double t)> y;
    double final;
};

TEST(ExactResponse, WithinATenThousandthOfTheFinalValueOfClosedForms) {
    const double T = 2, K = 1.5;
    const ClosedForm cases[] = {
        // P on a first-order lag: K K1/(T s + 1 + K K1).
        {"P, lag", loop({1, T}, {1}, K, 0, 0, 2, 0), false,
         [&](double t) { return rational_step({K * 2}, {1 + K * 2, T}, t); }, 3.0 / 4},
        // PI on a lag: K (K1 s + K0) / (T s^2 + (1 + K K1) s + K K0), complex poles.
        {"PI, lag", loop({1, T}, {1}, K, 0, 3, 0.5, 0), false,
         [&](double t) { return rational_step({K * 3, K * 0.5}, {K * 3, 1 + K * 0.5, T}, t); }, 1},
        // PID on a lag: the derivative kicks the output at once to K K2/(T + K K2).
        {"PID, lag", loop({1, T}, {1}, K, 0, 3, 0.5, 0.4), false,
         [&](double t) { return rational_step({K * 3, K * 0.5, K * 0.4}, {K * 3, 1 + K * 0.5, T + K * 0.4}, t); }, 1},
        // PI-D: the derivative on the output only, no kick.
        {"PI-D, lag", loop({1, T}, {1}, K, 0, 3, 0.5, 0.4, law::kPI_D), false,
         [&](double t) { return rational_step({K * 3, K * 0.5}, {K * 3, 1 + K * 0.5, T + K * 0.4}, t); }, 1},
        // I-PD: only the integral sees the setpoint.
        {"I-PD, lag", loop({1, T}, {1}, K, 0, 3, 0.5, 0.4, law::kI_PD), false,
         [&](double t) { return rational_step({K * 3}, {K * 3, 1 + K * 0.5, T + K * 0.4}, t); }, 1},
        // The disturbance through the lag, taken back by the PID: K s / (...).
        {"PID, lag, disturbance", loop({1, T}, {1}, K, 0, 3, 0.5, 0.4), true,
         [&](double t) { return rational_step({0, K}, {K * 3, 1 + K * 0.5, T + K * 0.4}, t); }, 0},
        // PI on an integrating object K/s: K (K1 s + K0) / (s^2 + K K1 s + K K0).
        {"PI, integrator", loop({0, 1}, {1}, K, 0, 0.8, 1.2, 0), false,
         [&](double t) { return rational_step({K * 0.8, K * 1.2}, {K * 0.8, K * 1.2, 1}, t); }, 1},
        // The open object (no gains): the lag's own step response.
        {"open lag", loop({1, T}, {1}, K, 0, 0, 0, 0), false,
         [&](double t) { return rational_step({K}, {1, T}, t); }, K},
        // P on a pure delay, K K1 = 0.6: a staircase of echoes.
        {"P, delay only", loop({1}, {1}, 1, 0.7, 0, 0.6, 0), false,
         [&](double t) { return echoes(t, 0.7, [](int j, double) { return -std::pow(-0.6, j); }); }, 0.6 / 1.6},
        // I on a pure delay: echo j is (-1)^(j+1) (K K0)^j x^j / j!.
        {"I, delay only", loop({1}, {1}, 1, 0.5, 0.9, 0, 0), false,
         [&](double t) {
             return echoes(t, 0.5, [](int j, double x) { return -std::pow(-0.9 * x, j) / factorial(j); });
         },
         1},
        // P on an integrating object with delay, the same echoes of K K1/s.
        {"P, integrator, delay", loop({0, 1}, {1}, K, 0.4, 0, 0.6, 0), false,
         [&](double t) {
             return echoes(t, 0.4, [&](int j, double x) { return -std::pow(-K * 0.6 * x, j) / factorial(j); });
         },
         1},
        // ... and its disturbance: echo j of (K/s) (K K1/s)^(j-1), delayed j times.
        {"P, integrator, delay, disturbance", loop({0, 1}, {1}, K, 0.4, 0, 0.6, 0), true,
         [&](double t) {
             return echoes(t, 0.4, [&](int j, double x) {
                 return std::pow(-K * 0.6, j - 1) * K * std::pow(x, j) / factorial(j);
             });
         },
         1 / 0.6},
        // P on a lag with delay: echo j is (K K1)^j (1 - e^-x sum_{i<j} x^i/i!), x in units of T.
        {"P, lag, delay", loop({1, T}, {1}, K, 0.5, 0, 1.0, 0), false,
         [&](double t) {
             return echoes(t, 0.5, [&](int j, double x) {
                 double part = 0;
                 for (int i = 0; i < j; ++i) part += std::pow(x / T, i) / factorial(i);
                 return -std::pow(-K, j) * (1 - std::exp(-x / T) * part);
             });
         },
         K / (1 + K)},
    };
    for (const ClosedForm& c : cases) {
        const std::vector<double> t = grid(12, 97);
        const ts::ExactResponses r = ts::exact_responses(c.L, t, 1, 1);
        ASSERT_TRUE(r.defined) << c.what;
        const std::vector<double>& y = c.disturbance ? r.disturbance : r.setpoint;
        // A disturbance taken back: of the largest value instead.
        double scale = std::abs(c.final);
        if (scale == 0)
            for (double x : t) scale = std::max(scale, std::abs(c.y(x)));
        for (std::size_t i = 0; i < t.size(); ++i)
            EXPECT_NEAR(y[i], c.y(t[i]), 1e-4 * scale) << c.what << " at t = " << t[i];
    }
}

// Loops with delay whose echoes have no handy closed form: the square-wave
// sum with a half period of 60 and 200000 harmonics.
TEST(ExactResponse, WithinATenThousandthOfTheFinalValueOfALongManyHarmonicSum) {
    struct Case {
        const char* what;
        ts::Loop L;
        bool disturbance;
        double final;
        double e_f = 0, e_g = 0;  // the kicks of an ideal derivative
    };
    // The default loop of the graphical calculator: e^(-0.2s)/(1 + s).
    const Poly A{1, 1}, B{1};
    const Case cases[] = {
        {"PID", loop(A, B, 1, 0.2, 3.35, 2.33, 0.25), false, 1, 0.25, 0.25},
        {"PID, disturbance", loop(A, B, 1, 0.2, 3.35, 2.33, 0.25), true, 0},
        {"PI-D", loop(A, B, 1, 0.2, 2.0015, 2.96156, 0.22949, law::kPI_D), false, 1},
        {"I-PD", loop(A, B, 1, 0.2, 2.7, 2.3, 0.27, law::kI_PD), false, 1},
        // A second-order object with delay, PI-D.
        {"PI-D, second order", loop({1, 2.5, 1}, {1}, 1.5, 0.5, 0.3, 0.8, 0.3, law::kPI_D), false, 1},
    };
    for (const Case& c : cases) {
        std::vector<double> t;
        // Away from the kicks, where a sum of harmonics cannot tell the
        // left value from the right.
        for (double x = 0.05; x < 8; x += 0.53) t.push_back(x);
        const ts::ExactResponses r = ts::exact_responses(c.L, t, 1, 1);
        ASSERT_TRUE(r.defined) << c.what;
        const Transfer tf{c.L};
        const auto Phi = [&](cd s) { return c.disturbance ? tf.disturbance(s) : tf.setpoint(s); };
        const std::vector<double>& y = c.disturbance ? r.disturbance : r.setpoint;
        double scale = std::abs(c.final);
        if (scale == 0)
            for (double v : y) scale = std::max(scale, std::abs(v));
        for (std::size_t i = 0; i < t.size(); ++i)
            EXPECT_NEAR(y[i], harmonic_sum(Phi, c.final, t[i], 60, 200000, c.e_f, c.e_g, c.L.object.TAU), 1e-4 * scale)
                << c.what << " at t = " << t[i];
    }
}

TEST(ExactResponse, TheDelayHoldsTheOutputAtZeroAndTheKickComesWithIt) {
    // The default loop starts at 0 and stays there until the delay has
    // passed; then the ideal derivative's kick K2 KY b0/a1 arrives at once.
    const ts::Loop L = loop({1, 1}, {1}, 1, 0.2, 3.35, 2.33, 0.25);
    const std::vector<double> t{0, 0.1, 0.199, 0.2, 0.201};
    const ts::ExactResponses r = ts::exact_responses(L, t, 2, 1);
    ASSERT_TRUE(r.defined);
    EXPECT_EQ(r.setpoint[0], 0);
    EXPECT_EQ(r.setpoint[1], 0);
    EXPECT_NEAR(r.setpoint[2], 0, 1e-12);
    EXPECT_NEAR(r.setpoint[3], 2 * 0.25, 1e-9) << "the right value at the jump, for a step of height 2";
    EXPECT_NEAR(r.setpoint[4], 2 * 0.25, 1e-2);
    EXPECT_EQ(r.disturbance[3], 0) << "the disturbance has no kick";
}

TEST(ExactResponse, LoopsWithoutAResponseInTimeAndLoopsThatRunAway) {
    // More zeros than poles: the response holds impulses.
    EXPECT_FALSE(ts::exact_responses(loop({1, 1}, {1, 1, 1}, 1, 0, 1, 1, 0), std::vector<double>{0, 1}, 1, 1).defined);
    // A biproper object under an ideal derivative: the same.
    EXPECT_FALSE(ts::exact_responses(loop({1, 1}, {1, 1}, 1, 0.2, 1, 1, 0.5), std::vector<double>{0, 1}, 1, 1).defined);
    // A biproper object under PI is fine: it jumps at once (without delay) to
    // K1 KY b1/(a1 + K1 KY b1) = 1/2.
    const ts::ExactResponses jump = ts::exact_responses(loop({1, 1}, {1, 1}, 1, 0, 1, 1, 0), std::vector<double>{0}, 1, 1);
    ASSERT_TRUE(jump.defined);
    EXPECT_NEAR(jump.setpoint[0], 0.5, 1e-12);
    // 1 + R F = 0 at infinite frequency without delay: the output cannot be solved for.
    EXPECT_FALSE(ts::exact_responses(loop({1, 1}, {1}, 1, 0, 1, 0, -1), std::vector<double>{0, 1}, 1, 1).defined);
    // An unstable loop (P of 3 on a pure delay: every echo three times the
    // last) grows, and is held at the limit once past it.
    const ts::ExactResponses away =
        ts::exact_responses(loop({1}, {1}, 1, 0.1, 0, 3, 0), grid(20, 201), 1, 1);
    ASSERT_TRUE(away.defined);
    EXPECT_GT(std::abs(away.setpoint[20]), 1e3);
    EXPECT_EQ(std::abs(away.setpoint.back()), ts::kExactLimit);
}

// Overshoot and settling time of sampled curves whose figures are known.
TEST(StepFigures, FirstAndSecondOrderCurves) {
    const std::vector<double> t = grid(20, 20001);
    const double zeta = 0.3, wn = 2, wd = wn * std::sqrt(1 - zeta * zeta);
    const auto second = [&](double x) {
        return 1 - std::exp(-zeta * wn * x) * (std::cos(wd * x) + zeta / std::sqrt(1 - zeta * zeta) * std::sin(wd * x));
    };
    // The last time the second-order curve is 5 % off, found by bisection on
    // its last excursion.
    double last_out = 0;
    for (double x : t)
        if (std::abs(second(x) - 1) > 0.05) last_out = x;
    double lo = last_out, hi = last_out + 1e-3;
    for (int i = 0; i < 60; ++i) (std::abs(second((lo + hi) / 2) - 1) > 0.05 ? lo : hi) = (lo + hi) / 2;
    struct Case {
        const char* what;
        std::function<double(double)> y;
        double overshoot, settling;
    } cases[] = {
        // 1 - e^(-t/T): no overshoot, 5 % left at T ln 20.
        {"first order", [](double x) { return 1 - std::exp(-x / 1.5); }, 0, 1.5 * std::log(20.0)},
        // Overshoot e^(-zeta pi / sqrt(1 - zeta^2)).
        {"second order", second, 100 * std::exp(-zeta * std::numbers::pi / std::sqrt(1 - zeta * zeta)), lo},
    };
    for (const Case& c : cases) {
        std::vector<double> y;
        for (double x : t) y.push_back(c.y(x));
        const ts::StepFigures f = ts::step_figures(t, y, {1, false}, 1);
        ASSERT_TRUE(f.has_overshoot && f.has_settling) << c.what;
        EXPECT_NEAR(f.overshoot, c.overshoot, 1e-3) << c.what;
        EXPECT_NEAR(f.settling, c.settling, 1e-5) << c.what;
    }
    // A curve still outside the band at its last time does not settle; one
    // without a final value has neither figure.
    const std::vector<double> slow{0, 0.5, 0.8}, times{0, 1, 2};
    EXPECT_FALSE(ts::step_figures(times, slow, {1, false}, 1).has_settling);
    EXPECT_TRUE(ts::step_figures(times, slow, {1, false}, 1).has_overshoot);
    const ts::StepFigures none = ts::step_figures(times, slow, {0, true}, 1);
    EXPECT_FALSE(none.has_overshoot || none.has_settling);
    // A final value of 0 (a disturbance taken back) has no overshoot; its band
    // comes from the base given.
    const std::vector<double> back{0, 0.8, 0.02};
    const ts::StepFigures d = ts::step_figures(times, back, {0, false}, 0.8);
    EXPECT_FALSE(d.has_overshoot);
    ASSERT_TRUE(d.has_settling);
    EXPECT_NEAR(d.settling, 1 + (0.8 - 0.04) / (0.8 - 0.02), 1e-12);
}

}  // namespace
