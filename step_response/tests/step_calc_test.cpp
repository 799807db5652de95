#include "step_response/step_calc.h"

#include <gtest/gtest.h>

#include "platform/dos/numeric_fault.h"

#include <algorithm>
#include <cfenv>
#include <array>
#include <cmath>
#include <complex>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace looplab::step_tf {
// Failures name the status.
void PrintTo(StepStatus s, std::ostream* os) {
    static constexpr const char* kNames[] = {"Tabulated", "RootsNotFound", "RootSearchOverflow",
                                             "Unreliable", "OutOfRange"};
    *os << kNames[int(s)];
}
}  // namespace looplab::step_tf

namespace {

using namespace looplab::step_tf;
using cd = std::complex<double>;

struct Object {
    std::vector<float> b, a;  // free term first
    float KY = 1, TAU = 0, X0 = 1;
    std::vector<float> y0{};  // initial values, empty = zero
    int32_t NT = 41;
    float T0 = 0, DT = 0.25f;
};

StepData make(const Object& o) {
    StepData d;
    d.M = int32_t(o.b.size()) - 1;
    d.N = int32_t(o.a.size()) - 1;
    for (std::size_t i = 0; i < o.b.size(); ++i) d.b[i] = o.b[i];
    for (std::size_t i = 0; i < o.a.size(); ++i) d.a[i] = o.a[i];
    d.K = o.KY;
    d.TAU = o.TAU;
    d.X0 = o.X0;
    d.NT = o.NT;
    d.T0 = o.T0;
    d.DT = o.DT;
    d.initial_values = !o.y0.empty();
    for (std::size_t i = 0; i < o.y0.size(); ++i) d.y0[i] = o.y0[i];
    form_working_numerator(d);
    return d;
}

// Checks every tabulated H against exact(t - TAU) (0 before the delay) to
// five significant digits of the table's largest value.
void expect_table(const StepData& d, const Object& o, const std::function<double(double)>& exact) {
    double scale = 0;
    for (int32_t i = 0; i < d.NT; ++i) {
        const double t = o.T0 + i * double(o.DT) - o.TAU;
        scale = std::max(scale, t < 0 ? 0.0 : std::fabs(exact(t)));
    }
    for (int32_t i = 0; i < d.NT; ++i) {
        EXPECT_NEAR(d.T[i], o.T0 + i * o.DT, 1e-5) << "row " << i;
        const double t = o.T0 + i * double(o.DT) - o.TAU;
        if (t < -1e-6) {
            EXPECT_EQ(d.H[i], 0.0f) << "row " << i << " before the delay";
        } else if (t > 1e-6) {
            EXPECT_NEAR(d.H[i], exact(t), 1e-5 * scale) << "row " << i << ", t' = " << t;
        }
    }
}

// The exact response of KY*B(s)/A(s) with A = aN * prod(s - p_k) over known
// simple roots, from initial values y0: partial fractions in double over the
// roots as constructed, plus the free motion solved from the initial values.
std::function<double(double)> exact_simple(const Object& o, std::vector<cd> roots) {
    auto eval = [](const std::vector<float>& c, cd s) {
        cd v = 0;
        for (std::size_t i = c.size(); i-- > 0;) v = v * s + double(c[i]);
        return v;
    };
    auto deriv = [](const std::vector<float>& c, cd s) {
        cd v = 0;
        for (std::size_t i = c.size(); i-- > 1;) v = v * s + double(i) * double(c[i]);
        return v;
    };
    const double kx = double(o.KY) * o.X0;
    const double h0 = kx * o.b[0] / o.a[0];
    std::vector<cd> residue, free_motion(roots.size(), 0.0);
    for (const cd& p : roots) residue.push_back(kx * eval(o.b, p) / (p * deriv(o.a, p)));
    if (!o.y0.empty()) {
        // sum_k c_k p_k^j = y_j, j < n: Gaussian elimination on the Vandermonde system.
        const std::size_t n = roots.size();
        std::array<std::array<cd, kCoefficients + 1>, kCoefficients> m{};
        for (std::size_t j = 0; j < n; ++j) {
            for (std::size_t k = 0; k < n; ++k) m[j][k] = std::pow(roots[k], double(j));
            m[j][n] = o.y0[j];
        }
        for (std::size_t c = 0; c < n; ++c)
            for (std::size_t r = c + 1; r < n; ++r) {
                const cd f = m[r][c] / m[c][c];
                for (std::size_t k = c; k <= n; ++k) m[r][k] -= f * m[c][k];
            }
        for (std::size_t c = n; c-- > 0;) {
            cd v = m[c][n];
            for (std::size_t k = c + 1; k < n; ++k) v -= m[c][k] * free_motion[k];
            free_motion[c] = v / m[c][c];
        }
    }
    return [=](double t) {
        cd h = h0;
        for (std::size_t k = 0; k < roots.size(); ++k)
            h += (residue[k] + free_motion[k]) * std::exp(roots[k] * t);
        return h.real();
    };
}

// The exact response from the coefficients alone, with no roots: the series
// y(t) = sum y_k t^k/k! of KX*B'(s)/(s*A(s)) expanded in powers of 1/s, in
// long double (good while |root|*t stays below about 15).
std::function<double(double)> exact_series(const Object& o) {
    const StepData d = make(o);
    const int32_t n = d.N;
    std::vector<long double> y(200);
    for (int32_t k = 0; k < 200; ++k) {
        const int32_t j = n - k;
        long double acc = j >= 0 && j <= d.M_work ? (long double)o.KY * o.X0 * d.b_work[j] : 0;
        for (int32_t i = 0; i < n; ++i)
            if (i - n + k >= 0) acc -= (long double)d.a[i] * y[i - n + k];
        y[k] = acc / d.a[n];
    }
    return [y](double t) {
        long double sum = 0, term = 1;
        for (int k = 0; k < 200; ++k, term *= (long double)t / k) sum += y[k] * term;
        return double(sum);
    };
}

struct TableCase {
    const char* name;
    Object object;
    std::vector<cd> roots;  // the exact roots of A
};

// Third-order objects (real and complex roots, with and without delay and
// initial values), a first-order lag and a complex pair, against the exact
// response.
TEST(StepResponse, AgreesWithExactResponse) {
    const std::vector<TableCase> cases = {
        {"1/(1+s)", {{1}, {1, 1}}, {-1.0}},
        {"1/(s^2+s+1)", {{1}, {1, 1, 1}, 1, 0, 1, {}, 61, 0, 0.25f},
         {cd(-0.5, -std::sqrt(0.75)), cd(-0.5, std::sqrt(0.75))}},
        {"(s+4)/((s+1)(s+2)(s+3))", {{4, 1}, {6, 11, 6, 1}, 2.5f, 0, 0.8f}, {-1.0, -2.0, -3.0}},
        {"same, TAU 0.6, T0 -0.5",
         {{4, 1}, {6, 11, 6, 1}, 2.5f, 0.6f, 0.8f, {}, 41, -0.5f, 0.2f}, {-1.0, -2.0, -3.0}},
        {"same, initial values",
         {{4, 1}, {6, 11, 6, 1}, 2.5f, 0, 0.8f, {0.5f, -1, 2}}, {-1.0, -2.0, -3.0}},
        {"same, initial values and TAU 1",
         {{4, 1}, {6, 11, 6, 1}, 2.5f, 1, 0.8f, {0.5f, -1, 2}}, {-1.0, -2.0, -3.0}},
        {"(2s+3)/((s+1)(s^2+2s+5)), initial values",
         {{3, 2}, {5, 7, 3, 1}, 1.5f, 0, 2, {1, 0, -3}, 81, 0, 0.1f},
         {-1.0, cd(-1, 2), cd(-1, -2)}},
        {"(s^2+2s+5)/(10 s^3 + ...), scaled, TAU 0.3",
         {{5, 2, 1}, {50, 70, 30, 10}, 0.5f, 0.3f, 4, {}, 41, 0, 0.2f},
         {-1.0, cd(-1, 2), cd(-1, -2)}},
    };
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.name);
        StepData d = make(c.object);
        ASSERT_EQ(step_response(d).kind, StepStatus::Tabulated);
        expect_table(d, c.object, exact_simple(c.object, c.roots));
        for (int32_t k = 0; k < d.N; ++k) EXPECT_EQ(d.multiplicity[k], 1);
    }
}

