#include "numerics/polynomial_roots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using looplab::numerics::polynomial_roots;
using looplab::numerics::rebuild_error;

struct Result {
    int32_t ier;
    std::vector<float> re, im;
    std::string console;
    bool coefficients_unchanged;
};

constexpr float kUnset = 12345.0f;  // marks root slots the routine must not touch

// Runs the root finder with fresh arrays (root slots pre-marked), captures its
// console line and compares the coefficients with their entry values.
Result run(std::vector<float> coefficients, int32_t degree, std::size_t slots) {
    const std::vector<float> entry = coefficients;
    std::vector<float> work(coefficients.size() + 1, -7.0f);
    Result r{0, std::vector<float>(slots, kUnset), std::vector<float>(slots, kUnset), {}, false};
    testing::internal::CaptureStdout();
    r.ier = polynomial_roots(coefficients, work, degree, r.re, r.im);
    r.console = testing::internal::GetCapturedStdout();
    r.coefficients_unchanged =
        std::equal(entry.begin(), entry.end(), coefficients.begin(), coefficients.end(),
                   [](float x, float y) { return std::memcmp(&x, &y, sizeof x) == 0; });
    return r;
}

struct Case {
    const char* name;
    std::vector<float> coefficients;  // free term first
    int32_t degree;
    int32_t ier;
    std::vector<std::complex<float>> roots;  // in the order they must be found
    float tolerance;
};

