// Catching a numeric fault: one guard for Real and for float and double.
//
// A numeric fault (a division by zero, an overflow, an invalid operation)
// ends the program with its run-time error report (dos.h), unless a
// FaultGuard lives: then the innermost guard notes the fault and the code
// goes on, to ask faulted() when it is done.  Two kinds of fault reach it:
// - those found by a check in code: every operation of Real, and the
//   explicit checks below for float and double results;
// - those of float and double arithmetic itself, which the processor traps
//   and marks in its flags, where the platform has traps and flags.
// WebAssembly has neither: there an overflow just gives inf and goes on.  So
// where a computation's faults matter, its results are checked in code
// (checked, checked_quotient, std::isfinite), and a platform without traps ends
// or refuses the same way.  LOOPLAB_FP_TRAPS=off runs natively as such a
// platform: no trap is enabled and no guard reads the flags (for tests).
#pragma once

#include <cfenv>
#include <cmath>
#include <concepts>

#include "platform/dos/exit_status.h"

namespace looplab::dos {

// What a guard puts back when its scope ends: the traps that were on and the
// fault flags that were raised.
struct HeldState {
    int traps = 0, flags = 0;
};

// For code whose arithmetic never raises the flags, Real's: its double
// operations stay well inside double's range and each fault is found in code
// before it is made.
struct InCodeOnly {};

class FaultGuard {
public:
    FaultGuard();  // holds the traps off and the flags clear, where there are any
    // Takes only the faults found in code and leaves the floating-point
    // environment alone, so that it costs next to nothing: a guard per point
    // of a Real computation.  A float or double fault in its scope is not
    // its own (an outer guard's flags, or the trap).
    explicit FaultGuard(InCodeOnly);
    ~FaultGuard();  // traps and flags as they were before
    FaultGuard(const FaultGuard&) = delete;
    FaultGuard& operator=(const FaultGuard&) = delete;

    // Whether the code run so far in the scope met a fault.
    bool faulted() const { return code() != 0; }
    // The run-time error code of the first fault reported in code, else that
    // of the flags raised (division by zero before overflow before invalid),
    // 0 when there was none.
    int code() const;
    void clear();

private:
    friend void report_fault(int code);
    FaultGuard* outer_;
    int code_ = 0;
    bool holds_;  // the environment, and so reads the flags
    HeldState saved_;
};

// A fault found in code: noted in the innermost FaultGuard, or the
// program-ending run-time error when none lives.  Returns only when a guard
// took it.
void report_fault(int code);

// Whether float and double faults trap and raise flags here: true natively
// unless LOOPLAB_FP_TRAPS=off, false in a browser.
bool hardware_fp_faults();
// For tests that compare both ways in one process: true runs as a platform
// without traps and flags, false as this one again.  Only while no guard
// lives.
void run_without_hardware_fp_faults(bool without);

// x, reported as the fault a trap would have caught when it is not a
// number: inf an overflow (205), NaN an invalid operation (207).  Where a
// guard takes the fault, x comes back as it is.
template <std::floating_point T>
T checked(T x) {
    if (std::isnan(x))
        report_fault(kInvalidOperation);
    else if (std::isinf(x))
        report_fault(kFloatOverflow);
    return x;
}

// a / b with the faults of the division: b = 0 a division by zero (200),
// 0/0 an invalid operation (207), then as checked.  Where a guard takes the
// fault, the quotient is 0.
template <std::floating_point T>
T checked_quotient(T a, T b) {
    if (b == 0) {
        report_fault(a == 0 || std::isnan(a) ? kInvalidOperation : kDivisionByZero);
        return T(0);
    }
    return checked(a / b);
}

// The four operations, each result checked as above: for float code whose
// faults must end or be refused where a trap would have caught them.  The
// order of the operations stays as written, so the values are the same.
namespace checked_ops {
inline float sum(float a, float b) { return checked(a + b); }
inline float diff(float a, float b) { return checked(a - b); }
inline float prod(float a, float b) { return checked(a * b); }
inline float quot(float a, float b) { return checked_quotient(a, b); }
inline double sum(double a, double b) { return checked(a + b); }
inline double diff(double a, double b) { return checked(a - b); }
inline double prod(double a, double b) { return checked(a * b); }
inline double quot(double a, double b) { return checked_quotient(a, b); }
}  // namespace checked_ops

}  // namespace looplab::dos
