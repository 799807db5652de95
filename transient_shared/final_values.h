// What the two transient programs share: the closed loop's transfer
// functions at s -> 0 (the values the responses settle to), exactly, and the
// open object's first point.
//
// Every transfer function of the loop is a ratio of power series in s (the
// delays and a real differentiator's lag expand too), so its value at s = 0
// is the ratio of the lowest non-zero terms: 0 when the numerator's comes
// later, unbounded when the denominator's does.  Formed in double from the
// programs' float or Real inputs, whose products of a few factors cannot
// overflow there; a limit beyond the caller's type counts as unbounded.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "control_law/control_law.h"
#include "control_loop/loop.h"
#include <vector>

namespace looplab::transient_shared {

// One limit: its value, or unbounded (the response grows without end).
struct Limit {
    double value = 0;
    bool unbounded = false;
};

// The loop, coefficients free term first (degree + 1 of each).  The control
// channel (object) F = K*b/a*e^(-TAU s), the disturbance channel W likewise,
// the controller R = K0/s + K1 + K2*s (the K2 term through the lag
// 1/(1 + lag*s) when lag != 0).
struct Loop {
    control_loop::Polynomials<double> object, disturbance;
    double K0 = 0, K1 = 0, K2 = 0;
    double lag = 0;
    // The setpoint's way into a loop with K0 != 0: 0 through R (PID),
    // control_law::kPI_D through K0 + K1*s only, control_law::kI_PD through K0
    // only.
    int setpoint_action = 0;
};

// setpoint: setpoint -> output; disturbance: disturbance -> output;
// error: setpoint -> control error.  With K0 = K1 = K2 = 0 only setpoint is
// formed, as the open object's F(0).  largest: the largest value of the
// caller's type.  relative_zero: a term that sums to no more than this part
// of the terms it was formed from counts as zero, as decimal inputs that
// cancel (K1*KY*b0 = -a0 typed as 3, 0.1 and -0.3) leave their rounding
// behind; 0 keeps every term that is not exactly zero.
struct Limits {
    Limit setpoint, disturbance, error;
};
Limits final_limits(const Loop& loop, double largest, double relative_zero = 0);

// The coefficients 0..degree of a float or Real array as doubles.
template <class T>
std::vector<double> coefficients(std::span<const T> c, int32_t degree) {
    std::vector<double> out;
    for (int32_t k = 0; k <= degree && std::size_t(k) < c.size(); ++k) out.push_back(double(c[std::size_t(k)]));
    return out;
}

// The formulas' loop of one of the suite's loops whose disturbance enters
// where the control does (trans_gr's): both channels are the object, and
// PI-D's and I-PD's setpoints take their own way in.
template <class Num, std::size_t Capacity, class Degree>
Loop loop_of(const control_loop::Loop<Num, Capacity, Degree>& l) {
    Loop L;
    const auto& w = l.object;
    L.object.a = coefficients<Num>(std::span<const Num>(w.a), int32_t(w.N));
    L.object.b = coefficients<Num>(std::span<const Num>(w.b), int32_t(w.M));
    L.object.K = double(w.K), L.object.TAU = double(w.TAU);
    L.disturbance = L.object;
    L.K0 = double(l.settings.K0), L.K1 = double(l.settings.K1), L.K2 = double(l.settings.K2);
    L.setpoint_action = l.law == control_law::kPI_D || l.law == control_law::kI_PD ? int(l.law) : 0;
    return L;
}

// The open object's response at t = 0, where the harmonic sum is no answer:
// a strictly proper object has not moved yet, a biproper one jumps to
// KY*bM/aN at once unless its delay holds the step back; an improper one
// keeps the computed value (nullopt).  The degrees are the ones the
// polynomials really have: a zero typed as the leading coefficient must not
// become the divisor.
template <class T>
std::optional<T> open_loop_first_point(std::span<const T> A, int32_t N, std::span<const T> B,
                                       int32_t M, T KY, T TAU) {
    int32_t n = N, m = M;
    while (n > 0 && A[std::size_t(n)] == T(0)) --n;
    while (m >= 0 && B[std::size_t(m)] == T(0)) --m;
    if (m < 0 || n > m) return T(0);
    if (n == m && A[std::size_t(n)] != T(0))
        return TAU > T(0) ? T(0) : T(KY * B[std::size_t(m)] / A[std::size_t(n)]);
    return std::nullopt;
}

}  // namespace looplab::transient_shared
