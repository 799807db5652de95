#include "transient_shared/square_wave.h"

#include <cmath>
#include <complex>
#include <type_traits>

#include "control_law/control_law.h"
#include "numerics/elementary.h"
#include "numerics/horner.h"
#include "platform/dos/numeric_fault.h"
#include "numerics/pi.h"
#include "platform/real/real.h"

namespace looplab::transient_shared {
namespace {

using looplab::real::Real;

// ---- the two number types ------------------------------------------------

double to_double(float x) { return x; }
double to_double(double x) { return x; }
double to_double(Real x) { return x.value(); }
float magnitude(float x) { return std::fabs(x); }
double magnitude(double x) { return std::fabs(x); }
Real magnitude(Real x) { return looplab::real::abs(x); }
void sine_cosine(float x, float& s, float& c) { numerics::sin_cos(x, s, c); }
void sine_cosine(double x, double& s, double& c) { numerics::sin_cos(x, s, c); }
void sine_cosine(Real x, Real& s, Real& c) { looplab::real::sin_cos(x, s, c); }

template <class Num>
using Complex = numerics::Complex<Num>;

using cdouble = std::complex<double>;

// P(s) and the sum of its terms' magnitudes at s = j*omega.
struct Value {
    cdouble v;
    double terms = 0;
};

// Sums and products only: an infinity on the way stays to the end.
template <class Num>
Value polynomial_at(std::span<const Num> c, int32_t degree, double omega) {
    Value out;
    cdouble sk = 1;
    double wk = 1;  // |sk|
    for (int32_t k = 0; k <= degree; ++k) {
        const double ck = to_double(c[std::size_t(k)]);
        out.v = out.v + ck * sk;
        out.terms = out.terms + std::fabs(ck) * wk;
        sk = sk * cdouble(0, omega);
        wk = wk * std::fabs(omega);
    }
    return out;
}

double size(cdouble z) { return std::sqrt(std::norm(z)); }

// A limit in the run's type; one beyond it has been counted unbounded.
template <class Num>
Num final_value(const Limit& l, double largest) {
    return Num(l.value > largest ? largest : l.value < -largest ? -largest : l.value);
}

// Amp*(final value/2 + 2/pi * harmonic sum), or 0 when there is no final
// value; pi the method's 3.1415926.
template <class Num>
struct Constants {
    Num pi, two, four;
};

// ---- the method on one number type ----------------------------------------
//
// A float run's values are checked where they are made, as the traps would
// find them, so that numbers beyond the range end or are refused alike on a
// platform without traps (the callers' guards take these faults).  Not at
// every operation: an infinity or a NaN goes on through sums, differences
// and products, so one test of what an accumulation ends with finds it.
// Where a value can lose one, it is tested before: the divisor of each
// quotient (x/inf is 0).  Real checks every operation itself.  kChecked false
// is the floor the benchmarks measure the checked method against: the same
// arithmetic, nothing tested.
template <class Num, bool kChecked>
struct Method {

static float check(float x) { return kChecked ? dos::checked(x) : x; }
static double check(double x) { return x; }  // the floor of the Real run
static Real check(Real x) { return x; }
// A harmonic's three responses as one value: the first part that is not a
// number is its fault.
static void check_harmonic(Complex<Num> Y, Complex<Num> B, Complex<Num> E) {
    if constexpr (kChecked && std::is_floating_point_v<Num>) {
        for (const Num x : {Y.Re, Y.Im, B.Re, B.Im, E.Re, E.Im})
            if (!std::isfinite(x)) {
                check(x);
                return;
            }
    }
}

static Complex<Num> real(Num x) {
    return {x, Num(0)};
}

// Scaled, so that large denominators do not overflow on the way.  The
// scaled divisor d carries any infinity or NaN of b (or its own overflow),
// so it alone is tested.
static Complex<Num> scaled_quotient(Complex<Num> a, Complex<Num> b) {
    if (magnitude(b.Re) >= magnitude(b.Im)) {
        const Num r = b.Im / b.Re, d = check(b.Re + r * b.Im);
        return Complex<Num>{(a.Re + a.Im * r) / d, (a.Im - a.Re * r) / d};
    }
    const Num r = b.Re / b.Im, d = check(b.Im + r * b.Re);
    return Complex<Num>{(a.Re * r + a.Im) / d, (a.Im * r - a.Re) / d};
}

// Through |b|^2.
static Complex<Num> plain_quotient(Complex<Num> a, Complex<Num> b) {
    const Num d = check(b.Re * b.Re + b.Im * b.Im);
    return Complex<Num>{(a.Re * b.Re + a.Im * b.Im) / d, (a.Im * b.Re - a.Re * b.Im) / d};
}

static Complex<Num> scaled(Complex<Num> a, Num x) {
    return Complex<Num>{a.Re * x, a.Im * x};
}

// ---- the frequency responses ------------------------------------------------

static Complex<Num> horner(std::span<const Num> c, int32_t degree, Complex<Num> s) {
    return numerics::horner(c, degree, real(c[std::size_t(degree)]),
                            [&](Complex<Num> p, Num ck) { return p * s + real(ck); });
}

// e^(-tau*s) at s = j*omega.
static Complex<Num> delay(Num tau, Num omega) {
    const Num arg = -tau * omega;
    Complex<Num> e;
    sine_cosine(arg, e.Im, e.Re);
    return e;
}

// K*N(s)*e^(-tau s)/D(s) at s = j*omega.
static Complex<Num> channel(Arithmetic order, Num K, std::span<const Num> num, int32_t m, std::span<const Num> den,
                     int32_t n, Num tau, Num omega) {
    const Complex<Num> s{Num(0), omega};
    if (order == Arithmetic::kQuotientFirst)
        return scaled(plain_quotient(delay(tau, omega), horner(den, n, s)) * horner(num, m, s), K);
    return scaled_quotient(real(K) * horner(num, m, s) * delay(tau, omega), horner(den, n, s));
}

// The responses in the order of operations of kQuotientFirst.
static void closed_loop_quotient_first(const SquareWaveInputs<Num>& in, Num omega, Complex<Num> F, Complex<Num> W,
                                Complex<Num>& Y, Complex<Num>& B, Complex<Num>& E) {
    const Complex<Num> s{Num(0), omega};
    Complex<Num> Nc;
    if (in.K0 != Num(0)) {
        Nc = scaled(s * s, in.K2) + scaled(s, in.K1);
        Nc.Re = Nc.Re + in.K0;
    } else {
        Nc = scaled(s, in.K2);
        Nc.Re = Nc.Re + in.K1;
    }
    Complex<Num> d = F * Nc;
    if (in.K0 != Num(0)) d = d + s;
    else d.Re = d.Re + Num(1);
    Y = Nc * plain_quotient(F, d);
    B = in.K0 != Num(0) ? W * plain_quotient(s, d) : plain_quotient(W, d);
    E = real(Num(1)) - Y;
}

// K1 = 0 makes it infinite or NaN, which the divisor 1 + lag*s carries.
static Num lag_of(const SquareWaveInputs<Num>& in) { return Num(0.125f) * in.K2 / in.K1; }

static void closed_loop(const SquareWaveInputs<Num>& in, Num omega, Complex<Num>& Y, Complex<Num>& B,
                 Complex<Num>& E) {
    const Complex<Num> s{Num(0), omega}, one = real(Num(1));
    const Complex<Num> F = channel(in.arithmetic, in.KY, in.B, in.M, in.A, in.N, in.TAU, omega);
    // A channel with no gain is no channel: one never entered is all
    // zeros, and 0/0 must not be formed for it.
    const Complex<Num> W = in.KV == Num(0)
                               ? Complex<Num>{}
                               : channel(in.arithmetic, in.KV, in.BV, in.MV, in.AV, in.NV, in.TAUV, omega);
    if (in.arithmetic == Arithmetic::kQuotientFirst) {
        closed_loop_quotient_first(in, omega, F, W, Y, B, E);
        return;
    }
    if (in.K0 != Num(0)) {
        Complex<Num> R = real(in.K0) + real(in.K1) * s;
        if (in.real_differentiator)
            R = R + scaled_quotient(real(in.K2) * s * s, one + real(lag_of(in)) * s);
        else
            R = R + real(in.K2) * s * s;
        Complex<Num> P = R;
        if (in.setpoint_action == control_law::kPI_D) P = real(in.K0) + real(in.K1) * s;
        if (in.setpoint_action == control_law::kI_PD) P = real(in.K0);
        const Complex<Num> den = s + F * R;
        Y = scaled_quotient(F * P, den);
        B = scaled_quotient(s * W, den);
        E = one - Y;
    } else {
        Complex<Num> R;
        if (in.real_differentiator)
            R = real(in.K1) + scaled_quotient(real(in.K2) * s, one + real(lag_of(in)) * s);
        else
            R = real(in.K1) + real(in.K2) * s;
        const Complex<Num> den = one + F * R;
        Y = scaled_quotient(F * R, den);
        B = scaled_quotient(W, den);
        E = scaled_quotient(one, den);
    }
}

// ---- poles on the imaginary axis ------------------------------------------
//
// A harmonic on such a pole has no response (the division meets 0/0).
// Checked in double, as a value that cancels down to the rounding of its
// terms: the computation in the run's type may hit the pole exactly or miss
// it by a few units of rounding, and a miss gives a response of noise.
// Nothing here is tested: from the run's numbers double leaves its range
// only through a polynomial whose value leaves the float range first, and
// the run's own computation of the harmonic finds that.

static PoleOf pole_at(const SquareWaveInputs<Num>& in, bool open_loop, double omega) {
    auto cancels = [&](const Value& x) { return x.terms > 0 && size(x.v) <= in.rounding * x.terms; };
    const Value A = polynomial_at(in.A, in.N, omega);
    if (cancels(A)) return PoleOf::kObject;
    if (open_loop) return PoleOf::kNone;
    if (in.KV != Num(0) && cancels(polynomial_at(in.AV, in.NV, omega))) return PoleOf::kDisturbance;
    // The closed loop's denominator times A: s*A + G*R with integral action,
    // A + G*R without, G = KY*B*e^(-TAU s).
    const cdouble s(0, omega);
    const Value B = polynomial_at(in.B, in.M, omega);
    const cdouble G = to_double(in.KY) * B.v * numerics::exp(-to_double(in.TAU) * s);
    cdouble D = to_double(in.K2) * s;  // the derivative action, lagged when real
    if (in.real_differentiator) D = numerics::quotient(D, 1.0 + to_double(lag_of(in)) * s);
    const cdouble R = in.K0 != Num(0) ? to_double(in.K0) + to_double(in.K1) * s + D * s : to_double(in.K1) + D;
    const cdouble own = in.K0 != Num(0) ? s * A.v : A.v;
    const Value den{own + G * R, size(own) + size(G * R)};
    return cancels(den) ? PoleOf::kClosedLoop : PoleOf::kNone;
}

// The point carries any infinity of its sum; without a final value the sum
// is tested alone.
static Num point(Num amplitude, const Constants<Num>& c, const Limit& l, Num final, Num sum) {
    if (l.unbounded) {
        check(sum);
        return Num{};
    }
    return check(((c.two * amplitude) / c.pi) * (((final * c.pi) / c.four) + sum));
}

static SquareWaveHarmonics<Num> harmonics(const SquareWaveInputs<Num>& in) {
    SquareWaveHarmonics<Num> h;
    h.open_loop = in.K0 == Num(0) && in.K1 == Num(0) && in.K2 == Num(0);
    const Num DW = in.FR / Num(7);
    h.TR = check(Num(in.step_pi) / check(Num(in.points) * DW));
    for (int k = 0; k < kHarmonics; ++k) {
        const std::size_t i = std::size_t(k);
        h.odd[i] = Num(2 * k + 1);
        h.omega[i] = h.odd[i] * DW;
        if (const PoleOf pole = pole_at(in, h.open_loop, to_double(h.omega[i])); pole != PoleOf::kNone) {
            h.pole = pole, h.harmonic = 2 * k + 1, h.pole_omega = h.omega[i];
            return h;
        }
        if (h.open_loop)
            h.Y[i] = channel(in.arithmetic, in.KY, in.B, in.M, in.A, in.N, in.TAU, h.omega[i]);
        else
            closed_loop(in, h.omega[i], h.Y[i], h.B[i], h.E[i]);
        check_harmonic(h.Y[i], h.B[i], h.E[i]);
    }
    return h;
}

// The harmonic sums and points, in the order of operations of each
// arithmetic (a template argument, so that the loop carries no test of it).
// Each sum is tested when it is complete, before a response without a final
// value leaves it unused, and each point as it is made.
template <bool kQuotientFirst, bool Y, bool B, bool E>
static void points_in_order(const SquareWaveInputs<Num>& in, const SquareWaveHarmonics<Num>& h, const Limits& finals,
                     Num DT, Num D, Num DV, SquareWaveResponses<Num> out) {
    const Constants<Num> c{Num(numerics::kPiSevenDecimals), Num(2), Num(4)};
    const Num final_Y = final_value<Num>(finals.setpoint, in.largest),
              final_B = final_value<Num>(finals.disturbance, in.largest),
              final_E = final_value<Num>(finals.error, in.largest);
    const auto add = [](Num& S, const Complex<Num>& phi, Num sn, Num cs, Num odd) {
        if constexpr (kQuotientFirst) S = (((phi.Re * sn) / odd) + S) + ((phi.Im * cs) / odd);
        else S = S + (((sn * phi.Re) / odd) + ((cs * phi.Im) / odd));
    };
    for (int32_t I = 1; I <= in.points; ++I) {
        const Num t = Num(I - 1) * DT;
        // The point's sines and cosines first, each on its own, then the
        // sums that wait on them (the same operations, kept apart so that
        // the sines do not queue behind the sums' divisions).
        Num sn[kHarmonics], cs[kHarmonics];
        for (int k = 0; k < kHarmonics; ++k) sine_cosine(h.omega[std::size_t(k)] * t, sn[k], cs[k]);
        Num SY{}, SB{}, SE{};
        for (int k = 0; k < kHarmonics; ++k) {
            const std::size_t i = std::size_t(k);
            const Num odd = h.odd[i];
            if constexpr (Y) add(SY, h.Y[i], sn[k], cs[k], odd);
            if constexpr (B) add(SB, h.B[i], sn[k], cs[k], odd);
            if constexpr (E) add(SE, h.E[i], sn[k], cs[k], odd);
        }
        const std::size_t p = std::size_t(I - 1);
        if constexpr (Y) out.Y[p] = point(D, c, finals.setpoint, final_Y, SY);
        if constexpr (B) out.B[p] = point(DV, c, finals.disturbance, final_B, SB);
        if constexpr (E) out.E[p] = point(D, c, finals.error, final_E, SE);
    }
    if (h.open_loop && !finals.setpoint.unbounded && in.points >= 1) {
        if (const auto first = open_loop_first_point<Num>(in.A, in.N, in.B, in.M, in.KY, in.TAU))
            out.Y[0] = check(*first);
    }
}

// The loop for the responses asked for, each combination its own.
template <bool kQuotientFirst>
static void points_for(bool B, bool E, const SquareWaveInputs<Num>& in, const SquareWaveHarmonics<Num>& h,
                const Limits& finals, Num DT, Num D, Num DV, SquareWaveResponses<Num> out) {
    if (B && E) points_in_order<kQuotientFirst, true, true, true>(in, h, finals, DT, D, DV, out);
    else if (B) points_in_order<kQuotientFirst, true, true, false>(in, h, finals, DT, D, DV, out);
    else if (E) points_in_order<kQuotientFirst, true, false, true>(in, h, finals, DT, D, DV, out);
    else points_in_order<kQuotientFirst, true, false, false>(in, h, finals, DT, D, DV, out);
}

static void points(const SquareWaveInputs<Num>& in, const SquareWaveHarmonics<Num>& h, const Limits& finals,
                   Num DT, Num D, Num DV, SquareWaveResponses<Num> out) {
    const bool B = !out.B.empty() && !h.open_loop, E = !out.E.empty() && !h.open_loop;
    if (in.arithmetic == Arithmetic::kQuotientFirst) points_for<true>(B, E, in, h, finals, DT, D, DV, out);
    else points_for<false>(B, E, in, h, finals, DT, D, DV, out);
}

static Limits limits(const SquareWaveInputs<Num>& in) {
    Loop loop;
    loop.object.a = coefficients<Num>(in.A, in.N);
    loop.object.b = coefficients<Num>(in.B, in.M);
    loop.disturbance.a = coefficients<Num>(in.AV, in.NV);
    loop.disturbance.b = coefficients<Num>(in.BV, in.MV);
    loop.K0 = to_double(in.K0), loop.K1 = to_double(in.K1), loop.K2 = to_double(in.K2);
    loop.object.K = to_double(in.KY), loop.disturbance.K = to_double(in.KV);
    loop.object.TAU = to_double(in.TAU), loop.disturbance.TAU = to_double(in.TAUV);
    const bool any_gain = in.K0 != Num(0) || in.K1 != Num(0) || in.K2 != Num(0);
    // The lag's time constant as the frequency response forms it.
    if (any_gain && in.real_differentiator) loop.lag = to_double(lag_of(in));
    loop.setpoint_action = in.setpoint_action;
    return final_limits(loop, in.largest, in.rounding);
}

};  // struct Method

}  // namespace

template <class Num>
SquareWaveHarmonics<Num> square_wave_harmonics(const SquareWaveInputs<Num>& in) {
    return Method<Num, true>::harmonics(in);
}

template <class Num>
Limits square_wave_limits(const SquareWaveInputs<Num>& in) {
    return Method<Num, true>::limits(in);
}

template <class Num>
void square_wave_points(const SquareWaveInputs<Num>& in, const SquareWaveHarmonics<Num>& h, const Limits& finals,
                        Num DT, Num D, Num DV, SquareWaveResponses<Num> out) {
    Method<Num, true>::points(in, h, finals, DT, D, DV, out);
}

template <class Num>
void square_wave_floor(const SquareWaveInputs<Num>& in, Num D, Num DV, SquareWaveResponses<Num> out) {
    using Floor = Method<Num, false>;
    const SquareWaveHarmonics<Num> h = Floor::harmonics(in);
    if (h.pole != PoleOf::kNone) return;
    Floor::points(in, h, Floor::limits(in), h.TR, D, DV, out);
}

template void square_wave_floor(const SquareWaveInputs<float>&, float, float, SquareWaveResponses<float>);
template void square_wave_floor(const SquareWaveInputs<double>&, double, double, SquareWaveResponses<double>);
template SquareWaveHarmonics<float> square_wave_harmonics(const SquareWaveInputs<float>&);
template SquareWaveHarmonics<Real> square_wave_harmonics(const SquareWaveInputs<Real>&);
template Limits square_wave_limits(const SquareWaveInputs<float>&);
template Limits square_wave_limits(const SquareWaveInputs<Real>&);
template void square_wave_points(const SquareWaveInputs<float>&, const SquareWaveHarmonics<float>&, const Limits&,
                                 float, float, float, SquareWaveResponses<float>);
template void square_wave_points(const SquareWaveInputs<Real>&, const SquareWaveHarmonics<Real>&, const Limits&,
                                 Real, Real, Real, SquareWaveResponses<Real>);

}  // namespace looplab::transient_shared
