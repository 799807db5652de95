// The one line in which a console program shows that the root finder failed:
// the finder itself only returns its IER.
#pragma once

#include <cstdint>

namespace looplab::numerics {

// Writes " IER=n" as one free-format console line.
void report_ier(int32_t ier);

}  // namespace looplab::numerics
