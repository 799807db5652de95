#include "numerics/ier_message.h"

#include <string>

#include "platform/console/console.h"

namespace looplab::numerics {

void report_ier(int32_t ier) {
    // The free-format line supplies the leading blank: " IER=n".
    const std::string text = "IER=" + std::to_string(ier);
    console::write_list({text});
}

}  // namespace looplab::numerics
