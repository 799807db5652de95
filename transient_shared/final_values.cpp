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

using Series = std::array<double, kOrders>;

Series polynomial(const std::vector<double>& c) {
    Series out{};
    for (std::size_t k = 0; k < c.size() && k < std::size_t(kOrders); ++k) out[k] = c[k];
    return out;
}

// sum of (-x)^k s^k / divisor(k): e^(-x s) with factorials, 1/(1 + x s) without.
Series alternating(double x, bool factorial) {
    Series out{};
    double term = 1;
    for (int k = 0; k < kOrders; ++k) {
        out[k] = term;
        const double next = term * -x / (factorial ? k + 1 : 1);
        if (std::fabs(next) > kTermLimit) break;
        term = next;
    }
    return out;
}

Series operator*(const Series& a, const Series& b) {
    Series out{};
    for (int i = 0; i < kOrders; ++i) {
        if (a[i] == 0) continue;
        for (int j = 0; i + j < kOrders; ++j) out[i + j] += a[i] * b[j];
    }
    return out;
}
Series operator+(const Series& a, const Series& b) {
    Series out{};
    for (int i = 0; i < kOrders; ++i) out[i] = a[i] + b[i];
    return out;
}
Series operator-(const Series& a, const Series& b) {
    Series out{};
    for (int i = 0; i < kOrders; ++i) out[i] = a[i] - b[i];
    return out;
}
Series scaled(double k, const Series& a) {
    Series out{};
    for (int i = 0; i < kOrders; ++i) out[i] = k * a[i];
    return out;
}
Series times_s(const Series& a) {
    Series out{};
    for (int i = 1; i < kOrders; ++i) out[i] = a[i - 1];
    return out;
}
Series terms(std::initializer_list<double> c) {
    Series out{};
    int k = 0;
    for (double v : c) out[k++] = v;
    return out;
}

int lowest_order(const Series& a) {
    for (int k = 0; k < kOrders; ++k)
        if (a[k] != 0) return k;
    return kOrders;
}

Limit limit(const Series& num, const Series& den, double largest) {
    const int p = lowest_order(num), q = lowest_order(den);
    Limit out;
    if (p == kOrders) return out;  // no numerator at all: the process stays 0
    if (p > q) return out;
    if (p < q || std::fabs(num[p]) > largest * std::fabs(den[q])) {
        out.unbounded = true;
        return out;
    }
    out.value = num[p] / den[q];
    return out;
}

}  // namespace

Limits final_limits(const Loop& L, double largest) {
    const Series A = polynomial(L.A), B = polynomial(L.B);
    const Series G = scaled(L.KY, B * alternating(L.TAU, true));  // KY*B*e^(-TAU s)
    const Series GV = scaled(L.KV, polynomial(L.BV) * alternating(L.TAUV, true));
    const Series AV = polynomial(L.AV);
    Limits f;
    if (L.K0 == 0 && L.K1 == 0 && L.K2 == 0) {
        f.setpoint = limit(G, A, largest);
        return f;
    }
    const Series lag = L.lag != 0 ? alternating(L.lag, false) : terms({1});
    if (L.K0 != 0) {
        const Series R = terms({L.K0, L.K1}) + scaled(L.K2, times_s(times_s(lag)));
        Series P = R;
        if (L.setpoint_action == control_law::kPI_D) P = terms({L.K0, L.K1});
        if (L.setpoint_action == control_law::kI_PD) P = terms({L.K0});
        const Series den = times_s(A) + G * R;  // (s + F R) * A
        f.setpoint = limit(G * P, den, largest);
        f.error = limit(times_s(A) + G * (R - P), den, largest);
        f.disturbance = limit(times_s(GV * A), AV * den, largest);
    } else {
        const Series R = terms({L.K1}) + scaled(L.K2, times_s(lag));
        const Series den = A + G * R;  // (1 + F R) * A
        f.setpoint = limit(G * R, den, largest);
        f.error = limit(A, den, largest);
        f.disturbance = limit(GV * A, AV * den, largest);
    }
    return f;
}

}  // namespace looplab::transient_shared
