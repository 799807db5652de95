#include "transient_text/akulshin_transient.h"

#include <array>
#include <cfloat>
#include <cmath>

#include "platform/text/cp866.h"

namespace looplab::transient_text {
namespace {

using namespace looplab::text::literals;

constexpr int kHarmonics = 16;  // k = 1, 3, ..., 31

struct Complex {
    float re = 0, im = 0;
};

Complex operator+(Complex a, Complex b) { return {a.re + b.re, a.im + b.im}; }
Complex operator-(Complex a, Complex b) { return {a.re - b.re, a.im - b.im}; }
Complex operator*(Complex a, Complex b) {
    return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
// Scaled so that large denominators do not overflow on the way.
Complex operator/(Complex a, Complex b) {
    if (std::fabs(b.re) >= std::fabs(b.im)) {
        const float r = b.im / b.re, d = b.re + r * b.im;
        return {(a.re + a.im * r) / d, (a.im - a.re * r) / d};
    }
    const float r = b.re / b.im, d = b.im + r * b.re;
    return {(a.re * r + a.im) / d, (a.im * r - a.re) / d};
}
Complex real(float x) { return {x, 0}; }

// Horner's rule from the highest coefficient.
Complex horner(std::span<const float> c, int32_t degree, Complex s) {
    Complex p = real(c[degree]);
    for (int32_t k = degree - 1; k >= 0; --k) p = p * s + real(c[k]);
    return p;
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
        if (L.controller_code == 4) P = real(L.K0) + real(L.K1) * s;
        if (L.controller_code == 5) P = real(L.K0);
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

// ---- Final values: exact limits at s -> 0 from truncated power series ----
//
// Every transfer function of the loop is a ratio of power series in s (the
// delays and the real differentiator's lag expand too), so its value at
// s = 0 is the ratio of the lowest non-zero terms, 0 when the numerator's
// comes later, and unbounded when the denominator's does.  Done in double,
// where products of a few single-precision inputs cannot overflow.

constexpr int kOrders = 24;
// Expansion terms above this are dropped: they only matter after exact
// cancellation of everything below them, and keep the products finite.
constexpr double kTermLimit = 1e30;

using Series = std::array<double, kOrders>;

Series polynomial(std::span<const float> c, int32_t degree) {
    Series out{};
    for (int32_t k = 0; k <= degree && k < kOrders; ++k) out[k] = c[k];
    return out;
}

// sum of (-x)^k s^k / divisor(k): e^(-x s) with factorials, 1/(1 + x s) without.
Series alternating(double x, bool factorial) {
    Series out{};
    double term = 1;
    for (int k = 0; k < kOrders; ++k) {
        out[k] = term;
        const double next = term * -x / (factorial ? k + 1 : 1);
        if (std::fabs(next) > kTermLimit) break;
        term = next;
    }
    return out;
}

Series operator*(const Series& a, const Series& b) {
    Series out{};
    for (int i = 0; i < kOrders; ++i) {
        if (a[i] == 0) continue;
        for (int j = 0; i + j < kOrders; ++j) out[i + j] += a[i] * b[j];
    }
    return out;
}
Series operator+(const Series& a, const Series& b) {
    Series out{};
    for (int i = 0; i < kOrders; ++i) out[i] = a[i] + b[i];
    return out;
}
Series operator-(const Series& a, const Series& b) {
    Series out{};
    for (int i = 0; i < kOrders; ++i) out[i] = a[i] - b[i];
    return out;
}
Series scaled(double k, const Series& a) {
    Series out{};
    for (int i = 0; i < kOrders; ++i) out[i] = k * a[i];
    return out;
}
Series times_s(const Series& a) {
    Series out{};
    for (int i = 1; i < kOrders; ++i) out[i] = a[i - 1];
    return out;
}
Series terms(std::initializer_list<double> c) {
    Series out{};
    int k = 0;
    for (double v : c) out[k++] = v;
    return out;
}

int lowest_order(const Series& a) {
    for (int k = 0; k < kOrders; ++k)
        if (a[k] != 0) return k;
    return kOrders;
}

// Limit of num/den at s = 0 into value and unbounded flag.
void limit(const Series& num, const Series& den, float& value, bool& unbounded) {
    const int p = lowest_order(num), q = lowest_order(den);
    value = 0;
    unbounded = false;
    if (p == kOrders) return;  // no numerator at all: the process stays 0
    if (p > q) return;
    if (p < q || std::fabs(num[p]) > double(FLT_MAX) * std::fabs(den[q])) {
        unbounded = true;
        return;
    }
    value = float(num[p] / den[q]);
}

FinalValues final_values(const Loop& L) {
    const Series A = polynomial(L.A, L.N), B = polynomial(L.B, L.M);
    const Series G = scaled(L.KY, B * alternating(L.TAU, true));  // KY*B*e^(-TAU s)
    const Series GV = scaled(L.KV, polynomial(L.BV, L.MV) * alternating(L.TAUV, true));
    const Series AV = polynomial(L.AV, L.NV);
    FinalValues f;
    if (L.K0 == 0 && L.K1 == 0 && L.K2 == 0) {
        limit(G, A, f.HY, f.HY_unbounded);
        return f;
    }
    // The lag of the real differentiator, 1/(1 + 0.125*K2/K1*s).
    const Series lag = L.real_differentiator ? alternating(double(0.125f * L.K2 / L.K1), false)
                                             : terms({1});
    if (L.K0 != 0) {
        const Series R = terms({L.K0, L.K1}) + scaled(L.K2, times_s(times_s(lag)));
        Series P = R;
        if (L.controller_code == 4) P = terms({L.K0, L.K1});
        if (L.controller_code == 5) P = terms({L.K0});
        const Series den = times_s(A) + G * R;  // (s + F R) * A
        limit(G * P, den, f.HY, f.HY_unbounded);
        limit(times_s(A) + G * (R - P), den, f.HE, f.HE_unbounded);
        limit(times_s(GV * A), AV * den, f.HB, f.HB_unbounded);
    } else {
        const Series R = terms({L.K1}) + scaled(L.K2, times_s(lag));
        const Series den = A + G * R;  // (1 + F R) * A
        limit(G * R, den, f.HY, f.HY_unbounded);
        limit(A, den, f.HE, f.HE_unbounded);
        limit(GV * A, AV * den, f.HB, f.HB_unbounded);
    }
    return f;
}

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
                               TransientExchange& exchange) {
    if (D == 0) D = 1;
    if (DV == 0) DV = 1;
    const float DW = FR / 7;
    const float TR = kPi / (float(NT) * DW);
    DT = exchange.ask_step(TR);

    const Loop L{A,  AV, B,  BV, M,  N,    MV,   NV, K0, K1, K2, KY, KV, TAU, TAUV, controller_code,
                 differentiator_code == 2};
    const FinalValues f = final_values(L);
    const bool open_loop = K0 == 0 && K1 == 0 && K2 == 0;
    if (open_loop)
        exchange.say(" Переходный процесс в разомкнутой системе"_cp);
    else if (K0 == 0 && K1 == 0)
        exchange.say("                        ЖДИТЕ РЕШЕНИЯ"_cp);

    // The frequency responses do not depend on t: once per harmonic.
    std::array<float, kHarmonics> omega{};
    std::array<Complex, kHarmonics> F{};
    std::array<Phi, kHarmonics> phi{};
    for (int h = 0; h < kHarmonics; ++h) {
        omega[h] = float(2 * h + 1) * DW;
        if (open_loop)
            F[h] = control_channel(L, omega[h]);
        else
            phi[h] = closed_loop(L, omega[h]);
    }

    for (int32_t I = 1; I <= NT; ++I) {
        const float t = float(I - 1) * DT;
        float SY = 0, SB = 0, SE = 0;
        for (int h = 0; h < kHarmonics; ++h) {
            const float k = float(2 * h + 1);
            const float wt = omega[h] * t;
            const float sn = std::sin(wt), cs = std::cos(wt);
            if (open_loop) {
                SY += (sn * F[h].re) / k + (cs * F[h].im) / k;
            } else {
                SY += (sn * phi[h].Y.re) / k + (cs * phi[h].Y.im) / k;
                SB += (sn * phi[h].B.re) / k + (cs * phi[h].B.im) / k;
                SE += (sn * phi[h].E.re) / k + (cs * phi[h].E.im) / k;
            }
        }
        HY[I - 1] = point(D, f.HY, f.HY_unbounded, SY);
        if (!open_loop) {
            HB[I - 1] = point(DV, f.HB, f.HB_unbounded, SB);
            HE[I - 1] = point(D, f.HE, f.HE_unbounded, SE);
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
    }
    return f;
}

}  // namespace looplab::transient_text
