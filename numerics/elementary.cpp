#include "numerics/elementary.h"

#include <bit>
#include <cstdint>
#include <cmath>
#include <limits>

#include "numerics/elementary_tables.h"

namespace looplab::numerics {

namespace {

namespace t = tables;

// ---- Exact building blocks ------------------------------------------------
// A double-double: the unevaluated sum hi + lo, |lo| about ulp(hi)/2 or less.
struct DD {
    double hi, lo;
};

// a + b exactly as s + e (any a, b).
DD two_sum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    const double e = (a - (s - bb)) + (b - bb);
    return {s, e};
}

// a + b exactly, for |a| >= |b| (or a = 0).
DD fast_two_sum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}

// a = hi + lo with hi and lo of 26 bits each; |a| < 2^995.
DD split(double a) {
    const double c = 134217729.0 * a;  // 2^27 + 1
    const double hi = c - (c - a);
    return {hi, a - hi};
}

// a * b exactly as p + e; no overflow and no underflow in the parts.
DD two_prod(double a, double b) {
    const double p = a * b;
    const DD x = split(a), y = split(b);
    const double e = ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo;
    return {p, e};
}

uint64_t bits_of(double x) { return std::bit_cast<uint64_t>(x); }
double from_bits(uint64_t b) { return std::bit_cast<double>(b); }

// 2^e for -1022 <= e <= 1023.
double power_of_two(int e) { return from_bits(uint64_t(e + 1023) << 52); }

// x * 2^e for 0.5 <= |x| < 2 and -1077 <= e <= 1024: rounded only once when
// the result is subnormal, overflowing only when the result does.
double scale(double x, int e) {
    if (e > 1023) return x * 0x1p1023 * power_of_two(e - 1023);
    if (e < -1022) return x * power_of_two(e + 55) * 0x1p-55;
    return x * power_of_two(e);
}

// An overflow and an underflow made at run time (a constant one would be
// folded away by the compiler, without its flag).
double overflow(double sign) {
    volatile double huge = 0x1p1000;
    return sign * (huge * huge);
}
double underflow(double sign) {
    volatile double tiny = 0x1p-1000;
    return sign * (tiny * tiny);
}

// ---- sin and cos ---------------------------------------------------------

// The polynomials below go by pairs of terms (Estrin's scheme): the same
// sums as Horner's rule, in half its chain of dependent operations.

// sin(a + b) - a on |a| <= pi/4, b a correction below ulp(a): the Taylor
// series to a^17 (the next term is below 2^-62 of the value).
double sin_tail(double a, double b) {
    const double z = a * a, z2 = z * z, z4 = z2 * z2;
    const double p01 = -1.0 / 6 + z * (1.0 / 120), p23 = -1.0 / 5040 + z * (1.0 / 362880);
    const double p45 = -1.0 / 39916800 + z * (1.0 / 6227020800);
    const double p67 = -1.0 / 1307674368000 + z * (1.0 / 355687428096000);
    const double s = (p01 + z2 * p23) + z4 * (p45 + z2 * p67);
    return a * z * s + b * (1 - 0.5 * z);
}

double sin_kernel(double a, double b) { return a + sin_tail(a, b); }

// a * a exactly as p + e; |a| < 2^995.
DD two_square(double a) {
    const double p = a * a;
    const DD x = split(a);
    return {p, ((x.hi * x.hi - p) + 2 * x.hi * x.lo) + x.lo * x.lo};
}

// cos(a + b) on |a| <= pi/4: 1 - a^2/2 with a^2 taken exactly, the series to
// a^18.
double cos_kernel(double a, double b) {
    const DD sq = two_square(a);
    const double z = sq.hi, z2 = z * z, z4 = z2 * z2;
    const double p01 = 1.0 / 24 + z * (-1.0 / 720), p23 = 1.0 / 40320 + z * (-1.0 / 3628800);
    const double p45 = 1.0 / 479001600 + z * (-1.0 / 87178291200);
    const double p67 = 1.0 / 20922789888000 + z * (-1.0 / 6402373705728000);
    const double c = (p01 + z2 * p23) + z4 * (p45 + z2 * p67);
    const double hz = 0.5 * z;
    const double w = 1 - hz;
    const double err = (1 - w) - hz;  // exact: 1 - hz = w + err
    return w + (err + (z2 * c - 0.5 * sq.lo - a * b));
}

