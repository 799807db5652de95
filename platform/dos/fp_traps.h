// Holding the floating-point traps off for a scope.
//
// The programs trap division by zero, overflow and invalid operations into
// the run-time error report (enable_fp_traps).  Code that meets extreme values
// on purpose (the desktop libraries, a root search that may overflow, scaling
// numbers read from a file) runs under an FpTrapsHeld instead: the traps are
// off and the flags clear inside it, and both are as they were after it.
#pragma once

#include <cfenv>

namespace looplab::dos {

class FpTrapsHeld {
public:
    FpTrapsHeld() { std::feholdexcept(&saved_); }
    ~FpTrapsHeld() { std::fesetenv(&saved_); }
    FpTrapsHeld(const FpTrapsHeld&) = delete;
    FpTrapsHeld& operator=(const FpTrapsHeld&) = delete;

    // Whether the code run so far in the scope raised what a trap would catch.
#ifdef __EMSCRIPTEN__
    // WebAssembly keeps no flags: the code under the hold checks its
    // results itself there.
    bool faulted() const { return false; }
#else
    bool faulted() const { return std::fetestexcept(FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID) != 0; }
#endif

private:
    std::fenv_t saved_;
};

}  // namespace looplab::dos