// Higher orders with roots crowded in a sector: single-precision residues
// lose too much to cancellation in A'(s) here, and the table must still be
// right (the residues are then taken in double).
TEST(StepResponse, HigherOrderObjectsWithCrowdedRoots) {
    for (int n = 8; n <= 11; ++n) {
        SCOPED_TRACE("order " + std::to_string(n));
        std::vector<cd> p{1.0};
        auto multiply = [&](cd r) {
            std::vector<cd> q(p.size() + 1, 0.0);
            for (std::size_t j = 0; j < p.size(); ++j) {
                q[j + 1] += p[j];
                q[j] -= r * p[j];
            }
            p = q;
        };
        for (int k = 0; k < (n - 1) / 2; ++k) {
            const cd r = std::polar(1.0 + 0.1 * k, M_PI * (0.55 + 0.06 * k));
            multiply(r);
            multiply(std::conj(r));
        }
        if (n % 2 == 0) multiply(-0.7);
        multiply(-0.5);
        Object o{{1, 0.5f}, {}, 2, 0, 1, {}, 80, 0, 0.1f};
        for (const cd& c : p) o.a.push_back(float(c.real()));
        StepData d = make(o);
        ASSERT_EQ(step_response(d).kind, StepStatus::Tabulated);
        expect_table(d, o, exact_series(o));
    }
}

