// The Real transient run against an independent double computation of the
// method, and its time step, final values and guards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text/cp866.h"
#include "transient_graph/tests/reference.h"
#include "transient_graph/transient.h"

namespace {

using namespace looplab::transient_graph;
using namespace looplab::transient_graph::testing;
using looplab::text::to_utf8;

struct Recorder final : TransientOutput {
    std::vector<std::string> lines;
    std::vector<int> counters;
    void Line(std::string_view cp866) override { lines.push_back(to_utf8(cp866)); }
    void Counter(int i) override { counters.push_back(i); }
};

void ExpectNear(const Points& got, const std::vector<double>& want, const std::string& what) {
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i].value(), want[i], 1e-8 * std::max(1.0, std::fabs(want[i])))
            << what << ", point " << i + 1;
}

TEST(RoundToTwoDigits, Examples) {
    const std::pair<double, double> cases[] = {
        {M_PI / 8, 0.39}, {3.46, 3.5}, {0.1, 0.1}, {1, 1}, {12345, 12000}, {0.0456, 0.046}, {9.96, 10}};
    for (auto [x, want] : cases)
        EXPECT_NEAR(RoundToTwoDigits(Real(x)).value(), want, want * 1e-11) << x;
}

TEST(ComputeTransient, TimeStepsOfTheThreeDefaultControllers) {
    const Object w{{1, 1}, {1}, 1, 0.2};
    const struct {
        double wp, K0, K1, K2, DT;
        const char* recommended;
    } cases[] = {{2.8, 3.35, 2.33, 0.25, 0.39, " 0.3927"},
                 {3.6, 2.0015, 2.96156, 0.22949, 0.31, " 0.3054"},
                 {4.0, 2.7, 2.3, 0.27, 0.27, " 0.2749"}};
    for (const auto& c : cases) {
        Points Hz{}, Hv{};
        Real DT;
        Recorder out;
        ComputeTransient(InputsFor(w, c.wp, c.K0, c.K1, c.K2, 20), Hz, Hv, DT, out);
        EXPECT_NEAR(DT.value(), c.DT, 1e-11) << c.wp;
        ASSERT_EQ(out.lines.size(), 2u);
        EXPECT_EQ(out.lines[0], std::string("Рекомендуемый интервал      Т=") + c.recommended);
        EXPECT_EQ(out.lines[1], "Выбранный интервал времени DT=" +
                                    std::string(c.DT == 0.39 ? " 0.3900" : c.DT == 0.31 ? " 0.3100" : " 0.2700"));
        // The counter goes through every point of a closed loop.
        ASSERT_EQ(out.counters.size(), 20u);
        EXPECT_EQ(out.counters.front(), 1);
        EXPECT_EQ(out.counters.back(), 20);
    }
}

// PID on objects with and without delay, with a zero root and with a
// numerator: Phi_z = W C/(1 + W C), Phi_v = W/(1 + W C), C = (K0 + K1 s + K2 s^2)/s,
// final values 1 and 0 whatever the object.
TEST(ComputeTransient, PidAgainstTheMethodComputedDirectly) {
    const struct {
        const char* what;
        Object w;
        int np;
    } cases[] = {
        {"lag with delay", {{1, 1}, {1}, 1, 0.2}, 20},
        {"third order with delay", {{1, 3, 3, 1}, {1}, 1.5, 1}, 100},
        {"integrator with delay", {{0, 1, 1}, {1}, 0.5, 0.1}, 31},
        {"numerator, no delay", {{1, 2, 1}, {1, 0.5}, 2, 0}, 15},
    };
    const double wp = 2.8, K0 = 3.35, K1 = 2.33, K2 = 0.25;
    for (const auto& c : cases) {
        auto C = [&](std::complex<double> s) { return (K0 + K1 * s + K2 * s * s) / s; };
        auto phi_z = [&](std::complex<double> s) { return W(c.w, s) * C(s) / (1.0 + W(c.w, s) * C(s)); };
        auto phi_v = [&](std::complex<double> s) { return W(c.w, s) / (1.0 + W(c.w, s) * C(s)); };
        Points Hz{}, Hv{};
        Real DT;
        Recorder out;
        const TransientFinals f = ComputeTransient(InputsFor(c.w, wp, K0, K1, K2, c.np), Hz, Hv, DT, out);
        EXPECT_FALSE(f.hz_unbounded || f.hv_unbounded) << c.what;
        EXPECT_NEAR(DT.value(), ReferenceStep(wp, c.np), 1e-11) << c.what;
        ExpectNear(Hz, Reference(phi_z, 1, 1, wp, c.np), std::string(c.what) + ", Hz");
        ExpectNear(Hv, Reference(phi_v, 0, 1, wp, c.np), std::string(c.what) + ", Hv");
        if (c.np < kMaxPoints) {
            EXPECT_EQ(Hz[std::size_t(c.np)], Real()) << "nothing written past np";
        }
    }
}

