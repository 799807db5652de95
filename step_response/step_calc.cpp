#include "step_response/step_calc.h"

#include <cfloat>
#include <cmath>
#include <optional>
#include <vector>

#include "numerics/polynomial_roots.h"
#include "platform/dos/fp_traps.h"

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
    for (int32_t i = 0; i <= n; ++i) t[i] = std::abs(c[i]);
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

struct Pole {
    cd p;
    std::vector<int32_t> members;  // root slots, in order
};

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
    for (int32_t k : members) radius = std::max(radius, std::abs(cd(d.root_re[k], d.root_im[k]) - centre));

    std::array<cd, kCoefficients> alpha{};
    cd p = centre;
    for (int iter = 0; iter < 60; ++iter) {
        taylor_at(a, n, p, alpha);
        if (alpha[g] == 0.0) return false;
        const cd step = alpha[g - 1] / (double(g) * alpha[g]);
        p -= step;
        // Far off the group Newton has lost it; stop before powers of p grow.
        if (!(std::abs(p - centre) <= 10.0 * (radius + std::abs(centre)))) return false;
        if (std::abs(step) <= 1e-15 * std::abs(p)) break;
    }
    // The found roots of a multiple root may all sit off to one side of it
    // (even on one point), so the refined point may lie a little outside
    // their spread; further off, Newton has wandered to another point.
    if (!(std::abs(p - centre) <= 2.0 * radius + 0.05 * std::abs(centre))) return false;
    taylor_at(a, n, p, alpha);
    std::array<double, kCoefficients> scale{};
    taylor_scale(a, n, std::abs(p), scale);
    for (int32_t j = 0; j < g; ++j)
        if (!(std::abs(alpha[j]) <= kCoincide * scale[j])) return false;
    if (alpha[g] == 0.0 || p == 0.0) return false;
    p_out = p;
    return true;
}

// Splits roots into poles: groups that are close at a coarse level are
// tried as one multiple pole, and split at finer levels when they are not.
// Roots that are exactly equal are always one pole, since no expansion for
// simple poles can take them.
void find_poles(std::span<const cd> a, int32_t n, const StepData& d,
                const std::vector<int32_t>& group, int level, std::vector<Pole>& poles) {
    static constexpr double kLevels[] = {0.5, 0.2, 0.1, 0.05, 0.02, 0.01, 0.005, 0.002, 0.001, 0.0};
    constexpr int kLast = int(std::size(kLevels)) - 1;
    auto root = [&](int32_t k) { return cd(d.root_re[k], d.root_im[k]); };

    // Single-linkage components of the group at this level.
    const double tau = kLevels[level];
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
                const cd su = root(group[u]), sv = root(group[v]);
                if (std::abs(su - sv) <= tau * std::max(std::abs(su), std::abs(sv))) {
                    component[v] = count;
                    stack.push_back(v);
                }
            }
        }
        ++count;
    }
    for (int32_t c = 0; c < count; ++c) {
        std::vector<int32_t> members;
        for (std::size_t i = 0; i < group.size(); ++i)
            if (component[i] == c) members.push_back(group[i]);
        if (members.size() == 1) {
            poles.push_back({root(members[0]), members});
            continue;
        }
        cd p;
        if (confirm_multiple(a, n, members, d, p)) {
            poles.push_back({p, members});
        } else if (level < kLast) {
            find_poles(a, n, d, members, level + 1, poles);
        } else {
            poles.push_back({root(members[0]), members});
        }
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
        gc[i] = acc / sq[0];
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
        double acc = j >= 0 && j <= d.M_work ? kx * double(d.b_work[j]) * std::pow(sigma, -k) : 0.0;
        for (int32_t i = 0; i < n; ++i) {
            const int32_t idx = i - n + k;
            if (idx >= 0) acc -= double(d.a[i]) * std::pow(sigma, i - n) * y[std::size_t(idx)];
        }
        y[std::size_t(k)] = acc / double(d.a[n]);
    }
    return y;
}

