// Every row the core accepts is checked against the index it is meant to
// hold, in double; a row that misses it is solved again in double at the
// same frequency before it may be stored.
#include <cmath>
#include <complex>

#include "numerics/elementary.h"
#include "platform/dos/numeric_fault.h"
#include "tuning_core/tuning_core.h"

namespace looplab::tuning_core {

namespace {

using cd = std::complex<double>;

cd value(const Polynomial& p, int32_t degree, cd s) {
    cd acc = double(p[std::size_t(degree)]);
    for (int32_t i = degree - 1; i >= 0; --i) acc = acc * s + double(p[std::size_t(i)]);
    return acc;
}

cd slope(const Polynomial& p, int32_t degree, cd s) {
    cd acc = 0;
    for (int32_t i = degree; i >= 1; --i) acc = acc * s + double(i) * double(p[std::size_t(i)]);
    return acc;
}

// The object at jw: W, dW/dw and 1/W = P + jQ with d(1/W)/dw = X + jY.
struct Response {
    cd W, dW;
    double P, Q, X, Y, rho;
};

Response response(const Task& t, double w) {
    const cd s(0, w);
    const cd A = value(t.a, t.N, s), B = value(t.b, t.M, s);
    const cd delay = numerics::exp(-double(t.TAU) * s);
    Response r;
    r.W = numerics::quotient(double(t.K) * B, A) * delay;
    const cd inv = numerics::quotient(1.0, r.W);
    // d/dw = j d/ds on the axis; d(1/W)/ds = (1/W)(A'/A - B'/B + tau).
    const cd dinv = cd(0, 1) * inv * (numerics::quotient(slope(t.a, t.N, s), A) - numerics::quotient(slope(t.b, t.M, s), B) + double(t.TAU));
    r.dW = -dinv * r.W * r.W;
    r.P = inv.real();
    r.Q = inv.imag();
    r.X = dinv.real();
    r.Y = dinv.imag();
    r.rho = numerics::abs(inv);
    return r;
}

// The circle and tangency equations at one frequency in double, in the
// scaled gains xp = K1/rho, xi = K0/(w rho), xd = K2 w/rho, and the law's
// two unknowns: (xp, xi) for PI, (xp, xd) for PD, (v, xi) with v = xp/xi,
// xd = ALFA v xp for the PID family.
struct Equations {
    int32_t law;
    double sigma, alfa, G, h;
    double ci, cp, cd, ti, tp, td, t0;

