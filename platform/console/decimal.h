// Decimal rounding shared by the fixed-format and the free-format writers.
// Digits come from the exact binary value and are rounded half away from
// zero, the way printed tables of these programs always rounded (a tie such
// as 0.125 to two decimals gives 0.13).
#pragma once

#include <string>

namespace looplab::console::detail {

// |v| rounded to n >= 1 significant digits: digits (n of them) and x with
// |v| ~ d.ddd * 10^x.  v finite and non-zero.
void round_significant(double v, int n, std::string& digits, int& x);

// v with d >= 0 decimals, "-" only when a non-zero digit is shown; no point
// when d == 0.  v finite.
std::string round_fixed(double v, int d);

}  // namespace looplab::console::detail
