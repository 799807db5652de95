// The osc_f1 program around a run.
#pragma once

#include <filesystem>

namespace looplab::tuning_core {

// The whole run in directory dir: find and read the task, compute, replace
// the task with the table.  Returns the exit status (tuning_exchange/exit_status.h) and
// writes the stderr line of a refusal or a short table itself.
int osc_f1_main(const std::filesystem::path& dir);

}  // namespace looplab::tuning_core
