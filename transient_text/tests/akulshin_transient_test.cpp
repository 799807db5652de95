// akulshin_transient against an independent double-precision computation of
// the same method, against analytic step responses, and its special rules.
#include "transient_text/akulshin_transient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "platform/text/cp866.h"

namespace looplab::transient_text {
namespace {

using namespace looplab::text::literals;
using cd = std::complex<double>;
namespace ts = looplab::transient_shared;

struct ScriptedExchange final : TransientExchange {
    float step = 0;  // 0: take the recommended step
    float shown_TR = -1;
    std::vector<std::string> lines;
    float ask_step(float TR) override {
        shown_TR = TR;
        return step == 0 ? TR : step;
    }
    void say(std::string_view line) override { lines.emplace_back(line); }
};

struct Loop {
    const char* name = "";
    std::vector<float> A = {}, B = {}, AV = {}, BV = {};
    float KY = 1, KV = 1, TAU = 0, TAUV = 0;
    float K0 = 0, K1 = 0, K2 = 0;
    int32_t code = 3, diff = 1;
    float D = 1, DV = 1;
    int32_t NT = 40;
    float FR = 1;
};

// Named in test listings by its name, not by its bytes (which hold addresses).
void PrintTo(const Loop& c, std::ostream* os) { *os << c.name; }

struct Result {
    std::vector<float> HY, HB, HE;
    FinalValues f;
    float DT = 0, D = 0, DV = 0;
    ScriptedExchange ex;
    Refusal refusal;
};

Result run(const Loop& c, float DT = 0, float fill = 0) {
    Result r;
    r.HY.assign(kMaxPoints, fill);
    r.HB.assign(kMaxPoints, fill);
    r.HE.assign(kMaxPoints, fill);
    // The routine reads the fixed-size arrays of the dialog.
    std::vector<float> A(kDenominatorCapacity), AV(kDenominatorCapacity), B(kNumeratorCapacity),
        BV(kNumeratorCapacity);
    std::copy(c.A.begin(), c.A.end(), A.begin());
    std::copy(c.AV.begin(), c.AV.end(), AV.begin());
    std::copy(c.B.begin(), c.B.end(), B.begin());
    std::copy(c.BV.begin(), c.BV.end(), BV.begin());
    r.D = c.D;
    r.DV = c.DV;
    r.ex.step = DT;
    ts::SquareWaveInputs<float> in = trans_tx_inputs(c.code, c.diff);
    in.A = A, in.AV = AV, in.B = B, in.BV = BV;
    in.K0 = c.K0, in.K1 = c.K1, in.K2 = c.K2;
    in.M = int32_t(c.B.size()) - 1, in.N = int32_t(c.A.size()) - 1;
    in.MV = int32_t(c.BV.size()) - 1, in.NV = int32_t(c.AV.size()) - 1;
    in.KY = c.KY, in.KV = c.KV, in.TAU = c.TAU, in.TAUV = c.TAUV;
    in.FR = c.FR, in.points = c.NT;
    const TransientRun run = akulshin_transient(in, r.D, r.DV, r.HY, r.HB, r.HE, r.ex);
    r.f = run.finals;
    r.DT = run.DT;
    r.refusal = run.refusal;
    return r;
}

// ---- The method again, in double and complex<double>, written from its
// definition rather than from the routine. ----

cd poly(const std::vector<float>& c, cd s) {
    cd p = 0, sk = 1;
    for (float v : c) {
        p += double(v) * sk;
        sk *= s;
    }
    return p;
}

struct RefPhi {
    cd Y, B, E;
};

bool open_loop(const Loop& c) { return c.K0 == 0 && c.K1 == 0 && c.K2 == 0; }

cd object(const Loop& c, double w) {
    const cd s(0, w);
    return double(c.KY) * poly(c.B, s) * std::exp(-double(c.TAU) * s) / poly(c.A, s);
}

RefPhi ref_phi(const Loop& c, double w) {
    const cd s(0, w);
    const cd F = object(c, w);
    const cd W = c.KV == 0 ? cd(0)
                           : double(c.KV) * poly(c.BV, s) * std::exp(-double(c.TAUV) * s) /
                                 poly(c.AV, s);
    const double T = c.diff == 2 ? 0.125 * c.K2 / c.K1 : 0;
    const cd derivative = double(c.K2) * s / (1.0 + T * s);  // K2*s, lagged when real
    // The controller as R(s)/s with integral action, R(s) without.
    if (c.K0 != 0) {
        const cd R = double(c.K0) + double(c.K1) * s + derivative * s;
        cd P = R;
        if (c.code == 4) P = double(c.K0) + double(c.K1) * s;
        if (c.code == 5) P = double(c.K0);
        const cd Y = F * (P / s) / (1.0 + F * R / s);
        return {Y, W / (1.0 + F * R / s), 1.0 - Y};
    }
    const cd R = double(c.K1) + derivative;
    return {F * R / (1.0 + F * R), W / (1.0 + F * R), 1.0 / (1.0 + F * R)};
}

// Values at s -> 0, read off the transfer functions at a tiny frequency.
constexpr double kTiny = 1e-6;
double ref_final(const Loop& c, int which) {
    if (open_loop(c)) return object(c, kTiny).real();
    const RefPhi p = ref_phi(c, kTiny);
    return (which == 0 ? p.Y : which == 1 ? p.B : p.E).real();
}

std::vector<double> ref_table(const Loop& c, double DT, int which) {
    const double pi = 3.14159265358979, DW = c.FR / 7.0;
    const double amp = which == 1 ? (c.DV == 0 ? 1 : c.DV) : (c.D == 0 ? 1 : c.D);
    const double final_value = ref_final(c, which);
    std::vector<double> out;
    for (int i = 0; i < c.NT; ++i) {
        const double t = i * DT;
        double sum = 0;
        for (int k = 1; k <= 31; k += 2) {
            const double w = k * DW;
            cd phi;
            if (open_loop(c)) {
                phi = object(c, w);
            } else {
                const RefPhi p = ref_phi(c, w);
                phi = which == 0 ? p.Y : which == 1 ? p.B : p.E;
            }
            sum += (std::sin(w * t) * phi.real() + std::cos(w * t) * phi.imag()) / k;
        }
        out.push_back(amp * final_value / 2 + 2 * amp / pi * sum);
    }
    return out;
}

// Agreement to five significant digits of the column's magnitude.
void expect_close(const std::vector<float>& got, const std::vector<double>& want, int first,
                  const std::string& what) {
    double scale = 0;
    for (double v : want) scale = std::max(scale, std::fabs(v));
    for (std::size_t i = std::size_t(first); i < want.size(); ++i)
        ASSERT_NEAR(got[i], want[i], 1e-5 * std::max(scale, 1e-3)) << what << " I=" << i + 1;
}

const std::vector<Loop>& loops() {
    static const std::vector<Loop> all = {
        {.name = "PI, lag with delay, copied disturbance", .A = {1, 2}, .B = {1}, .AV = {1, 2},
         .BV = {1}, .KY = 2, .KV = 2, .TAU = 0.5f, .TAUV = 0.5f, .K0 = 0.5f, .K1 = 1, .code = 1},
        {.name = "PID, third order with delay", .A = {1, 3, 3, 1}, .B = {1}, .AV = {1, 4},
         .BV = {1}, .KY = 1.5f, .KV = 1, .TAU = 1, .TAUV = 0.2f, .K0 = 0.3f, .K1 = 0.8f,
         .K2 = 0.6f, .code = 3, .D = 2, .DV = 0.5f, .FR = 0.6f},
        {.name = "PID, real differentiator", .A = {1, 3, 3, 1}, .B = {1, 0.5f}, .AV = {1, 4},
         .BV = {1}, .KY = 1.5f, .KV = 1, .TAU = 1, .TAUV = 0.2f, .K0 = 0.3f, .K1 = 0.8f,
         .K2 = 0.6f, .code = 3, .diff = 2, .FR = 0.6f},
        {.name = "PI-D", .A = {1, 3, 3, 1}, .B = {1}, .AV = {1, 4}, .BV = {1}, .KY = 1.5f,
         .KV = 1, .TAU = 1, .K0 = 0.3f, .K1 = 0.8f, .K2 = 0.6f, .code = 4, .FR = 0.6f},
        {.name = "I-PD, real differentiator", .A = {1, 3, 3, 1}, .B = {1}, .AV = {1, 4},
         .BV = {1}, .KY = 1.5f, .KV = 1, .TAU = 1, .K0 = 0.3f, .K1 = 0.8f, .K2 = 0.6f,
         .code = 5, .diff = 2, .FR = 0.6f},
        {.name = "PD, real differentiator", .A = {1, 1, 0.2f}, .B = {1}, .AV = {1, 1},
         .BV = {2}, .KY = 1, .KV = 0.5f, .TAU = 0.3f, .K1 = 2, .K2 = 0.5f, .code = 2, .diff = 2,
         .FR = 2},
        {.name = "P on an integrating object", .A = {0, 1, 1}, .B = {1}, .AV = {0, 1, 1},
         .BV = {1}, .KY = 1, .KV = 1, .K1 = 0.5f, .code = 2, .FR = 0.8f},
        {.name = "PI on an integrating object", .A = {0, 1, 1}, .B = {1}, .AV = {1, 1},
         .BV = {1}, .KY = 1, .KV = 1, .K0 = 0.1f, .K1 = 0.5f, .code = 1, .FR = 0.5f},
        {.name = "PI, integrating disturbance", .A = {1, 1}, .B = {1}, .AV = {0, 1}, .BV = {1},
         .KY = 1, .KV = 3, .K0 = 0.5f, .K1 = 1, .code = 1, .FR = 1},
        {.name = "pure D, no integrator", .A = {1, 1}, .B = {1}, .AV = {1, 1}, .BV = {1},
         .K2 = 0.5f, .code = 3, .FR = 1},
        {.name = "pure D, one integrator", .A = {0, 1, 1}, .B = {1}, .AV = {1, 1}, .BV = {1},
         .KY = 2, .K2 = 0.5f, .code = 3, .FR = 1},
        {.name = "pure D, two integrators", .A = {0, 0, 1, 1}, .B = {1}, .AV = {0, 1}, .BV = {1},
         .KY = 2, .K2 = 0.5f, .code = 3, .FR = 1},
        {.name = "open object, third order with delay", .A = {1, 3, 3, 1}, .B = {1}, .KY = 2,
         .TAU = 1, .FR = 0.7f},
        {.name = "open object, biproper", .A = {1, 1}, .B = {0.5f, 0.2f}, .KY = 2, .FR = 0.7f},
    };
    return all;
}

class EveryLoop : public testing::TestWithParam<Loop> {};

TEST_P(EveryLoop, TableMatchesDoublePrecisionMethod) {
    const Loop& c = GetParam();
    const Result r = run(c, 0.37f);
    // The open object's first point is set by rule, not by the sum.
    const int first = open_loop(c) ? 1 : 0;
    expect_close(r.HY, ref_table(c, r.DT, 0), first, "HY");
    if (open_loop(c)) return;
    expect_close(r.HB, ref_table(c, r.DT, 1), 0, "HB");
    expect_close(r.HE, ref_table(c, r.DT, 2), 0, "HE");
}

TEST_P(EveryLoop, FinalValuesAreTheTransferFunctionsAtSmallFrequency) {
    const Loop& c = GetParam();
    const Result r = run(c);
    EXPECT_FALSE(r.f.HY_unbounded || r.f.HB_unbounded || r.f.HE_unbounded);
    EXPECT_NEAR(r.f.HY, ref_final(c, 0), 1e-6);
    if (open_loop(c)) return;
    EXPECT_NEAR(r.f.HB, ref_final(c, 1), 1e-6);
    EXPECT_NEAR(r.f.HE, ref_final(c, 2), 1e-6);
    // Following the setpoint and the error it leaves add up to the setpoint.
    EXPECT_FLOAT_EQ(r.f.HY + r.f.HE, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Loops, EveryLoop, testing::ValuesIn(loops()),
                         [](const testing::TestParamInfo<Loop>& info) {
                             std::string n;
                             for (const char* p = info.param.name; *p; ++p)
                                 n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return n;
                         });

TEST(AkulshinTransient, FinalValuesOfTheTableCases) {
    // The closed forms for a few settings, so a sign or a swapped coefficient
    // in the general limit shows up by name.
    struct Case {
        Loop loop;
        float HY, HB, HE;
    } cases[] = {
        // K0 != 0, zv = z+1: KV*bv0*a_z/(KY*b0*K0*av_zv)
        {{.A = {1, 1}, .B = {2}, .AV = {0, 4}, .BV = {3}, .KY = 1.5f, .KV = 0.5f, .K0 = 0.25f,
          .K1 = 1},
         1, 0.5f * 3 * 1 / (1.5f * 2 * 0.25f * 4), 0},
        // K0 = 0, K1 != 0, z = zv = 0
        {{.A = {2, 1}, .B = {1}, .AV = {4, 1}, .BV = {3}, .KY = 1.5f, .KV = 0.5f, .K1 = 2},
         3.0f / 5.0f, 0.5f * 3 * 2 / (4 * 5.0f), 2.0f / 5.0f},
        // K0 = 0, K1 != 0, z = zv = 1: KV*bv0*a_z/(KY*b0*av_zv*K1)
        {{.A = {0, 2, 1}, .B = {1}, .AV = {0, 4}, .BV = {3}, .KY = 1.5f, .KV = 0.5f, .K1 = 2},
         1, 0.5f * 3 * 2 / (1.5f * 4 * 2), 0},
        // K2 only, one integrator: KY*b0*K2/(a1 + KY*b0*K2)
        {{.A = {0, 1, 1}, .B = {1}, .AV = {1, 1}, .BV = {1}, .KY = 2, .KV = 1, .K2 = 0.5f},
         0.5f, 0.5f, 0.5f},
        // open object: KY*b0/a0
        {{.A = {4, 1}, .B = {3}, .KY = 2}, 1.5f, 0, 0},
    };
    for (const Case& c : cases) {
        const Result r = run(c.loop);
        EXPECT_FLOAT_EQ(r.f.HY, c.HY);
        EXPECT_FLOAT_EQ(r.f.HB, c.HB);
        EXPECT_FLOAT_EQ(r.f.HE, c.HE);
    }
}

TEST(AkulshinTransient, UnboundedFinalValueLeavesOnlyThatColumnOut) {
    struct Case {
        Loop loop;
        bool HY, HB, HE;  // which are unbounded
    } cases[] = {
        {{.name = "K0 != 0, two more integrators in the disturbance", .A = {1, 1}, .B = {1},
          .AV = {0, 0, 1}, .BV = {1}, .KY = 1, .KV = 1, .K0 = 0.5f, .K1 = 1},
         false, true, false},
        {{.name = "K0 = 0, integrating disturbance", .A = {1, 1}, .B = {1}, .AV = {0, 1},
          .BV = {1}, .K1 = 1},
         false, true, false},
        {{.name = "integrating open object", .A = {0, 1}, .B = {1}, .KY = 2}, true, false, false},
        // A closed-loop pole at the origin: a0 + K1*KY*b0 = 0.
        {{.name = "positive feedback", .A = {1, 1}, .B = {1}, .AV = {1}, .BV = {1}, .K1 = -1},
         true, true, true},
        // The same pole typed in decimals: a0 + K1*KY*b0 = -0.3 + 3*0.1 is 0,
        // but in float only to the rounding of 0.3 and 0.1.
        {{.name = "P at the edge of static stability, in decimals", .A = {-0.3f, 1}, .B = {0.1f},
          .AV = {-0.3f, 1}, .BV = {1}, .K1 = 3},
         true, true, true},
        // A gain a little off that edge is a loop of its own, with final values.
        {{.name = "P just off the edge of static stability", .A = {-0.3f, 1}, .B = {0.1f},
          .AV = {-0.3f, 1}, .BV = {1}, .K1 = 2.99f},
         false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loop.name);
        const Result r = run(c.loop, 0, 7);
        EXPECT_EQ(r.f.HY_unbounded, c.HY);
        EXPECT_EQ(r.f.HB_unbounded, c.HB);
        EXPECT_EQ(r.f.HE_unbounded, c.HE);
        // The transfer functions really grow without bound towards s = 0,
        // the flagged columns are left at zero, the others computed.
        const double w = 1e-4;
        const RefPhi p = ref_phi(c.loop, w);
        struct Column {
            bool unbounded;
            double near_zero;
            const std::vector<float>& values;
            int which;
        } columns[] = {{c.HY, open_loop(c.loop) ? std::abs(object(c.loop, w)) : std::abs(p.Y),
                        r.HY, 0},
                       {c.HB, std::abs(p.B), r.HB, 1},
                       {c.HE, std::abs(p.E), r.HE, 2}};
        for (const Column& col : columns) {
            if (open_loop(c.loop) && col.which > 0) continue;
            if (col.unbounded) {
                EXPECT_GT(col.near_zero, 1e3) << col.which;
                for (int i = 0; i < c.loop.NT; ++i) ASSERT_EQ(col.values[i], 0) << i;
            } else {
                expect_close(col.values, ref_table(c.loop, r.DT, col.which), 0, "bounded");
            }
        }
    }
}

// A harmonic k*FR/7 on a pole on the imaginary axis has no response: the run
// is refused before the step is asked, naming the harmonic and whose pole it
// is.  Rounding may put the float harmonic a hair off the pole; a loop that is
// merely lightly damped there is computed.
TEST(AkulshinTransient, HarmonicOnAnImaginaryAxisPoleIsRefused) {
    struct Case {
        const char* what;
        Loop loop;
        Refusal::Kind kind;
        int32_t harmonic;
    };
    Loop p_control;  // 1/(s(s+1)^2) with K1 = 2: closed-loop poles at +-j
    p_control.A = {0, 1, 2, 1};
    p_control.B = {1};
    p_control.AV = p_control.A;
    p_control.BV = p_control.B;
    p_control.K1 = 2;
    p_control.code = 2;
    Loop oscillator;  // 1/(1+s^2) under PI control: the object's poles at +-j
    oscillator.A = {1, 0, 1};
    oscillator.B = {1};
    oscillator.AV = {1, 1};
    oscillator.BV = {1};
    oscillator.K0 = 0.5f;
    oscillator.K1 = 1;
    oscillator.code = 1;
    oscillator.FR = 7;
    Loop disturbance = loops()[1];  // a disturbance channel 1/(4+s^2), poles at +-2j
    disturbance.AV = {4, 0, 1};
    disturbance.BV = {1};
    disturbance.FR = 14.0f / 3;  // 3*FR/7 = 2
    Loop open = oscillator;  // the open object
    open.K0 = open.K1 = 0;
    open.FR = 7.0f / 3;  // 3*FR/7 = 1
    Loop damped = oscillator;  // 1/(1+0.01s+s^2): near, not on, the axis
    damped.A = {1, 0.01f, 1};
    const Case cases[] = {
        {"closed-loop pole", p_control, Refusal::ClosedLoopPole, 7},
        {"closed-loop pole, real differentiator", [&] { Loop l = p_control; l.K2 = 0; l.diff = 2; return l; }(),
         Refusal::ClosedLoopPole, 7},
        {"object pole", oscillator, Refusal::ObjectPole, 1},
        {"disturbance pole", disturbance, Refusal::DisturbancePole, 3},
        {"open object's pole", open, Refusal::ObjectPole, 3},
        {"lightly damped", damped, Refusal::None, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Result r = run(c.loop);
        EXPECT_EQ(r.refusal.kind, c.kind);
        EXPECT_EQ(r.refusal.harmonic, c.harmonic);
        if (c.kind == Refusal::None) continue;
        EXPECT_FLOAT_EQ(r.refusal.omega, float(c.harmonic) * (c.loop.FR / 7));
        EXPECT_EQ(r.ex.shown_TR, -1) << "no step asked";
    }
}

// Numbers beyond the float range end the run with a refusal, not with
// infinities in the table (or a run-time error where the traps are armed),
// whether the processor's flags see them or only the method's own checks:
// each case reaches the range at another place, and some of them where the
// arithmetic would hide it again (x/inf is 0).
TEST(AkulshinTransient, NumbersBeyondTheFloatRangeAreRefused) {
    const struct {
        const char* what;
        void (*edit)(Loop&);
        bool step_asked;
    } cases[] = {
        {"gain 1e38 times B0 = 10", [](Loop& l) { l.KY = 1e38f; l.B = {10}; }, false},
        {"coefficient 1e38 at a high harmonic", [](Loop& l) { l.B = {1, 1e38f}; l.FR = 70; }, false},
        {"disturbance gain 1e38 times BV0 = 10", [](Loop& l) { l.KV = 1e38f; l.BV = {10}; }, false},
        {"a denominator whose real part is the larger, its scaled divisor beyond the range",
         [](Loop& l) { l.A = {3e38f, 6.5e36f}; l.KV = 0; l.FR = 7; }, false},
        {"a denominator whose imaginary part is beyond the range",
         [](Loop& l) { l.A = {1, 1e38f}; l.KV = 0; l.FR = 70; }, false},
        {"the recommended step's divisor beyond the range",
         [](Loop& l) {
             l.A = {1}, l.B = {1}, l.KV = 0, l.TAU = 0, l.K1 = 0.1f, l.K2 = 0;
             l.FR = 5e37f, l.NT = 100;
         },
         false},
        {"the recommended step beyond the range", [](Loop& l) { l.FR = 1e-40f; }, false},
        {"amplitude 3e38", [](Loop& l) { l.D = 3e38f; }, true},
        {"the open object's first jump KY*b1/a1 beyond the range",
         [](Loop& l) {
             l.A = {1, 1e-10f}, l.B = {1, 1}, l.KY = 1e30f, l.TAU = 0;
             l.K0 = l.K1 = l.K2 = 0;
             l.FR = 1;
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Loop l = loops()[1];
        c.edit(l);
        const Result r = run(l);
        EXPECT_EQ(r.refusal.kind, Refusal::OutOfRange);
        EXPECT_EQ(r.ex.shown_TR != -1, c.step_asked);
    }
    EXPECT_EQ(run(loops()[1]).refusal.kind, Refusal::None);
}

TEST(AkulshinTransient, RecommendedStepCoversHalfTheBasePeriod) {
    Loop c = loops()[1];
    c.NT = 20;
    c.FR = 2.8f;
    const Result r = run(c);
    EXPECT_FLOAT_EQ(r.ex.shown_TR, kPi / 8);  // DW = 0.4
    EXPECT_FLOAT_EQ(r.DT, r.ex.shown_TR);
}

TEST(AkulshinTransient, ControllerCodesFourAndFiveChangeOnlySetpointAction) {
    Loop c = loops()[1];
    const Result pid = run(c);
    for (int32_t code : {4, 5}) {
        c.code = code;
        const Result r = run(c);
        EXPECT_EQ(r.HB, pid.HB) << code;
        EXPECT_NE(r.HY, pid.HY) << code;
        EXPECT_NE(r.HE, pid.HE) << code;
    }
    // Without integral action the setpoint always acts through the whole law.
    c = loops()[5];
    const Result pd = run(c);
    for (int32_t code : {1, 3, 4, 5}) {
        c.code = code;
        const Result r = run(c);
        EXPECT_EQ(r.HY, pd.HY) << code;
        EXPECT_EQ(r.HB, pd.HB) << code;
        EXPECT_EQ(r.HE, pd.HE) << code;
    }
}

TEST(AkulshinTransient, DifferentiatorCodesOtherThanTwoAreIdeal) {
    Loop c = loops()[1];
    const Result ideal = run(c);
    for (int32_t diff : {0, 3, -1}) {
        c.diff = diff;
        EXPECT_EQ(run(c).HY, ideal.HY) << diff;
    }
    c.diff = 2;
    EXPECT_NE(run(c).HY, ideal.HY);
}

TEST(AkulshinTransient, ZeroAmplitudesComputeAsOne) {
    Loop c = loops()[1];
    c.D = 1;
    c.DV = 1;
    const Result ones = run(c);
    c.D = 0;
    c.DV = 0;
    const Result zeros = run(c);
    EXPECT_EQ(zeros.D, 1);
    EXPECT_EQ(zeros.DV, 1);
    EXPECT_EQ(zeros.HY, ones.HY);
    EXPECT_EQ(zeros.HB, ones.HB);
}

TEST(AkulshinTransient, OpenObjectFirstPoint) {
    struct Case {
        Loop loop;
        float first;
    } cases[] = {
        {{.A = {1, 3, 3, 1}, .B = {1}, .KY = 2, .TAU = 1}, 0},              // N > M
        {{.A = {1, 3, 3, 1}, .B = {1, 2}, .KY = 2}, 0},                     // N > M
        {{.A = {1, 4}, .B = {0.5f, 2}, .KY = 3}, 3 * 2 / 4.0f},             // N = M: KY*bM/aN
        {{.A = {1, 4}, .B = {0.5f, 2}, .KY = 3, .TAU = 0.5f}, 0},           // delayed: not yet
    };
    for (const Case& c : cases) {
        const Result r = run(c.loop, 0, 7);
        EXPECT_EQ(r.HY[0], c.first);
        // Only HY is computed for the open object.
        EXPECT_EQ(r.HB[0], 7);
        EXPECT_EQ(r.HE[c.loop.NT - 1], 7);
        ASSERT_EQ(r.ex.lines.size(), 1u);
        EXPECT_EQ(r.ex.lines[0], " Переходный процесс в разомкнутой системе"_cp);
    }
}

// A degree typed one too high leaves a zero leading coefficient: the table
// is the one of the true degrees, and the first point never divides by it.
TEST(AkulshinTransient, OpenObjectFirstPointFollowsTheTrueDegrees) {
    struct Case {
        Loop padded, exact;
    } cases[] = {
        {{.A = {1, 0}, .B = {1, 1}, .KY = 2}, {.A = {1}, .B = {1, 1}, .KY = 2}},     // N < M really
        {{.A = {4, 0}, .B = {2, 0}, .KY = 3}, {.A = {4}, .B = {2}, .KY = 3}},         // N = M = 0 really
        {{.A = {1, 3, 0}, .B = {1, 2, 0}}, {.A = {1, 3}, .B = {1, 2}}},               // N = M = 1 really
        {{.A = {1, 3}, .B = {1, 0}, .KY = 2}, {.A = {1, 3}, .B = {1}, .KY = 2}},      // N > M really
    };
    for (const Case& c : cases) {
        const Result padded = run(c.padded), exact = run(c.exact);
        EXPECT_TRUE(std::isfinite(padded.HY[0]));
        for (int32_t i = 0; i < c.exact.NT; ++i)
            EXPECT_FLOAT_EQ(padded.HY[i], exact.HY[i]) << "point " << i + 1;
    }
}

TEST(AkulshinTransient, PureDerivativeActionAnnouncesItself) {
    const Result r = run(loops()[10]);
    ASSERT_EQ(r.ex.lines.size(), 1u);
    EXPECT_EQ(r.ex.lines[0], "                        ЖДИТЕ РЕШЕНИЯ"_cp);
    EXPECT_TRUE(run(loops()[0]).ex.lines.empty());
}

TEST(AkulshinTransient, DisturbanceChannelNeverEnteredGivesNoDisturbanceResponse) {
    // After an open-object run the dialog may go on to a controller with the
    // disturbance channel all zeros.
    Loop c = loops()[1];
    c.AV = {0};
    c.BV = {0};
    c.KV = 0;
    const Result r = run(c);
    EXPECT_FALSE(r.f.HB_unbounded);
    for (int i = 0; i < c.NT; ++i) ASSERT_EQ(r.HB[i], 0) << i;
    expect_close(r.HY, ref_table(c, r.DT, 0), 0, "HY");
}

TEST(AkulshinTransient, AgreesWithAnalyticStepResponses) {
    // Sixteen harmonics follow a first-order lag closely away from the jumps
    // of the square wave; this guards the conventions the reference shares.
    struct Case {
        Loop loop;
        double gain, rate;  // y = gain*(1 - exp(-rate*t))
        double from, to;     // clear of the jumps at 0 and the half period
    } cases[] = {
        {{.A = {1, 1}, .B = {1}, .KY = 1, .NT = 40, .FR = 0.5f}, 1, 1, 3, 30},
        {{.A = {1, 1}, .B = {1}, .AV = {1, 1}, .BV = {1}, .KY = 1, .K1 = 3, .NT = 40, .FR = 2},
         0.75, 4, 1, 8},
    };
    for (const Case& c : cases) {
        const Result r = run(c.loop);
        for (int i = 0; i < c.loop.NT; ++i) {
            const double t = i * r.DT;
            if (t < c.from || t > c.to) continue;
            EXPECT_NEAR(r.HY[i], c.gain * (1 - std::exp(-c.rate * t)), 0.02) << t;
        }
    }
}

}  // namespace
}  // namespace looplab::transient_text
