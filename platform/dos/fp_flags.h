// The floating-point traps and flags of the platform under the run-time
// error report and the FaultGuard: a native build's processor traps and
// flags (fp_flags_native.cpp), and none in the page, whose WebAssembly has
// neither (fp_flags_web.cpp).  CMake builds the one the platform has.
#pragma once

#include "platform/dos/numeric_fault.h"

namespace looplab::dos::detail {

// Whether the platform's arithmetic sets flags and can trap (natively also
// switched off by LOOPLAB_FP_TRAPS=off, for tests).
bool platform_has_fp_faults();
// A FaultGuard's scope: traps held off and flags clear, then as they were.
void hold_fp_flags(HeldState& saved);
void restore_fp_flags(const HeldState& saved);
// The run-time error code of the flags raised: division by zero before
// overflow before invalid, 0 for none.
int raised_fp_fault();
void clear_fp_flags();
// A trapped fault ends the program through report(code); the flags raised
// before now are cleared, and the traps enabled where the program runs with
// them (hardware_fp_faults).
void install_fp_traps(void (*report)(int));

}  // namespace looplab::dos::detail
