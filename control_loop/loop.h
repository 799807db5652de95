// The controlled object and the loop, one record each for the whole suite.
// Each program keeps its own number type (float in the tuning pair, Real in
// the graphical calculators) and its own limits on the degrees; the names are
// the same everywhere: M and N the degrees of B and A, b[k] and a[k] the
// coefficients of s^k (free term first), K the gain, TAU the delay, so that
// W(s) = K*B(s)/A(s)*e^(-TAU*s).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "control_law/control_law.h"

namespace looplab::control_loop {

// Room for the largest degree any program takes (trans_tx's 9) and one more.
inline constexpr std::size_t kCoefficients = 11;

// Capacity: a program whose degrees go higher (step_tf's 15) gives its own;
// Degree: the programs of 32-bit integers (step_tf) keep theirs.
template <class Number, std::size_t Capacity = kCoefficients, class Degree = int16_t>
struct TransferFunction {
    Degree M = 0, N = 0;
    std::array<Number, Capacity> b{}, a{};
    Number K{}, TAU{};
};

// The same object with its polynomials as long as their degrees (b.size() - 1
// is M): what the double formulas of the final values, the stability verdict
// and the exact response take, built from the record above by each program.
template <class Number>
struct Polynomials {
    std::vector<Number> b, a;
    Number K{}, TAU{};
};

// A controller's settings: the gains of R(s) = K1 + K0/s + K2*s and the
// working frequency of the square-wave method (where the program has one).
template <class Number>
struct ControllerSettings {
    Number WorkingFrequency{}, K0{}, K1{}, K2{};
};

// The loop: the object, the law and its settings.
template <class Number, std::size_t Capacity = kCoefficients, class Degree = int16_t>
struct Loop {
    TransferFunction<Number, Capacity, Degree> object;
    control_law::Law law = control_law::kPID;
    ControllerSettings<Number> settings;
};

}  // namespace looplab::control_loop
