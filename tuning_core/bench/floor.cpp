/*
 * Runs the task on one static core, reused between calls, and returns its row count.
 */
#include "tuning_core/bench/floor.h"

#include "tuning_core/tuning_core.h"

namespace looplab::tuning_bench {

int32_t floor_run(const tuning_exchange::Task& task) {
    static tuning_core::OscCore core;
    (void)tuning_core::run_task(core, task);
    return core.row_count;
}

}  // namespace looplab::tuning_bench