// Chains of distinct lags, as a multi-capacity process is often modelled:
// their roots crowd, so an expansion over the single-precision roots is off
// in the fourth digit even with residues in double; the double path refines
// the roots first.
TEST(StepResponse, ChainsOfDistinctLags) {
    const std::vector<std::vector<double>> chains = {
        {1, 2, 3, 4, 5, 6},
        {1, 2, 3, 4, 5, 6, 7},
        {1, 1.5, 2, 2.5, 3},
        {1, 1.01, 1.02},
    };
    for (const std::vector<double>& lags : chains) {
        SCOPED_TRACE("lags " + std::to_string(lags.size()) + " from " + std::to_string(lags[0]) +
                     " to " + std::to_string(lags.back()));
        std::vector<double> a{1.0};
        for (double T : lags) {
            std::vector<double> q(a.size() + 1, 0.0);
            for (std::size_t i = 0; i < a.size(); ++i) {
                q[i] += a[i];
                q[i + 1] += T * a[i];
            }
            a = q;
        }
        // The roots of the float coefficients differ from -1/T, so the
        // response is taken from the coefficients themselves.
        Object o{{1}, {}, 1, 0, 1, {}, 31, 0, 0.5f};
        for (double c : a) o.a.push_back(float(c));
        StepData d = make(o);
        ASSERT_EQ(step_response(d).kind, StepStatus::Tabulated);
        expect_table(d, o, exact_series(o));
    }
}

TEST(StepResponse, FirstOrderLagRootAndResidue) {
    StepData d = make({{1}, {1, 1}});
    ASSERT_EQ(step_response(d).kind, StepStatus::Tabulated);
    EXPECT_FLOAT_EQ(d.root_re[0], -1);
    EXPECT_EQ(d.root_im[0], 0);
    EXPECT_FLOAT_EQ(d.residue_re[0], -1);
    EXPECT_EQ(d.residue_im[0], 0);
}

TEST(StepResponse, ComplexPairGivesConjugateResidues) {
    StepData d = make({{1}, {1, 1, 1}});
    ASSERT_EQ(step_response(d).kind, StepStatus::Tabulated);
    EXPECT_EQ(d.root_re[0], d.root_re[1]);
    EXPECT_EQ(d.root_im[0], -d.root_im[1]);
    EXPECT_FLOAT_EQ(d.residue_re[0], d.residue_re[1]);
    EXPECT_FLOAT_EQ(d.residue_im[0], -d.residue_im[1]);
}

// A static object: no roots, the constant KY*X0*b0/a0 from TAU on.
TEST(StepResponse, StaticObject) {
    const Object o{{3}, {4}, 2, 0.25f, 1.5f, {}, 8, 0, 0.1f};
    StepData d = make(o);
    ASSERT_EQ(step_response(d).kind, StepStatus::Tabulated);
    for (int32_t i = 0; i < d.NT; ++i) EXPECT_EQ(d.H[i], d.T[i] < 0.25f ? 0.0f : 2.25f) << i;
}

