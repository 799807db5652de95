// One run of the core without files: the per-run constants and the
// frequency loop.
#include <cmath>
#include <cstdio>

#include "platform/dos/numeric_fault.h"
#include "tuning_core/tuning_core.h"

namespace looplab::tuning_core {

void prepare_run(OscCore& core, const Task& task) {
    core = OscCore{};
    core.task = task;
    // Each value that may leave the float range is checked where it is
    // made, as a trap would catch it (run_task catches them all).
    using ops::checked;
    const float MI = task.exponent_vibr;
    if (task.VIBR == 2) {
        core.r = checked(1 / MI);
        core.R0 = 1;
    } else {
        core.r = checked(MI / (checked(MI * MI) - 1));
        core.R0 = checked(core.r * MI);
    }
    core.h = checked(checked(core.R0 * core.R0) - checked(core.r * core.r));

    const bool measured = task.CONTR == kPI_D || task.CONTR == kI_PD;
    float sigma = 1;
    if (measured && task.VIBR == 1) sigma = core.R0;
    core.accept_center = measured ? 1 : core.R0;
    core.tc.center = core.R0;
    core.tc.sigma = sigma;

    core.ALFA2 = checked(task.ALFA * task.ALFA);
    switch (task.CONTR) {
        case kPID: core.G = checked(1 - 2 * task.ALFA); break;
        case kPI_D: core.G = checked(1 - task.ALFA * checked(sigma * 2)); break;
        case kI_PD: core.G = checked(sigma * checked(1 - 2 * task.ALFA)); break;
        default: core.G = 0; break;
    }

    derivative(task.N + 1, 1.0f, task.a, core.DA);
    derivative(task.M + 1, 1.0f, task.b, core.DB);
}

namespace {

bool finite(Complex c) { return std::isfinite(c.Re) && std::isfinite(c.Im); }

TaskStatus short_table(const OscCore& core, int32_t step, const char* because) {
    char buf[200];
    std::snprintf(buf, sizeof buf,
                  "the table is short: %d rows of the %d wanted after %d frequencies%s",
                  int(core.row_count), int(core.task.N_W) + 1, int(step), because);
    return {kShortTable, buf};
}

// The object's response at w (step `step` of the loop), or a short table
// when it leaves the float range there (far up a coarse grid a high-degree
// denominator overflows): the frequencies above would only overflow further.
TaskStatus response_in_range(OscCore& core, float w, int32_t step) {
    bool out_of_range = false;
    TaskStatus s;
    {
        const ops::Guard held;
        s = frequency_response(core, w);
        const TangencyCoefficients& c = core.tc;
        const float made[] = {core.X, core.Y, c.inv_mag, c.circ_i, c.circ_p, c.circ_d,
                              c.tan_i, c.tan_p, c.tan_d, c.tan_0};
        bool finite_all = finite(core.W) && finite(core.DW);
        for (float v : made) finite_all = finite_all && std::isfinite(v);
        out_of_range = held.faulted() || (s.ok() && !finite_all);
    }
    if (!out_of_range) return s;
    char because[80];
    std::snprintf(because, sizeof because, " (the object's response leaves the float range at w = %g)",
                  double(w));
    return short_table(core, step, because);
}

// The candidates at w, or none when forming them leaves the float range: an
// index near 1 (or an Me near 0) with a large ALFA overflows the resultant's
// coefficients, and such a frequency gives no rows, as one without real
// candidates does.
void candidates_in_range(OscCore& core) {
    bool faulted = false;
    {
        const ops::Guard held;
        candidates(core);
        faulted = held.faulted();
    }
    if (faulted) core.cand_count = 0;
}

}  // namespace

TaskStatus frequency_loop(OscCore& core) {
    const Task& t = core.task;
    core.row_count = 0;
    float w = t.W0;
    for (int32_t step = 1;; ++step) {
        if (w == 0) {
            if (TaskStatus s = zero_frequency_row(core); !s.ok()) return s;
        } else {
            if (TaskStatus s = response_in_range(core, w, step); !s.ok()) return s;
            // A tan_p of 0 is solved without it (PI and PD), not skipped.
            candidates_in_range(core);
            if (core.cand_count > 0) {
                accept_candidates(core, w);
                if (core.row_count > t.N_W) return {};
            }
        }
        // A step of 0 would only repeat this frequency's rows.
        if (t.DELTA_W == 0 || step >= kMaxFrequencySteps) return short_table(core, step, "");
        w = ops::checked(w + t.DELTA_W);
    }
}

TaskStatus run_task(OscCore& core, const Task& task) {
    // A task written by hand may hold an index or an ALFA whose square (or
    // the reciprocal of Me) leaves the float range: refused as an index of 1
    // is, instead of a run-time error.
    bool faulted = false;
    {
        const ops::Guard held;
        if (TaskStatus s = check_task(task); !s.ok()) return s;
        prepare_run(core, task);
        faulted = held.faulted();
    }
    if (faulted) {
        if (!std::isfinite(core.ALFA2) || !std::isfinite(core.G))
            return {kBadTask, "ALFA leaves the float range of the calculation"};
        return {kBadIndex, "the index leaves the float range of the calculation"};
    }
    return frequency_loop(core);
}

}  // namespace looplab::tuning_core
