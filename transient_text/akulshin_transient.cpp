#include "transient_text/akulshin_transient.h"

#include <array>
#include <cfloat>
#include <cmath>
#include <complex>

#include "control_law/control_law.h"
#include "numerics/complex.h"
#include "numerics/horner.h"
#include "platform/dos/numeric_fault.h"
#include "platform/text/cp866.h"
#include "transient_shared/final_values.h"

namespace looplab::transient_text {
namespace {

using namespace looplab::text::literals;

constexpr int kHarmonics = 16;  // k = 1, 3, ..., 31

// A value that sums to no more than this part of the magnitudes of its terms
// is taken as zero: inputs typed in decimals (0.3, 0.1) are not exact in
// float, so terms that cancel in exact arithmetic leave their rounding.
// Well above float's few units of rounding in sums of a few products.
constexpr double kCancelledPart = 1e-5;

using Complex = numerics::Complex<float>;

// Scaled so that large denominators do not overflow on the way.
Complex operator/(Complex a, Complex b) {
    if (std::fabs(b.Re) >= std::fabs(b.Im)) {
        const float r = b.Im / b.Re, d = b.Re + r * b.Im;
        return {(a.Re + a.Im * r) / d, (a.Im - a.Re * r) / d};
    }
    const float r = b.Re / b.Im, d = b.Im + r * b.Re;
    return {(a.Re * r + a.Im) / d, (a.Im * r - a.Re) / d};
}
Complex real(float x) { return {x, 0}; }

// Horner's rule from the highest coefficient.
Complex horner(std::span<const float> c, int32_t degree, Complex s) {
    return numerics::horner(c, degree, real(c[degree]), [&](Complex p, float ck) { return p * s + real(ck); });
}

// e^(-tau*s) at s = j*omega.
Complex delay(float tau, float omega) {
    const float arg = -tau * omega;
    return {std::cos(arg), std::sin(arg)};
}

struct Loop {
    std::span<const float> A, AV, B, BV;
    int32_t M, N, MV, NV;
    float K0, K1, K2, KY, KV, TAU, TAUV;
    int32_t controller_code;
    bool real_differentiator;
};

struct Phi {
    Complex Y, B, E;
};

// F(s) = KY*B(s)*e^(-TAU*s)/A(s) at s = j*omega.
Complex control_channel(const Loop& L, float omega) {
    const Complex s{0, omega};
    return real(L.KY) * horner(L.B, L.M, s) * delay(L.TAU, omega) / horner(L.A, L.N, s);
}

// W(s) for the disturbance channel.  A channel with no gain is no channel:
// one never entered is all zeros, and 0/0 must not be formed for it.
Complex disturbance_channel(const Loop& L, float omega) {
    if (L.KV == 0) return {};
    const Complex s{0, omega};
    return real(L.KV) * horner(L.BV, L.MV, s) * delay(L.TAUV, omega) / horner(L.AV, L.NV, s);
}

Phi closed_loop(const Loop& L, float omega) {
    const Complex s{0, omega};
    const Complex F = control_channel(L, omega);
    const Complex W = disturbance_channel(L, omega);
    Phi phi;
    if (L.K0 != 0) {
        Complex R = real(L.K0) + real(L.K1) * s;
        if (L.real_differentiator)
            R = R + real(L.K2) * s * s / (real(1) + real(0.125f * L.K2 / L.K1) * s);
        else
            R = R + real(L.K2) * s * s;
        Complex P = R;
        if (L.controller_code == control_law::kPI_D) P = real(L.K0) + real(L.K1) * s;
        if (L.controller_code == control_law::kI_PD) P = real(L.K0);
        const Complex den = s + F * R;
        phi.Y = F * P / den;
        phi.B = s * W / den;
        phi.E = real(1) - phi.Y;
    } else {
        Complex R;
        if (L.real_differentiator)
            R = real(L.K1) + real(L.K2) * s / (real(1) + real(0.125f * L.K2 / L.K1) * s);
        else
            R = real(L.K1) + real(L.K2) * s;
        const Complex den = real(1) + F * R;
        phi.Y = F * R / den;
        phi.B = W / den;
        phi.E = real(1) / den;
    }
    return phi;
}

// Final values: the exact limits at s -> 0, shared with trans_gr.
FinalValues final_values(const Loop& L) {
    namespace ts = looplab::transient_shared;
    ts::Loop loop;
    loop.A = ts::coefficients(L.A, L.N);
    loop.B = ts::coefficients(L.B, L.M);
    loop.AV = ts::coefficients(L.AV, L.NV);
    loop.BV = ts::coefficients(L.BV, L.MV);
    loop.K0 = L.K0, loop.K1 = L.K1, loop.K2 = L.K2;
    loop.KY = L.KY, loop.KV = L.KV, loop.TAU = L.TAU, loop.TAUV = L.TAUV;
    const bool any_gain = L.K0 != 0 || L.K1 != 0 || L.K2 != 0;
    // The lag's time constant as the frequency response forms it, in float.
    if (any_gain && L.real_differentiator) loop.lag = double(0.125f * L.K2 / L.K1);
    loop.setpoint_action =
        L.controller_code == control_law::kPI_D || L.controller_code == control_law::kI_PD ? L.controller_code : 0;
    // A loop at the edge of static stability (K1*KY*b0 = -a0 as 3*0.1 and
    // 0.3) has no final value, not one the size of the rounding's inverse.
    const ts::Limits l = ts::final_limits(loop, double(FLT_MAX), kCancelledPart);
    FinalValues f;
    f.HY = float(l.setpoint.value), f.HY_unbounded = l.setpoint.unbounded;
    f.HB = float(l.disturbance.value), f.HB_unbounded = l.disturbance.unbounded;
    f.HE = float(l.error.value), f.HE_unbounded = l.error.unbounded;
    return f;
}

// ---- Poles on the imaginary axis -----------------------------------------
//
// A harmonic on such a pole has no response (the float division meets 0/0).
// Checked in double, as a value that cancels down to the rounding of its
// terms: the float computation may hit the pole exactly or miss it by a few
// units of rounding, and a miss gives a response of rounding noise.

using cdouble = std::complex<double>;

// P(s) and the sum of its terms' magnitudes at s = j*omega.
struct Value {
    cdouble v;
    double terms = 0;
};

Value polynomial_at(std::span<const float> c, int32_t degree, double omega) {
    Value out;
    cdouble sk = 1;
    for (int32_t k = 0; k <= degree; ++k) {
        out.v += double(c[k]) * sk;
        out.terms += std::fabs(double(c[k])) * std::abs(sk);
        sk *= cdouble(0, omega);
    }
    return out;
}

bool cancels(const Value& x) { return x.terms > 0 && std::abs(x.v) <= kCancelledPart * x.terms; }

Refusal::Kind pole_at(const Loop& L, bool open_loop, double omega) {
    const Value A = polynomial_at(L.A, L.N, omega);
    if (cancels(A)) return Refusal::ObjectPole;
    if (open_loop) return Refusal::None;
    if (L.KV != 0 && cancels(polynomial_at(L.AV, L.NV, omega))) return Refusal::DisturbancePole;
    // The closed loop's denominator times A: s*A + G*R with integral action,
    // A + G*R without, G = KY*B*e^(-TAU s).
    const cdouble s(0, omega);
    const Value B = polynomial_at(L.B, L.M, omega);
    const cdouble G = double(L.KY) * B.v * std::exp(-double(L.TAU) * s);
    cdouble D = double(L.K2) * s;  // the derivative action, lagged when real
    if (L.real_differentiator) D /= 1.0 + double(0.125f * L.K2 / L.K1) * s;
    const cdouble R = L.K0 != 0 ? double(L.K0) + double(L.K1) * s + D * s : double(L.K1) + D;
    const cdouble own = L.K0 != 0 ? s * A.v : A.v;
    const Value den{own + G * R, std::abs(own) + std::abs(G * R)};
    return cancels(den) ? Refusal::ClosedLoopPole : Refusal::None;
}

bool finite(Complex c) { return std::isfinite(c.Re) && std::isfinite(c.Im); }

// Amp*(final value/2 + 2/pi * harmonic sum), or 0 when there is no final value.
float point(float amplitude, float final_value, bool unbounded, float sum) {
    if (unbounded) return 0;
    return (2 * amplitude / kPi) * (final_value * kPi / 4 + sum);
}

}  // namespace

FinalValues akulshin_transient(int32_t NT, float FR, std::span<const float> A,
                               std::span<const float> AV, std::span<const float> B,
                               std::span<const float> BV, float K0, float K1, float K2,
                               int32_t M, int32_t N, int32_t MV, int32_t NV, float KY, float KV,
                               float TAU, float TAUV, float& D, float& DV, std::span<float> HY,
                               std::span<float> HB, std::span<float> HE, float& DT,
                               int32_t controller_code, int32_t differentiator_code,
                               TransientExchange& exchange, Refusal* refusal) {
    Refusal none;
    Refusal& why = refusal ? *refusal : none;
    why = {};
    if (D == 0) D = 1;
    if (DV == 0) DV = 1;
    const Loop L{A,  AV, B,  BV, M,  N,    MV,   NV, K0, K1, K2, KY, KV, TAU, TAUV, controller_code,
                 differentiator_code == 2};
    const bool open_loop = K0 == 0 && K1 == 0 && K2 == 0;

    // The frequency responses do not depend on t: once per harmonic, before
    // the step is asked, so that a frequency with no response is refused
    // first.  Numbers beyond the float range end the run with a refusal
    // instead of a run-time error.
    std::array<float, kHarmonics> omega{};
    std::array<Complex, kHarmonics> F{};
    std::array<Phi, kHarmonics> phi{};
    float TR = 0;
    {
        const dos::FaultGuard held;
        const float DW = FR / 7;
        TR = kPi / (float(NT) * DW);
        bool finite_all = std::isfinite(TR);
        for (int h = 0; h < kHarmonics; ++h) {
            omega[h] = float(2 * h + 1) * DW;
            if (const Refusal::Kind pole = pole_at(L, open_loop, omega[h])) {
                why = {pole, 2 * h + 1, omega[h]};
                return {};
            }
            if (open_loop) {
                F[h] = control_channel(L, omega[h]);
                finite_all = finite_all && finite(F[h]);
            } else {
                phi[h] = closed_loop(L, omega[h]);
                finite_all = finite_all && finite(phi[h].Y) && finite(phi[h].B) && finite(phi[h].E);
            }
        }
        if (held.faulted() || !finite_all) {
            why.kind = Refusal::OutOfRange;
            return {};
        }
    }
    DT = exchange.ask_step(TR);

    const FinalValues f = final_values(L);
    if (open_loop)
        exchange.say(" Переходный процесс в разомкнутой системе"_cp);
    else if (K0 == 0 && K1 == 0)
        exchange.say("                        ЖДИТЕ РЕШЕНИЯ"_cp);

    const dos::FaultGuard held;
    bool finite_all = true;
    for (int32_t I = 1; I <= NT; ++I) {
        const float t = float(I - 1) * DT;
        float SY = 0, SB = 0, SE = 0;
        for (int h = 0; h < kHarmonics; ++h) {
            const float k = float(2 * h + 1);
            const float wt = omega[h] * t;
            const float sn = std::sin(wt), cs = std::cos(wt);
            if (open_loop) {
                SY += (sn * F[h].Re) / k + (cs * F[h].Im) / k;
            } else {
                SY += (sn * phi[h].Y.Re) / k + (cs * phi[h].Y.Im) / k;
                SB += (sn * phi[h].B.Re) / k + (cs * phi[h].B.Im) / k;
                SE += (sn * phi[h].E.Re) / k + (cs * phi[h].E.Im) / k;
            }
        }
        HY[I - 1] = point(D, f.HY, f.HY_unbounded, SY);
        finite_all = finite_all && std::isfinite(HY[I - 1]);
        if (!open_loop) {
            HB[I - 1] = point(DV, f.HB, f.HB_unbounded, SB);
            HE[I - 1] = point(D, f.HE, f.HE_unbounded, SE);
            finite_all = finite_all && std::isfinite(HB[I - 1]) && std::isfinite(HE[I - 1]);
        }
    }

    // At t = 0 a strictly proper object has not moved yet, a biproper one
    // jumps to KY*bM/aN at once, unless its delay holds the step back.  The
    // degrees are the ones the polynomials really have: a zero typed as the
    // leading coefficient must not become the divisor.
    if (open_loop && !f.HY_unbounded && NT >= 1) {
        int32_t n = N, m = M;
        while (n > 0 && A[n] == 0) --n;
        while (m >= 0 && B[m] == 0) --m;
        if (m < 0 || n > m) HY[0] = 0;
        else if (n == m && A[n] != 0) HY[0] = TAU > 0 ? 0 : KY * B[m] / A[n];
        finite_all = finite_all && std::isfinite(HY[0]);
    }
    if (held.faulted() || !finite_all) why.kind = Refusal::OutOfRange;
    return f;
}

}  // namespace looplab::transient_text
