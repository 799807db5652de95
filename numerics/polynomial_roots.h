// The suite's one root finder: all real and complex roots of a real
// polynomial of degree 1..36, by Newton's iteration on the deflated
// polynomial with every root polished on the full one.
#pragma once

#include <cstdint>
#include <span>

namespace looplab::numerics {

inline constexpr int32_t kMaxRootDegree = 36;
// The IER of a call whose arrays are shorter than its degree needs.
inline constexpr int32_t kIerArraysTooSmall = 6;

// coefficients[k] multiplies z^k (free term first), degree+1 of them; it is
// used as scratch and holds exactly its entry values again on return.
// work: at least degree+1 reals of scratch (left holding the last deflated
// polynomial).  roots_re/roots_im: at least degree slots each, filled in the
// order found; a conjugate is stored right after its root; a real root has
// an imaginary part of exactly 0.
// Returns IER: 0 success, 1 degree < 1, 2 degree > 36, 3 no convergence
// from any of the five starting values (a vanishing derivative uses one up as
// well; roots found so far stored), 4 zero leading coefficient, 5 every
// search ended with a set of roots that does not rebuild the polynomial (a
// root found twice, another missed; the slots hold the first search's set),
// 6 (kIerArraysTooSmall) a span shorter than the degree needs (nothing read
// or written).  A degree outside 0..36 is refused without touching the spans.
// The routine writes nothing: a caller that shows the failure writes the
// code in its own console line.
// *left_range (when given) tells whether a value of the search left the
// double range or a deflated coefficient the float range: where the
// processor traps, its overflow flag is raised there, and a caller that
// counts such a search as failed must learn it the same way without traps.
int32_t polynomial_roots(std::span<float> coefficients, std::span<float> work, int32_t degree,
                         std::span<float> roots_re, std::span<float> roots_im,
                         bool* left_range = nullptr);

// How far the roots fail to rebuild the polynomial: the largest difference
// between a coefficient of coefficients[degree] * prod (z - r_k) and the
// coefficient given, each relative to the same coefficient of
// |coefficients[degree]| * prod (z + |r_k|), the size its terms have.  A
// pair is the root with im != 0 and the slot after it.  Rounding the roots to
// float alone moves this by about degree * 6e-8.
double rebuild_error(std::span<const float> coefficients, int32_t degree,
                     std::span<const float> roots_re, std::span<const float> roots_im);

}  // namespace looplab::numerics
