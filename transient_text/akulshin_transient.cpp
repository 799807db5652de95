#include "transient_text/akulshin_transient.h"

#include <cfloat>
#include <cmath>

#include "control_law/control_law.h"
#include "numerics/complex.h"
#include "numerics/pi.h"
#include "platform/dos/numeric_fault.h"
#include "platform/text/cp866.h"
#include "transient_shared/square_wave.h"

namespace looplab::transient_text {
namespace {

using namespace looplab::text::literals;
namespace ts = looplab::transient_shared;

// A value that sums to no more than this part of the magnitudes of its terms
// is taken as zero: inputs typed in decimals (0.3, 0.1) are not exact in
// float, so terms that cancel in exact arithmetic leave their rounding.
// Well above float's few units of rounding in sums of a few products.
constexpr double kCancelledPart = 1e-5;

Refusal::Kind refusal_of(ts::PoleOf pole) {
    switch (pole) {
    case ts::PoleOf::kObject: return Refusal::ObjectPole;
    case ts::PoleOf::kDisturbance: return Refusal::DisturbancePole;
    case ts::PoleOf::kClosedLoop: return Refusal::ClosedLoopPole;
    case ts::PoleOf::kNone: break;
    }
    return Refusal::None;
}

}  // namespace

ts::SquareWaveInputs<float> trans_tx_inputs(int32_t controller_code, int32_t differentiator_code) {
    ts::SquareWaveInputs<float> in;
    // Only PI-D and I-PD change the setpoint's way in.
    in.setpoint_action = controller_code == control_law::kPI_D || controller_code == control_law::kI_PD ? controller_code : 0;
    in.real_differentiator = differentiator_code == 2;
    // The recommended step takes the method's pi too; a loop at the edge of
    // static stability (K1*KY*b0 = -a0 as 3*0.1 and 0.3) has no final value,
    // not one the size of the rounding's inverse.
    in.step_pi = numerics::kPiSevenDecimals;
    in.rounding = kCancelledPart;
    in.largest = FLT_MAX;
    return in;
}

TransientRun akulshin_transient(const ts::SquareWaveInputs<float>& in, float& D, float& DV,
                                std::span<float> HY, std::span<float> HB, std::span<float> HE,
                                TransientExchange& exchange) {
    TransientRun run;
    Refusal& why = run.refusal;
    if (D == 0) D = 1;
    if (DV == 0) DV = 1;

    // The frequency responses do not depend on t: once per harmonic, before
    // the step is asked, so that a frequency with no response is refused
    // first.  Numbers beyond the float range end the run with a refusal
    // instead of a run-time error: the method checks each value it makes
    // (the flags see them too, where there are any).
    ts::SquareWaveHarmonics<float> h;
    {
        const dos::FaultGuard held;
        h = ts::square_wave_harmonics(in);
        if (h.pole != ts::PoleOf::kNone) {
            why.kind = refusal_of(h.pole);
            why.harmonic = h.harmonic;
            why.omega = h.pole_omega;
            return run;
        }
        if (held.faulted()) {
            why.kind = Refusal::OutOfRange;
            return run;
        }
    }
    const float DT = run.DT = exchange.ask_step(h.TR);

    const ts::Limits l = ts::square_wave_limits(in);
    FinalValues& f = run.finals;
    f.HY = float(l.setpoint.value), f.HY_unbounded = l.setpoint.unbounded;
    f.HB = float(l.disturbance.value), f.HB_unbounded = l.disturbance.unbounded;
    f.HE = float(l.error.value), f.HE_unbounded = l.error.unbounded;
    if (h.open_loop)
        exchange.say(" Переходный процесс в разомкнутой системе"_cp);
    else if (in.K0 == 0 && in.K1 == 0)
        exchange.say("                        ЖДИТЕ РЕШЕНИЯ"_cp);

    const dos::FaultGuard held;
    const std::size_t n = std::size_t(in.points);
    ts::square_wave_points(in, h, l, DT, D, DV, {HY.first(n), HB.first(n), HE.first(n)});
    if (held.faulted()) why.kind = Refusal::OutOfRange;
    return run;
}

}  // namespace looplab::transient_text
