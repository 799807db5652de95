#include "platform/dos/numeric_fault.h"

#include "platform/dos/dos.h"
#include "platform/dos/fp_flags.h"

namespace looplab::dos {
namespace {

thread_local FaultGuard* innermost = nullptr;

bool& hardware_fp_faults_on() {
    static bool on = detail::platform_has_fp_faults();
    return on;
}

}  // namespace

bool hardware_fp_faults() { return hardware_fp_faults_on(); }

void run_without_hardware_fp_faults(bool without) {
    hardware_fp_faults_on() = !without && detail::platform_has_fp_faults();
}

FaultGuard::FaultGuard() : outer_(innermost), holds_(hardware_fp_faults()) {
    innermost = this;
    if (holds_) detail::hold_fp_flags(saved_);
}

FaultGuard::FaultGuard(InCodeOnly) : outer_(innermost), holds_(false) { innermost = this; }

FaultGuard::~FaultGuard() {
    innermost = outer_;
    if (holds_) detail::restore_fp_flags(saved_);
}

int FaultGuard::code() const {
    if (code_ != 0) return code_;
    return holds_ ? detail::raised_fp_fault() : 0;
}

void FaultGuard::clear() {
    code_ = 0;
    if (holds_) detail::clear_fp_flags();
}

void report_fault(int code) {
    if (innermost == nullptr) runtime_error(code);
    // A flag raised before the check found its fault came first: a division
    // by zero whose infinity a later check finds is a division by zero, as
    // the trap would have said, not an overflow.
    if (innermost->code_ == 0) {
        const int earlier = innermost->holds_ ? detail::raised_fp_fault() : 0;
        innermost->code_ = earlier != 0 ? earlier : code;
    }
}

}  // namespace looplab::dos
