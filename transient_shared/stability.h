// Whether the loop the square-wave method is summed over really settles.
//
// The method adds up the closed loop's frequency response at a few
// harmonics; for an unstable loop that sum is still a smooth, settling
// curve, while the real loop runs away.  So each run is judged on its own,
// from the characteristic equation 1 + R(s)F(s) = 0 with the delay exact,
// in double whatever the run's own number type.
#pragma once

#include <vector>

#include "transient_shared/final_values.h"

namespace looplab::transient_shared {

enum class Stability {
    kStable,
    kUnstable,
    kUndecided,  // the count could not be made (numbers beyond double's reach); the programs say so
};

// The closed loop of loop.A, B, KY, TAU under R = K0/s + K1 + K2*s (the K2
// term through 1/(1 + lag*s) when lag != 0; all gains 0: the object alone),
// as D(s) + N(s)e^(-TAU s) = 0 with D = A times the controller's
// denominator.  Without delay the polynomial's roots decide; with delay the
// roots to the right are counted from the change of the equation's argument
// along the imaginary axis itself, in closed form between the frequencies
// where |N| = |D|, so that neither a high gain nor a long delay needs more
// work.  A closed-loop root on the axis counts as unstable: such a loop
// never settles either.  An open loop that keeps a gain of 1 or more at
// infinite frequency with a delay has roots without end on the right:
// unstable.
Stability closed_loop_stability(const Loop& loop);

// A root of p (free term first) with a positive real part: an object whose
// own step response runs away.  Roots on the axis (an integrator) are not.
bool has_right_half_plane_root(const std::vector<double>& p);

// A pole of the disturbance channel's own AV in the right half-plane that
// neither the loop (a root of A as well) nor BV takes out: the disturbance
// response then runs away however well the loop itself settles.
bool disturbance_runs_away(const Loop& loop);

}  // namespace looplab::transient_shared