TEST(StepResponse, DelayGivesExactZerosAlsoWithInitialValues) {
    const Object o{{1}, {6, 11, 6, 1}, 1, 1.0f, 1, {1, 2, 3}, 12, 0, 0.125f};
    StepData d = make(o);
    ASSERT_EQ(step_response(d).kind, StepStatus::Tabulated);
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(d.H[i], 0.0f) << i;
    EXPECT_NEAR(d.H[8], 1.0f, 1e-5);  // y0 once the delay has passed
}

// The expansion reproduces the initial value, and the working numerator takes
// the degree of the denominator.
TEST(StepResponse, InitialValuesReproduceY0) {
    for (float y0 : {0.0f, 1.0f, -2.5f}) {
        const Object o{{2, 1}, {6, 11, 6, 1}, 1.5f, 0, 2, {y0, 0.25f, -1}, 3, 0, 0.1f};
        StepData d = make(o);
        EXPECT_EQ(d.M_work, 3);
        ASSERT_EQ(step_response(d).kind, StepStatus::Tabulated);
        EXPECT_NEAR(d.H[0], y0, 1e-5) << "y0 " << y0;
    }
}

TEST(FormWorkingNumerator, AddsInitialValuesAndIgnoresStaleCoefficients) {
    Object o{{2, 1}, {6, 11, 6, 1}, 2, 0, 0.5f, {1, 2, 3}};
    StepData d = make(o);
    // C1 = a1 y0 + a2 y1 + a3 y2 = 11 + 12 + 3, C2 = a2 y0 + a3 y1 = 8, C3 = a3 y0 = 1; KX = 1.
    EXPECT_FLOAT_EQ(d.b_work[0], 2);
    EXPECT_FLOAT_EQ(d.b_work[1], 1 + 26);
    EXPECT_FLOAT_EQ(d.b_work[2], 8);
    EXPECT_FLOAT_EQ(d.b_work[3], 1);

    // A coefficient left above M by an earlier entry counts as zero.
    o.y0.clear();
    StepData clean = make(o);
    StepData stale = clean;
    stale.b[3] = 5;
    form_working_numerator(stale);
    EXPECT_EQ(stale.b_work, clean.b_work);
    EXPECT_EQ(stale.M_work, 1);

    // A numerator longer than the denominator keeps its top coefficients.
    StepData longer = make({{1, 2, 3}, {1, 1}, 1, 0, 1, {0.5f}});
    EXPECT_EQ(longer.M_work, 2);
    EXPECT_FLOAT_EQ(longer.b_work[2], 3);
}

