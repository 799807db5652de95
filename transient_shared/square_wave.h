// The square-wave method of both transient programs, once, on their number
// type (float for trans_tx, Real for trans_gr).
//
// The step is replaced by a square wave whose half period covers the
// computed interval; each response is the wave's constant part (the final
// value of the loop) plus its first kHarmonics odd harmonics of FR/7 through
// the loop's frequency response.  The work falls in two parts, since trans_tx
// asks for the time step in between: the harmonics (and whether one lies on
// a pole), then the points.  Numeric faults are the caller's to catch, each
// in its own way (the float flags, Real's trap).
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "numerics/complex.h"
#include "transient_shared/final_values.h"

namespace looplab::transient_shared {

// The odd harmonics k = 1, 3, ..., 2*kHarmonics - 1 of the square wave.
inline constexpr int kHarmonics = 16;

// The order of operations of each program's digits: float and Real round
// at every step, so the order each program always had stays with it.
enum class Arithmetic {
    // F = KY*B*e/A; Y = F*P/(s + F*R), B = s*W/(s + F*R) (1 for s without
    // integral action); divisions scaled; sum + (sine term + cosine term).
    kProductFirst,
    // F = ((e/A)*B)*KY; Y = N*(F/(F*N + s)), B = W*(s/(F*N + s)) (W/(F*N + 1)
    // without), N = ((s*s)*K2 + s*K1) + K0 or s*K2 + K1; divisions unscaled;
    // (sine term + sum) + cosine term.  Ideal derivative only.
    kQuotientFirst,
};

// One run.  The control channel F = KY*B/A*e^(-TAU s), the disturbance
// channel W = KV*BV/AV*e^(-TAUV s) (KV = 0: none), the controller
// R = K0/s + K1 + K2*s, its K2 term through the lag 1/(1 + 0.125*K2/K1*s) for
// a real differentiator.  Coefficients free term first, degree + 1 of each.
template <class Num>
struct SquareWaveInputs {
    std::span<const Num> A, B, AV, BV;
    int32_t N = 0, M = 0, NV = 0, MV = 0;
    Num KY{}, KV{}, TAU{}, TAUV{};
    Num K0{}, K1{}, K2{};
    // The setpoint's way into a loop with K0 != 0: 0 through R (PID),
    // control_law::kPI_D through K0 + K1*s, control_law::kI_PD through K0.
    int32_t setpoint_action = 0;
    bool real_differentiator = false;
    Num FR{};            // working frequency
    int32_t points = 0;  // instants of the run

    // Where the programs differ.
    // The pi of the recommended step pi/(points*FR/7).
    double step_pi = 0;
    // A value that sums to no more than this part of the magnitudes of its
    // terms counts as zero: a harmonic's denominator (the harmonic lies on a
    // pole) and a term of a final value.  Decimal inputs are not exact in
    // the number type, so what cancels exactly leaves its rounding.
    double rounding = 0;
    // The largest value of Num: a final value beyond it has none.
    double largest = 0;
    Arithmetic arithmetic = Arithmetic::kProductFirst;
};

enum class PoleOf { kNone, kObject, kDisturbance, kClosedLoop };

// The frequency responses of the run at its harmonics, formed once: the
// closed loop's setpoint -> output (Y), disturbance -> output (B) and
// setpoint -> error (E); in the open loop (all gains 0) Y is the object's F.
template <class Num>
struct SquareWaveHarmonics {
    using Complex = numerics::Complex<Num>;
    bool open_loop = false;
    Num TR{};  // the recommended time step
    std::array<Num, kHarmonics> odd{}, omega{};  // k and k*FR/7
    std::array<Complex, kHarmonics> Y{}, B{}, E{};
    // The first harmonic on a pole on the imaginary axis, when there is
    // one: the responses are then not formed.
    PoleOf pole = PoleOf::kNone;
    int32_t harmonic = 0;  // its k
    Num pole_omega{};
};

template <class Num>
SquareWaveHarmonics<Num> square_wave_harmonics(const SquareWaveInputs<Num>& in);

// The final values of the run, exact (see final_values.h).
template <class Num>
Limits square_wave_limits(const SquareWaveInputs<Num>& in);

// The points t = i*DT, i = 0 .. in.points - 1, of Y and of B and E where
// their spans are not empty (never in the open loop): D*(final/2 + 2/pi *
// harmonic sum) with the method's pi 3.1415926; a response without a final
// value is 0 throughout.
// The open object's first point follows open_loop_first_point.
template <class Num>
struct SquareWaveResponses {
    std::span<Num> Y, B, E;
};
template <class Num>
void square_wave_points(const SquareWaveInputs<Num>& in, const SquareWaveHarmonics<Num>& h, const Limits& finals,
                        Num DT, Num D, Num DV, SquareWaveResponses<Num> out);

// The whole run (harmonics, final values and points at the recommended
// step) by the same arithmetic without a single check, on float or on
// double (the Real run's without its rounding): the floor the benchmarks
// measure the checked method against.  A run on a pole leaves out as it is.
template <class Num>
void square_wave_floor(const SquareWaveInputs<Num>& in, Num D, Num DV, SquareWaveResponses<Num> out);

}  // namespace looplab::transient_shared
