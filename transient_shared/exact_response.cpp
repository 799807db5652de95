#include "transient_shared/exact_response.h"

#include <algorithm>
#include <cstddef>

#include "control_law/control_law.h"
#include "transient_shared/polynomial.h"

namespace looplab::transient_shared {
namespace {

using polynomial::degree;
using polynomial::Poly;
using polynomial::trimmed;

double magnitude(double x) { return x < 0 ? -x : x; }

Poly plus(const Poly& a, const Poly& b) {
    Poly r(std::max(a.size(), b.size()), 0.0);
    for (std::size_t i = 0; i < a.size(); ++i) r[i] += a[i];
    for (std::size_t i = 0; i < b.size(); ++i) r[i] += b[i];
    return trimmed(r);
}

Poly scaled(const Poly& a, double k) {
    Poly r = a;
    for (double& c : r) c *= k;
    return trimmed(r);
}

// A proper N/D in state form: x' = F x + g u, y = c.x + e u, with g the
// last unit vector (the controllable companion form).
struct StateForm {
    int d = 0;
    std::vector<double> F;  // d x d, row by row
    std::vector<double> c;
    double e = 0;
};

// nullopt-free: the caller has checked deg N <= deg D and D != 0.
StateForm state_form(const Poly& N, const Poly& D) {
    StateForm s;
    s.d = degree(D);
    const double lead = D.back();
    std::vector<double> alpha(std::size_t(s.d)), beta(std::size_t(s.d) + 1, 0.0);
    for (int i = 0; i < s.d; ++i) alpha[std::size_t(i)] = D[std::size_t(i)] / lead;
    for (std::size_t i = 0; i < N.size(); ++i) beta[i] = N[i] / lead;
    s.e = beta[std::size_t(s.d)];
    s.F.assign(std::size_t(s.d * s.d), 0.0);
    s.c.resize(std::size_t(s.d));
    for (int i = 0; i < s.d; ++i) {
        if (i + 1 < s.d) s.F[std::size_t(i * s.d + i + 1)] = 1;
        s.F[std::size_t((s.d - 1) * s.d + i)] = -alpha[std::size_t(i)];
        s.c[std::size_t(i)] = beta[std::size_t(i)] - s.e * alpha[std::size_t(i)];
    }
    return s;
}

// e^M of a square matrix of size n: scaled to a norm of at most 1/2, its
// Taylor series to double precision, squared back.
std::vector<double> exponential(std::vector<double> M, int n) {
    double norm = 0;
    for (int i = 0; i < n; ++i) {
        double row = 0;
        for (int j = 0; j < n; ++j) row += magnitude(M[std::size_t(i * n + j)]);
        norm = std::max(norm, row);
    }
    int squarings = 0;
    while (norm > 0.5 && squarings < 1100) {
        norm *= 0.5;
        ++squarings;
    }
    double factor = 1;
    for (int k = 0; k < squarings; ++k) factor *= 0.5;
    for (double& v : M) v *= factor;
    auto product = [n](const std::vector<double>& a, const std::vector<double>& b) {
        std::vector<double> r(std::size_t(n * n), 0.0);
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < n; ++k) {
                const double aik = a[std::size_t(i * n + k)];
                if (aik == 0) continue;
                for (int j = 0; j < n; ++j) r[std::size_t(i * n + j)] += aik * b[std::size_t(k * n + j)];
            }
        return r;
    };
    std::vector<double> sum(std::size_t(n * n), 0.0), term(std::size_t(n * n), 0.0);
    for (int i = 0; i < n; ++i) sum[std::size_t(i * n + i)] = term[std::size_t(i * n + i)] = 1;
    // ||M|| <= 1/2: the 20th term is below 2^-20/20!, far under the rounding.
    for (int k = 1; k <= 20; ++k) {
        term = product(term, M);
        for (double& v : term) v /= k;
        for (std::size_t i = 0; i < sum.size(); ++i) sum[i] += term[i];
    }
    for (int k = 0; k < squarings; ++k) sum = product(sum, sum);
    return sum;
}

// One step of length h of x' = F x + g u with u linear over the step, from
// u0 to u1: x := Phi x + P u0 + Q (u1 - u0).
struct Step {
    int d = 0;
    std::vector<double> Phi, P, Q;
};

Step exact_step(const StateForm& s, double h) {
    const int d = s.d, n = d + 2;
    // The augmented system (x, v, w): x' = F h x + g h v, v' = w, w' = 0,
    // over unit time: v runs from u0 to u0 + w.
    std::vector<double> M(std::size_t(n * n), 0.0);
    for (int i = 0; i < d; ++i)
        for (int j = 0; j < d; ++j) M[std::size_t(i * n + j)] = s.F[std::size_t(i * d + j)] * h;
    if (d > 0) M[std::size_t((d - 1) * n + d)] = h;
    M[std::size_t(d * n + d + 1)] = 1;
    const std::vector<double> E = exponential(M, n);
    Step st;
    st.d = d;
    st.Phi.resize(std::size_t(d * d));
    st.P.resize(std::size_t(d));
    st.Q.resize(std::size_t(d));
    for (int i = 0; i < d; ++i) {
        for (int j = 0; j < d; ++j) st.Phi[std::size_t(i * d + j)] = E[std::size_t(i * n + j)];
        st.P[std::size_t(i)] = E[std::size_t(i * n + d)];
        st.Q[std::size_t(i)] = E[std::size_t(i * n + d + 1)];
    }
    return st;
}

// x := Phi x + P u0 + Q (u1 - u0), through a scratch vector.
void advance(const Step& st, std::vector<double>& x, std::vector<double>& scratch, double u0, double du) {
    const int d = st.d;
    for (int i = 0; i < d; ++i) {
        double v = st.P[std::size_t(i)] * u0 + st.Q[std::size_t(i)] * du;
        const double* row = &st.Phi[std::size_t(i * d)];
        for (int j = 0; j < d; ++j) v += row[j] * x[std::size_t(j)];
        scratch[std::size_t(i)] = v;
    }
    x.swap(scratch);
}

double dot(const std::vector<double>& a, const std::vector<double>& b) {
    double s = 0;
    for (std::size_t i = 0; i < a.size(); ++i) s += a[i] * b[i];
    return s;
}

// A rational path N/D from a step into the output, and its delay.
struct Path {
    Poly N, D;
    double delay = 0;
};

// How many steps the grid has at most over the times asked for, and how many
// it aims at: a delay shorter than the step they give is taken as none,
// since its effect is then below the error of the steps.
constexpr double kStepsAimed = 4000;
constexpr double kMostSteps = 200000;

struct Grid {
    double h = 0;
    long steps = 0;
    long delay_steps = 0;  // TAU / h; 0 without delay
};

Grid make_grid(double t_end, double tau) {
    Grid g;
    const double aimed = t_end / kStepsAimed;
    if (tau > 0 && t_end / tau <= kMostSteps) {
        long k = std::max(1L, long(tau / aimed));
        if (double(k) * aimed < tau) ++k;  // k = ceil(tau / aimed)
        g.h = tau / double(k);
        g.delay_steps = k;
    } else {
        g.h = aimed;
    }
    g.steps = std::max(1L, long(t_end / g.h));
    if (double(g.steps) * g.h < t_end * (1 - 1e-12)) ++g.steps;
    return g;
}

// The response y = path[r](t - delay) - G[y](t - TAU) on the grid, as left
// and right values at each grid point.
struct Samples {
    std::vector<double> minus, plus;
};

Samples simulate(const Grid& grid, const StateForm& G, const Step& Gstep, const Path& path, double height) {
    const long N = grid.steps;
    Samples y;
    y.minus.assign(std::size_t(N + 1), 0.0);
    y.plus.assign(std::size_t(N + 1), 0.0);
    const StateForm f = state_form(path.N, path.D);
    const Step fstep = exact_step(f, grid.h);
    // The path's delay on the grid: whole steps, or a first step that
    // starts part of the way in.
    long f_first = long(path.delay / grid.h);  // the first grid point with t - delay >= 0
    if (double(f_first) * grid.h < path.delay * (1 - 1e-12)) ++f_first;
    const double offset = double(f_first) * grid.h - path.delay;  // t - delay there
    const bool aligned = offset <= grid.h * 1e-9;
    std::vector<double> xf(std::size_t(f.d), 0.0), xg(std::size_t(G.d), 0.0);
    std::vector<double> f_scratch(xf.size()), g_scratch(xg.size());
    if (!aligned && f.d > 0) {
        const Step part = exact_step(f, offset);
        for (int i = 0; i < f.d; ++i) xf[std::size_t(i)] = part.P[std::size_t(i)] * height;
    }
    const long k = grid.delay_steps;
    const bool delayed = k > 0;
    const double denominator = 1 + G.e;
    const double cgQ = dot(G.c, Gstep.Q);
    double held = 0;  // nonzero once the response ran away
    for (long i = 0; i <= N; ++i) {
        if (held != 0) {
            y.minus[std::size_t(i)] = y.plus[std::size_t(i)] = held;
            continue;
        }
        // The path's output, left and right.
        double f_minus = 0, f_plus = 0;
        if (i >= f_first) {
            if (i > f_first) advance(fstep, xf, f_scratch, height, 0);
            const double core = dot(f.c, xf);
            f_plus = core + f.e * height;
            f_minus = (i == f_first && aligned) ? core : f_plus;
        }
        if (delayed) {
            // G's input is y delayed by k steps, known from the buffer.
            const auto u = [&](long j, bool right) {
                if (j < 0) return 0.0;
                return right ? y.plus[std::size_t(j)] : y.minus[std::size_t(j)];
            };
            if (i > 0) {
                const double u0 = u(i - 1 - k, true), u1 = u(i - k, false);
                advance(Gstep, xg, g_scratch, u0, u1 - u0);
            }
            const double core = dot(G.c, xg);
            y.minus[std::size_t(i)] = f_minus - core - G.e * u(i - k, false);
            y.plus[std::size_t(i)] = f_plus - core - G.e * u(i - k, true);
        } else {
            if (i > 0) {
                // G's input is y itself: solve for the new value (the step
                // is linear in it).
                const double u0 = y.plus[std::size_t(i - 1)];
                advance(Gstep, xg, g_scratch, u0, -u0);  // z = Phi x + (P - Q) u0
                const double u1 = (f_minus - dot(G.c, xg)) / (denominator + cgQ);
                for (int j = 0; j < G.d; ++j) xg[std::size_t(j)] += Gstep.Q[std::size_t(j)] * u1;
            }
            const double core = dot(G.c, xg);
            y.minus[std::size_t(i)] = (f_minus - core) / denominator;
            y.plus[std::size_t(i)] = (f_plus - core) / denominator;
        }
        for (double v : {y.minus[std::size_t(i)], y.plus[std::size_t(i)]})
            if (!(magnitude(v) <= kExactLimit)) held = v < 0 ? -kExactLimit : kExactLimit;
        if (held != 0) y.minus[std::size_t(i)] = y.plus[std::size_t(i)] = held;
    }
    return y;
}

// The samples at the times: right values on a grid point, the straight
// line between two otherwise.
std::vector<double> at_times(const Samples& y, const Grid& grid, std::span<const double> times) {
    std::vector<double> out;
    out.reserve(times.size());
    const long N = grid.steps;
    for (double t : times) {
        const double pos = t / grid.h;
        long i = pos >= double(N) ? N : long(pos);
        const double frac = pos - double(i);
        if (i >= N || frac <= 1e-9) {
            out.push_back(y.plus[std::size_t(std::min(i, N))]);
        } else {
            const double a = y.plus[std::size_t(i)], b = y.minus[std::size_t(i + 1)];
            out.push_back(a + (b - a) * frac);
        }
    }
    return out;
}

bool proper(const Poly& N, const Poly& D) { return !D.empty() && degree(N) <= degree(D); }

}  // namespace

