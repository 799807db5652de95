#include "transient_shared/final_values.h"

#include <array>
#include <cmath>
#include <initializer_list>

#include "control_law/control_law.h"

namespace looplab::transient_shared {
namespace {

constexpr int kOrders = 24;
// Expansion terms above this are dropped: they only matter after exact
// cancellation of everything below them, and keep the products finite.
constexpr double kTermLimit = 1e30;

// A truncated power series; size[k] is the sum of the magnitudes of the
// terms that make up v[k], so a term left by cancellation can be told from
// a term of its own.
struct Series {
    std::array<double, kOrders> v{}, size{};
};

Series polynomial(const std::vector<double>& c) {
    Series out;
    for (std::size_t k = 0; k < c.size() && k < std::size_t(kOrders); ++k) out.v[k] = c[k], out.size[k] = std::fabs(c[k]);
    return out;
}

// sum of (-x)^k s^k / divisor(k): e^(-x s) with factorials, 1/(1 + x s) without.
Series alternating(double x, bool factorial) {
    Series out;
    double term = 1;
    for (int k = 0; k < kOrders; ++k) {
        out.v[k] = term, out.size[k] = std::fabs(term);
        const double next = term * -x / (factorial ? k + 1 : 1);
        if (std::fabs(next) > kTermLimit) break;
        term = next;
    }
    return out;
}

Series operator*(const Series& a, const Series& b) {
    Series out;
    for (int i = 0; i < kOrders; ++i) {
        if (a.v[i] == 0 && a.size[i] == 0) continue;
        for (int j = 0; i + j < kOrders; ++j) {
            out.v[i + j] += a.v[i] * b.v[j];
            out.size[i + j] += a.size[i] * b.size[j];
        }
    }
    return out;
}
Series operator+(const Series& a, const Series& b) {
    Series out;
    for (int i = 0; i < kOrders; ++i) out.v[i] = a.v[i] + b.v[i], out.size[i] = a.size[i] + b.size[i];
    return out;
}
Series operator-(const Series& a, const Series& b) {
    Series out;
    for (int i = 0; i < kOrders; ++i) out.v[i] = a.v[i] - b.v[i], out.size[i] = a.size[i] + b.size[i];
    return out;
}
Series scaled(double k, const Series& a) {
    Series out;
    for (int i = 0; i < kOrders; ++i) out.v[i] = k * a.v[i], out.size[i] = std::fabs(k) * a.size[i];
    return out;
}
Series times_s(const Series& a) {
    Series out;
    for (int i = 1; i < kOrders; ++i) out.v[i] = a.v[i - 1], out.size[i] = a.size[i - 1];
    return out;
}
Series terms(std::initializer_list<double> c) {
    Series out;
    int k = 0;
    for (double v : c) out.v[k] = v, out.size[k] = std::fabs(v), ++k;
    return out;
}

int lowest_order(const Series& a, double relative_zero) {
    for (int k = 0; k < kOrders; ++k)
        if (a.v[k] != 0 && (relative_zero == 0 || std::fabs(a.v[k]) > relative_zero * a.size[k])) return k;
    return kOrders;
}

Limit limit(const Series& num, const Series& den, double largest, double relative_zero) {
    const int p = lowest_order(num, relative_zero), q = lowest_order(den, relative_zero);
    Limit out;
    if (p == kOrders) return out;  // no numerator at all: the process stays 0
    if (p > q) return out;
    if (p < q || std::fabs(num.v[p]) > largest * std::fabs(den.v[q])) {
        out.unbounded = true;
        return out;
    }
    out.value = num.v[p] / den.v[q];
    return out;
}

}  // namespace

Limits final_limits(const Loop& L, double largest, double relative_zero) {
    const Series A = polynomial(L.object.a), B = polynomial(L.object.b);
    const Series G = scaled(L.object.K, B * alternating(L.object.TAU, true));  // K*b*e^(-TAU s)
    const Series GV = scaled(L.disturbance.K, polynomial(L.disturbance.b) * alternating(L.disturbance.TAU, true));
    const Series AV = polynomial(L.disturbance.a);
    Limits f;
    if (L.K0 == 0 && L.K1 == 0 && L.K2 == 0) {
        f.setpoint = limit(G, A, largest, relative_zero);
        return f;
    }
    const Series lag = L.lag != 0 ? alternating(L.lag, false) : terms({1});
    if (L.K0 != 0) {
        const Series R = terms({L.K0, L.K1}) + scaled(L.K2, times_s(times_s(lag)));
        Series P = R;
        if (L.setpoint_action == control_law::kPI_D) P = terms({L.K0, L.K1});
        if (L.setpoint_action == control_law::kI_PD) P = terms({L.K0});
        const Series den = times_s(A) + G * R;  // (s + F R) * A
        f.setpoint = limit(G * P, den, largest, relative_zero);
        f.error = limit(times_s(A) + G * (R - P), den, largest, relative_zero);
        f.disturbance = limit(times_s(GV * A), AV * den, largest, relative_zero);
    } else {
        const Series R = terms({L.K1}) + scaled(L.K2, times_s(lag));
        const Series den = A + G * R;  // (1 + F R) * A
        f.setpoint = limit(G * R, den, largest, relative_zero);
        f.error = limit(A, den, largest, relative_zero);
        f.disturbance = limit(GV * A, AV * den, largest, relative_zero);
    }
    return f;
}

}  // namespace looplab::transient_shared