// The reduced argument: x = k pi/2 + (hi + lo), |hi + lo| <= pi/4 (about).
struct Reduced {
    int quadrant;  // k mod 4
    double hi, lo;
};

// Large arguments: x * 2/pi modulo 4 in integers, with the words of 2/pi
// that matter at x's exponent (the higher ones give multiples of 4).
Reduced reduce_large(double x) {
    const uint64_t b = bits_of(std::fabs(x));
    const int E = int(b >> 52) - 1075;  // |x| = M * 2^E
    const uint64_t M = (b & ((uint64_t(1) << 52) - 1)) | (uint64_t(1) << 52);
    // Words k0 .. k0+6 of 2/pi: |x| 2/pi = sum M w_k 2^(E-32k-32), and the
    // words below k0 contribute multiples of 4.
    const int k0 = E >= 2 ? (E - 2) / 32 : 0;
    constexpr int kWords = 7;
    // Product of M (two halves of 26 and 27 bits) with the window, in 32-bit
    // limbs, least significant first.
    uint32_t prod[kWords + 3] = {};
    const uint64_t m_lo = M & 0x3FFFFFF, m_hi = M >> 26;
    // acc = M * window, via sum over words of (m_lo + m_hi 2^26) w.
    uint64_t limb_acc[kWords + 3] = {};
    for (int i = 0; i < kWords; ++i) {
        const uint64_t w = t::two_over_pi[k0 + i];
        const int pos = kWords - 1 - i;  // limb position of this word
        // m_lo * w < 2^58; m_hi * w < 2^59 shifted by 26 bits.
        const uint64_t p_lo = m_lo * w;
        const uint64_t p_hi = m_hi * w;
        limb_acc[pos] += p_lo & 0xFFFFFFFF;
        limb_acc[pos + 1] += p_lo >> 32;
        // p_hi << 26 = (p_hi << 26) split across limbs pos, pos+1, pos+2.
        limb_acc[pos] += (p_hi << 26) & 0xFFFFFFFF;
        limb_acc[pos + 1] += (p_hi >> 6) & 0xFFFFFFFF;
        limb_acc[pos + 2] += p_hi >> 38;
    }
    uint64_t carry = 0;
    for (int i = 0; i < kWords + 3; ++i) {
        const uint64_t v = limb_acc[i] + carry;
        prod[i] = uint32_t(v);
        carry = v >> 32;
    }
    // |x| 2/pi = prod * 2^(E - 32(k0 + kWords)): F fraction bits.
    const int F = 32 * (k0 + kWords) - E;
    // Bit i of prod (from 0 at the bottom).
    auto bit = [&](int i) -> uint32_t {
        if (i < 0 || i >= 32 * (kWords + 3)) return 0;
        return (prod[i / 32] >> (i % 32)) & 1;
    };
    // Quadrant: the two bits above the point.
    int q = int(bit(F) | (bit(F + 1) << 1));
    // The fraction as 128 bits (four words from the point down).
    auto word_below = [&](int top) -> uint32_t {  // bits top-1 .. top-32
        uint32_t v = 0;
        for (int i = 1; i <= 32; ++i) v = (v << 1) | bit(top - i);
        return v;
    };
    uint32_t f[4] = {word_below(F), word_below(F - 32), word_below(F - 64), word_below(F - 96)};
    bool negative = false;
    if (f[0] & 0x80000000u) {
        // A fraction of a half or more counts from the next quadrant down:
        // 1 - f, in two's complement.
        negative = true;
        q = (q + 1) & 3;
        uint64_t c = 1;
        for (int i = 3; i >= 0; --i) {
            const uint64_t v = uint64_t(uint32_t(~f[i])) + c;
            f[i] = uint32_t(v);
            c = v >> 32;
        }
    }
    // Normalize: shift the leading 1 to the top of f[0].
    int shift = 0;
    while (f[0] == 0 && shift < 96) {
        f[0] = f[1], f[1] = f[2], f[2] = f[3], f[3] = 0;
        shift += 32;
    }
    if (f[0] == 0) return {q, 0.0, 0.0};
    const int lz = std::countl_zero(f[0]);
    if (lz > 0) {
        for (int i = 0; i < 3; ++i) f[i] = (f[i] << lz) | (f[i + 1] >> (32 - lz));
        f[3] <<= lz;
    }
    shift += lz;
    // fraction = (f0 f1 f2 f3) * 2^(-128 - shift): hi from the top 64 bits,
    // lo from the next.
    const uint64_t top = (uint64_t(f[0]) << 32) | f[1];
    const uint64_t next = (uint64_t(f[2]) << 32) | f[3];
    const double top_hi = double(top >> 11);  // 53 bits, exact
    const double top_lo = double(top & 0x7FF);
    const double unit = power_of_two(-64 - shift);
    DD fr = fast_two_sum(top_hi * 0x1p11 * unit, (top_lo + double(next >> 11) * 0x1p-53) * unit);
    // r = fraction * pi/2, in double-double.
    const DD p = two_prod(fr.hi, t::half_pi[0]);
    const double lo = p.lo + fr.hi * t::half_pi[1] + fr.lo * t::half_pi[0];
    DD r = fast_two_sum(p.hi, lo);
    if (negative) r = {-r.hi, -r.lo};
    if (x < 0) return {(4 - q) & 3, -r.hi, -r.lo};
    return {q, r.hi, r.lo};
}

