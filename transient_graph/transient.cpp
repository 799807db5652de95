#include "transient_graph/transient.h"

#include <algorithm>
#include <optional>
#include <span>

#include "graph_shared/complex.h"
#include "numerics/horner.h"
#include "numerics/pi.h"
#include "platform/text/cp866.h"
#include "transient_shared/final_values.h"

namespace looplab::transient_graph {
namespace {

using namespace looplab::text::literals;
using graph_shared::Complex;
using graph_shared::ComplexAdd;
using graph_shared::ComplexAddReal;
using graph_shared::ComplexDiv;
using graph_shared::ComplexExp;
using graph_shared::ComplexMul;
using graph_shared::ComplexMulReal;
using looplab::real::abs;
using looplab::real::format_fixed;

// The summation keeps the seven-digit pi of the method; the recommended
// interval takes the full one.
const Real kPi = Real(looplab::numerics::kPiSevenDecimals);
const Real kFullPi = Real(looplab::numerics::kPi);
// A denominator this small beside the size of its own terms is zero to
// within what Real carries through the evaluation: the harmonic lies on a
// pole on the imaginary axis.
constexpr double kPoleRatio = 1e-9;

enum class Case { kIntegral, kNoIntegral, kOpenLoop };

Case CaseOf(const TransientInputs& in) {
    if (in.K0 != Real()) return Case::kIntegral;
    if (in.K1 != Real() || in.K2 != Real()) return Case::kNoIntegral;
    return Case::kOpenLoop;
}

// Horner's rule from the highest coefficient; each step multiplies by j*omega
// and adds the next coefficient to the real part.
Complex Horner(const Coefficients& c, int degree, Complex jw) {
    return looplab::numerics::horner(c, degree, Complex{c[std::size_t(degree)], Real()}, [&](Complex p, Real ck) {
        ComplexMul(p, jw, p);
        ComplexAddReal(p, ck, p);
        return p;
    });
}

// The size of the terms Horner's rule adds up at omega: sum |c_k| omega^k.
Real TermSize(const Coefficients& c, int degree, Real omega) {
    Real s = abs(c[std::size_t(degree)]);
    for (int k = degree - 1; k >= 0; --k) s = s * omega + abs(c[std::size_t(k)]);
    return s;
}

Real Size(Complex z) { return abs(z.Re) + abs(z.Im); }

bool Vanishes(Complex d, Real size) { return Size(d) <= size * Real(kPoleRatio); }

// K*N(s)/D(s)*e^(-tau s) at j*omega, formed as e^((-j omega) tau) / D * N * K.
// nullopt when D lies on a pole.
std::optional<Complex> Channel(Real K, const Coefficients& num, int m, const Coefficients& den,
                               int n, Real tau, Real omega) {
    const Complex jw{Real(), omega};
    const Complex D = Horner(den, n, jw);
    if (Vanishes(D, TermSize(den, n, omega))) return std::nullopt;
    Complex e;
    ComplexMulReal(Complex{Real(), -omega}, tau, e);
    ComplexExp(e, e);
    Complex W;
    ComplexDiv(e, D, W);
    ComplexMul(W, Horner(num, m, jw), W);
    ComplexMulReal(W, K, W);
    return W;
}

struct Harmonics {
    std::array<Real, kHarmonics> odd{}, omega{};  // 2k + 1 and (2k + 1) dw
    std::array<Complex, kHarmonics> z{}, v{};     // Phi_z and Phi_v; W alone in the open loop
    std::optional<Real> pole;                    // the harmonic on a pole
};

Harmonics Evaluate(const TransientInputs& in, Case c, Real dw) {
    Harmonics h;
    for (int k = 0; k < kHarmonics; ++k) {
        const Real omega = Real(2 * k + 1) * dw;
        h.odd[std::size_t(k)] = Real(2 * k + 1);
        h.omega[std::size_t(k)] = omega;
        const Complex jw{Real(), omega};
        const auto W = Channel(in.Ky, in.b, in.m, in.a, in.n, in.tau, omega);
        if (!W) {
            h.pole = omega;
            return h;
        }
        if (c == Case::kOpenLoop) {
            h.z[std::size_t(k)] = *W;
            continue;
        }
        const auto Wv = Channel(in.Kv, in.bv, in.mv, in.av, in.nv, in.tauv, omega);
        if (!Wv) {
            h.pole = omega;
            return h;
        }
        // The controller's numerator: K0 + K1 jw + K2 (jw)^2 over s, or K1 + K2 jw.
        Complex Nc;
        if (c == Case::kIntegral) {
            Complex t, u;
            ComplexMul(jw, jw, t);
            ComplexMulReal(t, in.K2, t);
            ComplexMulReal(jw, in.K1, u);
            ComplexAdd(t, u, Nc);
            ComplexAddReal(Nc, in.K0, Nc);
        } else {
            ComplexMulReal(jw, in.K2, Nc);
            ComplexAddReal(Nc, in.K1, Nc);
        }
        Complex d;
        ComplexMul(*W, Nc, d);
        const Real size = Size(d) + (c == Case::kIntegral ? omega : Real(1));
        if (c == Case::kIntegral) ComplexAdd(d, jw, d);
        else ComplexAddReal(d, Real(1), d);
        if (Vanishes(d, size)) {
            h.pole = omega;
            return h;
        }
        Complex q;
        ComplexDiv(*W, d, q);
        ComplexMul(Nc, q, h.z[std::size_t(k)]);
        if (c == Case::kIntegral) {
            ComplexDiv(jw, d, q);
            ComplexMul(*Wv, q, h.v[std::size_t(k)]);
        } else {
            ComplexDiv(*Wv, d, h.v[std::size_t(k)]);
        }
    }
    return h;
}

transient_shared::Limits FinalValues(const TransientInputs& in) {
    namespace ts = transient_shared;
    ts::Loop L;
    L.A = ts::coefficients<Real>(in.a, in.n);
    L.B = ts::coefficients<Real>(in.b, in.m);
    L.AV = ts::coefficients<Real>(in.av, in.nv);
    L.BV = ts::coefficients<Real>(in.bv, in.mv);
    L.K0 = in.K0.value(), L.K1 = in.K1.value(), L.K2 = in.K2.value();
    L.KY = in.Ky.value(), L.KV = in.Kv.value(), L.TAU = in.tau.value(), L.TAUV = in.tauv.value();
    // The same tolerance as for the poles: decimal inputs that cancel in the
    // limit leave their Real rounding, not a term.
    return ts::final_limits(L, Real::max().value(), kPoleRatio);
}

Real AsReal(const transient_shared::Limit& l) {
    const double most = Real::max().value();
    return Real(l.value > most ? most : l.value < -most ? -most : l.value);
}

// Sums over the harmonics of (Re Phi sin(wt) + Im Phi cos(wt)) / (2k + 1), each
// term added as (sine term + old sum) + cosine term; the two responses
// share the sine and cosine of each harmonic.
void HarmonicSums(const Harmonics& h, bool both, Real t, Real& Sz, Real& Sv) {
    Sz = Real(), Sv = Real();
    for (int k = 0; k < kHarmonics; ++k) {
        const Real odd = h.odd[std::size_t(k)];
        const Real wt = h.omega[std::size_t(k)] * t;
        Real sn, cs;
        looplab::real::sin_cos(wt, sn, cs);
        const Complex& z = h.z[std::size_t(k)];
        Sz = (z.Re * sn / odd + Sz) + z.Im * cs / odd;
        if (both) {
            const Complex& v = h.v[std::size_t(k)];
            Sv = (v.Re * sn / odd + Sv) + v.Im * cs / odd;
        }
    }
}

Real Point(Real d, Real final_value, Real sum) {
    return (Real(2) * d / kPi) * (final_value * kPi / Real(4) + sum);
}

struct NoOutput final : TransientOutput {
    void Line(std::string_view) override {}
    void Counter(int) override {}
};

TransientFinals Run(const TransientInputs& input, Points& Hz, Points& Hv, Real& DT,
                    TransientOutput& out) {
    TransientFinals r;
    if (input.np < 1 || input.np > kMaxPoints) {
        r.problem.kind = TransientProblem::kPoints;
        return r;
    }
    if (input.wp <= Real()) {
        r.problem.kind = TransientProblem::kFrequency;
        return r;
    }
    // Every fault caught: a run beyond the range is refused, never the end
    // of the program.
    looplab::dos::FaultGuard trap;
    TransientInputs in = input;
    if (in.d1 == Real()) in.d1 = 1;
    if (in.d2 == Real()) in.d2 = 1;
    const Real dw = in.wp / Real(7);
    const Real T = kFullPi / (Real(in.np) * dw);
    out.Line(std::string("Рекомендуемый интервал      Т="_cp) + format_fixed(T, 7, 4));
    DT = RoundToTwoDigits(T);
    out.Line(std::string("Выбранный интервал времени DT="_cp) + format_fixed(DT, 7, 4));

    const Case c = CaseOf(in);
    const transient_shared::Limits f = FinalValues(in);
    const Harmonics h = Evaluate(in, c, dw);
    // A caught fault leaves zeros behind, which can pass for a pole: the
    // range goes first.
    if (trap.faulted()) {
        r.problem.kind = TransientProblem::kRange;
        return r;
    }
    if (h.pole) {
        r.problem.kind = TransientProblem::kPole;
        r.problem.omega = *h.pole;
        return r;
    }
    r.hz_unbounded = f.setpoint.unbounded;
    const Real hz_final = AsReal(f.setpoint);
    if (c == Case::kOpenLoop) {
        r.hv_written = false;
        for (int i = 1; i <= in.np && !r.hz_unbounded; ++i) {
            Real S, unused;
            HarmonicSums(h, false, Real(i - 1) * DT, S, unused);
            Hz[std::size_t(i - 1)] = Point(in.d1, hz_final, S);
        }
        if (r.hz_unbounded) std::fill(Hz.begin(), Hz.begin() + in.np, Real());
        if (!r.hz_unbounded) {
            if (const auto first = transient_shared::open_loop_first_point<Real>(
                    in.a, in.n, in.b, in.m, in.Ky, in.tau))
                Hz[0] = *first;
        }
    } else {
        r.hv_unbounded = f.disturbance.unbounded;
        const Real hv_final = AsReal(f.disturbance);
        for (int i = 1; i <= in.np; ++i) {
            out.Counter(i);
            Real Sz, Sv;
            HarmonicSums(h, true, Real(i - 1) * DT, Sz, Sv);
            Hz[std::size_t(i - 1)] = r.hz_unbounded ? Real() : Point(in.d1, hz_final, Sz);
            Hv[std::size_t(i - 1)] = r.hv_unbounded ? Real() : Point(in.d2, hv_final, Sv);
        }
    }
    if (trap.faulted()) r.problem.kind = TransientProblem::kRange;
    return r;
}

}  // namespace

Real RoundToTwoDigits(Real x) {
    // Zero or less would never leave the loop below.
    if (x <= Real()) return Real();
    int e = 0;
    Real r;
    if (x >= Real(1)) {
        do {
            x = x * Real(0.1);
            ++e;
        } while (x >= Real(1));
        r = Real(looplab::real::round(x * Real(100)));
        r = r * Real(0.01);
        for (int i = 0; i < e; ++i) r = r * Real(10);
    } else {
        do {
            x = x * Real(10);
            ++e;
        } while (x <= Real(1));
        r = Real(looplab::real::round(x * Real(10)));
        for (int i = 0; i < e + 1; ++i) r = r * Real(0.1);
    }
    return r;
}

TransientFinals ComputeTransient(const TransientInputs& in, Points& Hz, Points& Hv, Real& DT,
                                 TransientOutput& out) {
    return Run(in, Hz, Hv, DT, out);
}

TransientProblem CheckTransient(const TransientInputs& in) {
    Points Hz{}, Hv{};
    Real DT;
    NoOutput quiet;
    return Run(in, Hz, Hv, DT, quiet).problem;
}

}  // namespace looplab::transient_graph