// Multiple poles: the roots found for a repeated root scatter (or even
// coincide), and the simple-pole expansion would divide by A'(s) ~ 0.  They
// are taken as one pole of that multiplicity.
TEST(StepResponse, RepeatedRootsUseTheMultiplePoleExpansion) {
    struct Repeated {
        const char* name;
        Object object;
        std::function<double(double)> exact;
        std::vector<int32_t> multiplicities;  // sorted
    };
    const std::vector<Repeated> cases = {
        {"1/(s+1)^2", {{1}, {1, 2, 1}},
         [](double t) { return 1 - std::exp(-t) * (1 + t); }, {2, 2}},
        {"(2s+1)/(s+1)^2", {{1, 2}, {1, 2, 1}},
         [](double t) { return 1 - std::exp(-t) + t * std::exp(-t); }, {2, 2}},
        {"1/(s+1)^3", {{1}, {1, 3, 3, 1}},
         [](double t) { return 1 - std::exp(-t) * (1 + t + t * t / 2); }, {3, 3, 3}},
        // The roots found scatter: a complex pair and a real root.
        {"1/(5s+1)^3", {{1}, {1, 15, 75, 125}, 1, 0, 1, {}, 41, 0, 2},
         [](double t) { return 1 - std::exp(-0.2 * t) * (1 + 0.2 * t + 0.02 * t * t); }, {3, 3, 3}},
        // Four distinct real roots found around -3.
        {"1/(s/3+1)^4", {{1}, {1, 4.0f / 3, 6.0f / 9, 4.0f / 27, 1.0f / 81}, 1, 0, 1, {}, 41, 0, 0.1f},
         [](double t) {
             const double x = 3 * t;
             return 1 - std::exp(-x) * (1 + x + x * x / 2 + x * x * x / 6);
         },
         {4, 4, 4, 4}},
        {"1/(0.5s+1)^5", {{1}, {1, 2.5f, 2.5f, 1.25f, 0.3125f, 0.03125f}, 1, 0, 1, {}, 41, 0, 0.25f},
         [](double t) {
             double s = 0, term = 1;
             for (int i = 0; i < 5; ++i, term *= 2 * t / i) s += term;
             return 1 - std::exp(-2 * t) * s;
         },
         {5, 5, 5, 5, 5}},
        {"2/((s+1)^2 (s+2)), TAU 0.5", {{2}, {2, 5, 4, 1}, 1, 0.5f, 1, {}, 41, 0, 0.25f},
         [](double t) { return 1 - 2 * t * std::exp(-t) - std::exp(-2 * t); }, {1, 2, 2}},
        {"4/(s^2+2s+2)^2, initial values", {{4}, {4, 8, 8, 4, 1}, 1, 0, 1, {1, -1, 0.5f, 2}},
         exact_series({{4}, {4, 8, 8, 4, 1}, 1, 0, 1, {1, -1, 0.5f, 2}}),
         {2, 2, 2, 2}},
    };
    for (const Repeated& c : cases) {
        SCOPED_TRACE(c.name);
        StepData d = make(c.object);
        ASSERT_EQ(step_response(d).kind, StepStatus::Tabulated);
        std::vector<int32_t> mult(d.multiplicity.begin(), d.multiplicity.begin() + d.N);
        std::sort(mult.begin(), mult.end());
        EXPECT_EQ(mult, c.multiplicities);
        expect_table(d, c.object, c.exact);
    }
}

// A cluster of found roots is read both ways, as one multiple pole and as
// simple poles refined in double, and the reading that reproduces the
// response is kept: a real double root typed with exact coefficients, which
// float rounding splits into two roots 1e-3 apart (only the simple reading
// is right), and distinct roots 5 % apart that pass for one double pole.
TEST(StepResponse, ClustersOfRootsTakeTheReadingThatReproducesTheResponse) {
    struct Cluster {
        const char* name;
        Object object;
    };
    const std::vector<Cluster> cases = {
        {"(1.37s+1)^2 (2s+1)", {{1}, {1, 4.74f, 7.3569f, 3.7538f}, 1, 0, 1, {}, 41, 0, 0.5f}},
        {"order 7, roots 5 % apart",
         {{2.0f, 1.463013f, -1.342544f},
          {1.0f, 16.05123f, 85.75579f, 209.0211f, 268.7407f, 189.5936f, 69.54794f, 10.38096f},
          4.92f, 0, 1, {}, 41, 0, 0.2f}},
    };
    for (const Cluster& c : cases) {
        SCOPED_TRACE(c.name);
        StepData d = make(c.object);
        ASSERT_EQ(step_response(d).kind, StepStatus::Tabulated);
        expect_table(d, c.object, exact_series(c.object));
    }
}

