#include "transient_graph/runs.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "graph_shared/kit.h"
#include "platform/text/cp866.h"
#include "transient_shared/final_values.h"
#include "transient_shared/stability.h"

namespace looplab::transient_graph {

using namespace looplab::text::literals;

namespace {

// The object in the room a run's polynomials need.
Channel Widened(const TransferFunction& w) {
    Channel out;
    out.M = w.M, out.N = w.N, out.K = w.K, out.TAU = w.TAU;
    std::copy(w.b.begin(), w.b.end(), out.b.begin());
    std::copy(w.a.begin(), w.a.end(), out.a.begin());
    return out;
}

TransientInputs Base(const TransGr& st, Controller c) {
    const control_loop::Loop<Real> loop = ControllerLoop(st, c);
    TransientInputs in;
    in.np = st.params.nt;
    in.object = Widened(loop.object);
    in.settings = loop.settings;
    in.d1 = st.params.d1, in.d2 = st.params.d1;
    return in;
}

// The disturbance channel is the object itself.
TransientInputs DisturbanceRun(const TransGr& st, Controller c) {
    TransientInputs in = Base(st, c);
    in.disturbance = Widened(st.disturbance);
    return in;
}

// Wv = W (K0 + K1 s)/s for PI-D, W K0/s for I-PD: Wv/(1 + W C) is then the
// setpoint response of the loop whose derivative (and, for I-PD,
// proportional) term acts on the output only.
TransientInputs SetpointRun(const TransGr& st, Controller c) {
    TransientInputs in = Base(st, c);
    const TransferFunction& w = st.object;
    const ControllerSettings& s = in.settings;
    Channel& v = in.disturbance;
    v.N = int16_t(w.N + 1);
    for (int k = 0; k <= w.N; ++k) v.a[std::size_t(k + 1)] = w.a[std::size_t(k)];
    v.TAU = w.TAU;
    if (c == kPI_D) {
        v.M = int16_t(w.M + 1);
        v.b[0] = s.K0 * w.b[0];
        for (int k = 1; k <= w.M; ++k)
            v.b[std::size_t(k)] = s.K1 * w.b[std::size_t(k - 1)] + s.K0 * w.b[std::size_t(k)];
        v.b[std::size_t(w.M + 1)] = s.K1 * w.b[std::size_t(w.M)];
        v.K = w.K;
    } else {
        v.M = w.M;
        std::copy(w.b.begin(), w.b.end(), v.b.begin());
        v.K = w.K * s.K0;
    }
    return in;
}

std::string Regulator(Controller c) { return std::string(ControllerName(c)) + std::string("-регулятора"_cp); }

// A value for a message: as the screens show it, without trailing zeros.
std::string Value(Real v) {
    return graph_shared::TrimNumber(looplab::real::format_fixed(v, 4, 5));
}

}  // namespace

// Call it again after the object, nt or d1 changes, or the copies made here will be out of date.
void PrepareRun(TransGr& st) {
    st.params.np = st.params.npi = st.params.ni = st.params.nt;
    st.params.d2 = st.params.d1;
    st.disturbance = st.object;
}

// With both other controllers enabled there are five runs. The PID's run is not marked as a
// setpoint run although it yields both responses, and MakeRun tells it apart by its controller.
std::vector<PlannedRun> PlanRuns(const TransGr& st) {
    std::vector<PlannedRun> runs;
    runs.push_back({kPID, false, DisturbanceRun(st, kPID)});
    if (st.PI_D_enabled) runs.push_back({kPI_D, false, DisturbanceRun(st, kPI_D)});
    if (st.I_PD_enabled) runs.push_back({kI_PD, false, DisturbanceRun(st, kI_PD)});
    if (st.PI_D_enabled) runs.push_back({kPI_D, true, SetpointRun(st, kPI_D)});
    if (st.I_PD_enabled) runs.push_back({kI_PD, true, SetpointRun(st, kI_PD)});
    return runs;
}


transient_shared::Stability LoopVerdict(const TransGr& st, Controller c) {
    namespace ts = looplab::transient_shared;
    const ts::Loop L = ts::loop_of(ControllerLoop(st, c));
    if (L.K0 == 0 && L.K1 == 0 && L.K2 == 0)
        return ts::has_right_half_plane_root(L.object.a) ? ts::Stability::kUnstable : ts::Stability::kStable;
    return ts::closed_loop_stability(L);
}

bool LoopUnstable(const TransGr& st, Controller c) {
    return LoopVerdict(st, c) == transient_shared::Stability::kUnstable;
}

namespace {

// The red line of a run that could not be made.
std::string Refusal(const TransientProblem& p, Controller c) {
    switch (p.kind) {
        case TransientProblem::kNone: break;
        case TransientProblem::kPoints: return std::string("Число точек nt должно быть от 1 до 100"_cp);
        case TransientProblem::kFrequency:
            return std::string("Рабочая частота fр "_cp) + Regulator(c) + std::string(" должна быть больше нуля"_cp);
        case TransientProblem::kPole:
            return std::string("fр "_cp) + Regulator(c) + std::string(": гармоника w="_cp) + Value(p.omega) +
                   std::string(" попадает на полюс - измените fр"_cp);
        case TransientProblem::kRange:
            return std::string("Расчет для "_cp) + Regulator(c) + std::string(" невозможен: числа выходят за пределы"_cp);
    }
    return {};
}

// Makes one planned run into the arrays, TimeAxis included for the PID run
// and the setpoint runs.
TransientProblem MakeRun(const TransGr& st, std::array<TransientResult, kControllers>& results,
                         const PlannedRun& run, TransientOutput& out) {
    TransientResult& R = results[std::size_t(run.controller)];
    // PI-D's and I-PD's setpoint runs share the loop of their disturbance
    // run, judged just before: one verdict a loop.
    if (!run.setpoint_run) {
        const transient_shared::Stability v = LoopVerdict(st, run.controller);
        R.unstable = v == transient_shared::Stability::kUnstable;
        R.undecided = v == transient_shared::Stability::kUndecided;
    }
    Points discarded{};
    Real DT;
    TransientFinals f;
    if (run.setpoint_run) {
        f = ComputeTransient(run.inputs, discarded, R.SetpointResponse, DT, out);
        if (f.hv_written) R.setpoint_unbounded = f.hv_unbounded;
    } else if (run.controller == kPID) {
        f = ComputeTransient(run.inputs, R.SetpointResponse, R.DisturbanceResponse, DT, out);
        R.setpoint_unbounded = f.hz_unbounded;
        if (f.hv_written) R.disturbance_unbounded = f.hv_unbounded;
    } else {
        f = ComputeTransient(run.inputs, discarded, R.DisturbanceResponse, DT, out);
        if (f.hv_written) R.disturbance_unbounded = f.hv_unbounded;
    }
    if (f.problem.kind != TransientProblem::kNone) return f.problem;
    if (run.controller == kPID || run.setpoint_run) {
        R.TimeAxis[0] = Real();
        for (int i = 2; i <= st.params.nt; ++i)
            R.TimeAxis[std::size_t(i - 1)] = R.TimeAxis[std::size_t(i - 2)] + DT;
    }
    return {};
}

}  // namespace

RunStatus MakeRuns(TransGr& st, RunsOutput& out) {
    const auto refused = [](std::string line) { return RunStatus{RunFailure::kRefused, std::move(line)}; };
    if (st.params.nt < 1 || st.params.nt > kMaxPoints)
        return refused(std::string("Число точек nt должно быть от 1 до 100"_cp));
    // Such an object is a pole at every frequency: no fр could help.
    const TransferFunction& w = st.object;
    if (std::all_of(w.a.begin(), w.a.begin() + w.N + 1, [](Real c) { return c == Real(); }))
        return refused(std::string("Полином знаменателя объекта равен нулю - задайте a0..an"_cp));
    std::vector<PlannedRun> runs;
    {
        // The made-up objects multiply the gains into the coefficients.
        looplab::dos::FaultGuard trap;
        runs = PlanRuns(st);
        if (trap.faulted()) return refused(std::string("Расчет невозможен: числа выходят за пределы"_cp));
    }
    std::array<TransientResult, kControllers> results = st.results;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (i > 0) out.NextRun();
        const TransientProblem p = MakeRun(st, results, runs[i], out);
        if (p.kind != TransientProblem::kNone) return refused(Refusal(p, runs[i].controller));
    }
    st.results = results;
    return {};
}

}  // namespace looplab::transient_graph