// Compares the first 2N derivatives at 0+ of H0 + sum of the pole terms
// c_i t^(i-1)/(i-1)! exp(p t) with the exact ones, on the time scale of the
// fastest pole (2N values fix N poles and N coefficients).
bool expansion_matches(const StepData& d, float kx, float h0, const std::vector<cd>& pole,
                       const std::vector<std::vector<cd>>& coefficients) {
    const int32_t count = 2 * d.N;
    double sigma = 0.0;
    for (const cd& p : pole) sigma = std::max(sigma, std::abs(p));
    if (!(sigma > 0.0)) return false;
    const std::vector<double> y = scaled_initial_derivatives(d, kx, sigma, count);
    double size = std::fabs(double(h0));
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
                mu += c[std::size_t(i - 1)] * binom * std::pow(ratio, j - i + 1) *
                      std::pow(sigma, -(i - 1));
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
    const double r = std::abs(s);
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
    return num < kRange && kx_num < kRange && den < kRange && std::abs(exact_den) > 1e-5 * den &&
           kx_num / (0.5 * std::abs(exact_den)) < kRange;
}

// KX*B'(s)/(s*A'(s)) at a simple root, in double: used when the
// single-precision residues lose too much to cancellation in A'(s).
cd precise_residue(const StepData& d, cd root, double kx) {
    cd num = double(d.b_work[d.M_work]), den = double(d.N) * double(d.a[d.N]);  // D = s A'(s)
    for (int32_t i = d.M_work - 1; i >= 0; --i) num = num * root + double(d.b_work[i]);
    for (int32_t i = d.N - 1; i >= 0; --i) den = den * root + double(i) * double(d.a[i]);
    return kx * num / den;
}

// The roots come back in single precision.  Where simple roots crowd (a
// chain of lags 1, 2, ... 6 s) the expansion magnifies their rounding far
// beyond the table's digits, so the double path first refines each root by
// Newton's method on A(s) in double.  A step that would carry it halfway to
// another found root is not taken: the root is kept as found.
cd refined_root(const StepData& d, int32_t slot) {
    const cd found(d.root_re[slot], d.root_im[slot]);
    if (d.N < 2) return found;  // a lone root is as exact as its float
    double nearest = 1e300;
    for (int32_t k = 0; k < d.N; ++k)
        if (k != slot) nearest = std::min(nearest, std::abs(cd(d.root_re[k], d.root_im[k]) - found));
    cd s = found;
    for (int iter = 0; iter < 20; ++iter) {
        cd p = double(d.a[d.N]), dp = 0.0;
        for (int32_t i = d.N - 1; i >= 0; --i) {
            dp = dp * s + p;
            p = p * s + double(d.a[i]);
        }
        // Tested before dividing, so that no quotient can overflow.
        if (!(std::abs(p) < 0.3 * nearest * std::abs(dp))) return found;
        const cd step = p / dp;
        s -= step;
        if (!(std::abs(s - found) < 0.3 * nearest)) return found;
        if (std::abs(step) <= 1e-15 * std::abs(s)) break;
    }
    return s;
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
    std::vector<Term> terms;
    // Residues and table in double (else the simple poles' residues and
    // terms are single precision).
    bool precise = false;
};

// The residue at s = 0, KX*b'0/a0: the final value.  Its product is sized
// first, since an overflow of a float ends the program.
std::optional<float> final_value(const StepData& d) {
    const float kx = d.KY * d.X0;
    const double product = double(kx) * double(d.b_work[0]);
    if (!(std::fabs(product) < kRange &&
          std::fabs(product / double(d.a[0])) < kRange / (double(d.N) + 2.0)))
        return std::nullopt;
    return kx * d.b_work[0] / d.a[0];
}

// The roots of A(s).  The program traps floating-point faults; one inside
// the root search is a failed search, so the search runs with the traps
// held and its flags are read afterwards.
StepResult find_roots(StepData& d) {
    std::array<float, kCoefficients> work{};
    int32_t ier = 0;
    bool faulted = false;
    {
        const dos::FpTrapsHeld held;
        ier = numerics::polynomial_roots(std::span<float>(d.a.data(), std::size_t(d.N) + 1), work,
                                         d.N, d.root_re, d.root_im);
        faulted = held.faulted();
    }
    if (ier != 0) return {StepStatus::RootsNotFound, ier};
    if (faulted) return {StepStatus::RootSearchOverflow, 0};
    return {};
}