TEST(PolynomialRoots, KnownCases) {
    const float s3 = std::sqrt(3.0f) / 2.0f;
    const std::vector<Case> cases = {
        {"z^2+1: a pair, -i first", {1, 0, 1}, 2, 0, {{0, -1}, {0, 1}}, 1e-6f},
        {"(z-1)(z-2)(z-3) in order", {-6, 11, -6, 1}, 3, 0, {{1, 0}, {2, 0}, {3, 0}}, 1e-6f},
        {"(z+1)(z^2+z+1)", {1, 2, 2, 1}, 3, 0, {{-1, 0}, {-0.5f, -s3}, {-0.5f, s3}}, 1e-6f},
        {"z(z-2): zero root first", {0, -2, 1}, 2, 0, {{0, 0}, {2, 0}}, 1e-6f},
        {"z^2(z+4): two zero roots", {0, 0, 4, 1}, 3, 0, {{0, 0}, {0, 0}, {-4, 0}}, 1e-6f},
        {"degree 1", {3, 2}, 1, 0, {{-1.5f, 0}}, 1e-7f},
        // A double root: the iteration ends with a tiny imaginary part, far
        // below 1e-4 of the real one, so both are returned as real roots.
        {"(z-1)^2 near-real, taken as real", {1, -2, 1}, 2, 0, {{1, 0}, {1, 0}}, 1e-3f},
        {"(z+2)^3", {8, 12, 6, 1}, 3, 0, {{-2, 0}, {-2, 0}, {-2, 0}}, 1e-2f},
        {"degree 37", std::vector<float>(38, 1.0f), 37, 2, {}, 0},
        {"degree 0, non-zero", {5}, 0, 1, {}, 0},
        {"degree 0, zero", {0}, 0, 4, {}, 0},
        {"negative degree", {}, -3, 1, {}, 0},
        {"zero leading coefficient", {1, 2, 0}, 2, 4, {}, 0},
        {"zero leading, degree 36", std::vector<float>(37, 0.0f), 36, 4, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t slots = c.degree > 0 && c.degree <= 36 ? std::size_t(c.degree) : 0;
        const Result r = run(c.coefficients, c.degree, slots);
        EXPECT_EQ(r.ier, c.ier);
        EXPECT_TRUE(r.coefficients_unchanged);
        if (c.ier == 0) {
            EXPECT_EQ(r.console, "");
            ASSERT_EQ(r.re.size(), c.roots.size());
            for (std::size_t k = 0; k < c.roots.size(); ++k) {
                EXPECT_NEAR(r.re[k], c.roots[k].real(), c.tolerance) << "root " << k;
                EXPECT_NEAR(r.im[k], c.roots[k].imag(), c.tolerance) << "root " << k;
                if (c.roots[k].imag() == 0) {
                    EXPECT_EQ(r.im[k], 0.0f) << "root " << k;
                }
            }
        } else {
            EXPECT_EQ(r.console, "");  // the caller reports, the finder only returns
            for (float v : r.re) EXPECT_EQ(v, kUnset);
            for (float v : r.im) EXPECT_EQ(v, kUnset);
        }
    }
}

// Arrays shorter than the degree needs are refused with IER 6, nothing read,
// written or printed, and the program goes on.
TEST(PolynomialRoots, ShortArraysAreIer6) {
    struct Short {
        const char* name;
        std::size_t coefficients, work, slots;
    };
    const Short cases[] = {
        {"coefficients", 3, 5, 3}, {"work", 4, 3, 3}, {"roots", 4, 5, 2},
    };
    for (const Short& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> a = {-6, 11, -6, 1};
        a.resize(c.coefficients);
        const std::vector<float> entry = a;
        std::vector<float> work(c.work, -7.0f), re(c.slots, kUnset), im(c.slots, kUnset);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(polynomial_roots(a, work, 3, re, im), looplab::numerics::kIerArraysTooSmall);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(a, entry);
        for (float v : work) EXPECT_EQ(v, -7.0f);
        for (float v : re) EXPECT_EQ(v, kUnset);
        for (float v : im) EXPECT_EQ(v, kUnset);
    }
}

TEST(PolynomialRoots, PairSharesItsRealPart) {
    const Result r = run({1, 0, 1}, 2, 2);
    ASSERT_EQ(r.ier, 0);
    EXPECT_EQ(r.re[0], r.re[1]);
    EXPECT_EQ(r.im[0], -r.im[1]);
    EXPECT_LT(r.im[0], 0.0f);  // the root as converged, then its conjugate
}

// Roots of magnitude 1e11..1e12: rounding in the value of p alone moves each
// Newton step by more than the absolute convergence bound, so every starting
// value runs out.  The cubic has a real root that still converges first.
TEST(PolynomialRoots, NoConvergenceReportsIer3KeepsFoundRoots) {
    const double s = 1e11;
    const Result pair = run({1.3e24f, 0, 1}, 2, 2);
    EXPECT_EQ(pair.ier, 3);
    EXPECT_EQ(pair.console, "");
    EXPECT_TRUE(pair.coefficients_unchanged);
    EXPECT_EQ(pair.re[0], kUnset);

    const Result cubic =
        run({float(-1.7 * s * s * s), float(0.3 * s * s), float(1.1 * s), 1}, 3, 3);
    EXPECT_EQ(cubic.ier, 3);
    EXPECT_EQ(cubic.console, "");
    EXPECT_TRUE(cubic.coefficients_unchanged);
    EXPECT_NEAR(cubic.re[0], 8.58271e10, 1e5);
    EXPECT_EQ(cubic.im[0], 0.0f);
    EXPECT_EQ(cubic.re[1], kUnset);
    EXPECT_EQ(cubic.im[2], kUnset);
}

// Coefficients of prod (z - r_k), free term first, expanded in double.
std::vector<std::complex<double>> expand(const std::vector<std::complex<double>>& roots) {
    std::vector<std::complex<double>> p{1.0};
    for (const auto& r : roots) {
        std::vector<std::complex<double>> q(p.size() + 1, 0.0);
        for (std::size_t i = 0; i < p.size(); ++i) {
            q[i + 1] += p[i];
            q[i] -= r * p[i];
        }
        p = q;
    }
    return p;
}

// How far single-precision coefficients alone may move root z: the relative
// condition number of the root times the rounding of a float, times |z|.
double attainable_error(const std::vector<float>& a, std::complex<double> z) {
    double scale = 0.0;
    std::complex<double> dp = 0.0, zi = 1.0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        scale += std::abs(double(a[i])) * std::abs(zi);
        if (i + 1 < a.size()) dp += double(i + 1) * double(a[i + 1]) * zi;
        zi *= z;
    }
    return scale / std::abs(dp) * 6e-8;
}

