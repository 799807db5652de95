// The computation of one run: criterion circle, frequency response, the
// candidates of each law and the rows they give.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/dos/numeric_fault.h"
#include "platform/text/cp866.h"
#include "tuning_core/tests/reference.h"
#include "tuning_core/tuning_core.h"

namespace looplab::tuning_core {
namespace {

using namespace looplab::text::literals;
using ref::Cd;

// 1/(s+1)^2 without delay, the object of the worked numbers.
Task second_order(int32_t law, int32_t vibr, float index) {
    Task t;
    t.VIBR = vibr;
    t.M = 0;
    t.b = {1};
    t.N = 2;
    t.a = {1, 2, 1};
    t.K = 1;
    t.TAU = 0;
    t.exponent_vibr = index;
    t.CONTR = law;
    t.ALFA = 0.15f;
    return t;
}

// The rows at one frequency alone: a step of 0 ends the loop after it.
OscCore rows_at(Task t, float w) {
    t.W0 = w;
    t.DELTA_W = 0;
    t.N_W = 1;
    OscCore core;
    TaskStatus got;
    const ExitStatus s = (got = run_task(core, t)).kind;
    EXPECT_TRUE(s == kShortTable || s == kFinished) << got.line;
    return core;
}

TEST(CriterionCircle, RadiusCentrePowerAndLawConstants) {
    struct Case {
        int32_t vibr;
        float index;
        int32_t law;
        float r, R0, h, sigma, accept_center;
    };
    const float me13 = 1 / 1.3f;
    const Case cases[] = {
        {2, 1.3f, kPI, me13, 1, 1 - me13 * me13, 1, 1},
        {1, 1.5f, kPI, 1.2f, 1.8f, 1.8f, 1, 1.8f},
        {1, 1.5f, kPID, 1.2f, 1.8f, 1.8f, 1, 1.8f},
        {1, 1.5f, kPI_D, 1.2f, 1.8f, 1.8f, 1.8f, 1},
        {1, 1.5f, kI_PD, 1.2f, 1.8f, 1.8f, 1.8f, 1},
        {2, 1.3f, kI_PD, me13, 1, 1 - me13 * me13, 1, 1},
        // Me = 1 is a proper circle through the origin, not a division by 0.
        {2, 1.0f, kPD, 1, 1, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "VIBR " << c.vibr << " index " << c.index << " law " << c.law);
        OscCore core;
        prepare_run(core, second_order(c.law, c.vibr, c.index));
        EXPECT_FLOAT_EQ(core.r, c.r);
        EXPECT_FLOAT_EQ(core.R0, c.R0);
        EXPECT_NEAR(core.h, c.h, 2e-6);
        EXPECT_EQ(core.tc.center, core.R0);
        EXPECT_FLOAT_EQ(core.tc.sigma, c.sigma);
        EXPECT_FLOAT_EQ(core.accept_center, c.accept_center);
    }
}

TEST(FrequencyResponse, DerivativePolynomial) {
    struct Case {
        int32_t k;
        Polynomial p;
        std::vector<float> d;
    };
    const Case cases[] = {
        {1, {5}, {0}},                 // a constant has the derivative [0]
        {2, {1, 3}, {3}},
        {4, {1, 2, 3, 4}, {2, 6, 12}},
    };
    for (const Case& c : cases) {
        Polynomial d;
        d.fill(-1);
        derivative(c.k, 1.0f, c.p, d);
        for (std::size_t i = 0; i < c.d.size(); ++i) EXPECT_EQ(d[i], c.d[i]) << "k " << c.k << " i " << i;
    }
}

// W, dW/dw and d(1/W)/dw against double arithmetic, with and without delay
// and with a numerator of degree 0 (whose derivative term is 0).
TEST(FrequencyResponse, MatchesDoubleReference) {
    Task lag = second_order(kPI, 1, 1.5f);
    Task delayed;
    delayed.M = 1;
    delayed.b = {1, 0.5f};
    delayed.N = 3;
    delayed.a = {1, 3.2f, 2.6f, 0.4f};
    delayed.K = 2;
    delayed.TAU = 0.3f;
    for (const Task& t : {lag, delayed})
        for (float w : {0.1f, 0.9f, 3.0f, -0.7f}) {
            SCOPED_TRACE(::testing::Message() << "n " << t.N << " w " << w);
            OscCore core;
            prepare_run(core, t);
            ASSERT_EQ(frequency_response(core, w).kind, kFinished);
            const double h = 1e-5;
            const Cd W = ref::object_response(t, w);
            const Cd dW = (ref::object_response(t, w + h) - ref::object_response(t, w - h)) / (2 * h);
            const Cd dInv = (1.0 / ref::object_response(t, w + h) - 1.0 / ref::object_response(t, w - h)) / (2 * h);
            EXPECT_NEAR(std::abs(Cd(core.W.Re, core.W.Im) - W) / std::abs(W), 0, 1e-6);
            EXPECT_NEAR(std::abs(Cd(core.DW.Re, core.DW.Im) - dW) / std::abs(dW), 0, 1e-5);
            EXPECT_NEAR(std::abs(Cd(core.X, core.Y) - dInv) / std::abs(dInv), 0, 1e-5);
            EXPECT_FLOAT_EQ(core.tc.inv_mag, float(1 / std::abs(W)));
            EXPECT_EQ(core.tc.circ_d, -core.tc.circ_i);
        }
}

TEST(FrequencyResponse, NoDelayGivesExactUnitFactor) {
    // 1/(1+j)^2 = -j/2 exactly when e^0 is (1, 0).
    OscCore core;
    prepare_run(core, second_order(kPI, 1, 1.5f));
    ASSERT_EQ(frequency_response(core, 1).kind, kFinished);
    EXPECT_EQ(core.W.Re, 0);
    EXPECT_EQ(core.W.Im, -0.5f);
}

// The worked numbers for 1/(s+1)^2: K1, K0, K2 of the accepted candidate and
// K1 of the dropped one at one frequency.
TEST(LawSettings, WorkedNumbersForSecondOrderLag) {
    struct Range {
        double lo, hi;
    };
    struct Case {
        const char* what;
        int32_t law;
        float w;
        Range k1, k0, k2;
        double dropped_k1;  // NAN when only the accepted candidate is checked
    };
    const Case cases[] = {
        {"PI, M 1.5, w 0.8", kPI, 0.8f, {0.71, 0.72}, {1.16, 1.17}, {0, 0}, -2.6},
        {"PI, M 1.5, w 0.5", kPI, 0.5f, {-0.04, -0.03}, {0.53, 0.54}, {0, 0}, NAN},
        {"PID, ALFA 0.15, w 0.9", kPID, 0.9f, {1.055, 1.065}, {1.515, 1.525}, {0.11, 0.12}, -2.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const OscCore core = rows_at(second_order(c.law, 1, 1.5f), c.w);
        ASSERT_EQ(core.row_count, 1);
        const SettingPoint& p = core.SettingTable[0];
        EXPECT_EQ(p.w, c.w);
        EXPECT_EQ(p.sign, 1);
        EXPECT_GE(p.k1, c.k1.lo);
        EXPECT_LE(p.k1, c.k1.hi);
        EXPECT_GE(p.k0, c.k0.lo);
        EXPECT_LE(p.k0, c.k0.hi);
        EXPECT_GE(p.k2, c.k2.lo);
        EXPECT_LE(p.k2, c.k2.hi);
        if (!std::isnan(c.dropped_k1)) {
            ASSERT_EQ(core.cand_count, 2);
            bool found = false;
            for (int k = 0; k < 2; ++k)
                found = found || std::abs(core.cand_p[k] * core.tc.inv_mag - c.dropped_k1) < 0.1;
            EXPECT_TRUE(found) << "no dropped candidate with K1 near " << c.dropped_k1;
        }
    }
}

TEST(LawSettings, ZeroFrequencyRow) {
    struct Case {
        int32_t vibr;
        float index, K;
        float k1;
    };
    const Case cases[] = {
        {2, 1.5f, 1, -(1 - 1 / 1.5f)},     // K1 = -k*(R0 - r)
        {1, 1.5f, 1, -0.6f},               // R0 1.8, r 1.2
        {1, 1.5f, -2, 0.5f * 3.0f},        // k < 0: K1 = -k*(R0 + r)
    };
    for (const Case& c : cases) {
        Task t = second_order(kPI, c.vibr, c.index);
        t.K = c.K;
        const OscCore core = rows_at(t, 0);
        ASSERT_GE(core.row_count, 1);
        const SettingPoint& p = core.SettingTable[0];
        EXPECT_EQ(p.w, 0);
        EXPECT_EQ(p.k0, 0);
        EXPECT_NEAR(p.k1, c.k1, 1e-6) << "K " << c.K << " VIBR " << c.vibr;
        EXPECT_EQ(p.k2, 0);
        EXPECT_EQ(p.sign, 1);
    }
}

// At every accepted row the closed loop holds the index at w and its
// magnitude has a maximum there; the PID family keeps K2*K0/K1^2 = ALFA.
// The grids stay inside each object's working range: towards its end
// (tan_p crossing 0 for PI and PD, K0 falling to 0 for the PID family) the
// 32-bit elimination loses digits and the 1% common-root tolerance shows.
TEST(LawSettings, ClosedLoopHoldsIndexAtEveryRow) {
    struct Object {
        const char* what;
        int32_t m;
        Polynomial b;
        int32_t n;
        Polynomial a;
        float K, TAU, W0, DELTA_W, ALFA;
        int32_t N_W;
    };
    const Object objects[] = {
        {"1/(s+1)^2 e^-0.5s", 0, {1}, 2, {1, 2, 1}, 1, 0.5f, 0.05f, 0.05f, 0.15f, 49},
        {"1/(s+1)^3 e^-s", 0, {1}, 3, {1, 3, 3, 1}, 1, 1.0f, 0.02f, 0.02f, 0.25f, 49},
        {"2(0.5s+1)/(0.4s^3+2.6s^2+3.2s+1) e^-0.3s", 1, {1, 0.5f}, 3, {1, 3.2f, 2.6f, 0.4f}, 2, 0.3f,
         0.05f, 0.05f, 0.1f, 39},
    };
    for (const Object& o : objects)
        for (int32_t vibr : {1, 2})
            for (int32_t law = kPI; law <= kI_PD; ++law) {
                SCOPED_TRACE(::testing::Message() << o.what << ", VIBR " << vibr << ", law " << law);
                Task t;
                t.VIBR = vibr;
                t.M = o.m;
                t.b = o.b;
                t.N = o.n;
                t.a = o.a;
                t.K = o.K;
                t.TAU = o.TAU;
                t.exponent_vibr = vibr == 1 ? 1.5f : 1.3f;
                t.CONTR = law;
                t.ALFA = o.ALFA;
                t.W0 = o.W0;
                t.DELTA_W = o.DELTA_W;
                t.N_W = o.N_W;
                OscCore core;
                TaskStatus got;
                ASSERT_EQ((got = run_task(core, t)).kind, kFinished) << got.line;
                ASSERT_GT(core.row_count, t.N_W);
                for (int32_t i = 0; i < core.row_count; ++i) {
                    const SettingPoint& p = core.SettingTable[i];
                    const double mag = ref::closed_loop_magnitude(t, p, p.w);
                    EXPECT_NEAR(mag / t.exponent_vibr, 1, 5e-5) << "row " << i + 1 << " w " << p.w;
                    EXPECT_NEAR(ref::magnitude_slope(t, p, p.w) / t.exponent_vibr, 0, 2e-4)
                        << "row " << i + 1 << " w " << p.w;
                    if (law >= kPID) {
                        EXPECT_NEAR(double(p.k2) * p.k0 / (double(p.k1) * p.k1), t.ALFA, 1e-6 * (1 + t.ALFA));
                    }
                    if (law == kPI) {
                        EXPECT_EQ(p.k2, 0);
                    }
                    if (law == kPD) {
                        EXPECT_EQ(p.k0, 0);
                    }
                }
            }
}

// A task as the front end writes it, one value a line.
Task task_from(const std::string& values) {
    std::istringstream words(values), in;
    std::string text, word;
    while (words >> word) text += word + "\n";
    in.str(text);
    Task t;
    TaskStatus got;
    EXPECT_EQ((got = read_task(in, t)).kind, kFinished) << got.line;
    return t;
}

// For these objects without delay the derivative of 1/W has no real part,
// so tan_p is 0 in exact arithmetic and only rounding in single precision:
// the rows come from the tangency equation without xp.  The closed loop of
// PI on the lag is of second order, so a row exists at every frequency.
TEST(LawSettings, TanPZeroSolvedWithoutIt) {
    struct Case {
        const char* what;
        const char* task;
    };
    const Case cases[] = {
        {"PI on 1/(2s+1)", "1 0 1 1 1 2 1 0 1.5 1 0 0.1 20"},
        {"PD on 1/(2s+1)", "1 0 1 1 1 2 1 0 1.5 2 0 0.1 20"},
        {"PI on s/(s^2+3s+2)", "1 1 0 1 2 2 3 1 1 0 1.5 1 0.1 0.1 20"},
        {"PD on s/(s^2+3s+2)", "1 1 0 1 2 2 3 1 1 0 1.5 2 0.1 0.1 20"},
        {"PI on (s+1)/(2s^2+3s+1), Me 1.3", "2 1 1 1 2 1 3 2 1 0 1.3 1 0.1 0.1 20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Task t = task_from(c.task);
        OscCore core;
        TaskStatus got;
        ASSERT_EQ((got = run_task(core, t)).kind, kFinished) << got.line;
        EXPECT_GT(core.row_count, t.N_W);
        for (int32_t i = 0; i < core.row_count; ++i) {
            const SettingPoint& p = core.SettingTable[i];
            if (p.w == 0) continue;
            EXPECT_NEAR(ref::closed_loop_magnitude(t, p, p.w) / t.exponent_vibr, 1, 1e-5) << "w " << p.w;
            EXPECT_NEAR(ref::magnitude_slope(t, p, p.w) / t.exponent_vibr, 0, 2e-4) << "w " << p.w;
            if (t.CONTR == kPI) {
                EXPECT_EQ(p.k2, 0);
            } else {
                EXPECT_EQ(p.k0, 0);
            }
        }
    }

    // PI on the lag: one row at each frequency of the grid, K0 = 2.6833*w^2.
    const Task t = task_from(cases[0].task);
    OscCore core;
    TaskStatus got;
    ASSERT_EQ((got = run_task(core, t)).kind, kFinished) << got.line;
    ASSERT_EQ(core.row_count, 21);
    float w = 0;
    for (int32_t i = 0; i < 21; ++i, w = w + t.DELTA_W) {
        EXPECT_EQ(core.SettingTable[i].w, w);
        EXPECT_NEAR(core.SettingTable[i].k0 / (2.6832816 * double(w) * w + 1e-30), i ? 1 : 0, 1e-5) << i;
    }
    struct Row {
        int32_t index;
        double k0, k1;
    };
    for (const Row& r : {Row{5, 0.6708, -0.1660}, Row{10, 2.6833, 0.7218}, Row{20, 10.7331, 2.7955}}) {
        EXPECT_NEAR(core.SettingTable[r.index].k0, r.k0, 1e-4) << "w " << core.SettingTable[r.index].w;
        EXPECT_NEAR(core.SettingTable[r.index].k1, r.k1, 1e-4) << "w " << core.SettingTable[r.index].w;
    }
}

// Where single precision loses a row (near the end of an object's working
// range the PID family matches roots only to 1 %; PD's quartic nearly has
// double roots), the row is solved again in double: no row is off its index
// by more than the check allows, and the grid keeps a row at each of its
// first frequencies.
TEST(LawSettings, EveryRowHoldsItsIndex) {
    struct Case {
        const char* what;
        const char* task;
        int32_t covered;  // grid frequencies from W0 on that each have a row
    };
    const Case cases[] = {
        {"I-PD on 1/(s+1)^3 e^-s, M 1.5, to K0 = 0", "1 0 1 3 1 3 3 1 1 1 1.5 5 0.2 0.05 0.05 40", 32},
        {"PD on 0.75(0.75s+1)/(1.5s^2+2.8s+1), M 1.8", "1 1 1 0.75 2 1 2.8 1.5 0.75 0 1.8 2 0.05 0.05 40", 39},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Task t = task_from(c.task);
        OscCore core;
        TaskStatus got;
        ASSERT_EQ((got = run_task(core, t)).kind, kFinished) << got.line;
        for (int32_t i = 0; i < core.row_count; ++i) {
            const SettingPoint& p = core.SettingTable[i];
            EXPECT_NEAR(ref::closed_loop_magnitude(t, p, p.w) / t.exponent_vibr, 1, kIndexTolerance) << "w " << p.w;
        }
        float w = t.W0;
        for (int32_t k = 0; k < c.covered; ++k, w = w + t.DELTA_W) {
            int32_t at_w = 0;
            for (int32_t i = 0; i < core.row_count; ++i) at_w += core.SettingTable[i].w == w;
            EXPECT_GE(at_w, 1) << "no row at w " << w;
        }
    }
}

// With ALFA = 0 the PID polynomial loses its four top powers exactly and the
// law is a PI: same rows, K2 = 0.
TEST(LawSettings, PidWithAlfaZeroIsPi) {
    Task pid = second_order(kPID, 1, 1.5f);
    pid.ALFA = 0;
    pid.TAU = 0.4f;
    pid.W0 = 0.1f;
    pid.DELTA_W = 0.1f;
    pid.N_W = 12;
    Task pi = pid;
    pi.CONTR = kPI;

    OscCore one;
    prepare_run(one, pid);
    ASSERT_EQ(frequency_response(one, 0.7f).kind, kFinished);
    const auto p = pid_resultant(one);
    for (int k = 5; k <= 8; ++k) EXPECT_EQ(p[k], 0) << "p" << k;
    EXPECT_NE(p[4], 0);

    OscCore a, b;
    ASSERT_EQ(run_task(a, pid).kind, kFinished);
    ASSERT_EQ(run_task(b, pi).kind, kFinished);
    ASSERT_EQ(a.row_count, b.row_count);
    for (int32_t i = 0; i < a.row_count; ++i) {
        EXPECT_EQ(a.SettingTable[i].w, b.SettingTable[i].w);
        EXPECT_NEAR(a.SettingTable[i].k0, b.SettingTable[i].k0, 1e-4);
        EXPECT_NEAR(a.SettingTable[i].k1, b.SettingTable[i].k1, 1e-4);
        EXPECT_EQ(a.SettingTable[i].k2, 0);
    }
}

TEST(LawSettings, CommonRootsWithTolerance) {
    struct Case {
        const char* what;
        float x[2], y[2];
        std::vector<float> out;
    };
    const Case cases[] = {
        {"relative match, in x order", {1.0f, 2.0f}, {2.015f, 1.005f}, {1.0f, 2.0f}},
        {"outside 1%", {1.0f, 2.0f}, {1.02f, 3.0f}, {}},
        {"x matching both y is taken twice", {1.0f, 5.0f}, {1.001f, 0.999f}, {1.0f, 1.0f}},
        {"exact 0 against a tiny value", {0.0f, 4.0f}, {5e-6f, 9.0f}, {0.0f}},
        {"tiny value against an exact 0", {5e-6f, 4.0f}, {0.0f, 9.0f}, {5e-6f}},
        {"0 against a value above 0.00001", {0.0f, 4.0f}, {2e-5f, 9.0f}, {}},
        {"both 0", {0.0f, 4.0f}, {0.0f, 9.0f}, {0.0f}},
    };
    for (const Case& c : cases) {
        float out[4];
        const int32_t n = common_roots(c.x, 2, c.y, 2, 0.01f, out);
        EXPECT_EQ(std::vector<float>(out, out + n), c.out) << c.what;
    }
}

std::string console_output(void (*fn)(OscCore&), OscCore& core) {
    std::istringstream in;
    std::ostringstream out;
    console::set_streams(in, out);
    console::set_encoding(console::Encoding::Cp866);
    fn(core);
    console::reset_streams();
    console::set_encoding(console::Encoding::Auto);
    return out.str();
}

// A root-finder failure is reported in the core's own line (the PID family
// spells it with a lower-case letter) and the frequency goes on.
TEST(LawSettings, RootFinderFailureLine) {
    {
        // Every field 0: the PID polynomial vanishes and has no degree.
        OscCore core;
        prepare_run(core, second_order(kPID, 1, 1.5f));
        core.tc = TangencyCoefficients{};
        const std::string out = console_output(candidates_pid, core);
        EXPECT_NE(out.find(std::string(" IER=1\n\n") + " КОД ОШИбКИ IER= 1\n"_cp.data()), std::string::npos) << out;
        EXPECT_EQ(core.cand_count, 0);
    }
    {
        // A quartic of NaNs never converges; the unfilled slots hold 0 roots.
        // (The run forms the candidates under a guard, which takes the NaN.)
        OscCore core;
        prepare_run(core, second_order(kPI, 1, 1.5f));
        core.tc.tan_p = 1;
        core.tc.tan_0 = NAN;
        const dos::FaultGuard guard;
        const std::string out = console_output(candidates_pi, core);
        EXPECT_TRUE(guard.faulted());
        EXPECT_NE(out.find(std::string(" IER=3\n\n") + " КОД ОШИБКИ IER= 3\n"_cp.data()), std::string::npos) << out;
        EXPECT_EQ(core.cand_count, 4);
    }
}

// ---- The frequency loop --------------------------------------------------

TEST(FrequencyLoop, ZeroStartGivesZeroRowThenStepsOn) {
    Task t = second_order(kPI, 1, 1.5f);
    t.W0 = 0;
    t.DELTA_W = 0.1f;
    t.N_W = 10;
    OscCore core;
    ASSERT_EQ(run_task(core, t).kind, kFinished);
    EXPECT_EQ(core.SettingTable[0].w, 0);
    EXPECT_EQ(core.SettingTable[1].w, 0.1f);
    // Stops at the first frequency after which more than N_W rows exist.
    EXPECT_GT(core.row_count, 10);
    const float last = core.SettingTable[core.row_count - 1].w;
    EXPECT_GT(last, core.SettingTable[9].w);
    for (int32_t i = core.row_count; i < kTableRows; ++i) EXPECT_EQ(core.SettingTable[i].sign, 0);
}

TEST(FrequencyLoop, GridIsAdvancedByFloatAddition) {
    Task t = second_order(kPI, 2, 1.3f);
    t.W0 = 0.1f;
    t.DELTA_W = 0.1f;
    t.N_W = 30;
    OscCore core;
    ASSERT_EQ(run_task(core, t).kind, kFinished);
    float w = t.W0;
    for (int32_t i = 0; i < t.N_W; ++i, w = w + t.DELTA_W) ASSERT_EQ(core.SettingTable[i].w, w) << i;
}

TEST(FrequencyLoop, MoreRowsThanTheFileHolds) {
    Task t = second_order(kPI, 2, 1.3f);
    t.W0 = 0.01f;
    t.DELTA_W = 0.01f;
    t.N_W = 150;
    OscCore core;
    ASSERT_EQ(run_task(core, t).kind, kFinished);
    EXPECT_GT(core.row_count, 150);
    EXPECT_EQ(core.SettingTable[149].sign, 1);
}

TEST(FrequencyLoop, ShortTables) {
    {
        // A step of 0 visits one frequency once.
        Task t = second_order(kPI, 1, 1.5f);
        t.W0 = 0.8f;
        t.DELTA_W = 0;
        t.N_W = 10;
        OscCore core;
        TaskStatus got;
        EXPECT_EQ((got = run_task(core, t)).kind, kShortTable);
        EXPECT_EQ(core.row_count, 1);
        EXPECT_NE(got.line.find("short"), std::string::npos);
    }
    {
        // Me = 1 puts the circle through the origin: no candidate is accepted.
        Task t = second_order(kPI, 2, 1.0f);
        t.W0 = 0.1f;
        t.DELTA_W = 0.1f;
        t.N_W = 10;
        OscCore core;
        TaskStatus got;
        EXPECT_EQ((got = run_task(core, t)).kind, kShortTable);
        EXPECT_LE(core.row_count, 10);
        EXPECT_NE(got.line.find("5000 frequencies"), std::string::npos) << got.line;
    }
}

TEST(FrequencyLoop, Refusals) {
    struct Case {
        const char* what;
        void (*edit)(Task&);
        ExitStatus status;
    };
    const Case cases[] = {
        {"pole j1 on the grid", [](Task& t) { t.a = {1, 0, 1}; t.W0 = 0.5f; t.DELTA_W = 0.5f; }, kPoleOnGrid},
        {"zero j1 on the grid", [](Task& t) { t.M = 2; t.b = {1, 0, 1}; t.W0 = 0.5f; t.DELTA_W = 0.5f; }, kZeroOnGrid},
        {"gain 0", [](Task& t) { t.K = 0; t.W0 = 0.5f; }, kZeroOnGrid},
        {"b0 = 0 at w = 0", [](Task& t) { t.M = 1; t.b = {0, 1}; t.W0 = 0; }, kZeroStaticGain},
        {"index M of 1", [](Task& t) { t.exponent_vibr = 1; }, kBadIndex},
        {"index M of -1", [](Task& t) { t.exponent_vibr = -1; }, kBadIndex},
        {"index Me of 0", [](Task& t) { t.VIBR = 2; t.exponent_vibr = 0; }, kBadIndex},
        {"N_W of 0", [](Task& t) { t.N_W = 0; }, kBadRowCount},
        {"N_W of 500", [](Task& t) { t.N_W = 500; }, kBadRowCount},
        {"law 0", [](Task& t) { t.CONTR = 0; }, kBadLaw},
        {"law 6", [](Task& t) { t.CONTR = 6; }, kBadLaw},
        {"degree 20", [](Task& t) { t.N = 20; }, kBadDegree},
    };
    for (const Case& c : cases) {
        Task t = second_order(kPI, 1, 1.5f);
        t.W0 = 0.1f;
        t.DELTA_W = 0.1f;
        t.N_W = 10;
        c.edit(t);
        OscCore core;
        TaskStatus got;
        EXPECT_EQ((got = run_task(core, t)).kind, c.status) << c.what;
        EXPECT_FALSE(got.line.empty()) << c.what;
    }
    // The limits themselves are tasks like any other.
    Task t = second_order(kPI, 2, 1.3f);
    t.W0 = 0.01f;
    t.DELTA_W = 0.01f;
    t.N_W = 499;  // the README's largest N_W
    OscCore core;
    TaskStatus got;
    EXPECT_EQ((got = run_task(core, t)).kind, kFinished) << got.line;
}

}  // namespace
}  // namespace looplab::tuning_core
