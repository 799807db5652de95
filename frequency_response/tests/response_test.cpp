// The evaluation of W(s) on the ray and the response arrays, against values
// computed independently in double.
#include "frequency_response/response.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <complex>
#include <random>
#include <string>

namespace looplab::freq {
namespace {

using cd = std::complex<double>;

// W(s) = K B(s)/A(s) e^(-TAU s) in double.
cd Reference(const TransferFunction& tf, cd s) {
    cd b = 0, a = 0;
    for (int k = tf.M; k >= 0; --k) b = b * s + tf.b[std::size_t(k)].value();
    for (int k = tf.N; k >= 0; --k) a = a * s + tf.a[std::size_t(k)].value();
    return tf.K.value() * b / a * std::exp(-tf.TAU.value() * s);
}

void ExpectNear(Real got, double want, const std::string& what) {
    EXPECT_NEAR(got.value(), want, 1e-9 * std::max(1.0, std::abs(want))) << what;
}

TransferFunction Object(std::vector<double> b, std::vector<double> a, double k, double tau) {
    TransferFunction tf = DefaultObject();
    tf.M = int16_t(b.size() - 1);
    tf.N = int16_t(a.size() - 1);
    for (std::size_t i = 0; i < b.size(); ++i) tf.b[i] = b[i];
    for (std::size_t i = 0; i < a.size(); ++i) tf.a[i] = a[i];
    tf.K = k;
    tf.TAU = tau;
    return tf;
}

TEST(Response, DefaultsFirstPointAndTheWholeGridAgainstDouble) {
    TransferFunction tf = DefaultObject();
    CalculationParameters p = DefaultParameters(0.15);
    FrequencyResponse r;
    ComputeExtendedResponse(tf, p, r);
    EXPECT_EQ(r.Omega[1], Real(0));
    EXPECT_EQ(r.ReExt[1], Real(1.5));
    EXPECT_EQ(r.ImExt[1], Real(0));
    EXPECT_EQ(r.Amplitude[1], Real(1.5));
    EXPECT_EQ(r.PhaseDeg[1], Real(0));
    EXPECT_EQ(r.CurvePoints[0], 15);
    Real w = 0;
    for (int i = 1; i <= 15; ++i) {
        const std::string what = "point " + std::to_string(i);
        // The grid by repeated addition in Real.
        EXPECT_EQ(r.Omega[std::size_t(i)], w) << what;
        const double wd = w.value();
        const cd W = Reference(tf, cd(-0.15 * wd, wd));
        EXPECT_TRUE(r.ExtDefined[std::size_t(i)]) << what;
        ExpectNear(r.ReExt[std::size_t(i)], W.real(), what);
        ExpectNear(r.ImExt[std::size_t(i)], W.imag(), what);
        ExpectNear(r.Amplitude[std::size_t(i)], std::abs(W), what);
        double deg = std::arg(W) * 180 / M_PI;  // -180..180
        if (deg > 90) deg -= 360;                  // the program's -270..90
        EXPECT_NEAR(r.PhaseDeg[std::size_t(i)].value(), deg, 1e-8) << what;
        w = w + Real(0.1);
    }
    EXPECT_EQ(r.Omega[15], w - Real(0.1));
}

TEST(Response, StartFrequencyRuleBothWays) {
    struct Case { double a0, fo, stored; };
    for (const Case c : {Case{0, 0, 0.01}, Case{0, 0.5, 0.5}, Case{1, 0, 0}}) {
        TransferFunction tf = Object({1}, {c.a0, 1}, 1, 0);
        CalculationParameters p = DefaultParameters(0.15);
        p.StartFrequency = c.fo;
        FrequencyResponse r;
        ComputeExtendedResponse(tf, p, r);
        EXPECT_EQ(p.StartFrequency, Real(c.stored)) << c.a0 << " " << c.fo;
        EXPECT_EQ(r.Omega[1], Real(c.stored));
        EXPECT_TRUE(r.ExtDefined[1]);
    }
}

TEST(Response, MZeroIsTheOrdinaryResponse) {
    TransferFunction tf = Object({2, 0.5}, {1, 2, 1.5, 0.3}, 1.2, 0.7);
    CalculationParameters p = DefaultParameters(0);
    p.PointCount = 40;
    p.FrequencyStep = 0.13;
    FrequencyResponse r;
    ComputeExtendedResponse(tf, p, r);
    ComputeOrdinaryResponse(tf, p, r);
    EXPECT_EQ(r.CurveCount, 2);
    for (int i = 1; i <= 40; ++i) {
        EXPECT_EQ(r.ReExt[std::size_t(i)], r.ReOrd[std::size_t(i)]) << i;
        EXPECT_EQ(r.ImExt[std::size_t(i)], r.ImOrd[std::size_t(i)]) << i;
        const cd W = Reference(tf, cd(0, r.Omega[std::size_t(i)].value()));
        ExpectNear(r.ReOrd[std::size_t(i)], W.real(), "Re");
        ExpectNear(r.ImOrd[std::size_t(i)], W.imag(), "Im");
    }
}

TEST(Response, PhaseQuadrantsAndTheZeroRealPart) {
    struct Case { double re, im, lo, hi; };
    const Case cases[] = {
        {1, 1, 44.999, 45.001},      {1, -1, -45.001, -44.999},  {-1, -1, -135.001, -134.999},
        {-1, 1, -225.001, -224.999}, {-1, 0, -180.001, -179.999}, {0, 2, 90, 90},
        {0, -2, -90, -90},           {0, 0, -90, -90},            {1e-30, 1e30, 89.99, 90.0},
        {-1e-30, 1e30, -270.0, -269.99},
    };
    for (const Case c : cases) {
        const Real ph = PhaseDegrees(c.re, c.im);
        EXPECT_GE(ph.value(), c.lo) << c.re << " " << c.im;
        EXPECT_LE(ph.value(), c.hi) << c.re << " " << c.im;
    }
    // A response of the third order passes through the third quadrant:
    // its phase there lies between -180 and -90.
    TransferFunction tf = DefaultObject();
    CalculationParameters p = DefaultParameters(0);
    p.PointCount = 30;
    FrequencyResponse r;
    ComputeExtendedResponse(tf, p, r);
    for (int i = 2; i <= 30; ++i) {
        const Real re = r.ReExt[std::size_t(i)], im = r.ImExt[std::size_t(i)];
        const double ph = r.PhaseDeg[std::size_t(i)].value();
        const bool in_quadrant = re < Real() && im < Real()   ? ph > -180 && ph < -90
                                 : re < Real() && im > Real() ? ph > -270 && ph < -180
                                 : re > Real() && im < Real() ? ph > -90 && ph < 0
                                                              : true;
        EXPECT_TRUE(in_quadrant) << i << " " << ph;
    }
}

// -TAU s = TAU m w - j TAU w: the delay turns W by -TAU w and scales it by
// e^(m TAU w).
TEST(Response, DelayRotatesAndScales) {
    const double m = 0.2, tau = 1.5;
    TransferFunction plain = Object({1, 1}, {2, 1, 1}, 3, 0), delayed = plain;
    delayed.TAU = tau;
    CalculationParameters p = DefaultParameters(m);
    p.StartFrequency = 0.05;
    FrequencyResponse a, b;
    ComputeExtendedResponse(plain, p, a);
    ComputeExtendedResponse(delayed, p, b);
    for (int i = 1; i <= 15; ++i) {
        const double w = a.Omega[std::size_t(i)].value();
        const cd want = cd(a.ReExt[std::size_t(i)].value(), a.ImExt[std::size_t(i)].value()) *
                        std::exp(m * tau * w) * std::exp(cd(0, -tau * w));
        ExpectNear(b.ReExt[std::size_t(i)], want.real(), "Re " + std::to_string(i));
        ExpectNear(b.ImExt[std::size_t(i)], want.imag(), "Im " + std::to_string(i));
        ExpectNear(b.Amplitude[std::size_t(i)], a.Amplitude[std::size_t(i)].value() * std::exp(m * tau * w), "A");
    }
}

TEST(Response, OnePointAndTheArraysBeyondIt) {
    TransferFunction tf = DefaultObject();
    CalculationParameters p = DefaultParameters(0.15);
    FrequencyResponse r;
    r.Omega[2] = 77;
    p.PointCount = 1;
    p.StartFrequency = 0.4;
    ComputeExtendedResponse(tf, p, r);
    EXPECT_EQ(r.Omega[1], Real(0.4));
    const cd W = Reference(tf, cd(-0.15 * 0.4, 0.4));
    ExpectNear(r.ReExt[1], W.real(), "Re");
    EXPECT_EQ(r.Omega[2], Real(77)) << "left as it was";
    EXPECT_EQ(r.CurvePoints[0], 1);
}

// The ray through a root of A: 1 + s^2 at s = j (m = 0, the grid through
// w = 1); an object of huge coefficients; a delay with a large negative
// sigma.  Those points have no value; the others do.
TEST(Response, PointsWithoutAValue) {
    {
        TransferFunction tf = Object({1}, {1, 0, 1}, 1, 0);
        CalculationParameters p = DefaultParameters(0);
        p.PointCount = 8;
        p.FrequencyStep = 0.25;
        FrequencyResponse r;
        ComputeExtendedResponse(tf, p, r);
        for (int i = 1; i <= 8; ++i) EXPECT_EQ(r.ExtDefined[std::size_t(i)], i != 5) << i;
        EXPECT_FALSE(r.AmplitudeDefined[5]);
        ComputeOrdinaryResponse(tf, p, r);
        EXPECT_FALSE(r.OrdDefined[5]);
        EXPECT_TRUE(r.OrdDefined[4]);
    }
    {
        TransferFunction tf = Object({1e30, 1e30}, {1, 1}, 1e8, 0);
        CalculationParameters p = DefaultParameters(0.15);
        FrequencyResponse r;
        ComputeExtendedResponse(tf, p, r);
        // W = 1e38 near w = 0: its squares leave the range, its modulus
        // does not.
        EXPECT_TRUE(r.ExtDefined[1]);
        ASSERT_TRUE(r.AmplitudeDefined[1]);
        EXPECT_NEAR(r.Amplitude[1].value(), std::hypot(r.ReExt[1].value(), r.ImExt[1].value()), 1e27);
        EXPECT_EQ(r.PhaseDeg[1], Real(0));
        // 1.5e38 (1 + j) at w = 1 exists; its modulus, 2.1e38, is beyond.
        CalculationParameters at_one = DefaultParameters(0);
        at_one.StartFrequency = 1;
        at_one.PointCount = 1;
        ComputeExtendedResponse(Object({1e30, 1e30}, {1}, 1.5e8, 0), at_one, r);
        EXPECT_TRUE(r.ExtDefined[1]);
        EXPECT_FALSE(r.AmplitudeDefined[1]);
        // The other end: the squares of W = 1e-25 (1 + j) fall below the range
        // and read 0; its modulus does not.
        ComputeExtendedResponse(Object({1e-25, 1e-25}, {1}, 1, 0), at_one, r);
        ASSERT_TRUE(r.AmplitudeDefined[1]);
        EXPECT_NEAR(r.Amplitude[1].value(), std::sqrt(2.0) * 1e-25, 1e-35);
    }
    {
        TransferFunction tf = Object({1}, {1, 1}, 1, 100);
        CalculationParameters p = DefaultParameters(2);
        p.FrequencyStep = 1;
        FrequencyResponse r;
        ComputeExtendedResponse(tf, p, r);
        // e^(m TAU w) = e^(200 w) leaves the range from w = 1 on.
        EXPECT_TRUE(r.ExtDefined[1]);
        for (int i = 2; i <= 15; ++i) EXPECT_FALSE(r.ExtDefined[std::size_t(i)]) << i;
    }
}

// The responses are computed several points at a time, each point the lanes
// cannot finish evaluated again alone; whatever the object, every point must
// hold what EvaluateTransferFunction, Modulus and PhaseDegrees give there,
// bit for bit, defined or not.
// Random objects of every degree, coefficients across the range (some
// zero), gains and delays from none to large, grids of odd and even counts
// from w = 0, through a root of A and up to huge frequencies: enough that
// points overflow, divide by zero and underflow in the lanes.
uint64_t Bits(Real x) { return std::bit_cast<uint64_t>(x.value()); }

TEST(Response, EveryPointAsEvaluatedAlone) {
    std::mt19937_64 rng(26);
    auto magnitude = [&](int spread) { return std::pow(10.0, double(int(rng() % (2 * spread + 1)) - spread)); };
    auto coefficient = [&](int spread) {
        if (rng() % 5 == 0) return 0.0;
        const double f = 1 + double(rng() % 1000) / 997;
        return (rng() % 3 == 0 ? -f : f) * magnitude(spread);
    };
    int undefined = 0, defined = 0;
    for (int t = 0; t < 400; ++t) {
        const int spread = t % 4 == 0 ? 35 : 3;
        TransferFunction tf = DefaultObject();
        tf.M = int16_t(rng() % 11);
        tf.N = int16_t(rng() % 11);
        for (std::size_t k = 0; k < tf.b.size(); ++k) tf.b[k] = coefficient(spread);
        for (std::size_t k = 0; k < tf.a.size(); ++k) tf.a[k] = coefficient(spread);
        if (t % 7 == 0) tf = Object({1}, {1, 0, 1}, 1, 0);  // A = 1 + s^2: a root on the ray for m = 0
        tf.K = coefficient(3);
        tf.TAU = rng() % 3 == 0 ? 0.0 : double(rng() % 100) * magnitude(1);
        CalculationParameters p = DefaultParameters(rng() % 3 == 0 ? 0.0 : coefficient(1));
        p.PointCount = int16_t(1 + rng() % 100);
        p.StartFrequency = rng() % 2 ? 0.0 : coefficient(2);
        p.FrequencyStep = t % 7 == 0 ? 0.25 : std::fabs(coefficient(t % 3 == 0 ? 6 : 1));
        FrequencyResponse ext, ord;
        ComputeExtendedResponse(tf, p, ext);
        ComputeOrdinaryResponse(tf, p, ord);
        Real w = p.StartFrequency;
        for (int i = 1; i <= p.PointCount; ++i) {
            const std::size_t k = std::size_t(i);
            const std::string what = "object " + std::to_string(t) + " point " + std::to_string(i);
            EXPECT_EQ(ext.Omega[k], w) << what;
            Complex W{Real(7), Real(7)}, V{Real(7), Real(7)};
            const bool has_w = EvaluateTransferFunction(tf, {-p.OscillationDegree * w, w}, W);
            const bool has_v = EvaluateTransferFunction(tf, {0, w}, V);
            ASSERT_EQ(ext.ExtDefined[k], has_w) << what;
            ASSERT_EQ(ord.OrdDefined[k], has_v) << what;
            if (!has_w) W = {Real(0), Real(0)};
            if (!has_v) V = {Real(0), Real(0)};
            EXPECT_EQ(Bits(ext.ReExt[k]), Bits(W.Re)) << what;
            EXPECT_EQ(Bits(ext.ImExt[k]), Bits(W.Im)) << what;
            EXPECT_EQ(Bits(ord.ReOrd[k]), Bits(V.Re)) << what;
            EXPECT_EQ(Bits(ord.ImOrd[k]), Bits(V.Im)) << what;
            // The modulus and the phase of the point as formed alone.
            Real a = Real(7);
            const bool has_a = has_w && Modulus(W.Re, W.Im, a);
            ASSERT_EQ(ext.AmplitudeDefined[k], has_a) << what;
            EXPECT_EQ(Bits(ext.Amplitude[k]), Bits(has_a ? a : Real(0))) << what;
            EXPECT_EQ(Bits(ext.PhaseDeg[k]), Bits(has_w ? PhaseDegrees(W.Re, W.Im) : Real(0))) << what;
            (has_w ? defined : undefined) += 1;
            w = w + p.FrequencyStep;
        }
    }
    // Both kinds of point come up often enough to mean something.
    EXPECT_GT(undefined, 1000);
    EXPECT_GT(defined, 5000);
}

}  // namespace
}  // namespace looplab::freq
