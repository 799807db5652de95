// Fitting a printed number into its column: the one rule every table, form
// and report of the programs follows, whatever the number type and however
// the column is measured (characters or pixels).
#pragma once

#include <string>

namespace looplab::dos {

// What becomes of a value wider than its column.  On a screen a row that
// grows wraps and hides the rows after it, or runs over the next column, so
// the value keeps its column; on paper a longer line loses nothing, so the
// value keeps its digits.
enum class ColumnRule {
    kKeepColumn,  // fewer decimals, then the column's narrower form
    kInFull,      // every decimal asked for, wider than the column when it must be
};

// The text of a value in its column by the rule.  text(d) writes the value
// with d decimals; in full that is text(decimals), however wide.  Keeping
// the column, decimals are given up one at a time down to least_decimals
// until fits(text) holds; when none fits, narrower() gives the text (an
// exponent form, stars, or the shortest fixed form, as the column has it).
template <class Text, class Fits, class Narrower>
std::string fit_in_column(ColumnRule rule, int decimals, int least_decimals, Text text, Fits fits,
                          Narrower narrower) {
    if (rule == ColumnRule::kInFull) return text(decimals);
    for (int d = decimals; d >= least_decimals; --d) {
        std::string s = text(d);
        if (fits(s)) return s;
    }
    return narrower();
}

}  // namespace looplab::dos