// Random real polynomials with roots spread round the unit circle (angles
// jittered about even spacing, radii 0.85..1.15): a well-conditioned family
// up to degree 36.  Roots found must match the known ones to a few times the
// accuracy that float coefficients permit, real roots with im exactly 0 and
// every pair as root-then-conjugate.
TEST(PolynomialRoots, RandomPolynomialsUpToDegree36) {
    std::mt19937 rng(20240611);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int trial = 0; trial < 400; ++trial) {
        const int degree = 1 + trial % 36;
        const int pairs = degree / 2;
        std::vector<std::complex<double>> roots;
        for (int k = 0; k < pairs; ++k) {
            const double angle = M_PI * (k + 0.5 + 0.6 * (unit(rng) - 0.5)) / (pairs + degree % 2);
            const double radius = 0.85 + 0.3 * unit(rng);
            roots.push_back(std::polar(radius, angle));
            roots.push_back(std::polar(radius, -angle));
        }
        if (degree % 2) roots.push_back(-(0.85 + 0.3 * unit(rng)));
        const double gain = std::pow(10.0, 4.0 * unit(rng) - 2.0);
        const auto p = expand(roots);
        std::vector<float> a;
        for (const auto& c : p) a.push_back(float(gain * c.real()));

        SCOPED_TRACE("trial " + std::to_string(trial) + ", degree " + std::to_string(degree));
        const Result r = run(a, degree, std::size_t(degree));
        ASSERT_EQ(r.ier, 0);
        EXPECT_TRUE(r.coefficients_unchanged);
        for (int k = 0; k < degree; ++k) {
            if (r.im[k] != 0.0f) {
                ASSERT_LT(k + 1, degree);
                EXPECT_EQ(r.re[k + 1], r.re[k]);
                EXPECT_EQ(r.im[k + 1], -r.im[k]);
                ++k;
            }
        }
        std::vector<bool> used(degree, false);
        for (const auto& z : roots) {
            int best = -1;
            double best_error = 1e300;
            for (int k = 0; k < degree; ++k) {
                const double e = std::abs(std::complex<double>(r.re[k], r.im[k]) - z);
                if (!used[k] && e < best_error) best = k, best_error = e;
            }
            ASSERT_GE(best, 0);
            used[best] = true;
            const double bound = 10.0 * attainable_error(a, z) + 1e-6 * std::abs(z);
            EXPECT_LE(best_error, bound) << "root " << z;
        }
    }
}

// The roots of the float polynomial a, in long double: Aberth's iteration
// started next to the roots it was made from.  All roots move at once and
// repel one another, so none is found twice.
std::vector<std::complex<double>> accurate_roots(const std::vector<float>& a,
                                                 const std::vector<std::complex<double>>& near) {
    using cl = std::complex<long double>;
    const int n = int(a.size()) - 1;
    std::vector<cl> z;
    for (int k = 0; k < n; ++k) z.push_back(cl(near[k]) + cl(1e-9L * (k + 1), 1e-9L * (k % 3)));
    for (int it = 0; it < 500; ++it) {
        long double largest = 0;
        for (int k = 0; k < n; ++k) {
            cl p = a[n], dp = 0;
            for (int i = n - 1; i >= 0; --i) {
                dp = dp * z[k] + p;
                p = p * z[k] + static_cast<long double>(a[i]);
            }
            if (std::abs(dp) == 0) continue;
            cl repel = 0;
            for (int j = 0; j < n; ++j)
                if (j != k) repel += 1.0L / (z[k] - z[j]);
            const cl ratio = p / dp;
            const cl step = ratio / (1.0L - ratio * repel);
            z[k] -= step;
            largest = std::max(largest, std::abs(step) / (1 + std::abs(z[k])));
        }
        if (largest < 1e-17L) break;
    }
    return {z.begin(), z.end()};
}

// Each accurate root has its own found root within 1e-4 (relative): one
// found twice leaves another root without one.
void expect_every_root_found(const Result& r, const std::vector<std::complex<double>>& accurate) {
    std::vector<bool> used(r.re.size(), false);
    for (const auto& z : accurate) {
        int best = -1;
        double best_error = 1e300;
        for (std::size_t k = 0; k < r.re.size(); ++k) {
            const double e = std::abs(std::complex<double>(r.re[k], r.im[k]) - z);
            if (!used[k] && e < best_error) best = int(k), best_error = e;
        }
        ASSERT_GE(best, 0);
        used[std::size_t(best)] = true;
        EXPECT_LE(best_error, 1e-4 * (1 + std::abs(z))) << "root " << z << " missed";
    }
}

