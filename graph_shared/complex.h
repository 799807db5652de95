// Complex arithmetic on Real for the graphical calculators.
//
// Every operation takes its operands by value and writes its result through
// the last argument, so the result may be one of the operands (z := z * b).
// Each part is the direct formula in Real arithmetic, unscaled: a zero
// divisor or a result beyond the Real range is a run-time error.  The
// ...Checked forms return false instead and leave z as it was, for the
// frequency-response evaluation, which shows such a point as undefined.
#pragma once

#include "numerics/complex.h"
#include "platform/real/real.h"

namespace looplab::graph_shared {

using looplab::real::Real;

// Re, then Im.
using Complex = looplab::numerics::Complex<Real>;

void ComplexAdd(Complex a, Complex b, Complex& z);
void ComplexAddReal(Complex a, Real x, Complex& z);
void ComplexMul(Complex a, Complex b, Complex& z);
void ComplexMulReal(Complex a, Real x, Complex& z);
void ComplexDiv(Complex a, Complex b, Complex& z);     // a / b
void ComplexDivReal(Complex a, Real x, Complex& z);    // a / x
void ComplexExp(Complex a, Complex& z);                // e^a, a.Im in radians
void RealDivComplex(Real x, Complex a, Complex& z);    // x / a

bool ComplexAddRealChecked(Complex a, Real x, Complex& z);
bool ComplexMulChecked(Complex a, Complex b, Complex& z);
bool ComplexMulRealChecked(Complex a, Real x, Complex& z);
bool ComplexDivChecked(Complex a, Complex b, Complex& z);
bool ComplexDivRealChecked(Complex a, Real x, Complex& z);
bool ComplexExpChecked(Complex a, Complex& z);
bool RealDivComplexChecked(Real x, Complex a, Complex& z);

}  // namespace looplab::graph_shared