// |x| < 2^19 pi/2: x - k pi/2 with pi/2 in four pieces, the first three
// products exact.
Reduced reduce(double x) {
    const double ax = std::fabs(x);
    if (ax <= 0x1.921fb54442d18p-1) return {0, x, 0.0};
    if (!(ax < 823549.6)) return reduce_large(x);
    const double kd = (x * t::two_over_pi_double + 0x1.8p52) - 0x1.8p52;
    const double r1 = x - kd * t::half_pi_piece[0];
    DD a = two_sum(r1, -kd * t::half_pi_piece[1]);
    const DD b = two_sum(a.hi, -kd * t::half_pi_piece[2]);
    const double lo = (a.lo + b.lo) - kd * t::half_pi_piece[3];
    const DD r = fast_two_sum(b.hi, lo);
    const int k = int(kd);
    return {k & 3, r.hi, r.lo};
}

// ---- exp and log ---------------------------------------------------------

// e^(hi + lo), |lo| small against hi, for -746 < hi < 710: 2^k 2^(j/64)
// e^r with |r| <= log(2)/128.
double exp_dd(double hi, double lo) {
    const double nd = (hi * t::inv_ln2_64 + 0x1.8p52) - 0x1.8p52;
    const int n = int(nd);
    // hi - n*L1 and n*L2 are exact; their difference is rounded, by at most
    // 2^-53 |r| < 2^-60, which moves the result by as little relatively.
    const double a = (hi - nd * t::ln2_64[0]) - nd * t::ln2_64[1];
    const double rlo = lo - nd * t::ln2_64[2];
    // e^(a + rlo) - 1 = a + a^2/2 + ... + rlo (1 + a); a^7/7! is below 2^-65.
    const double q = a * a * (0.5 + a * (1.0 / 6 + a * (1.0 / 24 + a * (1.0 / 120 + a * (1.0 / 720)))));
    const double p_rest = q + rlo + rlo * a;
    const int j = n & 63;
    const int k = (n - j) / 64;
    const double Th = t::exp2_64[j][0], Tl = t::exp2_64[j][1];
    const double v = Th + (Tl + (Th * a + (Th * p_rest + Tl * (a + p_rest))));
    return scale(v, k);
}

double exp_full(double hi, double lo) {
    if (hi != hi) return hi + hi;
    if (hi > 709.8) return overflow(1.0);
    if (hi < -745.2) return underflow(1.0);
    return exp_dd(hi, lo);
}

