// Transient processes of one control loop from the frequency responses of its
// parts: the square-wave method of transient_shared in float, with trans_tx's
// talk to the user (the recommended step shown, the step read in between).
// Single precision throughout, as the tables are printed from it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "numerics/pi.h"
#include "platform/dos/status.h"
#include "transient_shared/square_wave.h"

namespace looplab::transient_text {

inline constexpr int32_t kMaxPoints = 100;           // result arrays
inline constexpr int32_t kNumeratorCapacity = 30;    // B, BV
inline constexpr int32_t kDenominatorCapacity = 35;  // A, AV
// The pi of the square-wave sums.
inline constexpr float kPi = float(numerics::kPiSevenDecimals);

// The routine's talk with the user, kept apart so the numbers can be tested
// without a console.
struct TransientExchange {
    // Shows the recommended step TR, reads the step DT (> 0) the user chooses
    // and announces the computation.
    virtual float ask_step(float TR) = 0;
    // One free-format line of text (CP866).
    virtual void say(std::string_view line) = 0;

protected:
    ~TransientExchange() = default;
};

// Values of the three processes at t -> infinity (the closed-loop transfer
// functions at s = 0).  An unbounded one leaves its column uncomputed (zeros):
// no number could stand for it.
struct FinalValues {
    float HY = 0, HB = 0, HE = 0;
    bool HY_unbounded = false, HB_unbounded = false, HE_unbounded = false;
};

// Why a run was not computed.  A harmonic k*FR/7 on a pole on the imaginary
// axis (of the object's control channel, the disturbance channel or the
// closed loop) is found before the step is asked; numbers beyond the float
// range anywhere in the run end it after.  HY, HB, HE are then not results.
enum class RefusalKind { None, ObjectPole, DisturbancePole, ClosedLoopPole, OutOfRange };
// The line is the dialog's to form (it writes the numbers in its own list
// format), so it stays empty here.
struct Refusal : dos::Status<RefusalKind> {
    using Kind = RefusalKind;
    using enum RefusalKind;
    int32_t harmonic = 0;  // k of the harmonic on the pole: 1, 3, ..., 31
    float omega = 0;       // its frequency k*FR/7
};

// The shared method's record with trans_tx's choices in it: its pi, its
// rounding and range, and its codes in the record's terms (controller_code 4
// (PI-D) and 5 (I-PD) change the setpoint action; differentiator_code 2 is
// the real differentiator, needing K1 != 0, any other value the ideal one).
// The caller fills in the loop, FR and the number of points NT <= 100.
transient_shared::SquareWaveInputs<float> trans_tx_inputs(int32_t controller_code,
                                                          int32_t differentiator_code);

struct TransientRun {
    FinalValues finals;
    Refusal refusal;  // ok(): finals and the tables are the run's
    float DT = 0;     // the step the exchange gave; 0 where none was asked
};

// HY: output after a setpoint step of D; HB: output after a disturbance step
// of DV through its own channel; HE: control error after the setpoint step.
// With K0 = K1 = K2 = 0 only HY is computed, as the open object's step
// response, and HB, HE keep their contents.  D and DV of 0 compute as 1 and
// are written back; DT comes from the exchange.  Element i (from 0) of HY,
// HB, HE, in.points of them, belongs to t = i*DT.
TransientRun akulshin_transient(const transient_shared::SquareWaveInputs<float>& in, float& D,
                                float& DV, std::span<float> HY, std::span<float> HB,
                                std::span<float> HE, TransientExchange& exchange);

}  // namespace looplab::transient_text
