#include "step_response/step_calc.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <optional>
#include <vector>

#include "numerics/elementary.h"
#include "numerics/horner.h"
#include "numerics/polynomial_roots.h"
#include "platform/dos/numeric_fault.h"
#include "platform/text/cp866.h"

namespace looplab::step_tf {

namespace {

using cd = std::complex<double>;

// Taylor coefficients of a polynomial (free term first, degree n) about p:
// out[j] = P^(j)(p)/j!, by repeated synthetic division.
void taylor_at(std::span<const cd> c, int32_t n, cd p, std::span<cd> out) {
    std::array<cd, kCoefficients> t{};
    for (int32_t i = 0; i <= n; ++i) t[i] = c[i];
    for (int32_t j = 0; j <= n; ++j) {
        for (int32_t i = n - 1; i >= j; --i) t[i] += p * t[i + 1];
        out[j] = t[j];
    }
    for (int32_t j = n + 1; j < int32_t(out.size()); ++j) out[j] = 0.0;
}

// The same with |coefficients| and |p|: the size each Taylor coefficient
// could have through rounding of the coefficients alone.
void taylor_scale(std::span<const cd> c, int32_t n, double p, std::span<double> out) {
    std::array<double, kCoefficients> t{};
    for (int32_t i = 0; i <= n; ++i) t[i] = numerics::abs(c[i]);
    for (int32_t j = 0; j <= n; ++j) {
        for (int32_t i = n - 1; i >= j; --i) t[i] += p * t[i + 1];
        out[j] = t[j];
    }
}

// A group of found roots is one pole of multiplicity g when A, A', ...,
// A^(g-1) all vanish at one point p to within the rounding of single
// coefficients.  p is refined as the simple root of A^(g-1) near the
// group's centre, which is far more exact than any of the found roots.
constexpr double kCoincide = 1.0e-6;
// Magnitudes kept below the float range with room for sums of a few terms.
constexpr double kRange = 1.0e37;
constexpr double kExpansionTolerance = 1.0e-5;

bool confirm_multiple(std::span<const cd> a, int32_t n, const std::vector<int32_t>& members,
                      const StepData& d, cd& p_out) {
    const int32_t g = int32_t(members.size());
    if (g > n) return false;
    cd centre = 0.0;
    double im_sum = 0.0, radius = 0.0;
    for (int32_t k : members) {
        centre += cd(d.root_re[k], d.root_im[k]);
        im_sum += d.root_im[k];
    }
    centre /= double(g);
    // A group lying on both sides of the real axis is a real pole.
    if (im_sum == 0.0) centre = cd(centre.real(), 0.0);
    for (int32_t k : members) radius = std::max(radius, numerics::abs(cd(d.root_re[k], d.root_im[k]) - centre));

    std::array<cd, kCoefficients> alpha{};
    cd p = centre;
    for (int iter = 0; iter < 60; ++iter) {
        taylor_at(a, n, p, alpha);
        if (alpha[g] == 0.0) return false;
        const cd step = numerics::quotient(alpha[g - 1], double(g) * alpha[g]);
        p -= step;
        // Far off the group Newton has lost it; stop before powers of p grow.
        if (!(numerics::abs(p - centre) <= 10.0 * (radius + numerics::abs(centre)))) return false;
        if (numerics::abs(step) <= 1e-15 * numerics::abs(p)) break;
    }
    // The found roots of a multiple root may all sit off to one side of it
    // (even on one point), so the refined point may lie a little outside
    // their spread; further off, Newton has wandered to another point.
    if (!(numerics::abs(p - centre) <= 2.0 * radius + 0.05 * numerics::abs(centre))) return false;
    taylor_at(a, n, p, alpha);
    std::array<double, kCoefficients> scale{};
    taylor_scale(a, n, numerics::abs(p), scale);
    for (int32_t j = 0; j < g; ++j)
        if (!(numerics::abs(alpha[j]) <= kCoincide * scale[j])) return false;
    if (alpha[g] == 0.0 || p == 0.0) return false;
    p_out = p;
    return true;
}

// Found roots grouped by closeness, from a coarse level to finer ones.  A
// group that passes for one multiple root can be read as one pole at p, or
// (like a group that does not) by its split at the next level that splits
// it: the test for a multiple root also passes roots a few per cent apart,
// and it cannot tell which reading is right; the check on the expansion
// can.  A single root is a simple pole.  Roots that are exactly equal are
// always one pole, since no expansion for simple poles can take them.
struct Cluster {
    std::vector<int32_t> members;  // root slots, in order
    bool merged_reading = false;   // may be read as one pole at p
    cd p;
    std::vector<Cluster> finer;    // its split (none for one root or equal roots)
};

constexpr double kLevels[] = {0.5, 0.2, 0.1, 0.05, 0.02, 0.01, 0.005, 0.002, 0.001, 0.0};
constexpr int kLastLevel = int(std::size(kLevels)) - 1;

cd found_root(const StepData& d, int32_t k) { return cd(d.root_re[k], d.root_im[k]); }

// Single-linkage components of a group of roots at one relative distance.
std::vector<std::vector<int32_t>> components(const StepData& d, const std::vector<int32_t>& group,
                                             double tau) {
    std::vector<int32_t> component(group.size(), -1);
    int32_t count = 0;
    for (std::size_t i = 0; i < group.size(); ++i) {
        if (component[i] >= 0) continue;
        component[i] = count;
        std::vector<std::size_t> stack{i};
        while (!stack.empty()) {
            const std::size_t u = stack.back();
            stack.pop_back();
            for (std::size_t v = 0; v < group.size(); ++v) {
                if (component[v] >= 0) continue;
                const cd su = found_root(d, group[u]), sv = found_root(d, group[v]);
                if (numerics::abs(su - sv) <= tau * std::max(numerics::abs(su), numerics::abs(sv))) {
                    component[v] = count;
                    stack.push_back(v);
                }
            }
        }
        ++count;
    }
    auto out = std::vector<std::vector<int32_t>>(std::size_t(count));
    for (std::size_t i = 0; i < group.size(); ++i) out[std::size_t(component[i])].push_back(group[i]);
    return out;
}

std::vector<Cluster> cluster_roots(std::span<const cd> a, int32_t n, const StepData& d,
                                   const std::vector<int32_t>& group, int level) {
    std::vector<Cluster> out;
    for (std::vector<int32_t>& members : components(d, group, kLevels[level])) {
        Cluster c{std::move(members), false, 0.0, {}};
        c.p = found_root(d, c.members[0]);
        if (c.members.size() > 1) {
            c.merged_reading = confirm_multiple(a, n, c.members, d, c.p);
            int next = level + 1;
            while (next <= kLastLevel && components(d, c.members, kLevels[next]).size() == 1) ++next;
            if (next <= kLastLevel) {
                c.finer = cluster_roots(a, n, d, c.members, next);
            } else if (!c.merged_reading) {
                c.merged_reading = true;  // equal roots
                c.p = found_root(d, c.members[0]);
            }
        }
        out.push_back(std::move(c));
    }
    return out;
}

// One reading of the roots: the groups taken as one pole each, at p (a
// group of one is a simple pole at its root).
struct PoleGroup {
    std::vector<int32_t> members;
    cd p;
};
using Reading = std::vector<PoleGroup>;

// Enough for every split of the clusters a degree of 15 can hold in
// practice; beyond it the finest reading is still tried.
constexpr std::size_t kMaxReadings = 256;

std::vector<Reading> readings_of(const std::vector<Cluster>& clusters);

std::vector<Reading> readings_of(const Cluster& c) {
    if (c.members.size() == 1) return {Reading{{c.members, c.p}}};
    std::vector<Reading> out;
    if (c.merged_reading) out.push_back(Reading{{c.members, c.p}});
    if (!c.finer.empty())
        for (Reading& r : readings_of(c.finer)) {
            if (out.size() >= kMaxReadings) break;
            out.push_back(std::move(r));
        }
    return out;
}

// Every combination of the clusters' readings, the coarsest first.
std::vector<Reading> readings_of(const std::vector<Cluster>& clusters) {
    std::vector<Reading> acc{Reading{}};
    for (const Cluster& c : clusters) {
        const std::vector<Reading> own = readings_of(c);
        std::vector<Reading> next;
        for (const Reading& head : acc)
            for (const Reading& tail : own) {
                if (next.size() >= kMaxReadings) break;
                Reading r = head;
                r.insert(r.end(), tail.begin(), tail.end());
                next.push_back(std::move(r));
            }
        acc = std::move(next);
    }
    return acc;
}

// The finest reading: every cluster split as far as it splits.
void finest_reading(const std::vector<Cluster>& clusters, Reading& out) {
    for (const Cluster& c : clusters) {
        if (c.finer.empty()) out.push_back({c.members, c.p});
        else finest_reading(c.finer, out);
    }
}

// Coefficients c1..cg of c_i/(s-p)^i in KX*B'(s)/(s*A(s)) at a pole of
// multiplicity g: the Taylor coefficients of G = KX*B'/(s*A/(s-p)^g) at p.
std::vector<cd> multiple_pole_coefficients(std::span<const cd> a, int32_t n,
                                           std::span<const cd> bw, int32_t m, double kx,
                                           cd p, int32_t g) {
    std::array<cd, kCoefficients> alpha{}, beta{};
    taylor_at(a, n, p, alpha);
    taylor_at(bw, m, p, beta);
    auto al = [&](int32_t j) { return j <= n ? alpha[j] : cd(0.0); };
    std::vector<cd> sq(g), gc(g);
    for (int32_t i = 0; i < g; ++i) sq[i] = p * al(g + i) + (i > 0 ? al(g + i - 1) : cd(0.0));
    for (int32_t i = 0; i < g; ++i) {
        cd acc = kx * (i <= m ? beta[i] : cd(0.0));
        for (int32_t k = 1; k <= i; ++k) acc -= sq[k] * gc[i - k];
        gc[i] = numerics::quotient(acc, sq[0]);
    }
    std::vector<cd> c(g);
    for (int32_t i = 1; i <= g; ++i) c[i - 1] = gc[g - i];
    return c;
}


// Derivatives y_j = y^(j)(0+) of the response (without delay) for j < count,
// from the series of KX*B'(s)/(s*A(s)) in powers of 1/s, each divided by
// sigma^j so that no power of a large or small root can overflow.
std::vector<double> scaled_initial_derivatives(const StepData& d, double kx, double sigma,
                                               int32_t count) {
    const int32_t n = d.N;
    std::vector<double> y(std::size_t(count), 0.0);
    for (int32_t k = 0; k < count; ++k) {
        const int32_t j = n - k;
        double acc = j >= 0 && j <= d.M_work ? kx * double(d.b_work[j]) * numerics::pow(sigma, double(-k)) : 0.0;
        for (int32_t i = 0; i < n; ++i) {
            const int32_t idx = i - n + k;
            if (idx >= 0) acc -= double(d.a[i]) * numerics::pow(sigma, double(i - n)) * y[std::size_t(idx)];
        }
        y[std::size_t(k)] = acc / double(d.a[n]);
    }
    return y;
}

// Compares the first 2N derivatives at 0+ of H0 + sum of the pole terms
// c_i t^(i-1)/(i-1)! exp(p t) with the exact ones, on the time scale of the
// fastest pole (2N values fix N poles and N coefficients).
bool expansion_matches(const StepData& d, float kx, double h0, const std::vector<cd>& pole,
                       const std::vector<std::vector<cd>>& coefficients) {
    const int32_t count = 2 * d.N;
    double sigma = 0.0;
    for (const cd& p : pole) sigma = std::max(sigma, numerics::abs(p));
    if (!(sigma > 0.0)) return false;
    const std::vector<double> y = scaled_initial_derivatives(d, kx, sigma, count);
    double size = std::fabs(h0);
    for (int32_t j = 0; j < count; ++j) size = std::max(size, std::fabs(y[j]));
    for (int32_t j = 0; j < count; ++j) {
        cd mu = j == 0 ? cd(h0) : cd(0.0);
        for (std::size_t q = 0; q < pole.size(); ++q) {
            const std::vector<cd>& c = coefficients[q];
            const cd ratio = pole[q] / sigma;
            // d^j/dt^j of t^(i-1)/(i-1)! exp(p t) at 0 is C(j, i-1) p^(j-i+1);
            // divided by sigma^j.
            double binom = 1.0;  // C(j, i-1)
            for (int32_t i = 1; i <= int32_t(c.size()) && i - 1 <= j; ++i) {
                mu += c[std::size_t(i - 1)] * binom * numerics::integer_power(ratio, j - i + 1) *
                      numerics::pow(sigma, double(-(i - 1)));
                binom = binom * double(j - i + 1) / double(i);
            }
        }
        if (!(std::abs(mu.real() - y[j]) <= kExpansionTolerance * size)) return false;
    }
    return true;
}

// Whether pole_residue can take this root in single precision: at a far
// root of a high-degree object the powers of s leave the float range, and
// where D(s) all but cancels the float quotient may overflow, even when the
// residue itself is moderate.  A float overflow would end the program, so
// such objects take their residues in double.
bool float_residue_fits(const StepData& d, cd s, double kx) {
    const double r = numerics::abs(s);
    double num = 0.0, den = 0.0, power = 1.0;  // bounds of every Horner partial sum
    for (int32_t i = 0; i <= std::max(d.N, d.M_work); ++i, power *= r) {
        if (i <= d.M_work) num += std::fabs(double(d.b_work[i])) * power;
        if (i <= d.N) den += double(i) * std::fabs(double(d.a[i])) * power;
    }
    cd exact_den = double(d.N) * double(d.a[d.N]);
    for (int32_t i = d.N - 1; i >= 0; --i) exact_den = exact_den * s + double(i) * double(d.a[i]);
    const double kx_num = std::fabs(kx) * num;
    // Float rounding moves D(s) by far less than 1e-5 of its bound, so the
    // float divisor keeps at least half its size.
    return num < kRange && kx_num < kRange && den < kRange && numerics::abs(exact_den) > 1e-5 * den &&
           kx_num / (0.5 * numerics::abs(exact_den)) < kRange;
}

// KX*B'(s)/(s*A'(s)) at a simple root, in double: used when the
// single-precision residues lose too much to cancellation in A'(s).  Both
// polynomials are evaluated in long double: at a root inside a cluster
// A'(s) is small against its terms, and double would lose half its digits
// there.  None when A'(s) all but vanishes (found roots of a multiple root
// read as simple poles): tested before dividing, so the quotient stays far
// inside the double range.
std::optional<cd> precise_residue(const StepData& d, cd root, double kx) {
    using cl = std::complex<long double>;
    const cl s(root.real(), root.imag());
    cl num = (long double)d.b_work[d.M_work];
    cl den = (long double)d.N * (long double)d.a[d.N];  // D = s A'(s)
    for (int32_t i = d.M_work - 1; i >= 0; --i) num = num * s + (long double)d.b_work[i];
    for (int32_t i = d.N - 1; i >= 0; --i) den = den * s + (long double)i * (long double)d.a[i];
    if (!(std::fabs(kx) * std::abs(num) < 1e250L * std::abs(den))) return std::nullopt;
    const cl r = (long double)kx * num / den;
    return cd(double(r.real()), double(r.imag()));
}

// The roots come back in single precision.  Where simple roots crowd (a
// chain of lags 1, 2, ... 6 s, or a double root that the rounding of its
// coefficients split) the expansion magnifies their rounding far beyond the
// table's digits, so the double path first refines each root by Newton's
// method on A(s), in long double: near two close roots A(s) is flat, and
// its rounding in double alone would move them by 1e-12.  A step that would
// carry a root halfway to another found root is not taken: the root is kept
// as found.
cd refined_root(const StepData& d, int32_t slot) {
    using cl = std::complex<long double>;
    const cd found(d.root_re[slot], d.root_im[slot]);
    if (d.N < 2) return found;  // a lone root is as exact as its float
    long double nearest = 1e300L;
    for (int32_t k = 0; k < d.N; ++k)
        if (k != slot)
            nearest = std::min(nearest, (long double)numerics::abs(cd(d.root_re[k], d.root_im[k]) - found));
    const cl start(found.real(), found.imag());
    cl s = start;
    long double last_step = 1e300L;
    for (int iter = 0; iter < 20; ++iter) {
        cl p = (long double)d.a[d.N], dp = 0.0L;
        for (int32_t i = d.N - 1; i >= 0; --i) {
            dp = dp * s + p;
            p = p * s + (long double)d.a[i];
        }
        // Tested before dividing, so that no quotient can overflow.
        if (!(std::abs(p) < 0.3L * nearest * std::abs(dp))) return found;
        const cl step = p / dp;
        s -= step;
        if (!(std::abs(s - start) < 0.3L * nearest)) return found;
        // Converged, or down to the rounding of A(s): the step no longer
        // shrinks (near two close roots it halves at each step before that).
        const long double size = std::abs(step);
        if (size <= 1e-18L * std::abs(s) || size >= last_step) break;
        last_step = size;
    }
    return cd(double(s.real()), double(s.imag()));
}

// The expansion of the response: the final value and one term per pole,
// with its coefficients c_i of c_i/(s-p)^i (one for a simple pole).
struct Term {
    cd p;
    std::vector<cd> c;
    std::vector<int32_t> slots;  // the root slots the pole stands for, in order
    bool simple() const { return slots.size() == 1; }
};

struct Expansion {
    float h0 = 0;
    double h0_precise = 0;  // the same quotient in double, for the double path
    std::vector<Term> terms;
    // Residues and table in double (else the simple poles' residues and
    // terms are single precision).
    bool precise = false;
};

struct Table {
    std::array<float, kMaxPoints> T{}, H{};
};

// The residue at s = 0, KX*b'0/a0: the final value.  Its product is sized
// first, since an overflow of a float ends the program.
std::optional<float> final_value(const StepData& d) {
    const float kx = d.K * d.X0;
    const double product = double(kx) * double(d.b_work[0]);
    if (!(std::fabs(product) < kRange &&
          std::fabs(product / double(d.a[0])) < kRange / (double(d.N) + 2.0)))
        return std::nullopt;
    return kx * d.b_work[0] / d.a[0];
}

// The roots of A(s).  The program traps floating-point faults; one inside
// the root search is a failed search, so the search runs with the traps
// held and its flags are read afterwards.  Without flags the search itself
// tells where a value left the range (a search may leave it and still end
// with finite roots), and a root beyond the float range is not a number.
StepResult find_roots(StepData& d) {
    std::array<float, kCoefficients> work{};
    int32_t ier = 0;
    bool faulted = false;
    {
        const dos::FaultGuard held;
        bool left_range = false;
        ier = numerics::polynomial_roots(std::span<float>(d.a.data(), std::size_t(d.N) + 1), work,
                                         d.N, d.root_re, d.root_im, &left_range);
        // A search that ran beyond the float range says so, or leaves a root
        // that is not a number, whether or not the platform keeps flags: its
        // real part shows it, since each complex step of the search mixes
        // both parts into each.
        faulted = held.faulted() || left_range;
        for (int32_t k = 0; k < d.N; ++k) faulted = faulted || !std::isfinite(d.root_re[std::size_t(k)]);
    }
    if (ier != 0) return StepResult::of(StepStatus::RootsNotFound, ier);
    if (faulted) return StepResult::of(StepStatus::RootSearchOverflow);
    return {};
}

// The terms of one reading: a merged group with its coefficients c1..cg
// (in double), a simple pole with its residue still to be taken.
std::vector<Term> terms_of(const StepData& d, const Reading& reading) {
    const int32_t n = d.N, m = d.M_work;
    std::array<cd, kCoefficients> a{}, bw{};
    for (int32_t i = 0; i <= n; ++i) a[i] = d.a[i];
    for (int32_t i = 0; i <= m; ++i) bw[i] = d.b_work[i];
    const double kx = d.K * d.X0;
    std::vector<Term> terms;
    for (const PoleGroup& g : reading) {
        if (g.members.size() == 1) {
            terms.push_back({g.p, {cd(0.0)}, g.members});
            continue;
        }
        terms.push_back({g.p,
                         multiple_pole_coefficients(
                             std::span<const cd>(a.data(), std::size_t(n) + 1), n,
                             std::span<const cd>(bw.data(), std::size_t(m) + 1), m, kx, g.p,
                             int32_t(g.members.size())),
                         g.members});
    }
    return terms;
}

// The simple poles' residues by pole_residue in single precision.  False,
// with nothing taken, when a float residue would overflow (a far root, or a
// coefficient i*ai of D beyond the float range): such objects take their
// residues in double.
bool single_precision_residues(const StepData& d, std::vector<Term>& terms) {
    const float kx = d.K * d.X0;
    for (int32_t i = 0; i <= d.N; ++i)
        if (!(std::fabs(double(i) * double(d.a[i])) < double(FLT_MAX))) return false;
    for (const Term& t : terms)
        if (t.simple() && !float_residue_fits(d, t.p, kx)) return false;
    std::array<float, kCoefficients> dcoef{};
    for (int32_t i = 0; i <= d.N; ++i) dcoef[i] = float(i) * d.a[i];
    for (Term& t : terms) {
        if (!t.simple()) continue;
        const int32_t k = t.slots[0];
        const std::complex<float> r =
            pole_residue({d.root_re[k], d.root_im[k]}, d.N, d.M_work, dcoef, d.b_work, kx);
        t.c[0] = cd(r.real(), r.imag());
    }
    return true;
}

// The double path: each simple root refined on A(s), and its residue taken
// there, beyond single precision.  False when one cannot be taken.
bool double_precision_residues(const StepData& d, std::vector<Term>& terms) {
    const double kx = d.K * d.X0;
    for (Term& t : terms) {
        if (!t.simple()) continue;
        t.p = refined_root(d, t.slots[0]);
        const std::optional<cd> r = precise_residue(d, t.p, kx);
        if (!r) return false;
        t.c[0] = *r;
    }
    return true;
}

// Whether the expansion reproduces the derivatives of the response at
// t = 0+, which follow from the coefficients alone.
bool reproduces_initial_derivatives(const StepData& d, const Expansion& e) {
    std::vector<cd> pole;
    std::vector<std::vector<cd>> coefficients;
    for (const Term& t : e.terms) {
        pole.push_back(t.p);
        coefficients.push_back(t.c);
    }
    return expansion_matches(d, d.K * d.X0, e.precise ? e.h0_precise : double(e.h0), pole,
                             coefficients);
}

// The residue slots are single precision.
bool residues_fit(const Expansion& e) {
    for (const Term& t : e.terms)
        for (const cd& c : t.c)
            if (!(std::fabs(c.real()) < kRange && std::fabs(c.imag()) < kRange)) return false;
    return true;
}

// An unstable object over a long span (or absurd times) would leave the
// single-precision range part way down the table: every term is sized
// first, in logs so that no power of t can overflow while it is sized,
// and such data are refused instead of ending the run.
bool table_fits(const StepData& d, const Expansion& e) {
    constexpr double kLimit = kRange;
    // Each term below kLimit/(N+2) keeps the sum below kLimit.
    const double log_limit = numerics::log(kLimit) - numerics::log(double(d.N) + 2.0);
    // Per term: |p|, Re p, and log(m |c_j|/j!) of its m coefficients (kNone
    // for c_j = 0), in one flat record, since this runs at every instant.
    constexpr double kNone = -1.0e300;
    struct Sized {
        double size_p, re_p;
        int32_t count;
        std::array<double, kCoefficients> log_c;
    };
    std::array<Sized, kCoefficients> sized;
    const std::size_t terms = e.terms.size();
    bool multiple = false;
    for (std::size_t q = 0; q < terms; ++q) {
        const Term& term = e.terms[q];
        Sized& z = sized[q];
        z.size_p = numerics::abs(term.p);
        z.re_p = term.p.real();
        z.count = int32_t(term.c.size());
        multiple = multiple || z.count > 1;
        const double log_m = numerics::log(double(z.count));
        for (int32_t j = 0; j < z.count; ++j) {
            const double c = numerics::abs(term.c[std::size_t(j)]);
            z.log_c[std::size_t(j)] =
                c == 0.0 ? kNone : numerics::log(c) - numerics::log_factorial(j) + log_m;
        }
    }
    if (!(std::fabs(double(e.h0)) < kLimit / (double(d.N) + 2.0))) return false;
    auto instant_fits = [&](double t, double t_shifted) {
        if (!(std::fabs(t) < kLimit && std::fabs(t_shifted) < kLimit)) return false;
        if (t_shifted < 0.0) return true;
        // log t' only for the powers of t' of a multiple pole.
        const double log_t = multiple && t_shifted > 0.0 ? numerics::log(t_shifted) : 0.0;
        for (std::size_t q = 0; q < terms; ++q) {
            const Sized& z = sized[q];
            // The float product t'*s of the table must not overflow either.
            if (!(z.size_p * t_shifted < kLimit)) return false;
            const double exponent = z.re_p * t_shifted;
            if (!(exponent < 80.0)) return false;
            double log_size = z.log_c[0];
            for (int32_t j = 1; j < z.count && t_shifted > 0.0; ++j)
                if (z.log_c[std::size_t(j)] != kNone)
                    log_size = std::max(log_size, z.log_c[std::size_t(j)] + double(j) * log_t);
            if (log_size == kNone) continue;
            if (!(log_size + exponent < log_limit)) return false;
        }
        return true;
    };
    // t and t' are running sums of one step, so monotone in i.  With simple
    // poles only every test above is monotone in t and t', and the first and
    // last instants, with those on either side of t' = 0, decide for all.
    double t = d.T0, t_shifted = double(d.T0) - double(d.TAU);
    double last_t = t, last_shifted = t_shifted;
    for (int32_t i = 0; i < d.NT; ++i, t += d.DT, t_shifted += d.DT) {
        const bool crosses = i > 0 && (t_shifted < 0.0) != (last_shifted < 0.0);
        if (!multiple && crosses && !instant_fits(last_t, last_shifted)) return false;
        if ((multiple || crosses || i == 0 || i == d.NT - 1) && !instant_fits(t, t_shifted))
            return false;
        last_t = t;
        last_shifted = t_shifted;
    }
    return true;
}

// A simple pole of the single-precision path as the table takes it: root
// and residue as floats, and whether its root is the conjugate of the
// pole's before it.
struct FloatPole {
    std::complex<float> s, r;
    bool conjugate = false;
};

std::vector<FloatPole> float_poles(const Expansion& e) {
    std::vector<FloatPole> out(e.terms.size());
    if (e.precise) return out;
    for (std::size_t q = 0; q < e.terms.size(); ++q) {
        const Term& t = e.terms[q];
        if (!t.simple()) continue;
        out[q].s = {float(t.p.real()), float(t.p.imag())};
        out[q].r = {float(t.c[0].real()), float(t.c[0].imag())};
        out[q].conjugate = q > 0 && e.terms[q - 1].simple() && out[q].s.imag() != 0.0f &&
                           out[q].s == std::conj(out[q - 1].s);
    }
    return out;
}

// e^z for z = t'*s, formed as the complex product of (t', 0) and s, the way
// the library's complex exponential forms it: e^x times cos y and sin y,
// each in float.  It gives the same float values at half the cost (a third
// for a real root, which needs no sine); the table is sized so that x < 80,
// below where the library would rescale.
void exp_of_product(float t, std::complex<float> s, float& re, float& im) {
    const float x = t * s.real() - 0.0f * s.imag();
    const float y = t * s.imag() + 0.0f * s.real();
    const float e = numerics::exp(x);
    float sin_y = y, cos_y = 1.0f;
    if (std::fabs(y) > FLT_MIN) numerics::sin_cos(y, sin_y, cos_y);
    re = e * cos_y;
    im = e * sin_y;
}

// The terms taken in double whose exponential is the conjugate of an earlier
// one's: partner[q] is that term, or -1.  e^(conj(p) t) = conj(e^(p t)) holds
// bit for bit (the product by a real t keeps the signs exactly, the sine is
// odd and the cosine even), so a pair costs one exponential.
struct Partners {
    static constexpr std::size_t kMax = 32;
    std::array<int, kMax> of{};
    bool any = false;
};
// Multiple poles, and every pole of an expansion in double, are summed in
// double; simple poles otherwise in float.
bool in_double(const Expansion& e, const Term& t) { return !t.simple() || e.precise; }
Partners conjugate_partners(const Expansion& e) {
    Partners out;
    out.of.fill(-1);
    if (e.terms.size() > Partners::kMax) return out;
    for (std::size_t q = 0; q < e.terms.size(); ++q) {
        const Term& t = e.terms[q];
        if (!in_double(e, t) || t.p.imag() == 0.0) continue;
        for (std::size_t j = 0; j < q; ++j)
            if (in_double(e, e.terms[j]) && e.terms[j].p == std::conj(t.p)) {
                out.of[q] = int(j), out.any = true;
                break;
            }
    }
    return out;
}

// H at t' = t - TAU >= 0: the final value plus every term.  Simple poles on
// the single-precision path take their float root and residue and the
// exponential above; the conjugate root of a pair takes the conjugate of
// its partner's (the sine is odd, the cosine even, in float as well).
// Multiple poles, and every pole on the double path, sum
// c_i t^(i-1)/(i-1)! times exp(p t) in double, a conjugate pole the
// conjugate of its partner's exponential.
float response_at(const Expansion& e, const std::vector<FloatPole>& poles, float t_shifted,
                  const Partners& partners = {}) {
    float h = e.h0;
    double h_precise = e.h0_precise;
    float er = 0.0f, ei = 0.0f;  // the exponential of the last simple pole
    double exps_re[Partners::kMax], exps_im[Partners::kMax];  // for the partners; set before read
    for (std::size_t q = 0; q < e.terms.size(); ++q) {
        const Term& term = e.terms[q];
        if (!in_double(e, term)) {
            const FloatPole& pole = poles[q];
            if (pole.conjugate) ei = -ei;
            else exp_of_product(t_shifted, pole.s, er, ei);
            h += pole.r.real() * er - pole.r.imag() * ei;
            continue;
        }
        const double tt = t_shifted;
        cd sum = 0.0;
        double power = 1.0;
        for (std::size_t j = 0; j < term.c.size(); ++j) {
            sum += term.c[j] * power;
            power *= tt / double(j + 1);
        }
        const int partner = partners.any ? partners.of[q] : -1;
        const cd exponential = partner >= 0 ? cd(exps_re[partner], -exps_im[partner]) : numerics::exp(term.p * tt);
        if (partners.any) exps_re[q] = exponential.real(), exps_im[q] = exponential.imag();
        const double v = (sum * exponential).real();
        if (e.precise) h_precise += v;
        else h += float(v);
    }
    return e.precise ? float(h_precise) : h;
}

// The table: T from T0 by DT, H = 0 before the delay; t' = t - TAU is a
// running sum of its own.
void tabulate(const StepData& d, const Expansion& e, const std::vector<FloatPole>& poles,
              Table& table) {
    float t = d.T0;
    float t_shifted = d.T0 - d.TAU;
    const Partners partners = conjugate_partners(e);
    for (int32_t i = 0; i < d.NT; ++i) {
        table.T[i] = t;
        table.H[i] = t_shifted < 0.0f ? 0.0f : response_at(e, poles, t_shifted, partners);
        t += d.DT;
        t_shifted += d.DT;
    }
}

// Half a unit of the table's last printed decimal: an error below it
// cannot show.
constexpr double kPrintedResolution = 5e-7;

// The derivatives at 0+ are compared on the scale of the terms, which can
// be far above the response itself (terms of 80 cancelling to a response of
// 0.03): the expansion, in the arithmetic of the table, must also start at
// the response's initial value (y(0) with initial values, else 0, plus
// KX*b'N/aN when the numerator is as long as the denominator) to within the
// table's own scale.
bool starts_at_initial_value(const StepData& d, const Expansion& e,
                             const std::vector<FloatPole>& poles, const Table& table) {
    const double expected = scaled_initial_derivatives(d, d.K * d.X0, 1.0, 1)[0];
    double scale = std::fabs(expected);
    for (int32_t i = 0; i < d.NT; ++i) scale = std::max(scale, std::fabs(double(table.H[i])));
    const double error = std::fabs(double(response_at(e, poles, 0.0f)) - expected);
    return error <= std::max(kExpansionTolerance * scale, kPrintedResolution);
}

enum class Verdict { Accepted, Rejected, OutOfRange };

// Checks one expansion and, when it holds, tabulates it.  A table or a
// residue beyond the float range refuses the data (any right expansion
// would meet the same values).
Verdict try_expansion(const StepData& d, const Expansion& e, Table& table) {
    if (!reproduces_initial_derivatives(d, e)) return Verdict::Rejected;
    if (!residues_fit(e) || !table_fits(d, e)) return Verdict::OutOfRange;
    const std::vector<FloatPole> poles = float_poles(e);
    tabulate(d, e, poles, table);
    return starts_at_initial_value(d, e, poles, table) ? Verdict::Accepted : Verdict::Rejected;
}

// Finds an expansion that holds: the roots read as the test for multiple
// roots groups them, in single precision, then in double; then, in double,
// the finest reading (every cluster as simple poles) and every other.
// Roots that single precision cannot separate (yet not one multiple root),
// or roots the search got wrong, fail every reading: no table rather than a
// wrong one.
Verdict expand(const StepData& d, Expansion& e, Table& table) {
    std::array<cd, kCoefficients> a{};
    for (int32_t i = 0; i <= d.N; ++i) a[i] = d.a[i];
    std::vector<int32_t> all;
    for (int32_t k = 0; k < d.N; ++k) all.push_back(k);
    const std::vector<Cluster> clusters =
        cluster_roots(std::span<const cd>(a.data(), std::size_t(d.N) + 1), d.N, d, all, 0);
    std::vector<Reading> readings = readings_of(clusters);
    Reading finest;
    finest_reading(clusters, finest);
    auto same = [](const Reading& x, const Reading& y) {
        if (x.size() != y.size()) return false;
        for (std::size_t i = 0; i < x.size(); ++i)
            if (x[i].members != y[i].members) return false;
        return true;
    };
    std::vector<Reading> order{readings[0]};
    if (!same(finest, readings[0])) order.push_back(finest);
    for (std::size_t r = 1; r < readings.size(); ++r)
        if (!same(readings[r], finest)) order.push_back(readings[r]);

    e.terms = terms_of(d, order[0]);
    e.precise = false;
    if (single_precision_residues(d, e.terms)) {
        const Verdict v = try_expansion(d, e, table);
        if (v != Verdict::Rejected) return v;
    }
    for (const Reading& reading : order) {
        e.terms = terms_of(d, reading);
        e.precise = true;
        if (!double_precision_residues(d, e.terms)) continue;
        const Verdict v = try_expansion(d, e, table);
        if (v != Verdict::Rejected) return v;
    }
    return Verdict::Rejected;
}

// Stores the accepted expansion: residues (a multiple pole fills its slots
// with c1..cg in root order), multiplicities and the table.
void store(StepData& d, const Expansion& e, const Table& table) {
    for (const Term& t : e.terms)
        for (std::size_t i = 0; i < t.slots.size(); ++i) {
            d.residue_re[t.slots[i]] = float(t.c[i].real());
            d.residue_im[t.slots[i]] = float(t.c[i].imag());
            d.multiplicity[t.slots[i]] = int32_t(t.slots.size());
        }
    std::copy_n(table.T.begin(), d.NT, d.T.begin());
    std::copy_n(table.H.begin(), d.NT, d.H.begin());
}

}  // namespace

void form_working_numerator(StepData& d) {
    const float kx = d.K * d.X0;
    d.b_work = Coefficients{};
    d.b_work[0] = d.b[0];
    for (int32_t j = 1; j <= d.N; ++j) {
        float c = 0.0f;
        for (int32_t i = j; i <= d.N; ++i) c += d.a[i] * d.y0[i - j];
        d.b_work[j] = (j <= d.M ? d.b[j] : 0.0f) + c / kx;
    }
    for (int32_t j = d.N + 1; j <= d.M; ++j) d.b_work[j] = d.b[j];
    d.M_work = d.initial_values ? std::max(d.M, d.N) : d.M;
}

NumeratorFit working_numerator_fits(const StepData& d) {
    const double kx = double(d.K) * double(d.X0);
    if (!(std::fabs(kx) >= double(FLT_MIN) && std::fabs(kx) < kRange))
        return NumeratorFit::GainTimesAmplitude;
    for (int32_t j = 1; j <= d.N; ++j) {
        // The sum of magnitudes bounds every partial float sum of Cj.
        double c = 0.0;
        for (int32_t i = j; i <= d.N; ++i) c += std::fabs(double(d.a[i]) * double(d.y0[i - j]));
        const double bj = j <= d.M ? std::fabs(double(d.b[j])) : 0.0;
        if (!(c < kRange && bj + c / std::fabs(kx) < kRange)) return NumeratorFit::InitialValues;
    }
    return NumeratorFit::Fits;
}

std::complex<float> pole_residue(std::complex<float> root, int32_t n, int32_t m,
                                 std::span<const float> d, std::span<const float> b_work,
                                 float kx) {
    using cf = std::complex<float>;
    const auto step = [&](cf p, float c) { return p * root + c; };
    const cf num = numerics::horner(b_work, m, cf(b_work[m]), step);
    const cf den = numerics::horner(d, n, cf(d[n]), step);
    return numerics::quotient(kx * num, den);
}

StepResult StepResult::of(StepStatus kind, int32_t ier) {
    using namespace looplab::text::literals;
    StepResult r;
    r.kind = kind;
    r.ier = ier;
    switch (kind) {
    case StepStatus::Tabulated: break;
    case StepStatus::RootsNotFound:
    case StepStatus::RootSearchOverflow:
        r.line = " Корни знаменателя не найдены. Введите передаточную функцию заново."_cp;
        break;
    case StepStatus::Unreliable:
        r.line = " Корни знаменателя слишком близки для точного расчета. Введите передаточную функцию заново."_cp;
        break;
    case StepStatus::OutOfRange:
        r.line = " Значения переходного процесса выходят за пределы чисел. Уменьшите число точек или шаг."_cp;
        break;
    }
    return r;
}

StepResult step_response(StepData& d) {
    d.residue_re = {};
    d.residue_im = {};
    d.multiplicity = {};
    const std::optional<float> h0 = final_value(d);
    if (!h0) return StepResult::of(StepStatus::OutOfRange);
    Expansion e{*h0, double(d.K * d.X0) * double(d.b_work[0]) / double(d.a[0]), {}, false};
    Table table;
    if (d.N == 0) {
        if (!table_fits(d, e)) return StepResult::of(StepStatus::OutOfRange);
        tabulate(d, e, {}, table);
    } else {
        if (const StepResult roots = find_roots(d); !roots.ok())
            return roots;
        switch (expand(d, e, table)) {
        case Verdict::Accepted:
            break;
        case Verdict::Rejected:
            return StepResult::of(StepStatus::Unreliable);
        case Verdict::OutOfRange:
            return StepResult::of(StepStatus::OutOfRange);
        }
    }
    store(d, e, table);
    return {};
}

}  // namespace looplab::step_tf
