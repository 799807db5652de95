// The page's WebAssembly has neither traps nor flags: where a fault can
// happen the code checks for it and calls runtime_error itself.
#include "platform/dos/fp_flags.h"

namespace looplab::dos::detail {

bool platform_has_fp_faults() { return false; }
void hold_fp_flags(HeldState&) {}
void restore_fp_flags(const HeldState&) {}
int raised_fp_fault() { return 0; }
void clear_fp_flags() {}
void install_fp_traps(void (*)(int)) {}

}  // namespace looplab::dos::detail
