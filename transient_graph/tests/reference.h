// An independent computation of the square-wave method in double complex
// arithmetic, from the loop's transfer functions written out directly, for
// the tests to hold the Real computation against.
#pragma once

#include <cmath>
#include <complex>
#include <functional>
#include <vector>

#include "transient_graph/transient.h"

namespace looplab::transient_graph::testing {

using C = std::complex<double>;

struct Object {
    std::vector<double> a, b;  // free term first
    double Ky = 1, tau = 0;
};

inline C Poly(const std::vector<double>& c, C s) {
    C p = 0;
    for (std::size_t k = c.size(); k-- > 0;) p = p * s + c[k];
    return p;
}

inline C W(const Object& o, C s) { return o.Ky * Poly(o.b, s) * std::exp(-s * o.tau) / Poly(o.a, s); }

// The time step: pi/(np wp/7) to two significant digits.
inline double ReferenceStep(double wp, int np) {
    const double T = M_PI / (np * wp / 7);
    const double unit = std::pow(10.0, std::floor(std::log10(T)) - 1);
    return std::round(T / unit) * unit;
}

// d (final/2 + 2/pi sum over the 16 odd harmonics of Im(Phi e^(j w t))/(2k+1)).
inline std::vector<double> Reference(const std::function<C(C)>& phi, double final_value, double d,
                                     double wp, int np) {
    const double pi7 = 3.1415926, dw = wp / 7, DT = ReferenceStep(wp, np);
    std::vector<double> h;
    for (int i = 0; i < np; ++i) {
        const double t = i * DT;
        double S = 0;
        for (int k = 0; k < 16; ++k) {
            const double w = (2 * k + 1) * dw;
            S += std::imag(phi(C(0, w)) * std::exp(C(0, w * t))) / (2 * k + 1);
        }
        h.push_back(2 * d / pi7 * (final_value * pi7 / 4 + S));
    }
    return h;
}

inline TransientInputs InputsFor(const Object& o, double wp, double K0, double K1, double K2,
                                 int np) {
    TransientInputs in;
    in.np = int16_t(np);
    Channel& w = in.object;
    w.M = int16_t(o.b.size() - 1);
    w.N = int16_t(o.a.size() - 1);
    for (std::size_t k = 0; k < o.a.size(); ++k) w.a[k] = o.a[k];
    for (std::size_t k = 0; k < o.b.size(); ++k) w.b[k] = o.b[k];
    w.K = o.Ky;
    w.TAU = o.tau;
    in.disturbance = w;
    in.settings = {wp, K0, K1, K2};
    in.d1 = in.d2 = 1;
    return in;
}

}  // namespace looplab::transient_graph::testing
