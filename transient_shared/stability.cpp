#include "transient_shared/stability.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <optional>

#include "numerics/elementary.h"
#include "platform/dos/numeric_fault.h"

namespace looplab::transient_shared {
namespace {

using cd = std::complex<double>;
using Poly = std::vector<double>;  // free term first, no zero leading coefficient

constexpr double kPi = std::numbers::pi;
// How far left of the imaginary axis the contour runs, relative to the
// size of the roots: far enough that a pole on the axis is passed at a
// distance, near enough that no stable root worth the name lies between.
constexpr double kIndent = 1e-9;
// Samples of the line per decade of frequency before refinement, and the
// most evaluations a count may take before it gives up.
constexpr int kPerDecade = 32;
constexpr long kBudget = 400000;
// A step along the line is refined while a value turns by more than this.
constexpr double kTurn = kPi / 4;

Poly trimmed(Poly p) {
    while (!p.empty() && p.back() == 0) p.pop_back();
    return p;
}

Poly times(const Poly& a, const Poly& b) {
    if (a.empty() || b.empty()) return {};
    Poly out(a.size() + b.size() - 1, 0.0);
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t j = 0; j < b.size(); ++j) out[i + j] += a[i] * b[j];
    return trimmed(out);
}

int degree(const Poly& p) { return int(p.size()) - 1; }

// Every root lies within this radius (Cauchy's bound).
double root_bound(const Poly& p) {
    double most = 0;
    for (int k = 0; k < degree(p); ++k) most = std::max(most, std::fabs(p[std::size_t(k)] / p.back()));
    return 1 + most;
}

// How far p(s)/(lead*s^d) can be from 1 on |s| = r: sum |c_k/c_d| r^(k-d).
double tail(const Poly& p, double r) {
    double sum = 0;
    for (int k = 0; k < degree(p); ++k) sum += std::fabs(p[std::size_t(k)] / p.back()) * numerics::pow(r, double(k - degree(p)));
    return sum;
}

// p(s) divided by max(1, |s|)^d: the same phase, a size that cannot
// overflow however large s is.
cd unit_scaled(const Poly& p, cd s) {
    if (p.empty()) return 0;
    const double r = numerics::abs(s);
    if (r <= 1) {
        cd v = p.back();
        for (int k = degree(p) - 1; k >= 0; --k) v = v * s + p[std::size_t(k)];
        return v;
    }
    const cd w = numerics::quotient(1.0, s);
    cd v = p.front();
    for (int k = 1; k <= degree(p); ++k) v = v * w + p[std::size_t(k)];
    return v * numerics::integer_power(s / r, degree(p));
}

double principal(cd z) { return numerics::arg(z); }

// The characteristic equation as 1 + N(s)e^(-tau s)/D(s): D = A times the
// controller's denominator, N = KY*B times its numerator.
struct OpenLoop {
    Poly N, D;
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
    Poly B = L.B;
    for (double& b : B) b *= L.KY;
    OpenLoop o;
    o.N = times(trimmed(B), trimmed(num));
    o.D = times(trimmed(L.A), trimmed(den));
    o.tau = L.TAU;
    return o;
}

// The argument principle along the line Re s = x0, up to the frequency R,
// closed by the half circle of radius R on the right.  f and g are
// followed together: g a polynomial, f = 1 + open loop (or 1).  Each is
// given on the half circle by its leading behaviour c*s^q, from which it
// differs by less than a quarter turn there.
struct Counted {
    double f_turns = 0, g_turns = 0;  // the change of the argument over the closed path, in turns
};

struct Sample {
    double w;
    cd f, g;
    double open = 0;  // |open loop|
};

template <class Eval>
std::optional<Counted> turns(Eval eval, double x0, double R, double tau, double lowest,
                             int qf, double cf, int qg, double cg) {
    long budget = kBudget;
    double f_sum = 0, g_sum = 0;
    bool ok = true;
    auto at = [&](double w) {
        --budget;
        Sample s = eval(cd(x0, w));
        s.w = w;
        if (!std::isfinite(s.f.real()) || !std::isfinite(s.f.imag()) || !std::isfinite(s.g.real()) ||
            !std::isfinite(s.g.imag()) || s.f == 0.0 || s.g == 0.0)
            ok = false;
        return s;
    };
    // Adds the turn from a to b, splitting the step while anything turns
    // too fast to follow: f, g, or a delay turning an open loop of some size.
    struct Span {
        Sample a, b;
    };
    std::vector<Span> stack;
    auto follow = [&](const Sample& a, const Sample& b) {
        stack.push_back({a, b});
        while (!stack.empty() && ok) {
            const Span s = stack.back();
            stack.pop_back();
            const double df = principal(numerics::quotient(s.b.f, s.a.f)), dg = principal(numerics::quotient(s.b.g, s.a.g));
            const double width = s.b.w - s.a.w;
            const bool fast = std::fabs(df) > kTurn || std::fabs(dg) > kTurn ||
                              (tau > 0 && width * tau > kTurn && std::max(s.a.open, s.b.open) > 0.1);
            if (fast && width > 1e-14 * std::max(s.b.w, std::fabs(x0)) && budget > 0) {
                const Sample m = at(s.a.w + width / 2);
                stack.push_back({m, s.b});
                stack.push_back({s.a, m});
                continue;
            }
            if (budget <= 0) ok = false;
            f_sum += df, g_sum += dg;
        }
    };
    Sample prev = at(0);
    if (!ok) return std::nullopt;
    const double step = numerics::pow(10.0, 1.0 / kPerDecade);
    for (double w = lowest; ok; w *= step) {
        const Sample next = at(std::min(w, R));
        follow(prev, next);
        prev = next;
        if (w >= R) break;
    }
    if (!ok) return std::nullopt;
    // The half circle, clockwise from the top: c*s^q turns by q times the
    // change of arg s, the rest by the difference of its two ends, which are
    // conjugates.
    const cd top(x0, R);
    const double s_turn = -2 * numerics::arg(top);
    const Sample t = prev;
    const cd unit = top / numerics::abs(top);
    const double rf = principal(numerics::quotient(t.f, cf * numerics::integer_power(unit, qf) * numerics::pow(numerics::abs(top), double(qf))));
    const double rg = principal(numerics::quotient(t.g, cg * numerics::integer_power(unit, qg)));
    Counted c;
    c.f_turns = (2 * f_sum + qf * s_turn - 2 * rf) / (2 * kPi);
    c.g_turns = (2 * g_sum + qg * s_turn - 2 * rg) / (2 * kPi);
    return c;
}

// A whole number of turns, or nothing when the count came out between.
std::optional<int> whole(double turns) {
    const double r = std::round(turns);
    if (std::fabs(turns - r) > 0.25) return std::nullopt;
    return int(r);
}

// The roots of p with real part above x0, counted along Re s = x0.
std::optional<int> roots_right_of(const Poly& p, double x0) {
    if (degree(p) < 1) return 0;
    const double R = 10 * root_bound(p) + std::fabs(x0);
    const auto c = turns([&](cd s) { return Sample{0, 1.0, unit_scaled(p, s), 0}; }, x0, R, 0,
                         std::max(std::fabs(x0), 1e-12) * 1e-3, 0, 1, degree(p), p.back());
    if (!c) return std::nullopt;
    const auto n = whole(c->g_turns);
    if (!n) return std::nullopt;
    return -*n;  // the path goes clockwise round the roots it encloses
}

double indent(double scale) { return kIndent * std::max(1.0, scale); }

// The roots of p (degree >= 1) by Durand and Kerner's simultaneous iteration.
std::vector<cd> roots(const Poly& p) {
    const int d = degree(p);
    std::vector<cd> z(static_cast<std::size_t>(d));
    const double r = root_bound(p);
    cd start(0.4, 0.9);
    for (int k = 0; k < d; ++k) z[std::size_t(k)] = r * numerics::integer_power(start, k + 1) / numerics::abs(numerics::integer_power(start, k + 1)) * 0.5;
    auto value = [&](cd x) {
        cd v = p.back();
        for (int k = d - 1; k >= 0; --k) v = v * x + p[std::size_t(k)];
        return v / p.back();
    };
    for (int it = 0; it < 2000; ++it) {
        double moved = 0;
        for (int k = 0; k < d; ++k) {
            cd den = 1;
            for (int j = 0; j < d; ++j)
                if (j != k) den *= z[std::size_t(k)] - z[std::size_t(j)];
            if (den == 0.0) den = 1e-300;
            const cd step = numerics::quotient(value(z[std::size_t(k)]), den);
            z[std::size_t(k)] -= step;
            moved = std::max(moved, numerics::abs(step) / std::max(1.0, numerics::abs(z[std::size_t(k)])));
        }
        if (moved < 1e-15) break;
    }
    return z;
}

// p vanishes at x to within the rounding of its own terms.
bool vanishes(const Poly& p, cd x) {
    cd v = 0, sk = 1;
    double size = 0;
    for (double c : p) {
        v += c * sk;
        size += std::fabs(c) * numerics::abs(sk);
        sk *= x;
    }
    return numerics::abs(v) <= 1e-6 * size;
}

}  // namespace

