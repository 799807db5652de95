// The loop's true step responses, beside the square-wave method's.
//
// The method sums a few harmonics; a student who reads overshoot and
// settling time off its curve wants to see how far it is from the loop's
// real response.  That is found here by a way of its own, in double: the
// loop is simulated in time.  The open loop G = R F (without the delay) and
// the path of the step into the output are put in state form, each stepped
// exactly by its matrix exponential with the input taken linear over a step;
// the delay is a buffer of the output on a grid whose step divides it, so
// the output's jumps (an ideal derivative's kick, carried on by the delay)
// fall on grid points and are kept as left and right values.
#pragma once

#include <span>
#include <vector>

#include "transient_shared/final_values.h"

namespace looplab::transient_shared {

// The two responses of a loop at the times asked for.  The loop is
// loop.A, B, KY, TAU under R = K0/s + K1 + K2*s (the K2 term through
// 1/(1 + lag*s) when lag != 0; R = K1 + K2*s when K0 = 0), the disturbance
// entering through KV*BV/AV*e^(-TAUV s) at the object's output.  The setpoint
// goes in through R (PID), through K0/s + K1 (control_law::kPI_D: the
// derivative acts on the output only) or K0/s (control_law::kI_PD), whatever
// K0.  All gains 0: the open object, setpoint and disturbance each through
// its own channel.
struct ExactResponses {
    // False when the loop has no response that is a function of time: an
    // object or a loop with more zeros than poles (its response holds
    // impulses), or one whose output cannot be solved for (1 + R F = 0 at
    // infinite frequency without delay).
    bool defined = false;
    std::vector<double> setpoint, disturbance;  // at times[i]; right values at a jump
};
// times: non-negative, in any order; heights: the steps' heights.  A
// response that runs away is held at +-kExactLimit from where it passes it.
ExactResponses exact_responses(const Loop& loop, std::span<const double> times, double setpoint_height,
                               double disturbance_height);

inline constexpr double kExactLimit = 1e30;

// What a student reads off a step response y(t) sampled at ascending times:
// the overshoot past the final value in per cent of it, and the settling
// time into +-5 % of `band_base` around the final value.  has_*: false where
// the figure does not exist (no final value to overshoot, or the curve is
// outside the band at its last time: it does not settle within the times).
struct StepFigures {
    bool has_overshoot = false, has_settling = false;
    double overshoot = 0;  // per cent, >= 0
    double settling = 0;   // the time from which the curve stays within the band
};
// final: the value the response settles to (unbounded: none); band_base:
// the base of the band (|final| for a setpoint response, the largest |y| of
// the exact disturbance response).  The time of settling is where the curve,
// taken straight between its samples, last enters the band.
StepFigures step_figures(std::span<const double> times, std::span<const double> y, Limit final, double band_base);

// The largest |a[i] - b[i]| in per cent of base (base > 0).
double largest_difference(std::span<const double> a, std::span<const double> b, double base);

}  // namespace looplab::transient_shared
