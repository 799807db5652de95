// The object's frequency response, its inverse and their derivatives, and the
// coefficients of the circle and tangency equations at one frequency.
#include <cfloat>
#include <cmath>

#include "numerics/elementary.h"
#include "numerics/horner.h"
#include "platform/dos/numeric_fault.h"
#include "tuning_core/tuning_core.h"

namespace looplab::tuning_core {

namespace {

// Units of the last place that X may carry from the rounding of its terms.
constexpr double kTanPRounding = 32;

// Each product, sum and quotient is checked where it is made, as the traps
// would catch it, so that a platform without them leaves the range at the
// same place (the run catches these as a short table).
using namespace ops;

}  // namespace

void derivative(int32_t k, float scale, const Polynomial& P, Polynomial& D) {
    D[0] = 0;
    for (int32_t j = 1; j <= k - 1; ++j) D[j - 1] = prod(prod(P[j], scale), static_cast<float>(j));
}

Complex polynomial_value(int32_t k, const Polynomial& P, Complex s) {
    if (k <= 1) return {P[0], 0};
    return numerics::horner(P, k - 1, Complex{P[k - 1], 0}, [&](Complex acc, float p) {
        acc = times(s, acc);
        acc.Re = sum(acc.Re, p);
        return acc;
    });
}

Complex transfer_value(int32_t kA, int32_t kB, float w, float tau, float K, const Polynomial& A,
                       const Polynomial& B, bool* den_zero) {
    const Complex s{0, w};
    Complex E = times(Complex{tau, 0}, s);
    E = {-E.Re, -E.Im};
    // E.Re is -(tau*0 - 0*w), a zero: the exponential is 1 and the sine and
    // cosine of a number are numbers (an E.Im beyond the range is caught in
    // the product that made it).
    const float mag = numerics::exp(E.Re);
    float sine = 0, cosine = 0;
    numerics::sin_cos(E.Im, sine, cosine);  // the values of sin and cos, at once
    const Complex expE{prod(mag, cosine), prod(mag, sine)};
    const Complex G = times(Complex{K, 0}, expE);
    const Complex num = times(polynomial_value(kB, B, s), G);
    const Complex den = polynomial_value(kA, A, s);
    const float d = sum(prod(den.Re, den.Re), prod(den.Im, den.Im));
    *den_zero = d == 0;
    if (*den_zero) return {};
    return {quot(sum(prod(num.Re, den.Re), prod(num.Im, den.Im)), d),
            quot(diff(prod(num.Im, den.Re), prod(num.Re, den.Im)), d)};
}

TaskStatus frequency_response(OscCore& core, float w) {
    const Task& t = core.task;
    auto pole = [] {
        return TaskStatus{kPoleOnGrid, "the object has a pole on the imaginary axis at a grid frequency"};
    };
    auto zero = [] { return TaskStatus{kZeroOnGrid, "the object's response is zero at a grid frequency"}; };

    bool den_zero = false;
    core.W = transfer_value(t.N + 1, t.M + 1, w, t.TAU, t.K, t.a, t.b, &den_zero);
    if (den_zero) return pole();
    const Complex dB = transfer_value(t.M + 1, t.M, w, 0, 1, t.b, core.DB, &den_zero);
    if (den_zero) return zero();
    const Complex dA = transfer_value(t.N + 1, t.N, w, 0, 1, t.a, core.DA, &den_zero);
    if (den_zero) return pole();

    const float U = core.W.Re;
    const float V = core.W.Im;
    const float U2 = sum(prod(U, U), prod(V, V));
    if (U2 == 0) return zero();
    const float P = quot(U, U2);
    const float Q = quot(-V, U2);
    const Complex T{diff(sum(t.TAU, dA.Re), dB.Re), 0 + diff(dA.Im, dB.Im)};
    const Complex Z = times(Complex{P, Q}, T);
    const Complex XY = times(Complex{0, 1}, Z);
    core.X = XY.Re;
    core.Y = XY.Im;
    const float X = core.X;
    const float Y = core.Y;
    const float rho = std::sqrt(sum(prod(Q, Q), prod(P, P)));
    // |1/W| vanishing (or its square) means W itself is beyond the reals.
    if (rho == 0 || rho * rho == 0) return pole();

    TangencyCoefficients& c = core.tc;
    c.inv_mag = rho;
    c.tan_ii = 1;
    c.tan_dd = -c.sigma;
    c.circ_ii = 1;
    c.circ_dd = c.sigma;
    c.circ_0 = core.h;
    const float tt = -quot(prod(2, c.center), rho);
    c.circ_i = prod(tt, Q);
    c.circ_p = -prod(tt, P);
    c.circ_d = -c.circ_i;
    c.tan_i = quot(prod(diff(prod(Y, w), Q), c.center), rho);
    c.tan_p = -quot(prod(prod(c.center, w), X), rho);
    // X = -(P*T.Im + Q*T.Re), and for some objects without delay (a
    // first-order lag, B = b1*s over a quadratic) the two products cancel in
    // exact arithmetic: X is then the rounding of P, Q and T alone, about one
    // unit of the last place of the terms, where 32 are allowed; other
    // objects keep thousands.
    const double terms = std::fabs(double(P)) * (std::fabs(double(dA.Im)) + std::fabs(double(dB.Im))) +
                         std::fabs(double(Q)) * (std::fabs(double(t.TAU)) + std::fabs(double(dA.Re)) +
                                                 std::fabs(double(dB.Re)));
    core.tan_p_noise = kTanPRounding * double(FLT_EPSILON) * double(c.center) * std::fabs(double(w)) *
                       terms / double(rho);
    c.tan_d = -quot(prod(sum(prod(Y, w), Q), c.center), rho);
    c.tan_0 = -quot(prod(prod(sum(prod(P, X), prod(Q, Y)), w), c.circ_0), prod(rho, rho));

    const Complex W2 = times(core.W, core.W);
    const Complex d = times(Complex{X, Y}, W2);
    core.DW = {-d.Re, -d.Im};
    return {};
}

}  // namespace looplab::tuning_core
