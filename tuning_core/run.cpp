// One run of the core without files: the per-run constants and the
// frequency loop.
#include <cstdio>

#include "tuning_core/tuning_core.h"

namespace looplab::tuning_core {

void prepare_run(OscCore& core, const Task& task) {
    core = OscCore{};
    core.task = task;
    const float MI = task.exponent_vibr;
    if (task.VIBR == 2) {
        core.r = 1 / MI;
        core.R0 = 1;
    } else {
        core.r = MI / (MI * MI - 1);
        core.R0 = core.r * MI;
    }
    core.h = core.R0 * core.R0 - core.r * core.r;

    const bool measured = task.CONTR == kPI_D || task.CONTR == kI_PD;
    float sigma = 1;
    if (measured && task.VIBR == 1) sigma = core.R0;
    core.accept_center = measured ? 1 : core.R0;
    core.tc.center = core.R0;
    core.tc.sigma = sigma;

    core.ALFA2 = task.ALFA * task.ALFA;
    switch (task.CONTR) {
        case kPID: core.G = 1 - 2 * task.ALFA; break;
        case kPI_D: core.G = 1 - task.ALFA * (sigma * 2); break;
        case kI_PD: core.G = sigma * (1 - 2 * task.ALFA); break;
        default: core.G = 0; break;
    }

    derivative(task.n + 1, 1.0f, task.a, core.DA);
    derivative(task.m + 1, 1.0f, task.b, core.DB);
}

ExitStatus frequency_loop(OscCore& core, std::string* why) {
    const Task& t = core.task;
    core.row_count = 0;
    float w = t.W0;
    for (int32_t step = 1;; ++step) {
        if (w == 0) {
            if (ExitStatus s = zero_frequency_row(core, why); s != kFinished) return s;
        } else {
            if (ExitStatus s = frequency_response(core, w, why); s != kFinished) return s;
            if (core.tc.tan_p != 0) {
                candidates(core);
                if (core.cand_count > 0) {
                    accept_candidates(core, w);
                    if (core.row_count > t.N_W) return kFinished;
                }
            }
        }
        // A step of 0 would only repeat this frequency's rows.
        if (t.DELTA_W == 0 || step >= kMaxFrequencySteps) {
            char buf[160];
            std::snprintf(buf, sizeof buf,
                          "the table is short: %d rows of the %d wanted after %d frequencies",
                          int(core.row_count), int(t.N_W) + 1, int(step));
            *why = buf;
            return kShortTable;
        }
        w = w + t.DELTA_W;
    }
}

ExitStatus run_task(OscCore& core, const Task& task, std::string* why) {
    if (ExitStatus s = check_task(task, why); s != kFinished) return s;
    prepare_run(core, task);
    return frequency_loop(core, why);
}

}  // namespace looplab::tuning_core