// The deflation can lose a root: a polish on the full polynomial pulls a root
// of the deflated one onto a root found before.  Such a set is searched again
// and never returned as a success.
TEST(PolynomialRoots, LostRootIsSearchedAgain) {
    // Found 4.687445 +- 0.040404j twice, 2.398 +- 1.302j and 4.962 +- 0.048j
    // missed.  The roots (50 digits): -0.3285428495, 4.68744455 +- 0.04040389173j,
    // 4.961886981 +- 0.04768964122j, 2.398131956 +- 1.302041269j.
    const std::vector<float> a = {1323.65185546875f,   2078.078125f,         -4710.94775390625f,
                                  3319.095458984375f,  -1183.5753173828125f, 231.72225952148438f,
                                  -23.76638412475586f, 1.0f};
    const std::vector<std::complex<double>> roots = {
        {-0.3285428495, 0},           {4.68744455, -0.04040389173}, {4.68744455, 0.04040389173},
        {4.961886981, 0.04768964122}, {4.961886981, -0.04768964122}, {2.398131956, -1.302041269},
        {2.398131956, 1.302041269}};
    const Result r = run(a, 7, 7);
    ASSERT_EQ(r.ier, 0);
    EXPECT_EQ(r.console, "");
    EXPECT_TRUE(r.coefficients_unchanged);
    expect_every_root_found(r, roots);
}

// Random objects of order 7 to 15 with poles in -3..0 (clustered, so the
// deflation in single precision often loses one): every root is found.
TEST(PolynomialRoots, RandomClusteredPolynomialsOfDegree7To15) {
    std::mt19937 rng(20261223);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int trial = 0; trial < 500; ++trial) {
        const int degree = 7 + trial % 9;
        std::vector<std::complex<double>> roots;
        const int pairs = int(unit(rng) * (degree / 2 + 1));
        for (int k = 0; k < pairs; ++k) {
            const std::complex<double> z(-0.05 - 3 * unit(rng), 2 * unit(rng));
            roots.push_back(z);
            roots.push_back(std::conj(z));
        }
        while (int(roots.size()) < degree) roots.push_back(-0.05 - 3 * unit(rng));
        std::vector<float> a;
        for (const auto& c : expand(roots)) a.push_back(float(c.real()));

        SCOPED_TRACE("trial " + std::to_string(trial) + ", degree " + std::to_string(degree));
        const Result r = run(a, degree, std::size_t(degree));
        ASSERT_EQ(r.ier, 0);
        EXPECT_TRUE(r.coefficients_unchanged);
        expect_every_root_found(r, accurate_roots(a, roots));
    }
}

// A polynomial whose every search loses a root fails with IER = 5; the slots
// hold the set of the first search.
TEST(PolynomialRoots, EverySearchLosingARootIsIer5) {
    const std::vector<float> a = {2304.23755f, 31381.709f, 160542.453f, 440273.781f, 757678.312f,
                                  889636.188f, 747473.938f, 461548.781f, 212030.5f,  72488.4609f,
                                  18222.6641f, 3275.41626f, 398.770233f, 29.482605f,  1.0f};
    const Result r = run(a, 14, 14);
    EXPECT_EQ(r.ier, 5);
    EXPECT_EQ(r.console, "");
    EXPECT_TRUE(r.coefficients_unchanged);
    for (std::size_t k = 0; k < 14; ++k) EXPECT_NE(r.re[k], kUnset) << "slot " << k;
    EXPECT_GT(rebuild_error(a, 14, r.re, r.im), 1e-5);
}

TEST(PolynomialRoots, RebuildError) {
    struct Case {
        const char* name;
        std::vector<float> coefficients, re, im;
        double lo, hi;
    };
    const std::vector<Case> cases = {
        {"(z-1)(z-2)(z-3), exact", {-6, 11, -6, 1}, {1, 2, 3}, {0, 0, 0}, 0, 0},
        {"2(z^2+1), a pair", {2, 0, 2}, {0, 0}, {-1, 1}, 0, 0},
        // e1 = 5 instead of 6, against the size |1| + |2| + |3|.
        {"root 2 twice, 3 missed", {-6, 11, -6, 1}, {1, 2, 2}, {0, 0, 0}, 1.0 / 6 - 1e-9, 2},
        {"a root off by 1e-6", {-6, 11, -6, 1}, {1, 2, 3.000003f}, {0, 0, 0}, 5e-7, 2e-6},
    };
    for (const Case& c : cases) {
        const double e = rebuild_error(c.coefficients, int32_t(c.re.size()), c.re, c.im);
        EXPECT_GE(e, c.lo) << c.name;
        EXPECT_LE(e, c.hi) << c.name;
    }
}

}  // namespace