// log x as a double-double, x positive, finite and normal or subnormal.
DD log_dd(double x) {
    int e = 0;
    if (x < 0x1p-1022) {
        x *= 0x1p54;
        e = -54;
    }
    const uint64_t b = bits_of(x);
    e += int(b >> 52) - 1023;
    double m = from_bits((b & ((uint64_t(1) << 52) - 1)) | (uint64_t(1023) << 52));  // [1, 2)
    if (m >= 1.5) {
        m *= 0.5;
        e += 1;
    }
    // m in [0.75, 1.5); c = j/128 nearest; log m = log c + log(1 + f).
    const int j = int(m * 128 + 0.5);
    const double c = j / 128.0;
    const double u = m - c;  // exact
    const double fh = u / c;
    const DD pc = two_prod(fh, c);
    const double fl = ((u - pc.hi) - pc.lo) / c;
    // log(1 + fh + fl) = fh - fh^2/2 + fh^3 (1/3 - fh/4 + ...) + fl (1 - fh).
    const DD sq = two_square(fh);
    const double qpoly = 1.0 / 3 + fh * (-0.25 + fh * (0.2 + fh * (-1.0 / 6 + fh * (1.0 / 7 +
                         fh * (-0.125 + fh * (1.0 / 9))))));
    const double small = fh * sq.hi * qpoly - 0.5 * sq.lo + fl * (1 - fh);
    const double ed = double(e);
    const DD s1 = two_sum(ed * t::ln2[0], t::log_128[j - 96][0]);
    const DD s2 = two_sum(s1.hi, fh);
    const DD s3 = two_sum(s2.hi, -0.5 * sq.hi);
    const double lo = ((s1.lo + s2.lo) + s3.lo) + (ed * t::ln2[1] + t::log_128[j - 96][1] + small);
    return fast_two_sum(s3.hi, lo);
}

// ---- atan -----------------------------------------------------------------

// atan(th + tl) for 0 <= th <= 1, as a double-double: atan(c) + atan(u),
// c = j/128, u = (t - c) / (1 + t c).
DD atan_dd(double th, double tl) {
    const int j = int(th * 128 + 0.5);
    double uh = th, ul = tl;
    if (j > 0) {
        const double c = j / 128.0;
        const DD num = two_sum(th - c, tl);  // th - c exact
        const DD tc = two_prod(th, c);
        const DD den0 = fast_two_sum(1.0, tc.hi);
        const double den_lo = den0.lo + tc.lo + tl * c;
        uh = num.hi / den0.hi;
        const DD ud = two_prod(uh, den0.hi);
        ul = (((num.hi - ud.hi) - ud.lo) + num.lo - uh * den_lo) / den0.hi;
    }
    const double z = uh * uh;
    const double tail = uh * z * (-1.0 / 3 + z * (0.2 + z * (-1.0 / 7 + z * (1.0 / 9))));
    const DD s = two_sum(t::atan_128[j][0], uh);
    const double lo = s.lo + (t::atan_128[j][1] + (ul * (1 - z) + tail));
    return fast_two_sum(s.hi, lo);
}

// q + r exactly as double-double, with q = b/a and |b| <= |a|, both scaled to
// a moderate range.
DD quotient_dd(double b, double a) {
    const double q = b / a;
    const DD p = two_prod(q, a);
    return {q, ((b - p.hi) - p.lo) / a};
}

// Brings x and y together into [2^-500, 2^500] by one power of two.
void scale_pair(double& x, double& y) {
    const double m = std::fmax(std::fabs(x), std::fabs(y));
    if (m > 0x1p500) {
        x *= 0x1p-600;
        y *= 0x1p-600;
    } else if (m < 0x1p-500) {
        x *= 0x1p600;
        y *= 0x1p600;
    }
}

// atan(y/x) for 0 <= y, 0 < x (scaled), as a double-double in [0, pi/2].
DD atan_ratio(double y, double x) {
    if (y <= x) {
        const DD q = quotient_dd(y, x);
        return atan_dd(q.hi, q.lo);
    }
    const DD q = quotient_dd(x, y);
    const DD a = atan_dd(q.hi, q.lo);
    const DD s = two_sum(t::half_pi[0], -a.hi);
    return fast_two_sum(s.hi, s.lo + (t::half_pi[1] - a.lo));
}

bool is_integer(double y) { return std::trunc(y) == y; }
bool is_odd_integer(double y) { return is_integer(y) && !is_integer(y * 0.5); }

}  // namespace

