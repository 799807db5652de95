// The processor's floating-point traps and flags: a trapped fault arrives as
// SIGFPE and ends the program with its run-time error report; a FaultGuard
// holds the traps off and reads the flags instead.
#include "platform/dos/fp_flags.h"

#include <fenv.h>
#include <signal.h>

#include <cstdlib>
#include <cfenv>
#include <cstring>

#include "platform/dos/exit_status.h"
#include "platform/dos/numeric_fault.h"

namespace looplab::dos::detail {

namespace {

constexpr int kTrapped = FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID;

void (*g_report)(int) = nullptr;

void on_fpe(int, siginfo_t* info, void*) {
    int code = kInvalidOperation;
    switch (info->si_code) {
    case FPE_INTDIV:
    case FPE_FLTDIV: code = kDivisionByZero; break;
    case FPE_INTOVF:
    case FPE_FLTOVF: code = kFloatOverflow; break;
    case FPE_FLTUND: code = kFloatUnderflow; break;
    default: code = kInvalidOperation; break;
    }
    g_report(code);
}

}  // namespace

bool platform_has_fp_faults() {
    const char* v = std::getenv("LOOPLAB_FP_TRAPS");
    return v == nullptr || std::strcmp(v, "off") != 0;
}

// The traps off and the flags of the faults clear for the guard's scope, by
// the operations on the control and status words alone: storing and loading
// the whole environment costs about ten times as much, and a guard per row
// or per point pays it at every one.  Flags raised before (an outer guard's)
// are put back when the scope ends.
void hold_fp_flags(HeldState& saved) {
    saved.traps = fegetexcept();
    if (saved.traps != 0) fedisableexcept(saved.traps);
    saved.flags = std::fetestexcept(kTrapped);
    if (saved.flags != 0) std::feclearexcept(saved.flags);
}
void restore_fp_flags(const HeldState& saved) {
    if (const int raised = std::fetestexcept(kTrapped); raised != 0) std::feclearexcept(raised);
    if (saved.flags != 0) std::feraiseexcept(saved.flags);
    if (saved.traps != 0) feenableexcept(saved.traps);
}

int raised_fp_fault() {
    const int raised = std::fetestexcept(kTrapped);
    if (raised & FE_DIVBYZERO) return kDivisionByZero;
    if (raised & FE_OVERFLOW) return kFloatOverflow;
    if (raised & FE_INVALID) return kInvalidOperation;
    return 0;
}

void clear_fp_flags() {
    if (const int raised = std::fetestexcept(kTrapped); raised != 0) std::feclearexcept(raised);
}

void install_fp_traps(void (*report)(int)) {
    g_report = report;
    struct sigaction sa {};
    sa.sa_sigaction = on_fpe;
    sa.sa_flags = SA_SIGINFO;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGFPE, &sa, nullptr);
    // Flags raised before now must not count against the program.
    feclearexcept(FE_ALL_EXCEPT);
    // Without them, the program's own checks (numeric_fault.h) report.
    if (hardware_fp_faults()) feenableexcept(kTrapped);
}

}  // namespace looplab::dos::detail
