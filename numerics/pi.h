// The values of pi the programs compute with, one name for each.  They
// differ on purpose: each program's printed digits follow from its own.
#pragma once

#include <numbers>

namespace looplab::numerics {

// The square-wave sums of both transient programs (float and Real).
inline constexpr double kPiSevenDecimals = 3.1415926;
// The phase of the frequency programs, in degrees from radians.
inline constexpr double kPiElevenDecimals = 3.14159265359;
// As exact as a double holds it: trans_gr's recommended time step.
inline constexpr double kPi = std::numbers::pi;

}  // namespace looplab::numerics