ExactResponses exact_responses(const Loop& L, std::span<const double> times, double setpoint_height,
                               double disturbance_height) {
    ExactResponses r;
    const Poly A = trimmed(L.object.a), B = trimmed(L.object.b), AV = trimmed(L.disturbance.a), BV = trimmed(L.disturbance.b);
    if (A.empty() || AV.empty() || times.empty()) return r;
    const bool open = L.K0 == 0 && L.K1 == 0 && L.K2 == 0;
    // R = Cn/Cd and the setpoint's way in, Pn/Cd.
    const Poly lag = L.lag != 0 ? Poly{1, L.lag} : Poly{1};
    const Poly s{0, 1};
    Poly Cn, Cd, Pn;
    if (open) {
        Cd = {1};
        Pn = {1};
    } else if (L.K0 != 0) {
        Cd = polynomial::times(s, lag);
        const Poly integral = scaled(lag, L.K0), proportional = scaled(polynomial::times(s, lag), L.K1);
        Cn = plus(plus(integral, proportional), scaled(polynomial::times(s, s), L.K2));
        Pn = L.setpoint_action == control_law::kPI_D   ? plus(integral, proportional)
             : L.setpoint_action == control_law::kI_PD ? integral
                                                       : Cn;
    } else {
        Cd = lag;
        const Poly proportional = scaled(lag, L.K1);
        Cn = plus(proportional, scaled(s, L.K2));
        Pn = L.setpoint_action == control_law::kPI_D   ? proportional
             : L.setpoint_action == control_law::kI_PD ? Poly{}
                                                       : Cn;
    }
    const Poly KB = scaled(B, L.object.K), AC = polynomial::times(A, Cd);
    const Poly Gn = polynomial::times(KB, Cn);
    const Path setpoint{polynomial::times(KB, Pn), AC, L.object.TAU}, disturbance{scaled(BV, L.disturbance.K), AV, L.disturbance.TAU};
    if (!proper(Gn, AC) || !proper(setpoint.N, setpoint.D) || !proper(disturbance.N, disturbance.D)) return r;
    const StateForm G = state_form(Gn, AC);
    double t_end = 0;
    for (double t : times) t_end = std::max(t_end, t);
    // Without delay the output is solved for: 1 + G(inf) must not vanish.
    const Grid grid = make_grid(t_end > 0 ? t_end : 1, L.object.TAU);
    if (grid.delay_steps == 0 && magnitude(1 + G.e) <= 1e-12) return r;
    const Step Gstep = exact_step(G, grid.h);
    r.defined = true;
    r.setpoint = at_times(simulate(grid, G, Gstep, setpoint, setpoint_height), grid, times);
    r.disturbance = at_times(simulate(grid, G, Gstep, disturbance, disturbance_height), grid, times);
    return r;
}

