// The object, the calculation parameters and the frequency response of the
// two frequency programs, and the evaluation of W(s) on the ray
// s = -m*w + j*w.
//
// Arrays of the response are indexed 1..PointCount, as the programs number
// their points; element 0 is unused.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "control_loop/loop.h"
#include "graph_shared/complex.h"
#include "graph_shared/form.h"
#include "platform/real/real.h"

namespace looplab::freq {

using looplab::graph_shared::Complex;
using looplab::real::Real;

inline constexpr int kCoefficients = int(control_loop::kCoefficients);
using Coefficients = std::array<Real, kCoefficients>;

// W(s) = K * B(s) / A(s) * e^(-TAU s); b[k] and a[k] multiply s^k.
using TransferFunction = control_loop::TransferFunction<Real>;

struct CalculationParameters {
    Real OscillationDegree;  // m
    Real StartFrequency;     // fo
    int16_t PointCount = 15; // n
    Real FrequencyStep;      // h
};

inline constexpr int kMaxPoints = 100;
inline constexpr int kMinPoints = 1;
using PointArray = std::array<Real, kMaxPoints + 1>;
using PointFlags = std::array<bool, kMaxPoints + 1>;

struct FrequencyResponse {
    PointArray Omega{}, ReExt{}, ImExt{}, Amplitude{}, PhaseDeg{}, ReOrd{}, ImOrd{};
    // False where the point has no value: W divides by zero there (the ray
    // passes through a root of A) or leaves the Real range; the table marks
    // it and the graph leaves it out.  The phase exists wherever W does.
    PointFlags ExtDefined{}, AmplitudeDefined{}, OrdDefined{};
    int CurveCount = 1;
    std::array<uint8_t, 2> CurvePoints{};
};

// The object at start: 1.5 / (s^3 + 3s^2 + 3s + 1), the coefficients above
// the degrees all 1.
TransferFunction DefaultObject();
// m = 0.15 for afc_m (afc_a starts from m = 0), fo = 0, n = 15, h = 0.1.
CalculationParameters DefaultParameters(Real oscillation_degree);

// The form's view of the object.
looplab::graph_shared::TransferFunctionRef FormRef(TransferFunction& tf);

// W at s (Horner from the highest coefficient, then the gain, the division
// by A and the delay factor).  False, with W left as it was, where the
// value does not exist: a zero divisor or a step beyond the Real range.
bool EvaluateTransferFunction(const TransferFunction& tf, Complex s, Complex& W);

// The modulus of re + j im: sqrt(im^2 + re^2) in Real, or formed in double
// and rounded once where the squares leave the range or read 0.  False,
// with a left undefined, where the modulus itself is beyond the range.
bool Modulus(Real re, Real im, Real& a);

// Phase in degrees of re + j im, in -270..+90: arctan(im/re), less 180
// degrees for re < 0; +-90 by the sign of im where re = 0 (-90 for 0/0).
Real PhaseDegrees(Real re, Real im);

// afc_m: an object with a pole at s = 0 (A[0] = 0) does not start its grid
// there: fo = 0 becomes 0.01, in the stored parameter.
void ApplyStartFrequencyRule(const TransferFunction& tf, CalculationParameters& p);

// Omega, ReExt and ImExt at 1..PointCount, on the grid fo, fo + h, ... built
// by repeated addition, from fo as it is (afc_a has no start-frequency rule).
void ComputeResponse(const TransferFunction& tf, const CalculationParameters& p, FrequencyResponse& r);
// The same after the start-frequency rule, and Amplitude and PhaseDeg at
// those points.
void ComputeExtendedResponse(const TransferFunction& tf, CalculationParameters& p,
                             FrequencyResponse& r);
// The extended response's arithmetic in double, without checks and without
// rounding to Real: the floor its benchmark measures it against.  The sum of
// the amplitudes and phases, so that nothing of it can be left out.
double ExtendedResponseFloor(const TransferFunction& tf, const CalculationParameters& p);
// ReOrd and ImOrd: W(jw) on the same grid.
void ComputeOrdinaryResponse(const TransferFunction& tf, const CalculationParameters& p,
                             FrequencyResponse& r);

// The points 1..count of an array as a span from element 1.
inline std::span<const Real> Points(const PointArray& a, int count) {
    return std::span<const Real>(a).subspan(1, std::size_t(count));
}
inline std::span<const bool> Flags(const PointFlags& a, int count) {
    return std::span<const bool>(a).subspan(1, std::size_t(count));
}

}  // namespace looplab::freq
