// The elementary functions of every computation, natively and in the web
// page alike: written here from +, -, *, / and sqrt, which IEEE 754 rounds
// exactly on every machine, so that both builds compute the same bits (the
// platforms' own libraries differ in the last bit on a few per cent of
// arguments).  The build turns floating-point contraction off for the same
// reason.
//
// Accuracy: the double functions are within one unit in the last place
// (about 0.51 at most: each is evaluated with an extra word of precision and
// rounded once); the float ones are the double ones rounded once to float,
// so they are correctly rounded except where the exact value lies within
// about 2^-52 (relative) of a point halfway between two floats, a few
// arguments in a thousand million.  sin and cos reduce any argument exactly
// (with as many bits of 2/pi as the largest double needs).
//
// Faults as the IEEE functions have them, and no others: an overflowing
// result raises overflow, log(0) and pow(0, y < 0) a division by zero, log of
// a negative number, sin and cos of an infinity and pow of a negative number
// to a non-integer an invalid operation; no intermediate value raises any.
#pragma once

#include <complex>

namespace looplab::numerics {

double sin(double x);
double cos(double x);
void sin_cos(double x, double& s, double& c);  // both at once, the same values
double exp(double x);
double log(double x);
double pow(double x, double y);  // the special cases of C's pow
double atan(double x);
double atan2(double y, double x);  // the angle of (x, y), -pi..pi
double hypot(double x, double y);  // sqrt(x^2 + y^2) without overflow
// log(n!) for n >= 0: the logarithm of the product, rounded once a step.
double log_factorial(int n);

float sin(float x);
float cos(float x);
void sin_cos(float x, float& s, float& c);
float exp(float x);
float log(float x);
float pow(float x, float y);
float atan(float x);
float atan2(float y, float x);
float hypot(float x, float y);

// The complex functions the computations use, built on the ones above.
// exp(z) = e^Re (cos Im + i sin Im); abs = hypot; arg = atan2(Im, Re).
std::complex<double> exp(std::complex<double> z);
double abs(std::complex<double> z);
double arg(std::complex<double> z);
// z^n by repeated squaring (n may be negative: 1 / z^-n).
std::complex<double> integer_power(std::complex<double> z, int n);
// a / b by Smith's scaled formula (the ratio of b's smaller part to its
// larger first), which the platforms' complex divisions do not share; the
// float one through double, rounded once.  b = 0 gives what a / 0 gives each
// part (infinities or NaN, with their flags).
std::complex<double> quotient(std::complex<double> a, std::complex<double> b);
std::complex<float> quotient(std::complex<float> a, std::complex<float> b);

}  // namespace looplab::numerics