// The poles the roots make: one term per pole, a multiple pole with its
// coefficients c1..cg already formed (in double), a simple pole with its
// residue still to be taken.  Records each root's multiplicity.
std::vector<Term> poles_of_roots(StepData& d) {
    const int32_t n = d.N, m = d.M_work;
    std::array<cd, kCoefficients> a{}, bw{};
    for (int32_t i = 0; i <= n; ++i) a[i] = d.a[i];
    for (int32_t i = 0; i <= m; ++i) bw[i] = d.b_work[i];
    const std::span<const cd> as(a.data(), std::size_t(n) + 1);
    std::vector<int32_t> all;
    for (int32_t k = 0; k < n; ++k) all.push_back(k);
    std::vector<Pole> poles;
    find_poles(as, n, d, all, 0, poles);

    const double kx = d.KY * d.X0;
    std::vector<Term> terms;
    for (const Pole& pole : poles) {
        const int32_t g = int32_t(pole.members.size());
        for (int32_t k : pole.members) d.multiplicity[k] = g;
        if (g == 1) {
            const int32_t k = pole.members[0];
            terms.push_back({cd(d.root_re[k], d.root_im[k]), {cd(0.0)}, pole.members});
            continue;
        }
        terms.push_back({pole.p,
                         multiple_pole_coefficients(
                             as, n, std::span<const cd>(bw.data(), std::size_t(m) + 1), m, kx,
                             pole.p, g),
                         pole.members});
    }
    return terms;
}

// The simple poles' residues by pole_residue in single precision.  False,
// with nothing taken, when a far root's float residue would overflow: such
// objects take their residues in double.
bool single_precision_residues(const StepData& d, std::vector<Term>& terms) {
    const float kx = d.KY * d.X0;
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

// The double path: each simple root refined on A(s) in double, and its
// residue taken there in double.
void double_precision_residues(const StepData& d, std::vector<Term>& terms) {
    const double kx = d.KY * d.X0;
    for (Term& t : terms) {
        if (!t.simple()) continue;
        t.p = refined_root(d, t.slots[0]);
        t.c[0] = precise_residue(d, t.p, kx);
    }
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
    return expansion_matches(d, d.KY * d.X0, e.h0, pole, coefficients);
}

// The residue slots are single precision: false when a coefficient would
// not fit one.  A multiple pole fills its slots with c1..cg in root order.
bool store_residues(StepData& d, const Expansion& e) {
    for (const Term& t : e.terms)
        for (const cd& c : t.c)
            if (!(std::fabs(c.real()) < kRange && std::fabs(c.imag()) < kRange)) return false;
    for (const Term& t : e.terms)
        for (std::size_t i = 0; i < t.slots.size(); ++i) {
            d.residue_re[t.slots[i]] = float(t.c[i].real());
            d.residue_im[t.slots[i]] = float(t.c[i].imag());
        }
    return true;
}

// An unstable object over a long span (or absurd times) would leave the
// single-precision range part way down the table: every term is sized
// first, in logs so that no power of t can overflow while it is sized,
// and such data are refused instead of ending the run.
bool table_fits(const StepData& d, const Expansion& e) {
    constexpr double kLimit = kRange;
    // Each term below kLimit/(N+2) keeps the sum below kLimit.
    const double log_limit = std::log(kLimit) - std::log(double(d.N) + 2.0);
    // log(m |c_j|/j!) per term of m coefficients (kNone for c_j = 0).
    constexpr double kNone = -1.0e300;
    std::vector<std::vector<double>> log_c(e.terms.size());
    for (std::size_t q = 0; q < e.terms.size(); ++q) {
        const double log_m = std::log(double(e.terms[q].c.size()));
        for (std::size_t j = 0; j < e.terms[q].c.size(); ++j) {
            const double c = std::abs(e.terms[q].c[j]);
            log_c[q].push_back(c == 0.0 ? kNone : std::log(c) - std::lgamma(double(j) + 1.0) + log_m);
        }
    }
    if (!(std::fabs(double(e.h0)) < kLimit / (double(d.N) + 2.0))) return false;
    std::vector<double> size_p;
    for (const Term& term : e.terms) size_p.push_back(std::abs(term.p));
    double t = d.T0, t_shifted = double(d.T0) - double(d.TAU);
    for (int32_t i = 0; i < d.NT; ++i, t += d.DT, t_shifted += d.DT) {
        if (!(std::fabs(t) < kLimit && std::fabs(t_shifted) < kLimit)) return false;
        if (t_shifted < 0.0) continue;
        const double log_t = t_shifted > 0.0 ? std::log(t_shifted) : 0.0;
        for (std::size_t q = 0; q < e.terms.size(); ++q) {
            // The float product t'*s of the table must not overflow either.
            if (!(size_p[q] * t_shifted < kLimit)) return false;
            const double exponent = e.terms[q].p.real() * t_shifted;
            if (!(exponent < 80.0)) return false;
            double log_size = log_c[q][0];
            for (std::size_t j = 1; j < log_c[q].size() && t_shifted > 0.0; ++j)
                if (log_c[q][j] != kNone) log_size = std::max(log_size, log_c[q][j] + double(j) * log_t);
            if (log_size == kNone) continue;
            if (!(log_size + exponent < log_limit)) return false;
        }
    }
    return true;
}

// The table: T from T0 by DT, H = 0 before the delay, else the final value
// plus every term at t' = t - TAU (a running sum of its own).  Simple poles
// on the single-precision path take the stored float root and residue and
// the complex exponential of floats; multiple poles, and every pole on the
// double path, sum c_i t^(i-1)/(i-1)! times exp(p t) in double.
void tabulate(StepData& d, const Expansion& e) {
    float t = d.T0;
    float t_shifted = d.T0 - d.TAU;
    for (int32_t i = 0; i < d.NT; ++i) {
        d.T[i] = t;
        if (t_shifted < 0.0f) {
            d.H[i] = 0.0f;
        } else {
            float h = e.h0;
            double h_precise = e.h0;
            const std::complex<float> tc(t_shifted, 0.0f);
            for (const Term& term : e.terms) {
                if (term.simple() && !e.precise) {
                    const int32_t k = term.slots[0];
                    const std::complex<float> s(d.root_re[k], d.root_im[k]);
                    const std::complex<float> r(d.residue_re[k], d.residue_im[k]);
                    h += (r * std::exp(tc * s)).real();
                    continue;
                }
                const double tt = t_shifted;
                cd sum = 0.0;
                double power = 1.0;
                for (std::size_t j = 0; j < term.c.size(); ++j) {
                    sum += term.c[j] * power;
                    power *= tt / double(j + 1);
                }
                const double v = (sum * std::exp(term.p * tt)).real();
                if (e.precise) h_precise += v;
                else h += float(v);
            }
            d.H[i] = e.precise ? float(h_precise) : h;
        }
        t += d.DT;
        t_shifted += d.DT;
    }
}

}  // namespace

