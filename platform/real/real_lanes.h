// Four Reals computed side by side: the same formula at four points at
// once, for the frequency responses, whose points do not depend on each
// other.  Four lanes rather than one give the processor four independent
// chains of roundings to overlap, and each instruction works on two of them.
//
// Each operation is Real's own on every lane: done in double and rounded to
// 40 bits on the bits exactly as round_to_real rounds (a result below the
// range to 0).  What the lanes do not do is report.  A lane whose result
// reaches 2^126 (an overflow, or one of the few Reals next to the largest),
// that divides by zero or whose exponential overflows becomes a quiet NaN
// instead, which every later operation carries on, raising no flag.  So one
// test at the end tells which lanes must be computed again by Real itself,
// whose faults then come out as they always have; a lane that is not NaN at
// the end met none of them on the way and holds the value Real computes, bit
// for bit.
#pragma once

#include <cmath>
#include <cstdint>

#include "numerics/elementary.h"
#include "platform/real/real.h"

namespace looplab::real {

class RealLanes {
public:
    static constexpr int kCount = 4;

    RealLanes() = default;
    explicit RealLanes(Real x) : v_{{x.value(), x.value()}, {x.value(), x.value()}} {}
    RealLanes(Real a, Real b, Real c, Real d) : v_{{a.value(), b.value()}, {c.value(), d.value()}} {}

    // Whether lane i (0 .. kCount - 1) must be computed again by Real.
    bool failed(int i) const { return at(i) != at(i); }
    // Lane i's value, where it has not failed.
    Real lane(int i) const { return Real(at(i), Real::Exact{}); }

    RealLanes operator-() const {
        return each([](Double2 x) { return -x + 0.0; });
    }
    friend RealLanes operator+(RealLanes a, RealLanes b) {
        return rounded(a.each(b, [](Double2 x, Double2 y) { return x + y; }));
    }
    friend RealLanes operator-(RealLanes a, RealLanes b) {
        return rounded(a.each(b, [](Double2 x, Double2 y) { return x - y; }));
    }
    friend RealLanes operator*(RealLanes a, RealLanes b) {
        return rounded(a.each(b, [](Double2 x, Double2 y) { return x * y; }));
    }
    friend RealLanes operator/(RealLanes a, RealLanes b) {
        return a.each(b, [](Double2 x, Double2 y) {
            // A zero divisor is replaced by 1, so that the division raises
            // no flag, and its lane made NaN.
            const Bits2 zero = Bits2(y == Double2{0.0, 0.0});
            const Double2 divisor = Double2((Bits2(y) & ~zero) | (zero & Bits2(Double2{1.0, 1.0})));
            return Double2(Bits2(rounded(x / divisor)) | (zero & kQuietNaN));
        });
    }

    // Real's exp, sin_cos, sqrt and arctan on each lane: the double
    // functions of the same arguments, rounded the same way.
    friend RealLanes exp(RealLanes x) {
        // Beyond 89 Real's exp reports an overflow without computing it.
        return rounded(x.each_lane([](double xi) { return std::islessequal(xi, 89.0) ? numerics::exp(xi) : nan(); }));
    }
    friend void sin_cos(RealLanes x, RealLanes& s, RealLanes& c) {
        for (int i = 0; i < kCount; ++i) {
            const double xi = x.at(i);
            double si = xi, ci = xi;
            if (xi == xi) numerics::sin_cos(xi, si, ci);
            s.v_[i / 2][i % 2] = si;
            c.v_[i / 2][i % 2] = ci;
        }
        s = rounded(s);
        c = rounded(c);
    }

    friend RealLanes sqrt(RealLanes x) {
        // A negative argument is Real's invalid operation.
        return rounded(x.each_lane([](double xi) { return std::isless(xi, 0.0) ? nan() : std::sqrt(xi); }));
    }
    friend RealLanes arctan(RealLanes x) {
        return rounded(x.each_lane([](double xi) { return xi == xi ? numerics::atan(xi) : xi; }));
    }

private:
    using Double2 = detail::Double2;
    using Bits2 = detail::Bits2;
    static constexpr Bits2 kQuietNaN = {0x7FF8000000000000u, 0x7FF8000000000000u};
    static constexpr Bits2 kExponent = {0x7FF0000000000000u, 0x7FF0000000000000u};

    double at(int i) const { return v_[i / 2][i % 2]; }
    static double nan() { return Double2(kQuietNaN)[0]; }
    template <class F>
    RealLanes each_lane(F f) const {
        RealLanes r;
        for (int i = 0; i < kCount; ++i) r.v_[i / 2][i % 2] = f(at(i));
        return r;
    }

    template <class F>
    RealLanes each(F f) const {
        RealLanes r;
        r.v_[0] = f(v_[0]);
        r.v_[1] = f(v_[1]);
        return r;
    }
    template <class F>
    RealLanes each(RealLanes b, F f) const {
        RealLanes r;
        r.v_[0] = f(v_[0], b.v_[0]);
        r.v_[1] = f(v_[1], b.v_[1]);
        return r;
    }

    // Two lanes rounded as round_to_real rounds them: to 40 bits, a result
    // below 2^-128 to 0 (-0 too), and NaN for one from 2^126 up (the few
    // Reals there are left to Real).  The tests are on the rounded value's
    // binade, which is never NaN: a NaN's is +inf (the lanes' NaNs, with
    // their 13 lowest bits clear, round to themselves), so they raise no
    // flag and a NaN stays NaN.
    static Double2 rounded(Double2 x) {
        const Bits2 r = detail::round_bits(Bits2(x));
        const Double2 binade = Double2(r & kExponent);
        // Each comparison taken to bits at once: combined as comparisons,
        // the compiler rebuilds the masks lane by lane.
        const Bits2 huge = Bits2(binade >= Double2{0x1p126, 0x1p126});
        const Bits2 tiny = Bits2(binade < Double2{0x1p-128, 0x1p-128});
        return Double2((r & ~tiny) | (huge & kQuietNaN));
    }
    static RealLanes rounded(RealLanes x) {
        return x.each([](Double2 v) { return rounded(v); });
    }

    Double2 v_[2] = {{0.0, 0.0}, {0.0, 0.0}};
};

}  // namespace looplab::real
