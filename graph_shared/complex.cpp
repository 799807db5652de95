/*
 * Works out sums, products, quotients and the exponential of complex numbers part by part in Real.
 * Each Checked form passes its plain counterpart to one shared template, so both forms give the
 * same value when nothing faults. The template computes into a local result and copies it out only
 * after asking the guard, which lets callers chain steps with && and stop at the first failure.
 */
#include "graph_shared/complex.h"

namespace looplab::graph_shared {

using looplab::real::exp;
using looplab::real::sin;
using looplab::real::cos;
using looplab::dos::FaultGuard;

void ComplexAdd(Complex a, Complex b, Complex& z) { z = a + b; }

void ComplexAddReal(Complex a, Real x, Complex& z) { z = {a.Re + x, a.Im}; }

void ComplexMul(Complex a, Complex b, Complex& z) { z = a * b; }

void ComplexMulReal(Complex a, Real x, Complex& z) { z = {a.Re * x, a.Im * x}; }

void ComplexDiv(Complex a, Complex b, Complex& z) {
    // The squared modulus of b divides both parts: (1+2i)/(3+4i) has d = 25 and gives 11/25 = 0.44
    // and 2/25 = 0.08. A square beyond the range faults even where the quotient would fit.
    const Real d = b.Re * b.Re + b.Im * b.Im;
    z = {(a.Re * b.Re + a.Im * b.Im) / d, (a.Im * b.Re - a.Re * b.Im) / d};
}

void ComplexDivReal(Complex a, Real x, Complex& z) { z = {a.Re / x, a.Im / x}; }

void ComplexExp(Complex a, Complex& z) { z = {exp(a.Re) * cos(a.Im), exp(a.Re) * sin(a.Im)}; }

void RealDivComplex(Real x, Complex a, Complex& z) {
    const Real d = a.Re * a.Re + a.Im * a.Im;
    z = {x * a.Re / d, -a.Im * x / d};
}

namespace {
// Runs an operation into a scratch result under a guard; z changes only when
// no fault happened.  Real finds its faults itself, so the guard leaves the
// floating-point environment alone.
template <typename Op>
bool checked(Complex& z, Op op) {
    // The guard must exist before op runs and be asked before z is assigned.
    const FaultGuard trap(looplab::dos::InCodeOnly{});
    Complex r;
    op(r);
    if (trap.faulted()) return false;
    z = r;
    return true;
}
}  // namespace

bool ComplexAddRealChecked(Complex a, Real x, Complex& z) {
    return checked(z, [&](Complex& r) { ComplexAddReal(a, x, r); });
}
bool ComplexMulChecked(Complex a, Complex b, Complex& z) {
    return checked(z, [&](Complex& r) { ComplexMul(a, b, r); });
}
bool ComplexMulRealChecked(Complex a, Real x, Complex& z) {
    return checked(z, [&](Complex& r) { ComplexMulReal(a, x, r); });
}
bool ComplexDivChecked(Complex a, Complex b, Complex& z) {
    return checked(z, [&](Complex& r) { ComplexDiv(a, b, r); });
}
bool ComplexDivRealChecked(Complex a, Real x, Complex& z) {
    return checked(z, [&](Complex& r) { ComplexDivReal(a, x, r); });
}
bool ComplexExpChecked(Complex a, Complex& z) {
    return checked(z, [&](Complex& r) { ComplexExp(a, r); });
}
bool RealDivComplexChecked(Real x, Complex a, Complex& z) {
    return checked(z, [&](Complex& r) { RealDivComplex(x, a, r); });
}

}  // namespace looplab::graph_shared