double sin(double x) {
    if (!std::isfinite(x)) return x - x;  // NaN; an infinity raises invalid
    if (std::fabs(x) < 0x1p-27) return x;  // x - x^3/6 rounds to x (and keeps -0)
    const Reduced r = reduce(x);
    switch (r.quadrant) {
    case 0: return sin_kernel(r.hi, r.lo);
    case 1: return cos_kernel(r.hi, r.lo);
    case 2: return -sin_kernel(r.hi, r.lo);
    default: return -cos_kernel(r.hi, r.lo);
    }
}

double cos(double x) {
    if (!std::isfinite(x)) return x - x;
    const Reduced r = reduce(x);
    switch (r.quadrant) {
    case 0: return cos_kernel(r.hi, r.lo);
    case 1: return -sin_kernel(r.hi, r.lo);
    case 2: return -cos_kernel(r.hi, r.lo);
    default: return sin_kernel(r.hi, r.lo);
    }
}

void sin_cos(double x, double& s, double& c) {
    if (!std::isfinite(x)) {
        s = c = x - x;
        return;
    }
    if (std::fabs(x) < 0x1p-27) {
        s = x;
        c = cos(x);
        return;
    }
    const Reduced r = reduce(x);
    const double sk = sin_kernel(r.hi, r.lo), ck = cos_kernel(r.hi, r.lo);
    switch (r.quadrant) {
    case 0: s = sk, c = ck; break;
    case 1: s = ck, c = -sk; break;
    case 2: s = -sk, c = -ck; break;
    default: s = -ck, c = sk; break;
    }
}

double exp(double x) { return exp_full(x, 0.0); }

double log(double x) {
    if (x != x) return x + x;
    if (x < 0) return (x - x) / (x - x);  // invalid
    if (x == 0) return -1.0 / std::fabs(x);  // -inf, a division by zero
    if (x == std::numeric_limits<double>::infinity()) return x;
    const DD l = log_dd(x);
    return l.hi + l.lo;
}

double pow(double x, double y) {
    if (y == 0 || x == 1) return 1.0;
    if (x != x || y != y) return x + y;
    const double ay = std::fabs(y), ax = std::fabs(x);
    if (ay == std::numeric_limits<double>::infinity()) {
        if (ax == 1) return 1.0;
        return (ax < 1) == (y < 0) ? ay : 0.0;
    }
    const bool odd = is_odd_integer(y);
    if (ax == std::numeric_limits<double>::infinity()) {
        const double mag = y < 0 ? 0.0 : ax;
        return x < 0 && odd ? -mag : mag;
    }
    if (x == 0) {
        if (y < 0) return odd ? 1.0 / x : 1.0 / ax;  // division by zero
        return odd ? x : 0.0;
    }
    double sign = 1.0;
    if (x < 0) {
        if (!is_integer(y)) return (x - x) / (x - x);  // invalid
        if (odd) sign = -1.0;
    }
    const DD l = log_dd(ax);
    // y log|x| in double-double; a y beyond 2^900 is brought down first so
    // that its split cannot overflow (the product is then far out of range
    // unless log|x| is tiny, and tiny means 2^-52 at least).
    const double ys = ay > 0x1p900 ? y * 0x1p-100 : y;
    const double back = ay > 0x1p900 ? 0x1p100 : 1.0;
    const double rough = ys * l.hi;
    if (rough > 1420 / back) return overflow(sign);
    if (rough < -1491 / back) return underflow(sign);
    const DD p = two_prod(ys, l.hi);
    const DD z = fast_two_sum(p.hi * back, (p.lo + ys * l.lo) * back);
    return sign * exp_full(z.hi, z.lo);
}

double atan(double x) {
    if (x != x) return x + x;
    const double ax = std::fabs(x);
    if (ax < 0x1p-27) return x;  // x - x^3/3 rounds to x (and keeps -0)
    DD a;
    if (ax <= 1) {
        a = atan_dd(ax, 0.0);
    } else if (ax > 0x1p60) {
        a = {t::half_pi[0], t::half_pi[1] - 1 / ax};
    } else {
        a = atan_ratio(ax, 1.0);
    }
    const double v = a.hi + a.lo;
    return x < 0 ? -v : v;
}

