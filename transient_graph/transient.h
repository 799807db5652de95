// One transient run of the closed loop by Akulshin's method, in Real: the
// square-wave method of transient_shared, with trans_gr's time step (the
// recommended one rounded to two digits) and its progress lines.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "control_loop/loop.h"
#include "platform/real/real.h"

namespace looplab::transient_graph {

using looplab::real::Real;

inline constexpr int kMaxPoints = 100;
inline constexpr int kCapacity = 30;  // coefficients of a polynomial, one degree above the form's 6 and more

using Coefficients = std::array<Real, kCapacity>;  // c[k] multiplies s^k
using Points = std::array<Real, kMaxPoints>;       // point i (1..np) in element i - 1

// A channel of a run: the suite's record in the room a run's polynomials need.
using Channel = control_loop::TransferFunction<Real, std::size_t(kCapacity)>;

// What a run takes, by value.  W = K*B/A*e^(-TAU s) on the setpoint channel
// (object), Wv on the disturbance channel, the controller's settings
// (K0 + K1 s + K2 s^2)/s, or K1 + K2 s when K0 = 0, at its working frequency.
struct TransientInputs {
    int16_t np = 0;
    Channel object, disturbance;
    control_loop::ControllerSettings<Real> settings;
    Real d1, d2;
};

// Where a run tells its progress: the two lines of the time step and the
// point counter.
struct TransientOutput {
    virtual void Line(std::string_view cp866) = 0;
    virtual void Counter(int point) = 0;

protected:
    ~TransientOutput() = default;
};

// Why a run cannot be made.
struct TransientProblem {
    enum Kind {
        kNone,
        kPoints,     // np outside 1..100
        kFrequency,  // wp <= 0
        kPole,       // harmonic omega lies on a pole on the imaginary axis
        kRange,      // the numbers leave the Real range on the way
    } kind = kNone;
    Real omega;  // the harmonic of kPole
};

// A response without a final value (it grows without end) is not computed:
// its points are 0 and its flag is set.  Hv is not written at all in the
// open loop (K0 = K1 = K2 = 0), where only Hz is the object's step response.
// A run that cannot be made says why in problem; Hz, Hv and DT are then no
// results.
struct TransientFinals {
    bool hz_unbounded = false;
    bool hv_unbounded = false;
    bool hv_written = true;
    TransientProblem problem;
};

// x rounded to two significant digits; x > 0.
Real RoundToTwoDigits(Real x);

// Checks the run and fills Hz[1..np], Hv[1..np] and DT in one pass: np
// outside 1..100 and wp <= 0 are refused before anything is written, a
// harmonic on a pole and numbers beyond the Real range (caught, never the
// end of the program) on the way.
TransientFinals ComputeTransient(const TransientInputs& in, Points& Hz, Points& Hv, Real& DT,
                                 TransientOutput& out);

}  // namespace looplab::transient_graph
