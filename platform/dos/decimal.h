// Decimal rounding of printed numbers, shared by the console's writers and
// Real's decimal forms.  The digits are those of the exact binary value,
// rounded half away from zero, the way the printed tables of these programs
// always rounded (0.125 with two decimals gives 0.13, not 0.12).
#pragma once

#include <string>

namespace looplab::dos {

// |v| rounded to n >= 1 significant digits: digits (exactly n of them) and x
// with |v| ~ d.ddd * 10^x.  v finite and non-zero.
void round_significant(double v, int n, std::string& digits, int& x);

// v with d >= 0 decimals: "[-]int[.frac]", no point when d == 0, "-" only
// when a non-zero digit is shown.  max_significant > 0 takes at most that many
// significant digits from v and writes zeros in the places below them.
// v finite.
std::string round_fixed(double v, int d, int max_significant = 0);

}  // namespace looplab::dos