    // The two residuals and their Jacobian at (a, b).
    void at(double a, double b, double f[2], double J[2][2]) const {
        if (law == kPI) {
            const double xp = a, xi = b;
            f[0] = xp * xp + xi * xi + cp * xp + ci * xi + h;
            f[1] = xi * xi + tp * xp + ti * xi + t0;
            J[0][0] = 2 * xp + cp, J[0][1] = 2 * xi + ci;
            J[1][0] = tp, J[1][1] = 2 * xi + ti;
        } else if (law == kPD) {
            const double xp = a, xd = b;
            f[0] = xp * xp + sigma * xd * xd + cp * xp + cd * xd + h;
            f[1] = -sigma * xd * xd + tp * xp + td * xd + t0;
            J[0][0] = 2 * xp + cp, J[0][1] = 2 * sigma * xd + cd;
            J[1][0] = tp, J[1][1] = -2 * sigma * xd + td;
        } else {
            const double v = a, xi = b, a2 = alfa * alfa;
            const double E2 = 1 + G * v * v + sigma * a2 * v * v * v * v;
            const double F2 = ci + cp * v + cd * alfa * v * v;
            const double E = 1 - sigma * a2 * v * v * v * v;
            const double F = ti + tp * v + td * alfa * v * v;
            f[0] = E2 * xi * xi + F2 * xi + h;
            f[1] = E * xi * xi + F * xi + t0;
            J[0][0] = (2 * G * v + 4 * sigma * a2 * v * v * v) * xi * xi + (cp + 2 * cd * alfa * v) * xi;
            J[0][1] = 2 * E2 * xi + F2;
            J[1][0] = -4 * sigma * a2 * v * v * v * xi * xi + (tp + 2 * td * alfa * v) * xi;
            J[1][1] = 2 * E * xi + F;
        }
    }
};

bool mend(const OscCore& core, float wf, float& k0, float& k1, float& k2) {
    const Task& t = core.task;
    const double w = wf;
    const Response r = response(t, w);
    const double MI = t.exponent_vibr;
    double radius = MI / (MI * MI - 1), R0 = radius * MI;
    if (t.VIBR == 2) radius = 1 / MI, R0 = 1;
    const bool measured = t.CONTR == kPI_D || t.CONTR == kI_PD;
    Equations e{};
    e.law = t.CONTR;
    e.sigma = measured && t.VIBR == 1 ? R0 : 1;
    e.alfa = t.ALFA;
    e.G = t.CONTR == kPID ? 1 - 2 * e.alfa : t.CONTR == kPI_D ? 1 - 2 * e.alfa * e.sigma : e.sigma * (1 - 2 * e.alfa);
    e.h = R0 * R0 - radius * radius;
    e.ci = -2 * R0 * r.Q / r.rho;
    e.cp = 2 * R0 * r.P / r.rho;
    e.cd = -e.ci;
    e.ti = (r.Y * w - r.Q) * R0 / r.rho;
    e.tp = -R0 * w * r.X / r.rho;
    e.td = -(r.Y * w + r.Q) * R0 / r.rho;
    e.t0 = -(r.P * r.X + r.Q * r.Y) * w * e.h / (r.rho * r.rho);

    const double xp0 = k1 / r.rho, xi0 = k0 / (w * r.rho), xd0 = k2 * w / r.rho;
    double a, b;
    if (t.CONTR == kPI) {
        a = xp0, b = xi0;
    } else if (t.CONTR == kPD) {
        a = xp0, b = xd0;
    } else {
        if (xi0 == 0) return false;
        a = xp0 / xi0, b = xi0;
    }
    for (int32_t it = 0; it < 50; ++it) {
        double f[2], J[2][2];
        e.at(a, b, f, J);
        const double det = J[0][0] * J[1][1] - J[0][1] * J[1][0];
        if (!(std::fabs(det) > 0) || !std::isfinite(det)) return false;
        const double da = (f[0] * J[1][1] - f[1] * J[0][1]) / det;
        const double db = (J[0][0] * f[1] - J[1][0] * f[0]) / det;
        a -= da;
        b -= db;
        if (!std::isfinite(a) || !std::isfinite(b)) return false;
        if (std::fabs(da) + std::fabs(db) <= 1e-14 * (std::fabs(a) + std::fabs(b))) break;
    }

    double xp, xi = 0, xd = 0;
    if (t.CONTR == kPI) {
        xp = a, xi = b;
    } else if (t.CONTR == kPD) {
        xp = a, xd = b;
    } else {
        xi = b, xp = a * b, xd = e.alfa * a * xp;
        if (xi < 0) return false;
    }
    const double K1 = xp * r.rho, K0 = xi * r.rho * w, K2 = t.CONTR == kPI ? 0 : xd * r.rho / w;

    // The turning sense of the open loop about -accept_center, as for the
    // candidates.
    const cd R(K1, K2 * w - K0 / w);
    const cd L = r.W * R;
    const cd dL = r.dW * R + r.W * cd(0, K2 + K0 / (w * w));
    const double z = dL.imag() * (L.real() + double(core.accept_center)) - dL.real() * L.imag();
    if (!(z > 0)) return false;
    if (!std::isfinite(K0) || !std::isfinite(K1) || !std::isfinite(K2)) return false;
    if (std::fabs(K0) > 3e38 || std::fabs(K1) > 3e38 || std::fabs(K2) > 3e38) return false;
    const float m0 = float(K0), m1 = float(K1), m2 = float(K2);
    if (!holds_index(t, wf, m0, m1, m2)) return false;
    k0 = m0, k1 = m1, k2 = m2;
    return true;
}

}  // namespace

double criterion_magnitude(const Task& t, double w, double k0, double k1, double k2) {
    const cd s(0, w);
    const cd W = response(t, w).W;
    const cd R = k1 + numerics::quotient(k0, s) + k2 * s;
    const cd L = W * R;
    if (t.VIBR == 2) return numerics::abs(numerics::quotient(1.0, 1.0 + L));
    cd forward = R;
    if (t.CONTR == kPI_D) forward = k1 + numerics::quotient(k0, s);
    if (t.CONTR == kI_PD) forward = numerics::quotient(k0, s);
    return numerics::abs(numerics::quotient(W * forward, 1.0 + L));
}

bool holds_index(const Task& t, float w, float k0, float k1, float k2) {
    // Values beyond the range of double (a loop through -1, a huge gain) are
    // a miss, not a run-time error.
    const ops::Guard held;
    const double m = criterion_magnitude(t, w, k0, k1, k2);
    return std::fabs(m / double(t.exponent_vibr) - 1) <= kIndexTolerance;
}

bool resolve_in_double(const OscCore& core, float w, float& k0, float& k1, float& k2) {
    // Newton's method from a spurious start may run far out; such a run is
    // a failure to mend, not a run-time error.
    const ops::Guard held;
    return mend(core, w, k0, k1, k2);
}

}  // namespace looplab::tuning_core
