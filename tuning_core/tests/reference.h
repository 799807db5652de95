// Double-precision references for the tuning tests: the object's response
// and the closed-loop magnitude each law's criterion holds at its rows.
#pragma once

#include <complex>

#include "tuning_core/tuning_core.h"

namespace looplab::tuning_core::ref {

using Cd = std::complex<double>;

inline Cd object_response(const Task& t, double w) {
    const Cd s(0, w);
    Cd B = 0, A = 0;
    for (int i = t.M; i >= 0; --i) B = B * s + double(t.b[i]);
    for (int i = t.N; i >= 0; --i) A = A * s + double(t.a[i]);
    return double(t.K) * B / A * std::exp(-double(t.TAU) * s);
}

// Me bounds the sensitivity |1/(1+WR)|.  M bounds the setpoint response;
// with the derivative (PI-D) or the proportional and derivative terms (I-PD)
// acting on the measurement only, the setpoint sees K1 + K0/s or K0/s alone.
inline double closed_loop_magnitude(const Task& t, const SettingPoint& p, double w) {
    const Cd s(0, w);
    const Cd W = object_response(t, w);
    const Cd R = double(p.k1) + double(p.k0) / s + double(p.k2) * s;
    const Cd L = W * R;
    if (t.VIBR == 2) return std::abs(1.0 / (1.0 + L));
    Cd forward = R;
    if (t.VIBR == 1 && t.CONTR == kPI_D) forward = double(p.k1) + double(p.k0) / s;
    if (t.VIBR == 1 && t.CONTR == kI_PD) forward = double(p.k0) / s;
    return std::abs(W * forward / (1.0 + L));
}

// w * d|T|/dw, by central differences.
inline double magnitude_slope(const Task& t, const SettingPoint& p, double w) {
    const double h = 1e-4 * std::abs(w);
    return w * (closed_loop_magnitude(t, p, w + h) - closed_loop_magnitude(t, p, w - h)) / (2 * h);
}

}  // namespace looplab::tuning_core::ref
