// The settings of each controller law at one frequency: the polynomial whose
// real roots are the candidates, and the turning-sense test that keeps the
// candidates at which the open loop touches the circle from outside.
#include <algorithm>
#include <cmath>
#include <span>
#include <string>

#include "numerics/polynomial_roots.h"
#include "platform/dos/numeric_fault.h"
#include "platform/console/console.h"
#include "platform/text/cp866.h"
#include "tuning_core/tuning_core.h"

namespace looplab::tuning_core {

using namespace looplab::text::literals;

namespace {

// Each product, sum and quotient is checked where it is made, as the traps
// would catch it: a platform without them ends or refuses at the same place.
using namespace ops;

// The finder's failure in a line of its own, " IER=n", before the core's
// own line with the code.
void say_ier(int32_t ier) { console::write_list({"IER=" + std::to_string(ier)}); }

// A search that left the float range on the way says so (where the traps
// would have caught its overflow); a root that is not a number and is real
// becomes a candidate and meets the checks of the products it enters, a
// complex one is no candidate.
int32_t roots(OscCore& core, std::span<float> coefficients, int32_t degree) {
    bool left_range = false;
    const int32_t ier =
        numerics::polynomial_roots(coefficients, core.work, degree, core.roots_re, core.roots_im, &left_range);
    if (left_range) dos::report_fault(dos::kFloatOverflow);
    return ier;
}

// The quartics of PI and PD share their form; x is the free gain (xi or xd),
// and the tangency equation gives xp = -(tan_0 + x*(lin + sq*x))/tan_p.
void quartic_candidates(OscCore& core, const std::array<float, 5>& q_in, float lin, float sq,
                        std::array<float, kMaxCandidates>& cand_x) {
    const TangencyCoefficients& c = core.tc;
    std::array<float, 5> q = q_in;
    const int32_t ier = roots(core, q, 4);
    if (ier != 0) {
        say_ier(ier);
        console::write("(/' КОД ОШИБКИ IER=',I2)"_cp, {ier});
    }
    core.cand_count = 0;
    for (int32_t slot = 0; slot < 4; ++slot)
        if (core.roots_im[slot] == 0) cand_x[core.cand_count++] = core.roots_re[slot];
    for (int32_t k = 0; k < core.cand_count; ++k) {
        const float x = cand_x[k];
        core.cand_p[k] = quot(-sum(c.tan_0, prod(x, sum(lin, prod(sq, x)))), c.tan_p);
    }
}

// Both roots of a*x^2 + b*x + c = 0 (a != 0), the larger from the sum and
// the other from the product so that neither cancels; 0 when they are
// complex.
int32_t quadratic_roots(float a, float b, float c, float* x) {
    const float D = diff(prod(b, b), prod(prod(4, a), c));
    if (!(D >= 0)) return 0;
    const float q = -sum(b, std::copysign(std::sqrt(D), b)) / 2;
    if (q == 0) {
        x[0] = x[1] = 0;  // b = 0 and c = 0: the double root 0
        return 2;
    }
    x[0] = quot(q, a);
    x[1] = quot(c, q);
    return 2;
}

// PI and PD when tan_p is 0: the tangency equation sq*x^2 + lin*x + tan_0 = 0
// in the free gain alone, then for each root the circle equation
// xp^2 + circ_p*xp + (csq*x^2 + clin*x + circ_0) = 0 for xp.
void level_candidates(OscCore& core, float lin, float sq, float clin, float csq,
                      std::array<float, kMaxCandidates>& cand_x) {
    const TangencyCoefficients& c = core.tc;
    core.cand_count = 0;
    float xs[2];
    const int32_t nx = quadratic_roots(sq, lin, c.tan_0, xs);
    for (int32_t i = 0; i < nx; ++i) {
        const float x = xs[i];
        float ps[2];
        const int32_t np = quadratic_roots(1, c.circ_p, sum(sum(prod(prod(csq, x), x), prod(clin, x)), c.circ_0), ps);
        for (int32_t j = 0; j < np; ++j) {
            cand_x[core.cand_count] = x;
            core.cand_p[core.cand_count] = ps[j];
            ++core.cand_count;
        }
    }
}

}  // namespace

bool tan_p_is_zero(const OscCore& core) { return std::fabs(double(core.tc.tan_p)) <= core.tan_p_noise; }

void append_row(OscCore& core, float w, float k0, float k1, float k2, float sign) {
    // Only the first 100 rows reach the file; rows past the table's room
    // are counted for the stopping rule but not stored.
    if (core.row_count < kTableRows) {
        SettingPoint& p = core.SettingTable[core.row_count];
        p.w = w;
        p.k0 = k0;
        p.k1 = k1;
        p.k2 = k2;
        p.sign = sign;
    }
    ++core.row_count;
}

TaskStatus zero_frequency_row(OscCore& core) {
    const Task& t = core.task;
    const float gain = prod(t.K, t.b[0]);
    if (gain == 0) return {kZeroStaticGain, "the object's static gain K*b0 is zero at the frequency 0"};
    const float k = quot(t.a[0], gain);
    float K1 = prod(-k, diff(core.R0, core.r));
    if (k < 0) K1 = prod(-k, sum(core.R0, core.r));
    append_row(core, 0, 0, K1, 0, 1);
    return {};
}

void candidates_pi(OscCore& core) {
    const TangencyCoefficients& c = core.tc;
    if (tan_p_is_zero(core)) return level_candidates(core, c.tan_i, c.tan_ii, c.circ_i, c.circ_ii, core.cand_i);
    const float A2 = prod(c.tan_p, c.tan_p);
    const float AC = prod(c.tan_p, c.circ_p);
    std::array<float, 5> q;
    q[0] = sum(prod(c.circ_0, A2), prod(c.tan_0, diff(c.tan_0, AC)));
    q[1] = sum(prod(c.circ_i, A2), prod(c.tan_i, diff(prod(2, c.tan_0), AC)));
    q[2] = diff(sum(sum(A2, prod(c.tan_i, c.tan_i)), prod(2, c.tan_0)), AC);
    q[3] = prod(2, c.tan_i);
    q[4] = 1;
    quartic_candidates(core, q, c.tan_i, c.tan_ii, core.cand_i);
}

void candidates_pd(OscCore& core) {
    const TangencyCoefficients& c = core.tc;
    if (tan_p_is_zero(core)) return level_candidates(core, c.tan_d, c.tan_dd, c.circ_d, c.circ_dd, core.cand_d);
    const float A2 = prod(c.tan_p, c.tan_p);
    const float AC = prod(c.tan_p, c.circ_p);
    std::array<float, 5> q;
    q[0] = sum(prod(c.circ_0, A2), prod(c.tan_0, diff(c.tan_0, AC)));
    q[1] = sum(prod(c.circ_d, A2), prod(c.tan_d, diff(prod(2, c.tan_0), AC)));
    q[2] = diff(sum(sum(AC, A2), prod(c.tan_d, c.tan_d)), prod(2, c.tan_0));
    q[3] = prod(-2, c.tan_d);
    q[4] = 1;
    quartic_candidates(core, q, c.tan_d, c.tan_dd, core.cand_d);
}

std::array<float, 9> pid_resultant(const OscCore& core) {
    const TangencyCoefficients& c = core.tc;
    const float alfa = core.task.ALFA;
    // Tangency E*xi^2 + F*xi + t0 and circle E2*xi^2 + F2*xi + c0 as
    // polynomials in v; the resultant is A^2 - B*C with
    // A = E*c0 - E2*t0, B = E*F2 - E2*F, C = F*c0 - F2*t0.
    const float e0 = c.tan_ii, e4 = prod(c.tan_dd, core.ALFA2);
    const float g0 = c.circ_ii, g2 = core.G, g4 = prod(c.circ_dd, core.ALFA2);
    const float f0 = c.tan_i, f1 = c.tan_p, f2 = prod(c.tan_d, alfa);
    const float h0 = c.circ_i, h1 = c.circ_p, h2 = prod(c.circ_d, alfa);
    const float c0 = c.circ_0, t0 = c.tan_0;

    const float a0 = diff(prod(e0, c0), prod(g0, t0));
    const float a2 = -prod(g2, t0);
    const float a4 = diff(prod(e4, c0), prod(g4, t0));

    const float b0 = diff(prod(e0, h0), prod(g0, f0));
    const float b1 = diff(prod(e0, h1), prod(g0, f1));
    const float b2 = diff(diff(prod(e0, h2), prod(g0, f2)), prod(g2, f0));
    const float b3 = -prod(g2, f1);
    const float b4 = diff(diff(prod(e4, h0), prod(g2, f2)), prod(g4, f0));
    const float b5 = diff(prod(e4, h1), prod(g4, f1));
    const float b6 = diff(prod(e4, h2), prod(g4, f2));

    const float k0 = diff(prod(f0, c0), prod(h0, t0));
    const float k1 = diff(prod(f1, c0), prod(h1, t0));
    const float k2 = diff(prod(f2, c0), prod(h2, t0));

    std::array<float, 9> p;
    p[0] = diff(prod(a0, a0), prod(b0, k0));
    p[1] = -sum(prod(b0, k1), prod(b1, k0));
    p[2] = diff(prod(prod(2, a0), a2), sum(sum(prod(b0, k2), prod(b1, k1)), prod(b2, k0)));
    p[3] = -sum(sum(prod(b1, k2), prod(b2, k1)), prod(b3, k0));
    p[4] = diff(sum(prod(a2, a2), prod(prod(2, a0), a4)), sum(sum(prod(b2, k2), prod(b3, k1)), prod(b4, k0)));
    p[5] = -sum(sum(prod(b3, k2), prod(b4, k1)), prod(b5, k0));
    p[6] = diff(prod(prod(2, a2), a4), sum(sum(prod(b4, k2), prod(b5, k1)), prod(b6, k0)));
    p[7] = -sum(prod(b5, k2), prod(b6, k1));
    p[8] = diff(prod(a4, a4), prod(b6, k2));
    return p;
}

int32_t common_roots(const float* x, int32_t lx, const float* y, int32_t ly, float tol, float* out) {
    const float eps = 0.001f * tol;
    int32_t count = 0;
    for (int32_t i = 0; i < lx; ++i)
        for (int32_t j = 0; j < ly; ++j) {
            const float xi = x[i], yj = y[j];
            bool match;
            if (xi == 0 && std::fabs(yj) <= eps)
                match = true;
            else if (std::fabs(xi) <= eps && yj == 0)
                match = true;
            else
                match = std::fabs(xi - yj) / std::max(std::fabs(xi), std::fabs(yj)) <= tol;
            if (match) out[count++] = xi;
        }
    return count;
}

void candidates_pid(OscCore& core) {
    const TangencyCoefficients& c = core.tc;
    const float alfa = core.task.ALFA;
    std::array<float, 9> p = pid_resultant(core);
    int32_t degree = 8;
    while (degree >= 0 && p[degree] == 0) --degree;
    const int32_t ier = roots(core, p, degree);
    if (ier != 0) {
        say_ier(ier);
        console::write("(/' КОД ОШИбКИ IER=',I2)"_cp, {ier});
    }

    std::array<float, 8> vs;
    int32_t nv = 0;
    for (int32_t slot = 0; slot < degree; ++slot)
        if (core.roots_im[slot] == 0) vs[nv++] = core.roots_re[slot];

    core.cand_count = 0;
    for (int32_t iv = 0; iv < nv; ++iv) {
        const float v = vs[iv];
        const float v2 = prod(v, v);
        const float av = prod(alfa, v2);
        const float E = sum(c.tan_ii, prod(c.tan_dd, prod(av, av)));
        const float E2 = sum(c.circ_ii, prod(v2, sum(core.G, prod(prod(c.circ_dd, core.ALFA2), v2))));
        // A vanishing leading coefficient leaves no quadratic to solve.
        if (E == 0 || E2 == 0) continue;

        const float F = sum(sum(c.tan_i, prod(c.tan_p, v)), prod(prod(c.tan_d, alfa), v2));
        const float pp = quot(F, E);
        const float q = quot(c.tan_0, E);
        const float D = diff(prod(pp, pp), prod(4, q));
        if (D < 0) continue;
        const float s = std::sqrt(D);
        const float t[2] = {sum(s, -pp) / 2, diff(-pp, s) / 2};

        const float F2 = sum(sum(c.circ_i, prod(c.circ_p, v)), prod(prod(c.circ_d, alfa), v2));
        const float p2 = quot(F2, E2);
        const float q2 = quot(c.circ_0, E2);
        const float D2 = diff(prod(p2, p2), prod(4, q2));
        if (D2 < 0) continue;
        const float s2 = std::sqrt(D2);
        const float u[2] = {sum(s2, -p2) / 2, diff(-p2, s2) / 2};

        float common[4];
        const int32_t nc = common_roots(t, 2, u, 2, 0.01f, common);
        for (int32_t k = 0; k < nc; ++k) {
            const float xi = common[k];
            if (!(xi >= 0)) continue;
            // Beyond the tenth the candidates are dropped, the first ten kept.
            if (core.cand_count == kMaxCandidates) return;
            const float xp = prod(v, xi);
            core.cand_i[core.cand_count] = xi;
            core.cand_p[core.cand_count] = xp;
            core.cand_d[core.cand_count] = prod(v, prod(alfa, xp));
            ++core.cand_count;
        }
    }
}

void candidates(OscCore& core) {
    switch (core.task.CONTR) {
        case kPI: candidates_pi(core); break;
        case kPD: candidates_pd(core); break;
        default: candidates_pid(core); break;
    }
}

void accept_candidates(OscCore& core, float w) {
    const float rho = core.tc.inv_mag;
    // The rows this frequency gave and the candidates they came from.
    float rows[kMaxCandidates][3], from[kMaxCandidates][3];
    int32_t kept = 0;
    auto same_gain = [](float a, float b) { return std::fabs(a - b) <= 1e-5f * std::max(std::fabs(a), std::fabs(b)); };
    for (int32_t k = 0; k < core.cand_count; ++k) {
        const float K1 = prod(core.cand_p[k], rho);
        const float K0 = prod(prod(core.cand_i[k], rho), w);
        float K2 = quot(prod(core.cand_d[k], rho), w);
        if (core.task.CONTR == kPI) K2 = 0;
        const Complex R{K1, diff(prod(K2, w), quot(K0, w))};
        const Complex a = times(core.DW, R);
        const Complex b = times(core.W, Complex{0, sum(K2, quot(K0, prod(w, w)))});
        const Complex dL{sum(a.Re, b.Re), sum(a.Im, b.Im)};
        const Complex L = times(core.W, R);
        const float z = diff(prod(dL.Im, sum(L.Re, core.accept_center)), prod(dL.Re, L.Im));
        if (!(z > 0)) continue;
        // Where single precision has lost the row (the elimination divides
        // by a small tan_p, the PID family matches roots to 1 %), it is
        // solved again in double, and a row that cannot be mended is dropped:
        // the table never holds a row off its index.
        float k0 = K0, k1 = K1, k2 = K2;
        if (!holds_index(core.task, w, k0, k1, k2)) {
            if (!resolve_in_double(core, w, k0, k1, k2)) continue;
            // Mending a spurious candidate can land on a row that another
            // candidate of this frequency gave; two equal candidates still
            // give two equal rows, as without mending.
            bool again = false;
            for (int32_t i = 0; i < kept; ++i)
                again = again || (same_gain(rows[i][0], k0) && same_gain(rows[i][1], k1) &&
                                  same_gain(rows[i][2], k2) &&
                                  !(from[i][0] == K0 && from[i][1] == K1 && from[i][2] == K2));
            if (again) continue;
        }
        rows[kept][0] = k0, rows[kept][1] = k1, rows[kept][2] = k2;
        from[kept][0] = K0, from[kept][1] = K1, from[kept][2] = K2;
        ++kept;
        // The marker carries the sign of z, which is positive here.
        append_row(core, w, k0, k1, k2, 1);
    }
}

}  // namespace looplab::tuning_core
