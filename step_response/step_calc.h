// Step response of W(s) = KY*B(s)/A(s)*exp(-TAU*s) to a step of amplitude
// X0, optionally from non-zero initial values, by partial fractions over the
// roots of the characteristic polynomial A(s).
#pragma once

#include <array>
#include <complex>
#include <cstdint>
#include <span>

#include "control_loop/loop.h"
#include "platform/dos/status.h"

namespace looplab::step_tf {

inline constexpr int32_t kCoefficients = 16;  // per polynomial
inline constexpr int32_t kMaxDegree = kCoefficients - 1;
inline constexpr int32_t kMaxPoints = 500;

using Coefficients = std::array<float, kCoefficients>;

// Everything the program keeps for one object and one calculation: the
// object as typed (the suite's record: M, b, N, a free term first, the gain
// K, typed as KY, and TAU), and what the calculation adds.
struct StepData : control_loop::TransferFunction<float, kCoefficients, int32_t> {
    // Initial values y(0), y'(0), ... y^(N-1)(0) and whether any were entered.
    Coefficients y0{};
    bool initial_values = false;

    // Calculation data.
    int32_t NT = 0;
    float T0 = 0, DT = 0, X0 = 0;

    // Working numerator B' (typed numerator plus the image of the initial
    // values) and its degree.
    int32_t M_work = 0;
    Coefficients b_work{};

    // Results.
    std::array<float, kCoefficients> root_re{}, root_im{};
    std::array<float, kCoefficients> residue_re{}, residue_im{};
    // How many of the found roots coincide with each one (1 = a simple root).
    std::array<int32_t, kCoefficients> multiplicity{};
    std::array<float, kMaxPoints> T{}, H{};
};

// Forms B' from the typed numerator, the initial values and KX = KY*X0:
// b'0 = b0, b'j = bj + Cj/KX for j = 1..N with Cj = sum_{i=j..N} ai*y(i-j).
// With initial values the working degree becomes N (or stays M when the
// typed numerator is longer, so no typed coefficient is dropped).
// KX must not be zero.
void form_working_numerator(StepData& d);

// Whether B' can be formed in single precision: KX = KY*X0 must be a normal
// float well inside the range, and every b'j (with the sums that form it)
// as well; otherwise forming it would overflow, which ends the program.
enum class NumeratorFit { Fits, GainTimesAmplitude, InitialValues };
NumeratorFit working_numerator_fits(const StepData& d);

// KX*B'(s)/D(s) for one root s, both polynomials evaluated by Horner's rule
// from the highest coefficient; d and b_work run free term first with n+1 and
// m+1 elements.
std::complex<float> pole_residue(std::complex<float> root, int32_t n, int32_t m,
                                 std::span<const float> d, std::span<const float> b_work,
                                 float kx);

// What step_response made of the data.
enum class StepStatus {
    Tabulated,           // roots, residues and the table T, H are filled
    RootsNotFound,       // the root search failed (StepResult::ier says how)
    RootSearchOverflow,  // the root search met a floating-point fault: a failed search
    Unreliable,          // the expansion does not reproduce the response at t = 0+
    OutOfRange,          // a value of the table, a residue or KX*b'0 exceeds a float
};

// The kind, the root finder's IER (non-zero only with RootsNotFound; the
// dialog shows it) and the line the student is told (CP866) of a refusal.
struct StepResult : dos::Status<StepStatus> {
    int32_t ier = 0;
    // The result of that kind, with its line.
    static StepResult of(StepStatus kind, int32_t ier = 0);
    bool operator==(const StepResult&) const = default;
};

// Roots, residues and the table T, H, in phases: the final value, the roots,
// the poles they make, the residues (single precision, or in double over the
// roots refined on A(s) in double), the check that the expansion reproduces
// the response's derivatives at t = 0+, and the table.  Nothing after a
// failed phase is computed: the table is left as it was.  Unreliable means
// roots closer than single precision can separate (yet not one multiple
// root), or roots the search got wrong; OutOfRange that a value of the table
// (an unstable object over a long span), a residue or KX*b'0 would exceed
// the range of a float.  Expects working_numerator_fits() and
// form_working_numerator() done, a0 != 0, aN != 0, 1 <= NT <= 500.
//
// Roots that coincide within what the single-precision coefficients can tell
// apart (a multiple root of A, such as 1/(s+1)^2) are taken as one pole of
// that multiplicity and expanded by the formula for multiple poles; their
// residue slots then hold the coefficients c1..cm of c_i/(s-p)^i in the order
// of the roots.  Every other root is a simple pole.
StepResult step_response(StepData& d);

}  // namespace looplab::step_tf
