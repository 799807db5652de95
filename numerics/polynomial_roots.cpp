#include "numerics/polynomial_roots.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "numerics/elementary.h"

namespace looplab::numerics {

namespace {

// Both starting constants are single-precision values widened to double, so
// the sequence of starting points is the same on every machine.
constexpr double kStartX = static_cast<double>(0.00500101f);
constexpr double kStartY = static_cast<double>(0.01000101f);
constexpr int32_t kStartingValues = 5;
constexpr int32_t kIterationLimit = 500;
constexpr double kConvergence = 1.0E-5;  // absolute: |dx| + |dy|
constexpr double kRealRatio = 1.0E-4;    // |Im| below this times |Re| counts as real
// A set of roots that rebuilds the polynomial this closely is a full set
// (see rebuild_error); rounding the roots to float gives about 1e-6 at most.
constexpr double kRebuildTolerance = 1.0E-5;
// Two roots this close (relative) are one root found twice.
constexpr double kSameRoot = 1.0E-6;
// Starting pairs of the searches made again, as factors of the first one:
// turned a quarter at a time and ten, a hundred and a thousand times
// farther out, so that the roots are met in another order.
struct Turn {
    double re, im;
};
constexpr Turn kRetryTurns[] = {
    {10, 0},   {0, 10},   {-10, 0},   {0, -10},   {100, 0},  {0, 100},
    {-100, 0}, {0, -100}, {1000, 0},  {0, 1000},  {-1000, 0}, {0, -1000},
};

enum class Step { Moved, Converged, FlatDerivative };

// One Newton step from x + iy on the polynomial of degree n held in
// descending order by w (1-based: w(1) the highest power).  p(z) = u + iv and
// p'(z) = ux - i*uy come from one pass with running powers of z.  A vanishing
// derivative leaves the point as it was.  A value beyond the double range
// sets left_range (the step then goes on with infinities or NaN, as it does
// under held traps, which raise their flag at the same operation): every
// operation of the step feeds u, v, sumsq or the new point, and neither an
// infinity nor a NaN comes back to a finite value through them.
template <class Work>
Step newton_step(const Work& w, int32_t n, double& x, double& y, bool& left_range) {
    double u = w(n + 1);
    double v = 0.0, ux = 0.0, uy = 0.0, xt = 1.0, yt = 0.0;
    for (int32_t i = 1; i <= n; ++i) {
        const double temp = w(n - i + 1);
        const double xt2 = x * xt - y * yt;
        const double yt2 = x * yt + y * xt;
        const double fi = static_cast<float>(i);
        u += temp * xt2;
        v += temp * yt2;
        ux += fi * xt * temp;
        uy -= fi * yt * temp;
        xt = xt2;
        yt = yt2;
    }
    const double sumsq = ux * ux + uy * uy;
    if (!(std::isfinite(u) && std::isfinite(v) && std::isfinite(sumsq))) left_range = true;
    if (sumsq == 0.0) return Step::FlatDerivative;
    const double dx = (v * uy - u * ux) / sumsq;
    x += dx;
    const double dy = -(u * uy + v * ux) / sumsq;
    y += dy;
    const double moved = std::fabs(dx) + std::fabs(dy);
    if (!(std::isfinite(x) && std::isfinite(y) && std::isfinite(moved))) left_range = true;
    return moved < kConvergence ? Step::Converged : Step::Moved;
}

// One search for all the roots from the starting pair (start_x, start_y);
// 0, or 3 when five starting values ran out for one root (nothing written
// on the console: the caller reports).
int32_t search(std::span<float> coefficients, std::span<float> work, int32_t degree,
               std::span<float> roots_re, std::span<float> roots_im, double start_x,
               double start_y, bool& left_range) {
    // The algorithm is stated with 1-based arrays; these keep its indices.
    auto a = [&](int32_t k) -> float& { return coefficients[std::size_t(k - 1)]; };
    auto w = [&](int32_t k) -> float& { return work[std::size_t(k - 1)]; };

    int32_t n = degree;    // degree of the polynomial in work
    int32_t nx = degree;   // degree of the polynomial parked in coefficients
    int32_t nxx = degree + 1;  // coefficients exchanged between the arrays
    int32_t n2 = 1;        // next free root slot
    for (int32_t l = 1; l <= degree + 1; ++l) w(degree + 2 - l) = a(l);

    // Swaps the full polynomial (coefficients, ascending) with the deflated
    // one (work, descending) element by element: nothing is recomputed, so
    // two exchanges give back exactly the caller's coefficients.
    auto exchange = [&] {
        for (int32_t l = 1; l <= nxx; ++l) {
            const int32_t mt = degree + 2 - l;
            const double temp = a(mt);
            a(mt) = w(l);
            w(l) = static_cast<float>(temp);
        }
        std::swap(n, nx);
    };

    while (n > 0) {
        double xo = start_x, yo = start_y;
        int32_t in = 0;
        double x = 0.0, y = 0.0, xpr = 0.0, ypr = 0.0;
        bool zero_root = false;

        // Search on the deflated polynomial; each pass of this loop is one
        // starting value, each starting point the previous one with its
        // coordinates exchanged and scaled by -10.
        bool found = false;
        while (!found) {
            if (in >= kStartingValues) {
                // Restarts for a vanishing derivative count against the five
                // starting values too, so the search always ends.
                return 3;
            }
            const double keep = xo;
            xo = -10.0 * yo;
            yo = -10.0 * keep;
            x = xo;
            y = yo;
            ++in;

            bool restart = false;
            for (int32_t ict = 0; ict < kIterationLimit && !restart;) {
                if (w(n + 1) == 0.0f) {
                    // A zero free term: z = 0 is a root, taken without iteration.
                    --nx;
                    --nxx;
                    x = 0.0;
                    zero_root = true;
                    found = true;
                    break;
                }
                const Step step = newton_step(w, n, x, y, left_range);
                if (step == Step::FlatDerivative) {
                    restart = true;
                    break;
                }
                if (step == Step::Converged) {
                    found = true;
                    break;
                }
                ++ict;
            }
            // Budget spent or derivative vanished: next starting value.
        }

        if (!zero_root) {
            // Polish on the full polynomial.  Whatever ends the polish, the
            // second exchange follows, so the caller's array is restored.
            exchange();
            xpr = x;
            ypr = y;
            for (int32_t ict = 0; ict < kIterationLimit; ++ict) {
                const Step step = newton_step(w, n, x, y, left_range);
                if (step == Step::FlatDerivative) {
                    x = xpr;
                    y = ypr;
                    break;
                }
                if (step == Step::Converged) break;
            }
            exchange();
        }

        // Real root or complex pair.  A pair needs two free slots: with one
        // left (a linear deflated polynomial) the root is taken as real, and
        // a root polished to exactly 0 + 0i is real as well, so no slot is
        // ever left unfilled or written past the degree.
        double alpha, sumsq;
        bool pair;
        if (zero_root || std::fabs(y) < kRealRatio * std::fabs(x) || y == 0.0 || n < 2) {
            y = 0.0;
            sumsq = 0.0;
            alpha = x;
            n -= 1;
            pair = false;
        } else {
            alpha = 2.0 * x;
            sumsq = x * x + y * y;
            n -= 2;
            pair = true;
        }

        // Synthetic division in place by z - alpha or z^2 - alpha z + sumsq;
        // a coefficient beyond the float range left the range as above.
        w(2) = static_cast<float>(double(w(2)) + alpha * double(w(1)));
        for (int32_t l = 2; l <= n; ++l)
            w(l + 1) = static_cast<float>(double(w(l + 1)) + alpha * double(w(l)) -
                                          sumsq * double(w(l - 1)));
        for (int32_t l = 2; l <= n + 1; ++l)
            if (!std::isfinite(w(l))) left_range = true;

        roots_im[std::size_t(n2 - 1)] = static_cast<float>(y);
        roots_re[std::size_t(n2 - 1)] = static_cast<float>(x);
        ++n2;
        if (pair) {
            // The conjugate follows its root at once.
            roots_im[std::size_t(n2 - 1)] = static_cast<float>(-y);
            roots_re[std::size_t(n2 - 1)] = static_cast<float>(x);
            ++n2;
        }
    }
    return 0;
}

}  // namespace

double rebuild_error(std::span<const float> coefficients, int32_t degree,
                     std::span<const float> roots_re, std::span<const float> roots_im) {
    // q = prod (z - r) and its size s = prod (z + |r|), a pair taken as one
    // real quadratic.  Long double holds the product of 36 factors of any
    // float size, so nothing overflows while the traps are on.
    std::array<long double, kMaxRootDegree + 1> q{}, s{};
    q[0] = s[0] = 1.0L;
    int32_t len = 1;  // coefficients of q and s so far
    auto times = [&](long double c1, long double c0, long double d1, long double d0, int32_t k) {
        // q *= z^2 + c1 z + c0 (k = 2) or z + c0 (k = 1); s likewise with d.
        for (int32_t i = len - 1 + k; i >= 0; --i) {
            long double qi = i >= k ? q[std::size_t(i - k)] : 0.0L;
            long double si = i >= k ? s[std::size_t(i - k)] : 0.0L;
            if (k == 2 && i >= 1 && i - 1 < len) {
                qi += c1 * q[std::size_t(i - 1)];
                si += d1 * s[std::size_t(i - 1)];
            }
            if (i < len) {
                qi += c0 * q[std::size_t(i)];
                si += d0 * s[std::size_t(i)];
            }
            q[std::size_t(i)] = qi;
            s[std::size_t(i)] = si;
        }
        len += k;
    };
    for (int32_t k = 0; k < degree;) {
        const long double x = roots_re[std::size_t(k)], y = roots_im[std::size_t(k)];
        if (y != 0 && k + 1 < degree) {
            const long double m2 = x * x + y * y;
            times(-2 * x, m2, 2 * std::sqrt(m2), m2, 2);
            k += 2;
        } else {
            times(0, -x, 0, std::fabs(x), 1);
            k += 1;
        }
    }
    const long double lead = coefficients[std::size_t(degree)];
    long double worst = 0;
    for (int32_t k = 0; k <= degree; ++k) {
        const long double diff = std::fabs(lead * q[std::size_t(k)] - coefficients[std::size_t(k)]);
        const long double size = std::fabs(lead) * s[std::size_t(k)];
        if (diff == 0) continue;
        if (!(size > 0)) return HUGE_VAL;
        worst = std::max(worst, diff / size);
    }
    // Beyond the double range (tiny roots, a large coefficient) is a misfit
    // all the same; the conversion must not overflow.
    return worst > 1e300L ? HUGE_VAL : double(worst);
}

namespace {

// |d| <= kSameRoot |z|, decided on the squares where they are clearly apart
// (squares of floats stay well inside double's range, and their rounding is
// far below the margin), and on the moduli only near the boundary: the same
// answer as the moduli give, without computing them for every pair.
bool within_same_root(double dre, double dim, double re, double im) {
    const double d2 = dre * dre + dim * dim;
    const double bound2 = (kSameRoot * kSameRoot) * (re * re + im * im);
    if (d2 > bound2 * (1 + 1e-9)) return false;
    if (d2 < bound2 * (1 - 1e-9)) return true;
    return hypot(dre, dim) <= kSameRoot * hypot(re, im);
}

// A search lost a root when a polish pulled a root of the deflated
// polynomial onto one found before: the set then holds one root twice and
// fails to rebuild the polynomial.  Both are asked for.  A multiple root
// (1/(s+1)^6) comes back as a scattered cluster that rebuilds the polynomial
// loosely, but every root of it is there and no two coincide; an exact double
// root comes back as two equal roots that do rebuild it.
bool lost_root(std::span<const float> coefficients, int32_t degree, std::span<const float> roots_re,
               std::span<const float> roots_im) {
    bool twice = false;
    for (int32_t i = 0; i < degree && !twice; ++i)
        for (int32_t j = i + 1; j < degree && !twice; ++j) {
            const double re = roots_re[std::size_t(i)], im = roots_im[std::size_t(i)];
            const double dre = re - roots_re[std::size_t(j)];
            const double dim = im - roots_im[std::size_t(j)];
            twice = within_same_root(dre, dim, re, im);
        }
    return twice && rebuild_error(coefficients, degree, roots_re, roots_im) > kRebuildTolerance;
}

}  // namespace

namespace {
int32_t polynomial_roots_noting(std::span<float> coefficients, std::span<float> work, int32_t degree,
                                std::span<float> roots_re, std::span<float> roots_im, bool& left);
}  // namespace

int32_t polynomial_roots(std::span<float> coefficients, std::span<float> work, int32_t degree,
                         std::span<float> roots_re, std::span<float> roots_im, bool* left_range) {
    bool left = false;
    const int32_t ier = polynomial_roots_noting(coefficients, work, degree, roots_re, roots_im, left);
    if (left_range) *left_range = left;
    return ier;
}

namespace {

int32_t polynomial_roots_noting(std::span<float> coefficients, std::span<float> work, int32_t degree,
                                std::span<float> roots_re, std::span<float> roots_im, bool& left) {
    // The degree is judged before any element is read, so an out-of-range
    // degree never indexes the caller's arrays.
    if (degree >= 0 && degree <= kMaxRootDegree) {
        if (coefficients.size() < std::size_t(degree) + 1) return kIerArraysTooSmall;
        if (coefficients[std::size_t(degree)] == 0.0f) return 4;
    }
    if (degree < 1) return 1;
    if (degree > kMaxRootDegree) return 2;
    if (work.size() < std::size_t(degree) + 1 || roots_re.size() < std::size_t(degree) ||
        roots_im.size() < std::size_t(degree))
        return kIerArraysTooSmall;

    int32_t ier = search(coefficients, work, degree, roots_re, roots_im, kStartX, kStartY, left);
    if (ier != 0) return ier;
    if (!lost_root(coefficients, degree, roots_re, roots_im)) return 0;

    // A root was lost.  Search again from other starting pairs; the first set that rebuilds the polynomial is the
    // answer.  If none does, the caller gets the first search's roots and
    // IER = 5, a failure like any other.
    const std::size_t n = std::size_t(degree);
    std::array<float, kMaxRootDegree> first_re{}, first_im{};
    std::copy_n(roots_re.begin(), n, first_re.begin());
    std::copy_n(roots_im.begin(), n, first_im.begin());
    for (const Turn& t : kRetryTurns) {
        ier = search(coefficients, work, degree, roots_re, roots_im, kStartX * t.re - kStartY * t.im,
                     kStartX * t.im + kStartY * t.re, left);
        if (ier == 0 && !lost_root(coefficients, degree, roots_re, roots_im)) return 0;
    }
    std::copy_n(first_re.begin(), n, roots_re.begin());
    std::copy_n(first_im.begin(), n, roots_im.begin());
    return 5;
}

}  // namespace

}  // namespace looplab::numerics