double atan2(double y, double x) {
    if (x != x || y != y) return x + y;
    // The infinities and zeros by the usual rules.
    const bool yneg = std::signbit(y), xneg = std::signbit(x);
    double ay = std::fabs(y), ax = std::fabs(x);
    const double inf = std::numeric_limits<double>::infinity();
    DD a;
    if (ay == inf || ax == inf) {
        if (ay == inf && ax == inf) a = {t::half_pi[0] * 0.5, t::half_pi[1] * 0.5};  // pi/4
        else if (ay == inf) a = {t::half_pi[0], t::half_pi[1]};
        else a = {0.0, 0.0};
    } else if (ay == 0) {
        a = {0.0, 0.0};
    } else if (ax == 0) {
        a = {t::half_pi[0], t::half_pi[1]};
    } else {
        scale_pair(ax, ay);
        a = atan_ratio(ay, ax);
    }
    if (xneg) {
        // pi - a.
        const DD s = two_sum(t::pi[0], -a.hi);
        a = fast_two_sum(s.hi, s.lo + (t::pi[1] - a.lo));
    }
    const double v = a.hi + a.lo;
    return yneg ? -v : v;
}

double hypot(double x, double y) {
    const double inf = std::numeric_limits<double>::infinity();
    double ax = std::fabs(x), ay = std::fabs(y);
    if (ax == inf || ay == inf) return inf;
    if (ax != ax || ay != ay) return ax + ay;
    if (ax < ay) std::swap(ax, ay);
    if (ay == 0) return ax;
    if (ay < ax * 0x1p-60) return ax + ay;  // the sum rounds to ax
    double back = 1.0;
    if (ax > 0x1p500) {
        ax *= 0x1p-600, ay *= 0x1p-600, back = 0x1p600;
    } else if (ay < 0x1p-500) {
        ax *= 0x1p600, ay *= 0x1p600, back = 0x1p-600;
    }
    // S = ax^2 + ay^2 exactly enough, then sqrt(S) corrected once.
    const DD xx = two_square(ax), yy = two_square(ay);
    const DD s = two_sum(xx.hi, yy.hi);
    const double slo = s.lo + xx.lo + yy.lo;
    const DD S = fast_two_sum(s.hi, slo);
    const double r = std::sqrt(S.hi);
    const DD rr = two_square(r);
    const double corr = (((S.hi - rr.hi) - rr.lo) + S.lo) / (2 * r);
    return (r + corr) * back;
}

double log_factorial(int n) {
    double p = 1;
    for (int k = 2; k <= n; ++k) p *= k;
    return log(p);
}

// ---- float: in double, to about 2^-52, rounded once ---------------------

namespace {

}  // namespace

float log(float x) { return float(log(double(x))); }
float pow(float x, float y) { return float(pow(double(x), double(y))); }
float atan(float x) { return float(atan(double(x))); }
float atan2(float y, float x) { return float(atan2(double(y), double(x))); }
float hypot(float x, float y) { return float(hypot(double(x), double(y))); }

std::complex<double> exp(std::complex<double> z) {
    double s = 0, c = 0;
    sin_cos(z.imag(), s, c);
    const double m = exp(z.real());
    return {m * c, m * s};
}

double abs(std::complex<double> z) { return hypot(z.real(), z.imag()); }
double arg(std::complex<double> z) { return atan2(z.imag(), z.real()); }

std::complex<double> integer_power(std::complex<double> z, int n) {
    unsigned k = n < 0 ? 0u - unsigned(n) : unsigned(n);
    std::complex<double> result = 1.0, base = z;
    while (k != 0) {
        if (k & 1) result *= base;
        k >>= 1;
        if (k != 0) base *= base;
    }
    return n < 0 ? quotient(std::complex<double>(1.0), result) : result;
}

std::complex<double> quotient(std::complex<double> x, std::complex<double> y) {
    const double a = x.real(), b = x.imag(), c = y.real(), d = y.imag();
    if (c == 0 && d == 0) return {a / c, b / c};
    if (std::fabs(c) >= std::fabs(d)) {
        const double r = d / c, den = c + d * r;
        return {(a + b * r) / den, (b - a * r) / den};
    }
    const double r = c / d, den = c * r + d;
    return {(a * r + b) / den, (b * r - a) / den};
}

std::complex<float> quotient(std::complex<float> a, std::complex<float> b) {
    const std::complex<double> q = quotient(std::complex<double>(a), std::complex<double>(b));
    return {float(q.real()), float(q.imag())};
}

}  // namespace looplab::numerics
