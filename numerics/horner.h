// Horner's rule, the one loop of every program that evaluates a polynomial.
#pragma once

namespace looplab::numerics {

// The polynomial c[0] + c[1] s + ... + c[degree] s^degree by Horner's rule
// from the highest coefficient: p = highest (the value of c[degree] the
// caller starts from), then for k = degree - 1 down to 0, p = step(p, c[k]).
// The step is the caller's own arithmetic (p·s + c[k] in its number type,
// checked or not): Real and float round at every operation, so each caller
// keeps the order of operations its printed digits follow from.
template <class Value, class Coefficients, class Step>
Value horner(const Coefficients& c, int degree, Value highest, Step step) {
    Value p = highest;
    for (int k = degree - 1; k >= 0; --k) p = step(p, c[k]);
    return p;
}

}  // namespace looplab::numerics