void form_working_numerator(StepData& d) {
    const float kx = d.KY * d.X0;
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
    const double kx = double(d.KY) * double(d.X0);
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
    std::complex<float> num = b_work[m], den = d[n];
    for (int32_t i = m - 1; i >= 0; --i) num = num * root + b_work[i];
    for (int32_t i = n - 1; i >= 0; --i) den = den * root + d[i];
    return kx * num / den;
}

StepResult step_response(StepData& d) {
    d.residue_re = {};
    d.residue_im = {};
    d.multiplicity = {};
    const std::optional<float> h0 = final_value(d);
    if (!h0) return {StepStatus::OutOfRange};
    Expansion e{*h0, {}, false};
    if (d.N >= 1) {
        if (const StepResult roots = find_roots(d); roots.status != StepStatus::Tabulated)
            return roots;
        e.terms = poles_of_roots(d);
        // Single-precision residues of a higher-order object can fail the
        // check (A'(s) cancels); then residues and table are taken in double.
        // Roots that single precision cannot separate (yet not one multiple
        // root), or roots the search got wrong, fail it either way: no table
        // rather than a wrong one.
        if (!single_precision_residues(d, e.terms) || !reproduces_initial_derivatives(d, e)) {
            e.precise = true;
            double_precision_residues(d, e.terms);
            if (!reproduces_initial_derivatives(d, e)) return {StepStatus::Unreliable};
        }
        if (!store_residues(d, e)) return {StepStatus::OutOfRange};
    }
    if (!table_fits(d, e)) return {StepStatus::OutOfRange};
    tabulate(d, e);
    return {};
}

}  // namespace looplab::step_tf
