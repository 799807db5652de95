// The complex number of every program: a pair of reals of the program's own
// type (float, Real, double), the real part first.  The sum, difference and
// product are the direct formulas, unscaled; division differs between the
// programs (scaled or not, checked or not) and stays with each of them.
#pragma once

namespace looplab::numerics {

template <class T>
struct Complex {
    T Re{};
    T Im{};
    friend bool operator==(const Complex&, const Complex&) = default;
};

template <class T>
Complex<T> operator+(Complex<T> a, Complex<T> b) {
    return {a.Re + b.Re, a.Im + b.Im};
}

template <class T>
Complex<T> operator-(Complex<T> a, Complex<T> b) {
    return {a.Re - b.Re, a.Im - b.Im};
}

// (a.Re·b.Re − a.Im·b.Im, a.Re·b.Im + a.Im·b.Re), in that order.
template <class T>
Complex<T> operator*(Complex<T> a, Complex<T> b) {
    return {a.Re * b.Re - a.Im * b.Im, a.Re * b.Im + a.Im * b.Re};
}

}  // namespace looplab::numerics