// Step heights of 0 count as 1; other heights scale the responses.
TEST(ComputeTransient, StepHeights) {
    const Object w{{1, 1}, {1}, 1, 0.2};
    TransientInputs in = InputsFor(w, 2.8, 3.35, 2.33, 0.25, 20);
    Points Hz1{}, Hv1{}, Hz0{}, Hv0{}, Hz2{}, Hv2{};
    Real DT;
    Recorder out;
    ComputeTransient(in, Hz1, Hv1, DT, out);
    in.d1 = 0, in.d2 = 0;
    ComputeTransient(in, Hz0, Hv0, DT, out);
    in.d1 = 2, in.d2 = -3;
    ComputeTransient(in, Hz2, Hv2, DT, out);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(Hz0[i], Hz1[i]);
        EXPECT_EQ(Hv0[i], Hv1[i]);
        EXPECT_NEAR(Hz2[i].value(), 2 * Hz1[i].value(), 1e-10);
        EXPECT_NEAR(Hv2[i].value(), -3 * Hv1[i].value(), 1e-10);
    }
}

// P control and D control, where the final values are no longer 1 and 0.
TEST(ComputeTransient, LoopsWithoutIntegralAction) {
    const Object lag{{2, 1}, {1}, 1, 0.3};
    {
        // P on a static object: Hz settles at K1 Ky b0/(K1 Ky b0 + a0) = 3/5.
        const double K1 = 3;
        auto phi_z = [&](std::complex<double> s) { return W(lag, s) * K1 / (1.0 + W(lag, s) * K1); };
        auto phi_v = [&](std::complex<double> s) { return W(lag, s) / (1.0 + W(lag, s) * K1); };
        Points Hz{}, Hv{};
        Real DT;
        Recorder out;
        ComputeTransient(InputsFor(lag, 2, 0, K1, 0, 40), Hz, Hv, DT, out);
        ExpectNear(Hz, Reference(phi_z, 3.0 / 5, 1, 2, 40), "P, Hz");
        ExpectNear(Hv, Reference(phi_v, 1.0 / 5, 1, 2, 40), "P, Hv");
    }
    {
        // D alone on an integrator: the disturbance passes the integrator and is
        // never taken back; its response is flagged, not filled with a huge value.
        const Object integrator{{0, 1}, {1}, 1, 0};
        Points Hz{}, Hv{};
        Hv.fill(Real(7));
        Real DT;
        Recorder out;
        const TransientFinals f = ComputeTransient(InputsFor(integrator, 2, 0, 0, 0.5, 20), Hz, Hv, DT, out);
        EXPECT_FALSE(f.hz_unbounded);
        EXPECT_TRUE(f.hv_unbounded);
        for (int i = 0; i < 20; ++i) EXPECT_EQ(Hv[i], Real()) << i;
        auto phi_z = [&](std::complex<double> s) {
            return W(integrator, s) * 0.5 * s / (1.0 + W(integrator, s) * 0.5 * s);
        };
        ExpectNear(Hz, Reference(phi_z, 1.0 / 3, 1, 2, 20), "D, Hz");
    }
}