// Objects of order 7 to 10 with simple real and complex roots at least 5 %
// apart, as a class tries them (a fixed seed): every one is tabulated, and
// right.
TEST(StepResponse, HigherOrderObjectsWithDistinctRootsAreTabulated) {
    std::mt19937 rng(2024);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int c = 0; c < 40; ++c) {
        const int n = 7 + c % 4;
        std::vector<cd> roots;
        while (int(roots.size()) < n) {
            const bool pair = int(roots.size()) + 1 < n && u(rng) < 0.4;
            const cd r(-0.2 - 1.8 * u(rng), pair ? 0.1 + 1.4 * u(rng) : 0.0);
            bool apart = true;
            for (const cd& q : roots)
                apart = apart && std::abs(q - r) >= 0.05 * std::max(std::abs(q), std::abs(r));
            if (!apart) continue;
            roots.push_back(r);
            if (pair) roots.push_back(std::conj(r));
        }
        std::vector<cd> p{1.0};
        for (const cd& r : roots) {
            std::vector<cd> q(p.size() + 1, 0.0);
            for (std::size_t j = 0; j < p.size(); ++j) {
                q[j + 1] += p[j];
                q[j] -= r * p[j];
            }
            p = q;
        }
        Object o{{float(0.5 + u(rng)), float(u(rng) - 0.5)}, {}, float(0.5 + 4 * u(rng)), 0, 1, {}, 31, 0, 0.2f};
        // Free term 1, as a chain of lags is usually written.
        for (const cd& x : p) o.a.push_back(float(x.real() / p[0].real()));
        SCOPED_TRACE("object " + std::to_string(c) + ", order " + std::to_string(n));
        StepData d = make(o);
        ASSERT_EQ(step_response(d).kind, StepStatus::Tabulated);
        expect_table(d, o, exact_series(o));
    }
}

// A tenth-order unstable object whose terms (some of size 80) cancel to a
// response of size 0.035: in single precision the table starts 7e-4 off the
// zero it must start at, within the tolerance of the derivatives but 2 % of
// the table.  The table starts at the initial value, and is right.
TEST(StepResponse, TableStartsAtTheInitialValue) {
    const Object o{{0.5f},
                   {0.001407295f, -0.00417724f, -0.4168496f, -3.35489f, -10.53469f, -12.97474f,
                    4.863982f, 32.31604f, 28.43041f, 9.186316f, 1.0f},
                   0.23f, 0, 1, {}, 180, 0, 0.03f};
    StepData d = make(o);
    ASSERT_EQ(step_response(d).kind, StepStatus::Tabulated);
    EXPECT_NEAR(d.H[0], 0.0f, 1e-7);
    expect_table(d, o, exact_series(o));
}

// An unstable object over a long span would leave the float range part way
// down the table (a floating-point trap ends the program there): such data
// are refused; a shorter span is tabulated.
TEST(StepResponse, TableBeyondFloatRangeIsRefused) {
    struct Span {
        const char* name;
        Object object;
        StepStatus status;
    };
    const std::vector<Span> cases = {
        {"1/(s-1), 200 points", {{1}, {-1, 1}, 1, 0, 1, {}, 200, 0, 1}, StepStatus::OutOfRange},
        {"1/(s-1)^2, 200 points", {{1}, {1, -2, 1}, 1, 0, 1, {}, 200, 0, 1}, StepStatus::OutOfRange},
        {"times beyond range", {{1}, {1, 1}, 1, 0, 1, {}, 20, 0, 1e37f}, StepStatus::OutOfRange},
        {"1/(s-1), 50 points", {{1}, {-1, 1}, 1, 0, 1, {}, 50, 0, 1}, StepStatus::Tabulated},
        {"1/(s-1)^2, 50 points", {{1}, {1, -2, 1}, 1, 0, 1, {}, 50, 0, 1}, StepStatus::Tabulated},
    };
    for (const Span& c : cases) {
        SCOPED_TRACE(c.name);
        StepData d = make(c.object);
        d.H.fill(7);
        EXPECT_EQ(step_response(d).kind, c.status);
        if (c.status != StepStatus::Tabulated) {
            EXPECT_EQ(d.H[0], 7);
        } else {
            const double t = 49;
            const double exact = c.object.a.size() == 2 ? std::exp(t) - 1
                                                        : 1 - std::exp(t) + t * std::exp(t);
            EXPECT_NEAR(d.H[49] / exact, 1.0, 1e-5);
        }
    }
}

TEST(StepResponse, FailedRootSearchReturnsIer) {
    StepData d = make({{1}, {1.3e24f, 0, 1}});
    d.H.fill(7);
    testing::internal::CaptureStdout();
    EXPECT_EQ(step_response(d), StepResult::of(StepStatus::RootsNotFound, 3));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // the dialog shows the IER
    EXPECT_EQ(d.H[0], 7);  // no table built on unfilled root slots
}

