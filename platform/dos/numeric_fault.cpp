#include "platform/dos/numeric_fault.h"

#include <cstdlib>
#include <cstring>

#include "platform/dos/dos.h"

namespace looplab::dos {
namespace {

thread_local FaultGuard* innermost = nullptr;

#if defined(__EMSCRIPTEN__)
// WebAssembly: no traps, no flags.
bool platform_has_fp_faults() { return false; }
void hold(std::fenv_t*) {}
void restore(const std::fenv_t*) {}
int flagged() { return 0; }
void clear_flags() {}
#else
constexpr int kTrapped = FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID;

bool platform_has_fp_faults() {
    const char* v = std::getenv("LOOPLAB_FP_TRAPS");
    return v == nullptr || std::strcmp(v, "off") != 0;
}
void hold(std::fenv_t* saved) { std::feholdexcept(saved); }
void restore(const std::fenv_t* saved) { std::fesetenv(saved); }
// The code of the flags raised: division by zero before overflow before
// invalid, 0 for none.
int flagged() {
    const int raised = std::fetestexcept(kTrapped);
    if (raised & FE_DIVBYZERO) return kDivisionByZero;
    if (raised & FE_OVERFLOW) return kFloatOverflow;
    if (raised & FE_INVALID) return kInvalidOperation;
    return 0;
}
void clear_flags() { std::feclearexcept(kTrapped); }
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
    if (holds_) hold(&saved_);
}

FaultGuard::FaultGuard(InCodeOnly) : outer_(innermost), holds_(false) { innermost = this; }

FaultGuard::~FaultGuard() {
    innermost = outer_;
    if (holds_) restore(&saved_);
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