Stability closed_loop_stability(const Loop& loop) {
    // The search meets extreme values on purpose (far bounds, high powers):
    // one beyond double's range leaves the verdict undecided as the plain
    // arithmetic gives it, on every platform alike, instead of ending the
    // program (the traps are held; no flag is read).
    const dos::FaultGuard held;
    const OpenLoop o = open_loop(loop);
    if (o.D.empty()) return Stability::kUndecided;
    if (o.N.empty()) {
        const auto n = roots_right_of(o.D, -indent(root_bound(o.D)));
        return !n ? Stability::kUndecided : *n > 0 ? Stability::kUnstable : Stability::kStable;
    }
    const int dN = degree(o.N), dD = degree(o.D);
    const double tau = o.tau > 0 ? o.tau : 0;
    // Delay-free, the loop is the polynomial D + N: its true degree decides
    // how 1 + N/D behaves far out.  With a delay, an open loop that does not
    // die away at infinite frequency gives roots without end on the right.
    Poly sum;
    double rho = std::max(root_bound(o.D), root_bound(o.N));
    int qf = 0;
    double cf = 1;
    if (tau == 0) {
        sum = o.D;
        sum.resize(std::max(o.D.size(), o.N.size()), 0.0);
        for (std::size_t k = 0; k < o.N.size(); ++k) {
            const double size = std::fabs(sum[k]) + std::fabs(o.N[k]);
            sum[k] += o.N[k];
            if (std::fabs(sum[k]) <= 1e-12 * size) sum[k] = 0;
        }
        sum = trimmed(sum);
        if (sum.empty()) return Stability::kUndecided;
        rho = std::max(rho, root_bound(sum));
        qf = degree(sum) - dD;
        cf = sum.back() / o.D.back();
    } else if (dN > dD || (dN == dD && std::fabs(o.N.back() / o.D.back()) >= 1)) {
        return Stability::kUnstable;
    }
    const double x0 = -indent(rho);
    double R = 10 * rho + std::fabs(x0);
    if (tau > 0) {
        // Far enough out that |open loop| stays below 1 on the half circle.
        const double lead = std::fabs(o.N.back() / o.D.back());
        const double most = dN == dD ? (1 + lead) / 2 : 0.5;
        for (int i = 0;; ++i) {
            const double r = R - std::fabs(x0);
            const double bound = lead * numerics::pow(r, double(dN - dD)) * (1 + tail(o.N, r)) /
                                 std::max(1e-300, 1 - tail(o.D, r)) * numerics::exp(tau * std::fabs(x0));
            if (tail(o.D, r) < 0.5 && bound < most) break;
            if (i == 200) return Stability::kUndecided;
            R *= 2;
        }
    }
    const auto eval = [&](cd s) {
        const double m = std::max(1.0, numerics::abs(s));
        const cd d = unit_scaled(o.D, s);
        Sample out;
        out.g = d;
        if (tau == 0) {
            out.f = numerics::quotient(unit_scaled(sum, s), d) * numerics::pow(m, double(degree(sum) - dD));
            out.open = numerics::abs(numerics::quotient(unit_scaled(o.N, s), d)) * numerics::pow(m, double(dN - dD));
        } else {
            const cd L = numerics::quotient(unit_scaled(o.N, s), d) * numerics::pow(m, double(dN - dD)) * numerics::exp(-tau * s);
            out.f = 1.0 + L;
            out.open = numerics::abs(L);
        }
        return out;
    };
    const auto c = turns(eval, x0, R, tau, std::fabs(x0) * 1e-3, qf, cf, dD, o.D.back());
    if (!c) return Stability::kUndecided;
    const auto open_turns = whole(c->g_turns), loop_turns = whole(c->f_turns);
    if (!open_turns || !loop_turns) return Stability::kUndecided;
    // Clockwise: the poles of the open loop inside the path less its turns
    // round -1 are the closed loop's roots inside.
    const int P = -*open_turns;
    const int Z = P - *loop_turns;
    if (Z < 0) return Stability::kUndecided;
    return Z > 0 ? Stability::kUnstable : Stability::kStable;
}

bool has_right_half_plane_root(const std::vector<double>& coefficients) {
    const Poly p = trimmed(coefficients);
    if (degree(p) < 1) return false;
    const auto n = roots_right_of(p, indent(root_bound(p)));
    return n && *n > 0;
}

bool disturbance_runs_away(const Loop& loop) {
    Poly AV = trimmed(loop.AV);
    // Roots at 0 are integrators, which the final values deal with.
    std::size_t low = 0;
    while (low < AV.size() && AV[low] == 0) ++low;
    AV.erase(AV.begin(), AV.begin() + std::ptrdiff_t(low));
    if (degree(AV) < 1 || loop.KV == 0) return false;
    const Poly A = trimmed(loop.A), BV = trimmed(loop.BV);
    const double edge = indent(root_bound(AV));
    for (const cd r : roots(AV)) {
        if (r.real() <= edge * std::max(1.0, numerics::abs(r))) continue;
        if (vanishes(A, r) || vanishes(BV, r)) continue;
        return true;
    }
    return false;
}

}  // namespace looplab::transient_shared
