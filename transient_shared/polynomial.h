// Polynomials in double as the loop's formulas take them (the verdict, the
// exact response): coefficients free term first, trimmed of zero leading
// coefficients.
#pragma once

#include <cstddef>
#include <vector>

namespace looplab::transient_shared::polynomial {

using Poly = std::vector<double>;

inline Poly trimmed(Poly p) {
    while (!p.empty() && p.back() == 0) p.pop_back();
    return p;
}

// Degree of a trimmed polynomial; -1 for zero.
inline int degree(const Poly& p) { return int(p.size()) - 1; }

inline Poly times(const Poly& a, const Poly& b) {
    if (a.empty() || b.empty()) return {};
    Poly out(a.size() + b.size() - 1, 0.0);
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t j = 0; j < b.size(); ++j) out[i + j] += a[i] * b[j];
    return trimmed(out);
}

}  // namespace looplab::transient_shared::polynomial
