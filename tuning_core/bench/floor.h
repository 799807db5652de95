// The core's floor for its benchmark: one run of the same arithmetic without
// checks (built from the core's own sources with LOOPLAB_TUNING_FLOOR).
#pragma once

#include <cstdint>

#include "tuning_exchange/exchange.h"

namespace looplab::tuning_bench {

// The rows one run of the task gives.
int32_t floor_run(const tuning_exchange::Task& task);

}  // namespace looplab::tuning_bench
