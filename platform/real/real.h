// Real: the 6-byte real of the graphical calculators.
//
// A Real always holds a value that the 6-byte format can store exactly:
// sign, 39 fraction bits behind a hidden 1, an exponent byte biased by 129
// (exponent byte 0 means zero).  Each operation is done in double and the
// result rounded to nearest (ties to even) at 40 significant bits, so the
// printed digits and the faults follow from the narrow type, not from double:
// - a result above the largest Real ends the program with run-time error 205,
// - a division by zero with run-time error 200,
// - an invalid operation (sqrt or ln out of domain, a conversion to an
//   integer out of range) with run-time error 207,
// - a result below the smallest Real becomes 0.
// A dos::FaultGuard (platform/dos/numeric_fault.h) turns those ends into a
// flag for code that must survive them (the frequency-response evaluation
// shows such a point as undefined).
#pragma once

#include <array>
#include <bit>
#include <compare>
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos/column.h"
#include "platform/dos/exit_status.h"
#include "platform/dos/numeric_fault.h"

namespace looplab::real {

// Run-time error codes of the numeric faults.
inline constexpr int kDivisionByZero = dos::kDivisionByZero;
inline constexpr int kOverflow = dos::kFloatOverflow;
inline constexpr int kInvalidOperation = dos::kInvalidOperation;

using Image = std::array<uint8_t, 6>;

class Real {
public:
    constexpr Real() = default;
    // Nearest Real to x; beyond the range: run-time error 205 (207 for NaN).
    inline Real(double x);  // NOLINT: implicit, so that literals read as in the programs
    template <std::integral I>
    Real(I x) : Real(double(x)) {}  // NOLINT

    double value() const { return v_; }
    explicit operator double() const { return v_; }

    // The 6-byte image: byte 0 exponent, bytes 1..5 the fraction from its
    // least significant byte up, the top bit of byte 5 the sign.
    Image image() const;
    static Real from_image(const Image& bytes);

    static Real max();           // (2 - 2^-39) * 2^126, about 1.7e38
    static Real min_positive();  // 2^-128, about 2.9e-39

    Real operator-() const;
    Real& operator+=(Real b);
    Real& operator-=(Real b);
    Real& operator*=(Real b);
    Real& operator/=(Real b);

    friend bool operator==(Real a, Real b) { return a.v_ == b.v_; }
    friend auto operator<=>(Real a, Real b) { return a.v_ <=> b.v_; }

private:
    friend Real round_to_real(double x);
    friend Real round_to_real_rare(double x);
    friend class RealLanes;  // rounds as round_to_real does, four at a time
    struct Exact {};
    constexpr Real(double x, Exact) : v_(x) {}
    double v_ = 0.0;
};

// Every fault of an operation goes to the platform's report_fault: into the
// innermost FaultGuard, or the program-ending run-time error.
using dos::report_fault;

// The nearest Real to x (the rounding every operation applies): to nearest,
// ties to even, at 40 significant bits.  Inline, since the transient and
// frequency runs spend most of their time here: a value well inside the
// range is rounded on its bits (the 13 lowest of a double's 53 dropped, a
// carry moving into the exponent); zero, the edges of the range, NaN and
// infinities take the checked way, zero apart.  The bits are rounded in the
// floating-point register that holds the value, as two 64-bit integer
// lanes: a round trip through an integer register costs more time than the
// rounding itself, and the chains of Horner's scheme wait for each result.
// Only the range test, which nothing waits for, reads the bits there.
Real round_to_real_rare(double x);
namespace detail {
using Double2 = double __attribute__((vector_size(16)));
using Bits2 = uint64_t __attribute__((vector_size(16)));
// The bits of two doubles rounded to 40 significant bits, to nearest, ties
// to even, for values with a normal exponent.
inline Bits2 round_bits(Bits2 bits) { return (bits + (((bits >> 13) & 1) + 0xFFF)) & ~uint64_t(0x1FFF); }
}  // namespace detail
inline Real round_to_real(double x) {
    const detail::Bits2 bits = detail::Bits2(detail::Double2{x, x});
    // 2^-128 <= |x| < 2^126: the biased exponent in 895..1148.
    if (((bits[0] >> 52) & 0x7FF) - 895u < 254u) [[likely]]
        return Real(detail::Double2(detail::round_bits(bits))[0], Real::Exact{});
    if ((bits[0] << 1) == 0) return Real();  // zero, as common as the range's edges are rare
    return round_to_real_rare(x);
}

inline Real::Real(double x) : v_(round_to_real(x).v_) {}

// Sums, products and quotients of two Reals are finite doubles, so double
// arithmetic never traps here; the range is checked on the rounded result.
inline Real operator+(Real a, Real b) { return round_to_real(a.value() + b.value()); }
inline Real operator-(Real a, Real b) { return round_to_real(a.value() - b.value()); }
inline Real operator*(Real a, Real b) { return round_to_real(a.value() * b.value()); }
inline Real operator/(Real a, Real b) {
    if (b.value() == 0.0) {
        report_fault(kDivisionByZero);
        return Real();
    }
    return round_to_real(a.value() / b.value());
}

Real abs(Real x);
Real sqrt(Real x);    // x < 0: error 207
Real sin(Real x);
Real cos(Real x);
// sin(x) and cos(x) at once, the same values as the two calls, in about
// the time of one.
void sin_cos(Real x, Real& s, Real& c);
Real arctan(Real x);
Real exp(Real x);     // overflow: error 205
Real ln(Real x);      // x <= 0: error 207
Real power(Real x, int n);  // x^n by repeated multiplication; n < 0 divides
Real int_part(Real x);      // toward zero
Real frac(Real x);
int32_t round(Real x);      // nearest, halves away from zero; beyond 32 bits: 207
int32_t trunc(Real x);      // toward zero; beyond 32 bits: 207

// Decimal forms.
// x:w:d - fixed point with d decimals (no point for d = 0), right-aligned in
// w columns, never cut.  At most 12 significant digits are taken from the
// value; the places beyond them are zeros, so a typed 123.456 reads back as
// typed.  Halves round away from zero.
std::string format_fixed(Real x, int width, int decimals);
// x:w - exponent form " d.ddddE+dd" (sign place blank for positives) with
// w - 7 decimals, at least 1 and at most 10, right-aligned in w columns.
std::string format_exp(Real x, int width);
// x - the default 17-column form, " 2.8000000000E+00".
std::string format_default(Real x);

// x with `decimals` decimals right-aligned in `width` columns by the rule:
// keeping the column it loses decimals, then takes the exponent form, then
// is stars; in full it is x:w:d, wider than w when it must be.
using dos::ColumnRule;
std::string format_in_column(Real x, int width, int decimals, ColumnRule rule);

// Decimal conversion of a whole text: error is 0 when the text is a number,
// otherwise the 1-based position of the first character that is not part of
// one (length + 1 when the text ends too early; "1.2.3" gives 4, "" gives 1).
// Leading blanks are skipped, nothing may follow the number.  A number beyond
// the Real range is refused at position 1; one below it reads as 0.
struct RealConversion {
    Real value;
    int error = 0;
};
RealConversion convert_real(std::string_view text);

// The same for a 16-bit signed integer: the error points at the digit that
// takes the value out of -32768..32767.
struct IntConversion {
    int16_t value = 0;
    int error = 0;
};
IntConversion convert_int16(std::string_view text);

}  // namespace looplab::real
