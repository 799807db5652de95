#include "frequency_response/response.h"

#include <algorithm>
#include <cmath>

#include "numerics/elementary.h"
#include "numerics/horner.h"
#include "numerics/pi.h"
#include "platform/real/real_lanes.h"

namespace looplab::freq {

namespace gs = looplab::graph_shared;
using looplab::dos::FaultGuard;

namespace {

const Real kPi = looplab::numerics::kPiElevenDecimals;

int Degree(int d) { return std::clamp(d, 0, kCoefficients - 1); }
// The limit of 100 suits the arrays of 101 elements, whose element 0 is unused, and also fits the
// uint8_t counts in CurvePoints.
int Count(int n) { return std::clamp(n, 0, kMaxPoints); }

void SineCosine(Real x, Real& s, Real& c) { looplab::real::sin_cos(x, s, c); }
void SineCosine(double x, double& s, double& c) { numerics::sin_cos(x, s, c); }
void SineCosine(looplab::real::RealLanes x, looplab::real::RealLanes& s, looplab::real::RealLanes& c) { sin_cos(x, s, c); }

// W = K*B(s)/A(s)*e^(-TAU s) by the direct formulas, unscaled, in T: Real,
// which rounds and checks each of its operations itself, RealLanes, the same
// at four points at once, or double, the floor its benchmark measures it
// against.  Horner's scheme from c[degree] down.
template <class T>
[[gnu::flatten]] looplab::numerics::Complex<T> TransferValue(const TransferFunction& tf, looplab::numerics::Complex<T> s) {
    using C = looplab::numerics::Complex<T>;
    using looplab::real::exp;
    using numerics::exp;
    const auto polynomial = [&](int degree, const Coefficients& c) {
        return looplab::numerics::horner(c, degree, C{T(c[std::size_t(degree)]), T(0)}, [&](C p, Real ck) {
            p = p * s;
            return C{p.Re + T(ck), p.Im};
        });
    };
    const C P = polynomial(Degree(tf.M), tf.b), Q = polynomial(Degree(tf.N), tf.a);
    const T K = T(tf.K), TAU = T(tf.TAU);
    const C Tn{P.Re * K, P.Im * K};
    const T d = Q.Re * Q.Re + Q.Im * Q.Im;
    const C R{(Tn.Re * Q.Re + Tn.Im * Q.Im) / d, (Tn.Im * Q.Re - Tn.Re * Q.Im) / d};
    const C D{s.Re * -TAU, s.Im * -TAU};
    const T e = exp(D.Re);
    T sine, cosine;
    SineCosine(D.Im, sine, cosine);
    return R * C{e * cosine, e * sine};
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
    // Real finds every fault of its own: one guard for the whole value.
    const FaultGuard trap(looplab::dos::InCodeOnly{});
    const Complex R = TransferValue<Real>(tf, s);
    if (trap.faulted()) return false;
    W = R;
    return true;
}

namespace {

// W at the grid's points w = fo, fo + h, ... (the grid built by repeated
// addition) on the ray s = ray(w): a RealLanes' count of points at a time,
// a point it leaves to Real evaluated again alone (the lanes beyond the
// last point repeat it).  store(k, w, defined, W) takes point k.
template <class Ray, class Store>
void EvaluateOnGrid(const TransferFunction& tf, const CalculationParameters& p, Ray ray, Store store) {
    using looplab::real::RealLanes;
    constexpr int kLanes = RealLanes::kCount;
    Real w = p.StartFrequency;
    const int n = Count(p.PointCount);
    for (int i = 1; i <= n; i += kLanes) {
        const int count = std::min(kLanes, n - i + 1);
        Real omega[kLanes];
        Complex s[kLanes];
        for (int j = 0; j < count; ++j) {
            omega[j] = w;
            s[j] = ray(w);
            w = w + p.FrequencyStep;
        }
        for (int j = count; j < kLanes; ++j) s[j] = s[count - 1];
        const auto V = TransferValue<RealLanes>(tf, {RealLanes(s[0].Re, s[1].Re, s[2].Re, s[3].Re),
                                                     RealLanes(s[0].Im, s[1].Im, s[2].Im, s[3].Im)});
        for (int j = 0; j < count; ++j) {
            Complex W;
            bool defined = true;
            if (V.Re.failed(j) || V.Im.failed(j))
                defined = EvaluateTransferFunction(tf, s[j], W);
            else
                W = {V.Re.lane(j), V.Im.lane(j)};
            store(std::size_t(i + j), omega[j], defined, W);
        }
    }
}

}  // namespace

Real PhaseDegrees(Real re, Real im) {
    if (re == Real()) return im > Real() ? Real(90) : Real(-90);
    Real t;
    {
        const FaultGuard trap(looplab::dos::InCodeOnly{});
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
    EvaluateOnGrid(tf, p, [&](Real w) { return Complex{-m * w, w}; },
                   [&](std::size_t k, Real w, bool defined, Complex W) {
                       r.ExtDefined[k] = defined;
                       r.ReExt[k] = defined ? W.Re : Real();
                       r.ImExt[k] = defined ? W.Im : Real();
                       r.Omega[k] = w;
                   });
    const int n = Count(p.PointCount);
    r.CurveCount = 1;
    r.CurvePoints = {uint8_t(n), 0};
}

bool Modulus(Real re, Real im, Real& a) {
    bool has_modulus;
    {
        const FaultGuard trap(looplab::dos::InCodeOnly{});
        a = looplab::real::sqrt(im * im + re * re);
        has_modulus = !trap.faulted();
    }
    // The squares of a W above about 1.3e19 leave the range, those of one
    // below about 5e-20 read 0; its modulus may do neither, formed without
    // them.
    const bool nonzero = re != Real() || im != Real();
    if (!has_modulus || (a == Real() && nonzero)) {
        const double wide = numerics::hypot(re.value(), im.value());
        has_modulus = wide <= Real::max().value();
        if (has_modulus) a = Real(wide);
    }
    return has_modulus;
}

void ComputeExtendedResponse(const TransferFunction& tf, CalculationParameters& p,
                             FrequencyResponse& r) {
    using looplab::real::RealLanes;
    constexpr int kLanes = RealLanes::kCount;
    ApplyStartFrequencyRule(tf, p);
    ComputeResponse(tf, p, r);
    const int n = Count(p.PointCount);
    // The modulus and the phase as Modulus and PhaseDegrees form them, a
    // lanes' count of points at a time; a point the lanes leave to Real
    // (a fault, a ratio or modulus to be formed another way) is done alone.
    for (int i = 1; i <= n; i += kLanes) {
        const int count = std::min(kLanes, n - i + 1);
        Real re[kLanes], im[kLanes], shift[kLanes];
        for (int j = 0; j < kLanes; ++j) {
            const std::size_t k = std::size_t(i + std::min(j, count - 1));
            re[j] = r.ReExt[k];
            im[j] = r.ImExt[k];
            // PhaseDegrees' 180 degrees less for re < 0 (t - 0 is t).
            shift[j] = re[j] < Real() ? kPi : Real();
        }
        const RealLanes Re(re[0], re[1], re[2], re[3]), Im(im[0], im[1], im[2], im[3]);
        const RealLanes a = sqrt(Im * Im + Re * Re);
        const RealLanes t = arctan(Im / Re) - RealLanes(shift[0], shift[1], shift[2], shift[3]);
        const RealLanes degrees = t * RealLanes(Real(180)) / RealLanes(kPi);
        for (int j = 0; j < count; ++j) {
            const std::size_t k = std::size_t(i + j);
            r.AmplitudeDefined[k] = false;
            r.Amplitude[k] = 0;
            r.PhaseDeg[k] = 0;
            if (!r.ExtDefined[k]) continue;
            Real modulus;
            if (a.failed(j) || a.lane(j) == Real()) {
                r.AmplitudeDefined[k] = Modulus(re[j], im[j], modulus);
            } else {
                r.AmplitudeDefined[k] = true;
                modulus = a.lane(j);
            }
            if (r.AmplitudeDefined[k]) r.Amplitude[k] = modulus;
            r.PhaseDeg[k] = degrees.failed(j) ? PhaseDegrees(re[j], im[j]) : degrees.lane(j);
        }
    }
}

void ComputeOrdinaryResponse(const TransferFunction& tf, const CalculationParameters& p,
                             FrequencyResponse& r) {
    EvaluateOnGrid(tf, p, [](Real w) { return Complex{0, w}; },
                   [&](std::size_t k, Real, bool defined, Complex W) {
                       r.OrdDefined[k] = defined;
                       r.ReOrd[k] = defined ? W.Re : Real();
                       r.ImOrd[k] = defined ? W.Im : Real();
                   });
    r.CurveCount = 2;
    r.CurvePoints[1] = uint8_t(Count(p.PointCount));
}

double ExtendedResponseFloor(const TransferFunction& tf, const CalculationParameters& p) {
    const double m = p.OscillationDegree.value(), h = p.FrequencyStep.value();
    double w = p.StartFrequency.value(), last = 0;
    const int n = Count(p.PointCount);
    for (int i = 1; i <= n; ++i) {
        const looplab::numerics::Complex<double> W = TransferValue<double>(tf, {-m * w, w});
        const double a = std::sqrt(W.Im * W.Im + W.Re * W.Re);
        double t = W.Re == 0 ? (W.Im > 0 ? 90 : -90) : numerics::atan(W.Im / W.Re) * 180 / kPi.value();
        if (W.Re < 0) t -= 180;
        last += a + t;
        w += h;
    }
    return last;
}

}  // namespace looplab::freq
