/*
 * Holds the out-of-line half of Real: the checked rounding, the 6-byte image in both directions
 * and the mathematical functions. A function computes in double and hands the result to
 * round_to_real, which leaves values near the ends of the range to round_to_real_rare here.
 * Arguments outside a function's domain are tested before the double function runs. When
 * report_fault returns, the faulted operation yields zero.
 */
#include "platform/real/real.h"

#include <cmath>

#include "numerics/elementary.h"


namespace looplab::real {

namespace {

// The exponent range of the format: values are f * 2^e with 0.5 <= f < 1
// and -127 <= e <= 127 (exponent byte e + 128, 1..255).
constexpr int kMinExp = -127;
constexpr int kMaxExp = 127;
constexpr int kBits = 40;

// Rounds a finite double to 40 significant bits; no range check.
double round40(double x) {
    if (x == 0.0) return 0.0;
    int e = 0;
    std::frexp(x, &e);
    // Scales x to 2^39 <= |x| < 2^40, so that rounding to an integer keeps 40 bits: 1 + 2^-40
    // becomes 2^39 + 0.5, a tie, and goes back to 1.
    return std::ldexp(std::nearbyint(std::ldexp(x, kBits - e)), e - kBits);
}

const double kMax = std::ldexp(double((uint64_t(1) << kBits) - 1), kMaxExp - kBits);
const double kMinPositive = std::ldexp(1.0, kMinExp - 1);

}  // namespace

// The checked way of round_to_real (real.h).
Real round_to_real_rare(double x) {
    // NaN goes first: it compares false with both limits below and would end up stored in a Real.
    if (std::isnan(x)) {
        report_fault(kInvalidOperation);
        return Real();
    }
    const double r = std::isinf(x) ? x : round40(x);
    // Tested after rounding, so a double slightly above kMax that rounds down onto it is still
    // accepted.
    if (std::fabs(r) > kMax) {
        report_fault(kOverflow);
        return Real();
    }
    if (std::fabs(r) < kMinPositive) return Real();  // underflow (and -0) is 0
    // Exact skips the rounding; Real(double) would lead back here without end for values at the
    // range's edges.
    return Real(r, Real::Exact{});
}


Real Real::max() { return Real(kMax, Exact{}); }
Real Real::min_positive() { return Real(kMinPositive, Exact{}); }

Image Real::image() const {
    Image out{};
    if (v_ == 0.0) return out;
    int e = 0;
    const double f = std::frexp(std::fabs(v_), &e);  // 0.5 <= f < 1
    // 40 bits with the hidden 1 on top; the hidden bit's place carries the sign.
    uint64_t m = uint64_t(std::ldexp(f, kBits));
    m &= (uint64_t(1) << (kBits - 1)) - 1;
    if (v_ < 0) m |= uint64_t(1) << (kBits - 1);
    // For -2.5, f = 0.625 and e = 2: byte 0 is 130 (0x82), and byte 5 is 0x20 plus the sign bit,
    // 0xA0.
    out[0] = uint8_t(e + 128);
    for (int i = 1; i <= 5; ++i) {
        out[i] = uint8_t(m & 0xFF);
        m >>= 8;
    }
    return out;
}

Real Real::from_image(const Image& bytes) {
    if (bytes[0] == 0) return Real();
    uint64_t m = 0;
    for (int i = 5; i >= 1; --i) m = (m << 8) | bytes[i];
    // Read before the hidden 1 overwrites the same bit.
    const bool negative = (m >> (kBits - 1)) & 1;
    m |= uint64_t(1) << (kBits - 1);  // the hidden 1
    const double v = std::ldexp(double(m), int(bytes[0]) - 128 - kBits);
    return Real(negative ? -v : v, Exact{});
}

// Adding 0.0 turns -0.0 into +0.0, so that negating zero leaves no sign behind.
Real Real::operator-() const { return Real(-v_ + 0.0, Exact{}); }
Real& Real::operator+=(Real b) { return *this = *this + b; }
Real& Real::operator-=(Real b) { return *this = *this - b; }
Real& Real::operator*=(Real b) { return *this = *this * b; }
Real& Real::operator/=(Real b) { return *this = *this / b; }

Real abs(Real x) { return x < Real() ? -x : x; }

Real sqrt(Real x) {
    if (x.value() < 0) {
        report_fault(kInvalidOperation);
        return Real();
    }
    return round_to_real(std::sqrt(x.value()));
}

Real sin(Real x) { return round_to_real(numerics::sin(x.value())); }
Real cos(Real x) { return round_to_real(numerics::cos(x.value())); }
void sin_cos(Real x, Real& s, Real& c) {
    double sd = 0, cd = 0;
    numerics::sin_cos(x.value(), sd, cd);
    s = round_to_real(sd);
    c = round_to_real(cd);
}
Real arctan(Real x) { return round_to_real(numerics::atan(x.value())); }

Real exp(Real x) {
    // Checked before the double exp, which would overflow (and trap) itself.
    if (x.value() > 89.0) {
        report_fault(kOverflow);
        return Real();
    }
    // Arguments between about 88.03 and 89 still overflow a Real, though not a double; the
    // rounding reports those.
    return round_to_real(numerics::exp(x.value()));
}

Real ln(Real x) {
    if (x.value() <= 0) {
        report_fault(kInvalidOperation);
        return Real();
    }
    return round_to_real(numerics::log(x.value()));
}

// Each product is rounded. With n = 0 the loop is skipped and the result is 1, even for x = 0; a
// zero x with negative n ends in the division-by-zero fault.
Real power(Real x, int n) {
    Real p = 1;
    for (int i = 0; i < (n < 0 ? -n : n); ++i) p = p * x;
    return n < 0 ? Real(1) / p : p;
}

// Goes through the rounding constructor because trunc(-0.5) is -0.0, which must become plain zero.
Real int_part(Real x) { return Real(std::trunc(x.value())); }
Real frac(Real x) { return x - int_part(x); }

namespace {
int32_t to_int32(double r) {
    // Must precede the cast, since converting an out-of-range double to int32_t is undefined.
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) {
        report_fault(kInvalidOperation);
        return 0;
    }
    return int32_t(r);
}
}  // namespace

int32_t round(Real x) { return to_int32(std::round(x.value())); }
int32_t trunc(Real x) { return to_int32(std::trunc(x.value())); }

}  // namespace looplab::real
