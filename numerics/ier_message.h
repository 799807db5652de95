// The root finder's own one-line failure report on the console.
#pragma once

#include <cstdint>

namespace looplab::numerics {

// Writes " IER=n" as one free-format console line.
void report_ier(int32_t ier);

}  // namespace looplab::numerics