TEST(ComputeTransient, OpenLoop) {
    const struct {
        const char* what;
        Object w;
        double first;  // NAN: the computed value stays
    } cases[] = {
        {"strictly proper", {{1, 1}, {1}, 2, 0.2}, 0},
        {"biproper", {{1, 4}, {3, 2}, 2, 0}, 1},
        {"biproper with delay", {{1, 4}, {3, 2}, 2, 0.5}, 0},
    };
    for (const auto& c : cases) {
        Points Hz{}, Hv{};
        Hv.fill(Real(7));
        Real DT;
        Recorder out;
        const TransientFinals f = ComputeTransient(InputsFor(c.w, 2, 0, 0, 0, 20), Hz, Hv, DT, out);
        EXPECT_FALSE(f.hv_written) << c.what;
        EXPECT_TRUE(out.counters.empty()) << c.what << ": no counter in the open loop";
        for (int i = 0; i < 20; ++i) EXPECT_EQ(Hv[i], Real(7)) << c.what;
        auto w = [&](std::complex<double> s) { return W(c.w, s); };
        std::vector<double> want = Reference(w, c.w.Ky * c.w.b[0] / c.w.a[0], 1, 2, 20);
        want[0] = c.first;
        ExpectNear(Hz, want, c.what);
        EXPECT_EQ(Hz[0], Real(c.first)) << c.what;
    }
    // An integrating object has no final value.
    Points Hz{}, Hv{};
    Real DT;
    Recorder out;
    const TransientFinals f = ComputeTransient(InputsFor({{0, 1}, {1}, 1, 0}, 2, 0, 0, 0, 20), Hz, Hv, DT, out);
    EXPECT_TRUE(f.hz_unbounded);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(Hz[i], Real());
}

// The problem a run of these inputs meets, if any, its results thrown away.
TransientProblem ProblemOf(const TransientInputs& in) {
    Points Hz{}, Hv{};
    Real DT;
    Recorder quiet;
    return ComputeTransient(in, Hz, Hv, DT, quiet).problem;
}

TEST(ComputeTransient, RefusesWhatTheRunCannotTake) {
    const Object lag{{1, 1}, {1}, 1, 0.2};
    EXPECT_EQ(ProblemOf(InputsFor(lag, 2.8, 3.35, 2.33, 0.25, 20)).kind, TransientProblem::kNone);
    EXPECT_EQ(ProblemOf(InputsFor(lag, 2.8, 3.35, 2.33, 0.25, 0)).kind, TransientProblem::kPoints);
    EXPECT_EQ(ProblemOf(InputsFor(lag, 2.8, 3.35, 2.33, 0.25, 101)).kind, TransientProblem::kPoints);
    EXPECT_EQ(ProblemOf(InputsFor(lag, 0, 3.35, 2.33, 0.25, 20)).kind, TransientProblem::kFrequency);
    EXPECT_EQ(ProblemOf(InputsFor(lag, -1, 3.35, 2.33, 0.25, 20)).kind, TransientProblem::kFrequency);
    // Harmonics on a pole on the imaginary axis: of the closed loop
    // (1/(s(s+1)^2) under P with K1 = 2 has poles at +-j; the fourth harmonic
    // of wp = 1 is 1), of the object (1/(1 + s^2) at wp = 7), and one a
    // rounding away from it (1/(2 + s^2) at wp = 7 sqrt 2).
    const struct {
        Object w;
        double wp, K0, K1, K2, omega;
    } poles[] = {
        {{{0, 1, 2, 1}, {1}, 1, 0}, 1, 0, 2, 0, 1},
        {{{1, 0, 1}, {1}, 1, 0}, 7, 3.35, 2.33, 0.25, 1},
        {{{2, 0, 1}, {1}, 1, 0}, 7 * std::sqrt(2.0), 0, 1, 0, std::sqrt(2.0)},
    };
    for (const auto& c : poles) {
        const TransientProblem p = ProblemOf(InputsFor(c.w, c.wp, c.K0, c.K1, c.K2, 20));
        EXPECT_EQ(p.kind, TransientProblem::kPole) << c.wp;
        EXPECT_NEAR(p.omega.value(), c.omega, 1e-9) << c.wp;
    }
    // A gain the sums cannot hold in Real.
    Object huge = lag;
    huge.Ky = 1e38;
    EXPECT_EQ(ProblemOf(InputsFor(huge, 2.8, 0, 0, 0, 20)).kind, TransientProblem::kRange);
    // A working frequency whose K2 (jw)^2 leaves the range: the zeros a
    // caught overflow leaves behind are no pole.
    EXPECT_EQ(ProblemOf(InputsFor(lag, 1e38, 3.35, 2.33, 0.25, 20)).kind, TransientProblem::kRange);
}

}  // namespace
