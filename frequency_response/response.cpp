#include "frequency_response/response.h"

#include <algorithm>
#include <cmath>

#include "numerics/elementary.h"
#include "numerics/horner.h"
#include "numerics/pi.h"

namespace looplab::freq {

namespace gs = looplab::graph_shared;
using looplab::dos::FaultGuard;

namespace {

const Real kPi = looplab::numerics::kPiElevenDecimals;

int Degree(int d) { return std::clamp(d, 0, kCoefficients - 1); }
int Count(int n) { return std::clamp(n, 0, kMaxPoints); }

// Horner's scheme from c[degree] down; false when a step leaves the range
// (the steps after it then leave v as it is).
bool Polynomial(Complex s, int degree, const Coefficients& c, Complex& v) {
    bool ok = true;
    v = looplab::numerics::horner(c, degree, Complex{c[std::size_t(degree)], 0}, [&](Complex p, Real ck) {
        ok = ok && gs::ComplexMulChecked(p, s, p) && gs::ComplexAddRealChecked(p, ck, p);
        return p;
    });
    return ok;
}

}  // namespace

TransferFunction DefaultObject() {
    TransferFunction tf;
    tf.M = 0, tf.N = 3;
    for (int k = 0; k <= 6; ++k) tf.b[std::size_t(k)] = 1;
    tf.a[0] = 1;
    tf.a[1] = 3;
    tf.a[2] = 3;
    for (int k = 3; k <= 6; ++k) tf.a[std::size_t(k)] = 1;
    tf.K = 1.5;
    tf.TAU = 0;
    return tf;
}

CalculationParameters DefaultParameters(Real oscillation_degree) {
    CalculationParameters p;
    p.OscillationDegree = oscillation_degree;
    p.StartFrequency = 0;
    p.PointCount = 15;
    p.FrequencyStep = 0.1;
    return p;
}

gs::TransferFunctionRef FormRef(TransferFunction& tf) {
    return {tf.M, tf.b, tf.N, tf.a, tf.K, tf.TAU};
}

bool EvaluateTransferFunction(const TransferFunction& tf, Complex s, Complex& W) {
    Complex P, Q, T, D, E, R;
    if (!Polynomial(s, Degree(tf.M), tf.b, P) || !Polynomial(s, Degree(tf.N), tf.a, Q)) return false;
    if (!gs::ComplexMulRealChecked(P, tf.K, T) || !gs::ComplexDivChecked(T, Q, R)) return false;
    if (!gs::ComplexMulRealChecked(s, -tf.TAU, D) || !gs::ComplexExpChecked(D, E) ||
        !gs::ComplexMulChecked(R, E, R))
        return false;
    W = R;
    return true;
}

Real PhaseDegrees(Real re, Real im) {
    if (re == Real()) return im > Real() ? Real(90) : Real(-90);
    Real t;
    {
        FaultGuard trap;
        const Real ratio = im / re;
        t = looplab::real::arctan(ratio);
        // A ratio beyond the range: its arctangent is a right angle.
        if (trap.faulted()) t = (im > Real()) == (re > Real()) ? kPi / Real(2) : -(kPi / Real(2));
    }
    if (re < Real()) t = t - kPi;
    return t * Real(180) / kPi;
}

void ApplyStartFrequencyRule(const TransferFunction& tf, CalculationParameters& p) {
    if (tf.a[0] == Real() && p.StartFrequency == Real()) p.StartFrequency = 0.01;
}

void ComputeResponse(const TransferFunction& tf, const CalculationParameters& p, FrequencyResponse& r) {
    const Real m = p.OscillationDegree;
    Real w = p.StartFrequency;
    const int n = Count(p.PointCount);
    for (int i = 1; i <= n; ++i) {
        const std::size_t k = std::size_t(i);
        Complex W;
        r.ExtDefined[k] = EvaluateTransferFunction(tf, {-m * w, w}, W);
        r.ReExt[k] = r.ExtDefined[k] ? W.Re : Real();
        r.ImExt[k] = r.ExtDefined[k] ? W.Im : Real();
        r.Omega[k] = w;
        w = w + p.FrequencyStep;
    }
    r.CurveCount = 1;
    r.CurvePoints = {uint8_t(n), 0};
}

void ComputeExtendedResponse(const TransferFunction& tf, CalculationParameters& p,
                             FrequencyResponse& r) {
    ApplyStartFrequencyRule(tf, p);
    ComputeResponse(tf, p, r);
    const int n = Count(p.PointCount);
    for (int i = 1; i <= n; ++i) {
        const std::size_t k = std::size_t(i);
        r.AmplitudeDefined[k] = false;
        r.Amplitude[k] = 0;
        r.PhaseDeg[k] = 0;
        if (r.ExtDefined[k]) {
            Real a;
            bool has_modulus;
            {
                FaultGuard trap;
                a = looplab::real::sqrt(r.ImExt[k] * r.ImExt[k] + r.ReExt[k] * r.ReExt[k]);
                has_modulus = !trap.faulted();
            }
            // The squares of a W above about 1.3e19 leave the range, those of
            // one below about 5e-20 read 0; its modulus may do neither,
            // formed without them.
            const bool nonzero = r.ReExt[k] != Real() || r.ImExt[k] != Real();
            if (!has_modulus || (a == Real() && nonzero)) {
                const double wide = numerics::hypot(r.ReExt[k].value(), r.ImExt[k].value());
                has_modulus = wide <= Real::max().value();
                if (has_modulus) a = Real(wide);
            }
            r.AmplitudeDefined[k] = has_modulus;
            if (has_modulus) r.Amplitude[k] = a;
            r.PhaseDeg[k] = PhaseDegrees(r.ReExt[k], r.ImExt[k]);
        }
    }
}

void ComputeOrdinaryResponse(const TransferFunction& tf, const CalculationParameters& p,
                             FrequencyResponse& r) {
    Real w = p.StartFrequency;
    const int n = Count(p.PointCount);
    for (int i = 1; i <= n; ++i) {
        const std::size_t k = std::size_t(i);
        Complex W;
        r.OrdDefined[k] = EvaluateTransferFunction(tf, {0, w}, W);
        r.ReOrd[k] = r.OrdDefined[k] ? W.Re : Real();
        r.ImOrd[k] = r.OrdDefined[k] ? W.Im : Real();
        w = w + p.FrequencyStep;
    }
    r.CurveCount = 2;
    r.CurvePoints[1] = uint8_t(n);
}

}  // namespace looplab::freq