// Four equal roots next to a pair of the same real part: the root finder
// returns six roots near -1.5 and loses the pair, so no expansion over them
// can be right; the check on the derivatives at 0+ refuses it.
TEST(StepResponse, RootsTheExpansionCannotUseAreRefused) {
    std::vector<cd> p{1.0};
    for (cd r : {cd(-1.5), cd(-1.5, 1), cd(-1.5, -1), cd(-1.5), cd(-1.5), cd(-1.5), cd(-3.5)}) {
        std::vector<cd> q(p.size() + 1, 0.0);
        for (std::size_t j = 0; j < p.size(); ++j) {
            q[j + 1] += p[j];
            q[j] -= r * p[j];
        }
        p = q;
    }
    Object o{{1, 0.5f}, {}, 1.5f};
    for (const cd& c : p) o.a.push_back(float(c.real()));
    StepData d = make(o);
    d.H.fill(7);
    EXPECT_EQ(step_response(d).kind, StepStatus::Unreliable);
    EXPECT_EQ(d.H[0], 7);
}

// The program runs with floating-point traps on, so an overflow anywhere in
// forming B' or in the computation ends it.  These run with the traps on,
// where the platform has them (on one without, the program's checks count).
struct TrapsOn {
    TrapsOn() {
        std::feclearexcept(FE_ALL_EXCEPT);
        if (looplab::dos::hardware_fp_faults()) feenableexcept(FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID);
    }
    ~TrapsOn() {
        fedisableexcept(FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID);
        std::feclearexcept(FE_ALL_EXCEPT);
    }
};

// KX = KY*X0 must be a normal float (B' divides by it) and every b'j must fit.
TEST(WorkingNumeratorFits, RefusesWhatFormingItWouldOverflow) {
    struct Fit {
        const char* name;
        Object object;
        NumeratorFit fit;
    };
    const std::vector<Fit> cases = {
        {"ordinary", {{1}, {1, 1}, 2, 0, 3, {0.5f}}, NumeratorFit::Fits},
        {"KY*X0 beyond the float range", {{1}, {1, 1}, 1e30f, 0, 1e30f}, NumeratorFit::GainTimesAmplitude},
        {"KY*X0 below the normal floats", {{1}, {1, 1}, 1e-20f, 0, 1e-20f}, NumeratorFit::GainTimesAmplitude},
        {"C1/KX beyond the range", {{1}, {1, 1}, 1e-34f, 0, 1, {1e5f}}, NumeratorFit::InitialValues},
        {"a1*y0 beyond the range", {{1}, {1, 1e30f}, 1, 0, 1, {1e10f}}, NumeratorFit::InitialValues},
        {"the same, a larger X0", {{1}, {1, 1}, 1e-34f, 0, 1e34f, {1e5f}}, NumeratorFit::Fits},
    };
    for (const Fit& c : cases) {
        SCOPED_TRACE(c.name);
        StepData d;
        d.M = int32_t(c.object.b.size()) - 1;
        d.N = int32_t(c.object.a.size()) - 1;
        std::copy(c.object.b.begin(), c.object.b.end(), d.b.begin());
        std::copy(c.object.a.begin(), c.object.a.end(), d.a.begin());
        std::copy(c.object.y0.begin(), c.object.y0.end(), d.y0.begin());
        d.initial_values = !c.object.y0.empty();
        d.K = c.object.KY;
        d.X0 = c.object.X0;
        EXPECT_EQ(working_numerator_fits(d), c.fit);
        if (c.fit == NumeratorFit::Fits) {
            const TrapsOn traps;
            form_working_numerator(d);
        }
    }
}

