// The exit statuses the programs end with, and the codes of the run-time
// errors (a run-time error also ends the program with its code).
#pragma once

namespace looplab::dos {

// A normal end.
inline constexpr int kExitNormal = 0;
// A setting, a key script or a display the program cannot run with, a
// graphics start-up error, a program that cannot be started.
inline constexpr int kExitFailure = 1;
// Standard input closed at a prompt.
inline constexpr int kExitEndOfInput = 2;
// The key script ran out (or there is none) while the program waits for a key.
inline constexpr int kExitKeysRanOut = 3;
// The window was closed.
inline constexpr int kExitWindowClosed = 130;

// The run-time errors: "Division by zero", "Floating point overflow",
// "Floating point underflow", "Invalid floating point operation".
enum RuntimeErrorCode : int {
    kDivisionByZero = 200,
    kFloatOverflow = 205,
    kFloatUnderflow = 206,
    kInvalidOperation = 207,
};

}  // namespace looplab::dos
