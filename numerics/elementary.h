// The elementary functions of every computation, natively and in the web
// page alike: written here from +, -, *, / and sqrt, which IEEE 754 rounds
// exactly on every machine, so that both builds compute the same bits (the
// platforms' own libraries differ in the last bit on a few per cent of
// arguments).  The build turns floating-point contraction off for the same
// reason.
//
// Accuracy: the double functions are within one unit in the last place
// (about 0.51 at most: each is evaluated with an extra word of precision and
// rounded once); the float ones are evaluated in double and rounded once to
// float (sin and cos by a kernel of their own, within a few units of 2^-53),
// so they are correctly rounded except where the exact value lies within
// about 2^-52 (relative) of a point halfway between two floats: one argument
// of 10^8 random ones where the float runs take them.  sin and cos reduce any
// argument exactly (with as many bits of 2/pi as the largest double needs).
//
// Faults as the IEEE functions have them, and no others: an overflowing
// result raises overflow, log(0) and pow(0, y < 0) a division by zero, log of
// a negative number, sin and cos of an infinity and pow of a negative number
// to a non-integer an invalid operation; no intermediate value raises any.
#pragma once

#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>

#include "numerics/elementary_tables.h"

namespace looplab::numerics {

double sin(double x);
double cos(double x);
void sin_cos(double x, double& s, double& c);  // both at once, the same values
double exp(double x);
double log(double x);
double pow(double x, double y);  // the special cases of C's pow
double atan(double x);
double atan2(double y, double x);  // the angle of (x, y), -pi..pi
double hypot(double x, double y);  // sqrt(x^2 + y^2) without overflow
// log(n!) for n >= 0: the logarithm of the product, rounded once a step.
double log_factorial(int n);

float sin(float x);
float cos(float x);
void sin_cos(float x, float& s, float& c);  // inline below: the float runs' inner loops
float exp(float x);  // inline below, as sin_cos
float log(float x);
float pow(float x, float y);
float atan(float x);
float atan2(float y, float x);
float hypot(float x, float y);

// The complex functions the computations use, built on the ones above.
// exp(z) = e^Re (cos Im + i sin Im); abs = hypot; arg = atan2(Im, Re).
std::complex<double> exp(std::complex<double> z);
double abs(std::complex<double> z);
double arg(std::complex<double> z);
// z^n by repeated squaring (n may be negative: 1 / z^-n).
std::complex<double> integer_power(std::complex<double> z, int n);
// a / b by Smith's scaled formula (the ratio of b's smaller part to its
// larger first), which the platforms' complex divisions do not share; the
// float one through double, rounded once.  b = 0 gives what a / 0 gives each
// part (infinities or NaN, with their flags).
std::complex<double> quotient(std::complex<double> a, std::complex<double> b);
std::complex<float> quotient(std::complex<float> a, std::complex<float> b);

namespace detail {

// |x| below this takes the short reduction of the float sine and cosine
// (n < 2^20 below); above it they are the double ones rounded.
inline constexpr double kFloatShortReduction = 102900.0;

struct SinCos {
    double s, c;
};

// sin x and cos x for |x| < kFloatShortReduction: x = n pi/32 + r,
// |r| <= pi/64 (about; the products of n with the first two pieces of pi/32
// exact, the third piece the rest to 106 bits), then from the table's sine
// and cosine of n pi/32 (n mod 64: the quadrant's signs are the table's) and
// the series of sin r to r^9 and of cos r - 1 to r^8 (the next terms are
// below 2^-64 of the value).  The table's low parts keep the result within a
// few units of 2^-53 of it, so that rounding it to float rounds the exact
// value.  No test of the argument on the way, and the polynomials by pairs of
// terms: the float runs wait on this value, so its chain of dependent
// operations is kept short.
inline SinCos sin_cos_float_kernel(double x) {
    namespace t = tables;
    constexpr double P0 = t::half_pi_piece[0] / 16, P1 = t::half_pi_piece[1] / 16,
                     P2 = (t::half_pi_piece[2] + t::half_pi_piece[3]) / 16;
    const double big = x * t::thirty_two_over_pi + 0x1.8p52;  // n in its lowest bits
    const double nd = big - 0x1.8p52;
    const double* T = t::sin_cos_pi_32[std::bit_cast<uint64_t>(big) & 63];
    const double r = ((x - nd * P0) - nd * P1) - nd * P2;
    const double z = r * r, z2 = z * z;
    const double s01 = -1.0 / 6 + z * (1.0 / 120), s23 = -1.0 / 5040 + z * (1.0 / 362880);
    const double c01 = -0.5 + z * (1.0 / 24), c23 = -1.0 / 720 + z * (1.0 / 40320);
    const double sr = r + (r * z) * (s01 + z2 * s23);
    const double cm = z * (c01 + z2 * c23);
    const double sa = T[1] + T[0] * cm, ca = T[3] + T[2] * cm;
    return {T[0] + (sa + T[2] * sr), T[2] + (ca - T[0] * sr)};
}

}  // namespace detail

// 2^k 2^(j/64) e^r, |r| <= log(2)/128, the series to r^5 (r^6/720 is below
// 2^-54); below -104 the float is 0 (e^-104 is under half the smallest
// float), above 104 (an overflow), an infinity or NaN as double.
inline float exp(float x) {
    namespace t = tables;
    const double d = x;
    if (d <= -104) return 0.0f;
    if (!(d < 104)) return float(exp(d));
    const double big = d * t::inv_ln2_64 + 0x1.8p52;  // n in its lowest bits
    const double nd = big - 0x1.8p52;
    const int n = int(int32_t(uint32_t(std::bit_cast<uint64_t>(big))));
    const double r = (d - nd * t::ln2_64[0]) - nd * t::ln2_64[1];
    const double p = r + r * r * (0.5 + r * (1.0 / 6 + r * (1.0 / 24 + r * (1.0 / 120))));
    const double T = t::exp2_64[n & 63][0];
    // 2^((n - j)/64): |n| < 2^13, so the exponent stays inside the normal range.
    const double scale = std::bit_cast<double>(uint64_t(((n - (n & 63)) / 64) + 1023) << 52);
    return float((T + T * p) * scale);
}

inline float sin(float x) {
    const double d = x;
    if (!(std::fabs(d) < detail::kFloatShortReduction)) return float(sin(d));  // also inf and NaN
    if (std::fabs(d) < 0x1p-27) return x;  // x - x^3/6 rounds to x (and keeps -0)
    return float(detail::sin_cos_float_kernel(d).s);
}

inline float cos(float x) {
    const double d = x;
    if (!(std::fabs(d) < detail::kFloatShortReduction)) return float(cos(d));
    return float(detail::sin_cos_float_kernel(d).c);
}

inline void sin_cos(float x, float& s, float& c) {
    const double d = x;
    if (!(std::fabs(d) < detail::kFloatShortReduction)) {
        double sd = 0, cd = 0;
        sin_cos(d, sd, cd);
        s = float(sd);
        c = float(cd);
        return;
    }
    const detail::SinCos k = detail::sin_cos_float_kernel(d);
    s = std::fabs(d) < 0x1p-27 ? x : float(k.s);
    c = float(k.c);
}

}  // namespace looplab::numerics
