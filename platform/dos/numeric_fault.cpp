#include "platform/dos/numeric_fault.h"

#include <fenv.h>

#include <cstdlib>
#include <cstring>

#include "platform/dos/dos.h"

namespace looplab::dos {
namespace {

thread_local FaultGuard* innermost = nullptr;

#if defined(__EMSCRIPTEN__)
// WebAssembly: no traps, no flags.
bool platform_has_fp_faults() { return false; }
void hold(HeldState&) {}
void restore(const HeldState&) {}
int flagged() { return 0; }
void clear_flags() {}
#else
constexpr int kTrapped = FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID;

bool platform_has_fp_faults() {
    const char* v = std::getenv("LOOPLAB_FP_TRAPS");
    return v == nullptr || std::strcmp(v, "off") != 0;
}
// The traps off and the flags of the faults clear for the guard's scope, by
// the operations on the control and status words alone: storing and loading
// the whole environment costs about ten times as much, and a guard per row
// or per point pays it at every one.  Flags raised before (an outer guard's)
// are put back when the scope ends.
void hold(HeldState& saved) {
    saved.traps = fegetexcept();
    if (saved.traps != 0) fedisableexcept(saved.traps);
    saved.flags = std::fetestexcept(kTrapped);
    if (saved.flags != 0) std::feclearexcept(saved.flags);
}
void restore(const HeldState& saved) {
    if (const int raised = std::fetestexcept(kTrapped); raised != 0) std::feclearexcept(raised);
    if (saved.flags != 0) std::feraiseexcept(saved.flags);
    if (saved.traps != 0) feenableexcept(saved.traps);
}
// The code of the flags raised: division by zero before overflow before
// invalid, 0 for none.
int flagged() {
    const int raised = std::fetestexcept(kTrapped);
    if (raised & FE_DIVBYZERO) return kDivisionByZero;
    if (raised & FE_OVERFLOW) return kFloatOverflow;
    if (raised & FE_INVALID) return kInvalidOperation;
    return 0;
}
void clear_flags() {
    if (const int raised = std::fetestexcept(kTrapped); raised != 0) std::feclearexcept(raised);
}
#endif

bool& hardware_fp_faults_on() {
    static bool on = platform_has_fp_faults();
    return on;
}

}  // namespace

bool hardware_fp_faults() { return hardware_fp_faults_on(); }

void run_without_hardware_fp_faults(bool without) {
    hardware_fp_faults_on() = !without && platform_has_fp_faults();
}

FaultGuard::FaultGuard() : outer_(innermost), holds_(hardware_fp_faults()) {
    innermost = this;
    if (holds_) hold(saved_);
}

FaultGuard::FaultGuard(InCodeOnly) : outer_(innermost), holds_(false) { innermost = this; }

FaultGuard::~FaultGuard() {
    innermost = outer_;
    if (holds_) restore(saved_);
}

int FaultGuard::code() const {
    if (code_ != 0) return code_;
    return holds_ ? flagged() : 0;
}

void FaultGuard::clear() {
    code_ = 0;
    if (holds_) clear_flags();
}

void report_fault(int code) {
    if (innermost == nullptr) runtime_error(code);
    // A flag raised before the check found its fault came first: a division
    // by zero whose infinity a later check finds is a division by zero, as
    // the trap would have said, not an overflow.
    if (innermost->code_ == 0) {
        const int earlier = innermost->holds_ ? flagged() : 0;
        innermost->code_ = earlier != 0 ? earlier : code;
    }
}

}  // namespace looplab::dos
