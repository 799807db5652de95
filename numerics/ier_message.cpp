#include "numerics/ier_message.h"

#include <cstdio>

namespace looplab::numerics {

void report_ier(int32_t ier) {
    std::printf(" IER=%d\n", int(ier));
    std::fflush(stdout);
}

}  // namespace looplab::numerics
