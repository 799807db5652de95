#include "transient_graph/transient.h"

#include <span>

#include "numerics/pi.h"
#include "platform/dos/numeric_fault.h"
#include "platform/text/cp866.h"
#include "transient_shared/square_wave.h"

namespace looplab::transient_graph {
namespace {

using namespace looplab::text::literals;
using looplab::real::format_fixed;
namespace ts = looplab::transient_shared;

// A denominator this small beside the size of its own terms is zero to
// within what Real carries through the evaluation: the harmonic lies on a
// pole on the imaginary axis.  The final values take the same tolerance:
// decimal inputs that cancel in the limit leave their Real rounding, not a
// term.
constexpr double kPoleRatio = 1e-9;

// The run as the square-wave method takes it: the controller
// (K0 + K1 s + K2 s^2)/s, or K1 + K2 s, its derivative always the ideal one;
// the recommended interval with the full pi.
ts::SquareWaveInputs<Real> MethodInputs(const TransientInputs& in) {
    ts::SquareWaveInputs<Real> m;
    const Channel &w = in.object, &v = in.disturbance;
    m.A = w.a, m.B = w.b, m.AV = v.a, m.BV = v.b;
    m.N = w.N, m.M = w.M, m.NV = v.N, m.MV = v.M;
    m.KY = w.K, m.KV = v.K, m.TAU = w.TAU, m.TAUV = v.TAU;
    m.K0 = in.settings.K0, m.K1 = in.settings.K1, m.K2 = in.settings.K2;
    m.FR = in.settings.WorkingFrequency, m.points = in.np;
    m.step_pi = looplab::numerics::kPi;
    m.rounding = kPoleRatio;
    m.largest = Real::max().value();
    m.arithmetic = ts::Arithmetic::kQuotientFirst;
    return m;
}

TransientFinals Run(const TransientInputs& in, Points& Hz, Points& Hv, Real& DT, TransientOutput& out) {
    TransientFinals r;
    if (in.np < 1 || in.np > kMaxPoints) {
        r.problem.kind = TransientProblem::kPoints;
        return r;
    }
    if (in.settings.WorkingFrequency <= Real()) {
        r.problem.kind = TransientProblem::kFrequency;
        return r;
    }
    // Every fault caught: a run beyond the range is refused, never the end
    // of the program.
    looplab::dos::FaultGuard trap;
    const ts::SquareWaveInputs<Real> m = MethodInputs(in);
    const ts::SquareWaveHarmonics<Real> h = ts::square_wave_harmonics(m);
    out.Line(std::string("Рекомендуемый интервал      Т="_cp) + format_fixed(h.TR, 7, 4));
    DT = RoundToTwoDigits(h.TR);
    out.Line(std::string("Выбранный интервал времени DT="_cp) + format_fixed(DT, 7, 4));
    const ts::Limits f = ts::square_wave_limits(m);
    // A caught fault leaves zeros behind, which can pass for a pole: the
    // range goes first.
    if (trap.faulted()) {
        r.problem.kind = TransientProblem::kRange;
        return r;
    }
    if (h.pole != ts::PoleOf::kNone) {
        r.problem.kind = TransientProblem::kPole;
        r.problem.omega = h.pole_omega;
        return r;
    }
    // d1 = 0 or d2 = 0 count as 1 for the run only.
    const Real d1 = in.d1 == Real() ? Real(1) : in.d1, d2 = in.d2 == Real() ? Real(1) : in.d2;
    const std::size_t n = std::size_t(in.np);
    ts::square_wave_points(m, h, f, DT, d1, d2, {std::span(Hz).first(n), std::span(Hv).first(n), {}});
    r.hz_unbounded = f.setpoint.unbounded;
    if (h.open_loop) {
        r.hv_written = false;
    } else {
        r.hv_unbounded = f.disturbance.unbounded;
        for (int i = 1; i <= in.np; ++i) out.Counter(i);
    }
    if (trap.faulted()) r.problem.kind = TransientProblem::kRange;
    return r;
}

}  // namespace

Real RoundToTwoDigits(Real x) {
    // Zero or less would never leave the loop below.
    if (x <= Real()) return Real();
    int e = 0;
    Real r;
    if (x >= Real(1)) {
        do {
            x = x * Real(0.1);
            ++e;
        } while (x >= Real(1));
        r = Real(looplab::real::round(x * Real(100)));
        r = r * Real(0.01);
        for (int i = 0; i < e; ++i) r = r * Real(10);
    } else {
        do {
            x = x * Real(10);
            ++e;
        } while (x <= Real(1));
        r = Real(looplab::real::round(x * Real(10)));
        for (int i = 0; i < e + 1; ++i) r = r * Real(0.1);
    }
    return r;
}

TransientFinals ComputeTransient(const TransientInputs& in, Points& Hz, Points& Hv, Real& DT,
                                 TransientOutput& out) {
    return Run(in, Hz, Hv, DT, out);
}

}  // namespace looplab::transient_graph