StepFigures step_figures(std::span<const double> times, std::span<const double> y, Limit final, double band_base) {
    StepFigures f;
    const std::size_t n = std::min(times.size(), y.size());
    if (final.unbounded || n == 0) return f;
    const double y_inf = final.value;
    if (y_inf != 0) {
        double most = 0;
        for (std::size_t i = 0; i < n; ++i) most = std::max(most, (y[i] - y_inf) / y_inf);
        f.has_overshoot = true;
        f.overshoot = most * 100;
    }
    const double band = 0.05 * band_base;
    const auto inside = [&](std::size_t i) { return magnitude(y[i] - y_inf) <= band; };
    if (!(band > 0) || !inside(n - 1)) return f;
    std::size_t first = n - 1;
    while (first > 0 && inside(first - 1)) --first;
    f.has_settling = true;
    if (first == 0) {
        f.settling = times[0];
        return f;
    }
    // Where the straight line from the last point outside crosses the band.
    const double a = y[first - 1] - y_inf, b = y[first] - y_inf;
    const double edge = a > 0 ? band : -band;
    const double part = (a - edge) / (a - b);
    f.settling = times[first - 1] + (times[first] - times[first - 1]) * std::clamp(part, 0.0, 1.0);
    return f;
}

double largest_difference(std::span<const double> a, std::span<const double> b, double base) {
    double most = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) most = std::max(most, magnitude(a[i] - b[i]));
    return most / base * 100;
}

}  // namespace looplab::transient_shared