// A far root of an object whose numerator is as long as its denominator
// (here a parasitic pole at -1e13): the float powers of s overflow although
// residue and response are moderate, so the residues are taken in double.
// Values the table or the residue slots cannot hold are refused.
TEST(StepResponse, FarRootsAndHugeValuesNeverOverflow) {
    struct Huge {
        const char* name;
        Object object;
        StepStatus status;
        std::vector<cd> roots;  // exact roots of A when a table is expected
    };
    const float parasitic = 1e-13f;
    const std::vector<Huge> cases = {
        {"parasitic pole, numerator of degree N",
         {{1, 1, 1, 0.5f}, {1, 3 + parasitic, 2 + 3 * parasitic, 2 * parasitic}, 1e-12f, 0, 1, {}, 21, 0, 0.25f},
         StepStatus::Tabulated, {-1.0 / double(parasitic), -1.0, -0.5}},
        {"KX*b0 beyond the range", {{1000}, {1e10f, 1}, 1e18f, 0, 1e18f}, StepStatus::OutOfRange, {}},
        {"residue beyond the range", {{1, 1, 1, 0.5f}, {1, 3 + parasitic, 2 + 3 * parasitic, 2 * parasitic}, 1e27f, 0, 1},
         StepStatus::OutOfRange, {}},
        {"t*s beyond the range", {{1}, {1e25f, 1}, 1, 0, 1, {}, 3, 0, 1e15f}, StepStatus::OutOfRange, {}},
    };
    for (const Huge& c : cases) {
        SCOPED_TRACE(c.name);
        StepData d = make(c.object);
        StepStatus status;
        {
            const TrapsOn traps;
            status = step_response(d).kind;
        }
        ASSERT_EQ(status, c.status);
        if (status == StepStatus::Tabulated) expect_table(d, c.object, exact_simple(c.object, c.roots));
    }
}

// Coefficients near the top of the float range: D = s*A'(s) has the
// coefficients i*ai, which leave the float range although every residue is
// moderate, and a trap would end the program.  The response of an object
// scaled by 1e37 is the unscaled one's; the others need only end with a
// status (a table, or a refusal with a second chance).
TEST(StepResponse, CoefficientsNearTheFloatRangeNeverOverflow) {
    const Object unscaled{{0.5f}, {1, 3, 3, 12}, 1, 0, 1, {}, 41, 0, 0.5f};
    const Object scaled{{5e36f}, {1e37f, 3e37f, 3e37f, 1.2e38f}, 1, 0, 1, {}, 41, 0, 0.5f};
    StepData reference = make(unscaled);
    ASSERT_EQ(step_response(reference).kind, StepStatus::Tabulated);
    {
        StepData d = make(scaled);
        StepStatus status;
        {
            const TrapsOn traps;
            status = step_response(d).kind;
        }
        ASSERT_EQ(status, StepStatus::Tabulated);
        for (int32_t i = 0; i < d.NT; ++i) EXPECT_NEAR(d.H[i], reference.H[i], 1e-6) << "row " << i;
    }
    const std::vector<Object> extremes = {
        {{1}, {1, 1, 3e38f}},
        {{2.5f}, {3, 5, 4, -4, 2, 3, 2, -1, -3e38f}},
        {{1, 1}, {1, 3e38f, 1}, 1, 0, 1, {0.5f, 1}},
    };
    for (const Object& o : extremes) {
        SCOPED_TRACE("a" + std::to_string(o.a.size() - 1) + " = " + std::to_string(o.a.back()));
        StepData d = make(o);
        const TrapsOn traps;
        if (step_response(d).kind == StepStatus::Tabulated) {
            for (int32_t i = 0; i < d.NT; ++i) EXPECT_TRUE(std::isfinite(d.H[i])) << "row " << i;
        }
    }
}

// Coefficients over six decades: the search finds a far root first, and
// deflating by it overflows the float work array.  That is a failed search,
// not the end of the run.
TEST(StepResponse, OverflowInTheRootSearchIsAFailedSearch) {
    const Object o{{1},
                   {759.175232f, 0.0894853175f, 0.0146875056f, 0, 0.0973955393f, -0.145844683f,
                    -0.0742433295f, -0.0189252514f, 167.733582f, 0.0785343051f, 0, 0.00535036623f,
                    2.40659857f, 42.5870895f, 151.389099f, 0.0218474083f}};
    StepData d = make(o);
    d.H.fill(7);
    StepResult result;
    bool traps_back;
    testing::internal::CaptureStdout();
    {
        const TrapsOn traps;
        result = step_response(d);
        // The program's own faults must still end it.
        traps_back = !looplab::dos::hardware_fp_faults() || (fegetexcept() & FE_OVERFLOW) != 0;
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // the dialog shows the IER
    EXPECT_EQ(result, StepResult::of(StepStatus::RootsNotFound, 3));
    EXPECT_TRUE(traps_back);
    EXPECT_EQ(d.H[0], 7);
}

}  // namespace
