#include "transient_shared/stability.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <optional>

#include "numerics/elementary.h"
#include "platform/dos/numeric_fault.h"
#include "transient_shared/polynomial.h"

namespace looplab::transient_shared {
namespace {

namespace nm = looplab::numerics;

using cd = std::complex<double>;
using polynomial::Poly;
using polynomial::times;
using polynomial::trimmed;
using Roots = std::vector<cd>;

constexpr double kPi = std::numbers::pi;
constexpr double kEps = std::numeric_limits<double>::epsilon();
// A coefficient of the loop that sums to no more than this part of the
// terms it is made of is the rounding of inputs that cancel exactly as
// typed (a leading 0.3 against 0.1 times -3): it counts as zero.
constexpr double kCancelled = 1e-6;
// A closed loop's value on the imaginary axis this small against its terms
// is a root on the axis.
constexpr double kOnAxis = 1e-12;

Poly magnitudes(Poly p) {
    for (double& c : p) c = std::fabs(c);
    return p;
}

using polynomial::degree;

inline double squared(cd z) { return z.real() * z.real() + z.imag() * z.imag(); }

// |z| and a / b as the plain arithmetic gives them (exactly rounded
// operations only, the same bits everywhere), falling back on the careful
// forms where a square would leave double's range.
[[gnu::noinline]] double careful_size(cd z) { return nm::abs(z); }

inline double size_of(cd z) {
    const double n = squared(z);
    return n > 1e-290 && n < 1e290 ? std::sqrt(n) : careful_size(z);
}

[[gnu::noinline]] cd careful_quotient(cd a, cd b) { return nm::quotient(a, b); }

inline cd over(cd a, cd b) {
    const double br = b.real(), bi = b.imag(), ar = a.real(), ai = a.imag();
    const double n = br * br + bi * bi;
    if (!(n > 1e-290 && n < 1e290) || !(ar * ar + ai * ai < 1e290)) [[unlikely]]
        return careful_quotient(a, b);
    const double inverse = 1 / n;
    return {(ar * br + ai * bi) * inverse, (ai * br - ar * bi) * inverse};
}

// e^(j angle).
cd turned(double angle) {
    double s, c;
    nm::sin_cos(angle, s, c);
    return {c, s};
}

// p and its derivative at z, and the size of p's terms there (the sum of
// |c_k||z|^k), all three divided by max(1, |z|)^degree so that nothing
// overflows however large z is.
struct Value {
    cd p, dp;
    double size;
};

Value value(const Poly& c, cd z) {
    const int n = degree(c);
    const double r = size_of(z);
    Value v{0.0, 0.0, 0};
    if (r <= 1) {
        cd p = c.back(), dp = 0.0;
        double s = std::fabs(c.back());
        for (int k = n - 1; k >= 0; --k) {
            dp = dp * z + p;
            p = p * z + c[std::size_t(k)];
            s = s * r + std::fabs(c[std::size_t(k)]);
        }
        return {p, dp, s};
    }
    // z^n q(1/z) with q the reversed polynomial: p' = z^(n-1) (n q - w q').
    const cd w = over(1.0, z);
    const double rw = 1 / r;
    cd q = c.front(), dq = 0.0;
    double s = std::fabs(c.front());
    for (int k = 1; k <= n; ++k) {
        dq = dq * w + q;
        q = q * w + c[std::size_t(k)];
        s = s * rw + std::fabs(c[std::size_t(k)]);
    }
    const cd unit = z / r;
    const cd turn = nm::integer_power(unit, n);
    v.p = q * turn;
    v.dp = over((double(n) * q - w * dq) * turn, unit) * rw;
    v.size = s;
    return v;
}

// The roots of p, every one: exact zeros first as 0, then the others by
// Aberth's simultaneous iteration from starting circles fitted to the
// sizes of the coefficients (so that roots of very different sizes are all
// found quickly).  A root stops moving once p there is within its own
// rounding.  Nothing when the numbers leave double's range.
std::optional<Roots> roots_of(Poly p) {
    p = trimmed(p);
    Roots out;
    std::size_t zeros = 0;
    while (zeros + 1 < p.size() && p[zeros] == 0) ++zeros;
    out.assign(zeros, 0.0);
    p.erase(p.begin(), p.begin() + std::ptrdiff_t(zeros));
    const int n = degree(p);
    if (n < 1) return out;
    if (n == 1) {
        out.push_back(-p[0] / p[1]);
        return out;
    }
    if (n == 2) {
        // The quadratic's roots without cancellation: the larger from the
        // formula, the smaller from their product.
        const double a = p[2], b = p[1], c = p[0], disc = b * b - 4 * a * c;
        if (std::isfinite(disc)) {
            if (disc >= 0) {
                const double q = -(b + std::copysign(std::sqrt(disc), b)) / 2;
                out.push_back(q / a), out.push_back(c / q);
            } else {
                const double re = -b / (2 * a), im = std::fabs(std::sqrt(-disc) / (2 * a));
                out.push_back(cd(re, im)), out.push_back(cd(re, -im));
            }
            return out;
        }
    }
    // The upper convex hull of (k, log|p_k|): each edge from i to j holds
    // j - i roots of about the size (|p_i|/|p_j|)^(1/(j-i)).
    std::vector<int> hull;
    for (int k = 0; k <= n; ++k) {
        if (p[std::size_t(k)] == 0) continue;
        const auto height = [&](int i) { return nm::log(std::fabs(p[std::size_t(i)])); };
        while (hull.size() >= 2) {
            const int a = hull[hull.size() - 2], b = hull.back();
            if ((height(b) - height(a)) * (k - a) <= (height(k) - height(a)) * (b - a)) hull.pop_back();
            else break;
        }
        hull.push_back(k);
    }
    Roots z;
    for (std::size_t e = 0; e + 1 < hull.size(); ++e) {
        const int i = hull[e], j = hull[e + 1];
        const double radius = nm::pow(std::fabs(p[std::size_t(i)] / p[std::size_t(j)]), 1.0 / (j - i));
        for (int m = 0; m < j - i; ++m)
            z.push_back(radius * turned(2 * kPi * m / (j - i) + 2 * kPi * i / n + 0.4));
    }
    std::vector<bool> done(z.size(), false);
    for (int it = 0; it < 200; ++it) {
        bool moving = false;
        for (std::size_t k = 0; k < z.size(); ++k) {
            if (done[k]) continue;
            const Value v = value(p, z[k]);
            if (size_of(v.p) <= 4 * n * kEps * v.size) {
                done[k] = true;
                continue;
            }
            moving = true;
            const cd newton = over(v.p, v.dp);
            cd sum = 0.0;
            for (std::size_t j = 0; j < z.size(); ++j)
                if (j != k) sum += over(1.0, z[k] - z[j]);
            const cd step = over(newton, 1.0 - newton * sum);
            if (!std::isfinite(step.real()) || !std::isfinite(step.imag())) return std::nullopt;
            z[k] -= step;
            if (size_of(step) <= kEps * size_of(z[k])) done[k] = true;
        }
        if (!moving) break;
    }
    // A root still moving after so many steps: the set cannot be trusted.
    for (std::size_t k = 0; k < z.size(); ++k)
        if (!done[k] || !std::isfinite(z[k].real()) || !std::isfinite(z[k].imag())) return std::nullopt;
    out.insert(out.end(), z.begin(), z.end());
    return out;
}

// The roots of a product, factor by factor.
std::optional<Roots> roots_of_product(const std::vector<Poly>& factors) {
    Roots out;
    for (const Poly& f : factors) {
        const auto r = roots_of(f);
        if (!r) return std::nullopt;
        out.insert(out.end(), r->begin(), r->end());
    }
    return out;
}

// How far a computed root of p may be from the true one: the rounding of
// p's value there over the slope, and never less than a few units of its
// own size.  A multiple root has no slope: the whole cluster is near.
double root_error(const Poly& p, cd r) {
    if (r == 0.0) return 0;
    const Value v = value(p, r);
    const double slope = size_of(v.dp);
    const double rounding = 16 * (degree(p) + 1) * kEps * v.size;
    const double by_slope = slope > 0 ? rounding / slope * std::max(1.0, size_of(r)) : HUGE_VAL;
    return std::max(by_slope, 8 * kEps * size_of(r));
}

Poly derivative(const Poly& p) {
    Poly d;
    for (std::size_t k = 1; k < p.size(); ++k) d.push_back(double(k) * p[k]);
    return d;
}

// The roots of p gathered where they are one multiple root spread by the
// rounding: roots whose discs of Newton's inclusion radius overlap.  Each
// cluster's centre is then the simple root of p's derivative of order
// (count - 1) that its mean leads to: as exact as a simple root.
struct Cluster {
    cd centre;
    int count = 0;
    double error = 0;  // how far the centre may be from the true root
};

std::vector<Cluster> clusters(const Poly& p, const Roots& rs) {
    const int n = degree(p);
    std::vector<double> radius;
    for (const cd& r : rs) {
        const Value v = value(p, r);
        const double newton = v.dp == 0.0 ? 1e-3 * std::max(1.0, size_of(r)) : size_of(over(v.p, v.dp));
        radius.push_back(std::max(n * newton, 4 * kEps * size_of(r)));
    }
    std::vector<std::size_t> group(rs.size());
    for (std::size_t i = 0; i < rs.size(); ++i) group[i] = i;
    const auto find = [&](std::size_t i) {
        while (group[i] != i) i = group[i];
        return i;
    };
    for (std::size_t i = 0; i < rs.size(); ++i)
        for (std::size_t j = i + 1; j < rs.size(); ++j)
            if (size_of(rs[i] - rs[j]) <= radius[i] + radius[j]) group[find(j)] = find(i);
    std::vector<Cluster> out;
    for (std::size_t i = 0; i < rs.size(); ++i) {
        if (find(i) != i) continue;
        Cluster c;
        double spread = 0;
        for (std::size_t j = 0; j < rs.size(); ++j)
            if (find(j) == i) c.centre += rs[j], ++c.count;
        c.centre /= double(c.count);
        for (std::size_t j = 0; j < rs.size(); ++j)
            if (find(j) == i) spread = std::max(spread, size_of(rs[j] - c.centre) + radius[j]);
        c.error = root_error(p, c.centre);
        if (c.count > 1) {
            Poly q = p;
            for (int k = 1; k < c.count; ++k) q = derivative(q);
            cd z = c.centre;
            for (int it = 0; it < 30; ++it) {
                const Value v = value(q, z);
                if (v.dp == 0.0) break;
                const cd step = over(v.p, v.dp);
                z -= step;
                if (size_of(step) <= 4 * kEps * size_of(z)) break;
            }
            if (std::isfinite(z.real()) && std::isfinite(z.imag()) && size_of(z - c.centre) <= 2 * spread) {
                c.centre = z;
                c.error = root_error(q, z);
            } else {
                c.error = spread;
            }
        }
        if (std::fabs(c.centre.imag()) <= spread) c.centre.imag(0);
        out.push_back(c);
    }
    return out;
}

// Where the roots of p lie: any to the right of the imaginary axis, any on
// it (within the rounding of their computation).
struct Sides {
    bool right = false, on_axis = false;
};

std::optional<Sides> sides(const Poly& p) {
    const auto rs = roots_of(p);
    if (!rs) return std::nullopt;
    Sides s;
    for (const Cluster& c : clusters(trimmed(p), *rs)) {
        if (c.centre.real() > c.error) s.right = true;
        else if (c.centre.real() >= -c.error) s.on_axis = true;
    }
    return s;
}

// The characteristic equation as D(s) + N(s)e^(-tau s) = 0: D = A times the
// controller's denominator, N = KY*B times its numerator; beside each, the
// sizes of the terms its coefficients are summed from.
struct OpenLoop {
    Poly N, D, N_size, D_size;
    std::vector<Poly> N_factors, D_factors;  // KY*B and the numerator; A and the denominator
    double tau = 0;
};

OpenLoop open_loop(const Loop& L) {
    Poly num, den;
    if (L.K0 != 0) {
        if (L.lag != 0) num = {L.K0, L.K0 * L.lag + L.K1, L.K1 * L.lag + L.K2}, den = {0, 1, L.lag};
        else num = {L.K0, L.K1, L.K2}, den = {0, 1};
    } else if (L.K1 != 0 || L.K2 != 0) {
        if (L.lag != 0) num = {L.K1, L.K1 * L.lag + L.K2}, den = {1, L.lag};
        else num = {L.K1, L.K2}, den = {1};
    } else {
        den = {1};
    }
    Poly num_size = magnitudes(num);
    if (num.size() == 3 && L.K0 != 0 && L.lag != 0)
        num_size = {std::fabs(L.K0), std::fabs(L.K0 * L.lag) + std::fabs(L.K1),
                    std::fabs(L.K1 * L.lag) + std::fabs(L.K2)};
    else if (num.size() == 2 && L.K0 == 0 && L.lag != 0)
        num_size = {std::fabs(L.K1), std::fabs(L.K1 * L.lag) + std::fabs(L.K2)};
    Poly B = L.object.b;
    for (double& b : B) b *= L.object.K;
    OpenLoop o;
    o.N_factors = {trimmed(B), trimmed(num)};
    o.D_factors = {trimmed(L.object.a), trimmed(den)};
    o.N = times(o.N_factors[0], o.N_factors[1]);
    o.D = times(o.D_factors[0], o.D_factors[1]);
    o.N_size = times(magnitudes(trimmed(B)), num_size);
    o.D_size = times(magnitudes(trimmed(L.object.a)), magnitudes(den));
    o.N_size.resize(o.N.size());
    o.D_size.resize(o.D.size());
    o.tau = L.object.TAU > 0 ? L.object.TAU : 0;
    return o;
}

// D + N, its leading and free terms set to zero where they cancel in the
// inputs' rounding.
Poly loop_polynomial(const OpenLoop& o) {
    Poly sum = o.D, size = o.D_size;
    sum.resize(std::max(o.D.size(), o.N.size()), 0.0);
    size.resize(sum.size(), 0.0);
    for (std::size_t k = 0; k < o.N.size(); ++k) sum[k] += o.N[k], size[k] += o.N_size[k];
    const auto cancelled = [&](std::size_t k) { return std::fabs(sum[k]) <= kCancelled * size[k]; };
    if (!sum.empty() && cancelled(0)) sum[0] = 0;
    while (!sum.empty() && cancelled(sum.size() - 1)) sum.pop_back();
    return sum;
}

// The argument of a real polynomial with the roots rs and leading
// coefficient lead at s = jw, followed continuously in w: each root r adds
// the argument of jw - r, which turns by +pi from w = -inf to +inf for a
// root on the left and by -pi for one on the right.
double phase(const Roots& rs, double lead, double w) {
    double sum = lead < 0 ? kPi : 0;
    for (const cd& r : rs) {
        const double a = r.real(), b = r.imag();
        if (a > 0) sum += kPi - nm::atan((w - b) / a);
        else if (a < 0) sum += nm::atan((w - b) / -a);
        else sum += w > b ? kPi / 2 : w < b ? -kPi / 2 : 0;
    }
    return sum;
}

// The real polynomial in x = w^2 whose value is |p(jw)|^2.
Poly squared_magnitude(const Poly& p) {
    Poly even, odd;  // p(jw) = E(w^2) + jw O(w^2)
    for (std::size_t k = 0; k < p.size(); ++k) {
        const double c = (k / 2) % 2 ? -p[k] : p[k];
        (k % 2 ? odd : even).push_back(c);
    }
    Poly out = times(even, even);
    const Poly o2 = times({0, 1}, times(odd, odd));
    out.resize(std::max(out.size(), o2.size()), 0.0);
    for (std::size_t k = 0; k < o2.size(); ++k) out[k] += o2[k];
    return out;
}

cd at_axis(const Poly& p, double w) {
    cd v = 0.0;
    const cd s(0, w);
    for (std::size_t k = p.size(); k-- > 0;) v = v * s + p[k];
    return v;
}

// The roots of D + N e^(-tau s) to the right of the imaginary axis, for an
// open loop N/D that falls below 1 in size at high frequency.  The change
// of the equation's argument along the positive imaginary axis gives the
// count (D's degree n: Z = (n pi/2 - change)/pi), and the argument is known
// in closed form on each stretch between the frequencies where |N| = |D|:
// where |N| < |D| it is arg D + Arg(1 + N e/D), where |N| > |D| it is
// arg N - w tau + Arg(1 + D/(N e)), the principal values never wrapping.
// So however fast the delay turns the loop, no sampling is needed.
// Nothing when the count cannot be made; a root on the axis counts as one
// to the right.
std::optional<int> delayed_right_roots(const OpenLoop& o) {
    const auto rD = roots_of_product(o.D_factors), rN = roots_of_product(o.N_factors);
    if (!rD || !rN) return std::nullopt;
    const double dl = o.D.back(), nl = o.N.back(), tau = o.tau;
    // A root of both on the axis stays a root of the loop.
    for (const cd& r : *rD) {
        const double err = root_error(o.D, r);
        if (std::fabs(r.real()) > err) continue;
        const Value v = value(o.N, cd(0, r.imag()));
        if (size_of(v.p) <= 1e-9 * v.size) return 1;
    }
    Poly G = squared_magnitude(o.N);
    const Poly GD = squared_magnitude(o.D);
    G.resize(std::max(G.size(), GD.size()), 0.0);
    for (std::size_t k = 0; k < GD.size(); ++k) G[k] -= GD[k];
    const auto rG = roots_of(G);
    if (!rG) return std::nullopt;
    std::vector<double> w{0};
    for (const cd& x : *rG)
        if (x.real() > 0 && std::fabs(x.imag()) <= 1e-6 * size_of(x)) w.push_back(std::sqrt(x.real()));
    std::sort(w.begin(), w.end());
    const auto delay = [&](double at) { return turned(-tau * at); };
    // The argument on one branch at w, and whether that branch holds there.
    const auto on_d = [&](double at, double& arg) {
        const cd L = over(at_axis(o.N, at) * delay(at), at_axis(o.D, at));
        const cd f = 1.0 + L;
        if (size_of(f) <= kOnAxis * (1 + size_of(L))) return false;
        arg = phase(*rD, dl, at) + nm::arg(f);
        return std::isfinite(arg);
    };
    const auto on_n = [&](double at, double& arg) {
        const cd inv = over(at_axis(o.D, at), at_axis(o.N, at) * delay(at));
        const cd f = 1.0 + inv;
        if (size_of(f) <= kOnAxis * (1 + size_of(inv))) return false;
        arg = phase(*rN, nl, at) - tau * at + nm::arg(f);
        return std::isfinite(arg);
    };
    const auto big = [&](double at) { return size_of(at_axis(o.N, at)) > size_of(at_axis(o.D, at)); };
    double change = 0, turned_through = 0;
    // A crossing between x (where big is as at x) and y, by bisection.
    const auto crossing = [&](double x, double y) {
        const bool at_x = big(x);
        for (int k = 0; k < 200 && x != y; ++k) {
            const double m = x + (y - x) / 2;
            if (m == x || m == y) break;
            (big(m) == at_x ? x : y) = m;
        }
        return y;
    };
    // Each stretch's branch is checked inside it: a crossing the roots of
    // |N|^2 - |D|^2 missed (they may be ill-conditioned) is found there by
    // bisection and the stretch split.
    int splits = 0;
    for (std::size_t i = 0; i < w.size(); ++i) {
        const double a = w[i];
        const bool last = i + 1 == w.size();
        const double b = last ? HUGE_VAL : w[i + 1];
        if (b == a) continue;
        const double mid = last ? 2 * a + 1 : a + (b - a) / 2;
        const bool n_branch = big(mid);
        double odd = -1;
        const double end = last ? mid : b;
        for (const double at : {a + (end - a) / 4, end - (end - a) / 4})
            if (big(at) != n_branch) odd = at;
        // Nor at 0 itself (where |N| = |D| lets either branch hold).
        if (a == 0) {
            const double n0 = std::fabs(o.N.front()), d0 = std::fabs(o.D.front());
            if (n_branch ? n0 < d0 : n0 > d0) odd = 0;
        }
        if (odd < 0 && last && n_branch) {
            // Out to where |N| < |D| for good: the degrees see to that.
            double far = mid;
            for (int k = 0; k < 2100 && big(far); ++k) far *= 2;
            if (big(far)) return std::nullopt;
            odd = far;
        }
        if (odd >= 0) {
            if (++splits > 100) return std::nullopt;
            w.insert(w.begin() + std::ptrdiff_t(i) + 1, crossing(mid, odd) );
            std::sort(w.begin() + std::ptrdiff_t(i) + 1, w.end());
            --i;
            continue;
        }
        double from = 0, to = 0;
        if (a == 0 && o.D.front() + o.N.front() == 0) return 1;
        if (!(n_branch ? on_n(a, from) : on_d(a, from))) return 1;
        if (last) {
            to = phase(*rD, dl, HUGE_VAL);
        } else if (!(n_branch ? on_n(b, to) : on_d(b, to))) {
            return 1;
        }
        change += to - from;
        turned_through += (std::fabs(to) + std::fabs(from)) / kPi;
    }
    // The count is whole but for rounding, which grows with the turns the
    // delay adds: beyond a quarter turn of it the exact count is lost, yet
    // a count that is at least 1 whatever the rounding still says unstable.
    const double Z = (degree(o.D) * kPi / 2 - change) / kPi;
    const double rounding = 64 * kEps * (turned_through + degree(o.D) + degree(o.N) + 1);
    if (!std::isfinite(Z)) return std::nullopt;
    if (Z - rounding > 0.5) return Z > 1e9 ? 1000000000 : int(std::round(Z));
    const double whole = std::round(Z);
    if (rounding > 0.1 || std::fabs(Z - whole) > 0.1 || whole < 0) return std::nullopt;
    return int(whole);
}

}  // namespace

Stability closed_loop_stability(const Loop& loop) {
    // The search meets extreme values on purpose (high gains, long delays):
    // one beyond double's range leaves the verdict undecided as the plain
    // arithmetic gives it, on every platform alike, instead of ending the
    // program (the traps are held; no flag is read).
    const dos::FaultGuard held;
    const OpenLoop o = open_loop(loop);
    if (o.D.empty()) return Stability::kUndecided;
    const auto verdict = [](const Sides& s) {
        return s.right || s.on_axis ? Stability::kUnstable : Stability::kStable;
    };
    if (o.N.empty()) {
        const auto s = sides(o.D);
        return s ? verdict(*s) : Stability::kUndecided;
    }
    if (o.tau == 0) {
        const Poly p = loop_polynomial(o);
        if (p.empty()) return Stability::kUndecided;
        const auto s = sides(p);
        return s ? verdict(*s) : Stability::kUndecided;
    }
    // With a delay, an open loop that keeps a gain of 1 or more at infinite
    // frequency has roots without end on the right (at exactly 1, as typed
    // decimals give it, they crowd towards the axis: no settling either).
    const int dN = degree(o.N), dD = degree(o.D);
    if (dN > dD || (dN == dD && std::fabs(o.N.back() / o.D.back()) >= 1 - kCancelled)) return Stability::kUnstable;
    const auto Z = delayed_right_roots(o);
    if (!Z) return Stability::kUndecided;
    return *Z > 0 ? Stability::kUnstable : Stability::kStable;
}

bool has_right_half_plane_root(const std::vector<double>& coefficients) {
    const Poly p = trimmed(coefficients);
    if (degree(p) < 1) return false;
    const auto s = sides(p);
    return s && s->right;
}

namespace {

// p divided by (s - r), or by (s - r)(s - conj r) for a complex r; the
// remainder is dropped.
Poly deflated(const Poly& p, cd r) {
    Poly divisor = std::fabs(r.imag()) > 0 ? Poly{squared(r), -2 * r.real(), 1} : Poly{-r.real(), 1};
    const int n = degree(p), m = degree(divisor);
    if (n < m) return {};
    Poly rest = p, q(std::size_t(n - m + 1), 0.0);
    for (int k = n - m; k >= 0; --k) {
        q[std::size_t(k)] = rest[std::size_t(k + m)];
        for (int j = 0; j <= m; ++j) rest[std::size_t(k + j)] -= q[std::size_t(k)] * divisor[std::size_t(j)];
    }
    return q;
}

bool vanishes(const Poly& p, cd x) {
    const Value v = value(p, x);
    return size_of(v.p) <= 1e-6 * v.size;
}

}  // namespace

bool disturbance_runs_away(const Loop& loop) {
    const dos::FaultGuard held;
    Poly AV = trimmed(loop.disturbance.a);
    // Roots at 0 are integrators, which the final values deal with.
    std::size_t low = 0;
    while (low < AV.size() && AV[low] == 0) ++low;
    AV.erase(AV.begin(), AV.begin() + std::ptrdiff_t(low));
    if (degree(AV) < 1 || loop.disturbance.K == 0) return false;
    const Poly BV = trimmed(loop.disturbance.b);
    if (BV.empty()) return false;
    const auto rs = roots_of(AV);
    if (!rs) return false;
    // Each pole on the right must be taken out by a root of its own of the
    // object or of BV: a root of A*BV is used up by the pole it cancels, so
    // a double pole needs a double root.
    Poly shared = times(trimmed(loop.object.a), BV);
    for (const Cluster& c : clusters(AV, *rs)) {
        if (c.centre.imag() < 0) continue;  // its conjugate stands for it
        if (c.centre.real() <= c.error) continue;
        for (int k = 0; k < c.count; ++k) {
            if (degree(shared) < 1 || !vanishes(shared, c.centre)) return true;
            shared = deflated(shared, c.centre);
        }
    }
    return false;
}

}  // namespace looplab::transient_shared
