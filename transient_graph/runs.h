// The runs of a calculation: which transient runs are made in which order,
// with which made-up disturbance objects, and where their results go.
#pragma once

#include <string>
#include <vector>

#include "platform/dos/status.h"
#include "transient_graph/state.h"
#include "transient_shared/stability.h"

namespace looplab::transient_graph {

// One call of ComputeTransient.  A setpoint run of PI-D or I-PD takes a
// made-up disturbance object whose disturbance response is that
// controller's setpoint response.
struct PlannedRun {
    Controller controller;
    bool setpoint_run;  // Hv goes to SetpointResponse (runs 4, 5)
    TransientInputs inputs;
};

// The runs in their order: PID; the disturbance runs of PI-D and I-PD when
// enabled; then their setpoint runs.  Works on a state whose np, npi, ni,
// d2 and disturbance object have been set for the run (PrepareRun).
std::vector<PlannedRun> PlanRuns(const TransGr& st);

// Step 1 and 2 of a run: np, npi, ni := nt; d2 := d1; the disturbance object
// := the object.
void PrepareRun(TransGr& st);

// Where the runs of a calculation tell their progress: each run's lines
// and counter, and the start of every run but the first.
struct RunsOutput : TransientOutput {
    virtual void NextRun() = 0;

protected:
    ~RunsOutput() = default;
};

// How a calculation ends: shown; refused, with the red line of the
// work-order screen (CP866) naming what to change; or without graphs
// because the graphics did not start (the graph window's line).
enum class RunFailure { kNone, kRefused, kGraphicsStart };
using RunStatus = dos::Status<RunFailure>;

// Plans, checks and makes every run of a calculation (after PrepareRun) in
// one pass.  The results reach the state's arrays only when every run could
// be made; otherwise they stay as they were and kRefused comes back.
RunStatus MakeRuns(TransGr& st, RunsOutput& out);

// Whether the loop of controller c on the object settles (all gains 0: the
// object alone, unstable only with a pole on the right), or the count could
// not be made.
transient_shared::Stability LoopVerdict(const TransGr& st, Controller c);
// The loop does not settle; a count that cannot be made says no.
bool LoopUnstable(const TransGr& st, Controller c);


}  // namespace looplab::transient_graph
