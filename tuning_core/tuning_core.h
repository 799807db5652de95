// osc_f1: controller settings that give a required oscillation index.
//
// The front end writes a task into the exchange file; the core reads it,
// walks a grid of frequencies and at each one looks for the gains of the
// chosen law for which the open loop just touches the circle of the
// criterion, and writes a table of 100 setting points back over the task.
//
// All arithmetic is in 32-bit reals in the order written here (the root
// finder alone iterates in double), because the table's digits follow from
// it.  Arrays are 0-based in C++; element 0 of a polynomial is its free term.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>

#include "control_law/control_law.h"
#include "numerics/complex.h"
#include "platform/dos/numeric_fault.h"
#include "tuning_exchange/exchange.h"
#include "platform/dos/status.h"
#include "tuning_exchange/exit_status.h"

// LOOPLAB_TUNING_FLOOR builds the core once more, in a namespace of its own
// and without a single check: the floor its benchmark measures it against.
#ifdef LOOPLAB_TUNING_FLOOR
#define tuning_core tuning_core_floor
#endif

namespace looplab::tuning_core {

// The checks of the core's float arithmetic (each product, sum and quotient
// checked as a trap would catch it: a platform without traps then ends or
// refuses where this one does) and the guard that takes their faults; in
// the floor, the bare operations and a guard that sees nothing.
namespace ops {
#ifdef LOOPLAB_TUNING_FLOOR
inline float checked(float x) { return x; }
inline float sum(float a, float b) { return a + b; }
inline float diff(float a, float b) { return a - b; }
inline float prod(float a, float b) { return a * b; }
inline float quot(float a, float b) { return a / b; }
struct Guard {
    Guard() {}  // user-provided: a guard held for its scope alone is used
    bool faulted() const { return false; }
};
#else
using dos::checked;
using namespace dos::checked_ops;
using Guard = dos::FaultGuard;
#endif
}  // namespace ops

using tuning_exchange::kCoefficients;           // polynomial arrays: degrees up to 19
inline constexpr int32_t kTableRows = 500;      // SettingTable
inline constexpr int32_t kFileRows = tuning_exchange::kRows;  // rows that reach the file
inline constexpr int32_t kMaxCandidates = 10;
inline constexpr int32_t kMaxRowCount = 499;    // N_W must leave room for the last frequency's rows
// Frequencies the loop visits at most; a task whose grid stops yielding rows
// ends with the rows found so far instead of looping for ever.
inline constexpr int32_t kMaxFrequencySteps = 5000;

// ControllerType: the law codes 1 PI .. 5 I-PD.
using enum control_law::Law;

using Complex = numerics::Complex<float>;
// The product with each step checked (the direct formula, in the same order).
inline Complex times(Complex a, Complex b) {
    using namespace ops;
    return {diff(prod(a.Re, b.Re), prod(a.Im, b.Im)), sum(prod(a.Re, b.Im), prod(a.Im, b.Re))};
}

using tuning_exchange::Polynomial;
// The task as the front end writes it.
using tuning_exchange::Task;
// How a run ended, as the front end reads the exit status.
using tuning_exchange::ExitStatus;
using enum tuning_exchange::ExitStatus;
// What a step of the run ends with: kFinished, or the exit status of a short
// table or a refusal with its stderr line (after "osc_f1: ").
using TaskStatus = dos::Status<ExitStatus>;

struct SettingPoint {
    float w = 0;
    float k0 = 0;
    float k1 = 0;
    float k2 = 0;
    float sign = 0;            // 1 for a computed row, 0 for an empty one
};

// Coefficients of the circle and tangency equations in the scaled gains
// xp = K1/rho, xi = K0/(w*rho), xd = K2*w/rho, refilled at every frequency
// (center and sigma once per run).
struct TangencyCoefficients {
    float center = 0;
    float inv_mag = 0;
    float circ_ii = 0;
    float circ_i = 0;
    float circ_dd = 0;
    float circ_p = 0;
    float circ_d = 0;
    float circ_0 = 0;
    float tan_ii = 0;
    float tan_i = 0;
    float tan_p = 0;
    float tan_dd = 0;
    float tan_d = 0;
    float tan_0 = 0;
    float sigma = 0;
};

// Program-wide state of one run.
struct OscCore {
    Task task;

    // Criterion circle: radius, centre at -R0, circle power R0^2 - r^2.
    float r = 0;
    float R0 = 0;
    float h = 0;
    float accept_center = 0;
    float ALFA2 = 0;
    float G = 0;

    Polynomial DA{};
    Polynomial DB{};

    TangencyCoefficients tc;
    // The most that rounding alone can make of tan_p at this frequency: a
    // tan_p no larger is taken as 0 by PI and PD (see tan_p_is_zero).
    double tan_p_noise = 0;
    Complex W;                 // W(jw) at the current frequency
    Complex DW;                // dW(jw)/dw
    float X = 0;               // d(1/W(jw))/dw = X + jY
    float Y = 0;

    // Kept between frequencies: a law only writes the lists it needs, and the
    // root slots keep what an earlier call left when the finder gives up.
    std::array<float, kMaxCandidates> cand_p{};
    std::array<float, kMaxCandidates> cand_i{};
    std::array<float, kMaxCandidates> cand_d{};
    int32_t cand_count = 0;
    std::array<float, 8> roots_re{};
    std::array<float, 8> roots_im{};
    std::array<float, 9> work{};

    std::array<SettingPoint, kTableRows> SettingTable{};
    int32_t row_count = 0;
};

// ---- The exchange file ------------------------------------------------------

// Reads a task in the front end's order; kFinished, or kBadTask or
// kBadDegree with the line saying why.
TaskStatus read_task(std::istream& in, Task& task);
// Refuses a task the core cannot compute before any arithmetic is done.
TaskStatus check_task(const Task& task);
// Rows 1..100, five values each, one free-format value a line.
std::string format_table(const OscCore& core);

// ---- One run, no file I/O ---------------------------------------------------

// Sets the task and everything derived once per run (circle, sigma,
// accept_center, derivative polynomials, ALFA^2 and G); clears the table.
void prepare_run(OscCore& core, const Task& task);
// The frequency loop; kFinished, kShortTable or a refusal, with its line.
TaskStatus frequency_loop(OscCore& core);
// check_task, prepare_run and frequency_loop.
TaskStatus run_task(OscCore& core, const Task& task);

// ---- The pieces of one frequency step ----------------------------------------

// D[0] = 0 first, then D[j-1] = P[j]*scale*j for j = 1..k-1.
void derivative(int32_t k, float scale, const Polynomial& P, Polynomial& D);
// P at the complex point s over k coefficients (Horner from the top).
Complex polynomial_value(int32_t k, const Polynomial& P, Complex s);
// K*B(jw)*exp(-jw*tau)/A(jw).  *den_zero tells that |A(jw)|^2 was exactly 0
// (the value is then not computed).
Complex transfer_value(int32_t kA, int32_t kB, float w, float tau, float K, const Polynomial& A,
                       const Polynomial& B, bool* den_zero);
// W(jw), dW/dw, X, Y and the tangency record at w != 0; a refusal when the
// object has a pole or a zero at jw.
TaskStatus frequency_response(OscCore& core, float w);

// The row for w = 0; kZeroStaticGain when K*b0 = 0.
TaskStatus zero_frequency_row(OscCore& core);
// Whether tan_p is zero within the rounding of the terms it is formed from.
// Then the tangency equation does not hold xp; PI and PD solve it for their
// other gain alone and take xp from the circle equation.
bool tan_p_is_zero(const OscCore& core);
// Candidate scaled gains of the chosen law at w (tc filled).
void candidates(OscCore& core);
void candidates_pi(OscCore& core);
void candidates_pd(OscCore& core);
void candidates_pid(OscCore& core);
// The resultant of the PID-family quadratics, ascending powers of v.
std::array<float, 9> pid_resultant(const OscCore& core);
// Common roots of x and y with relative tolerance tol; returns their count.
int32_t common_roots(const float* x, int32_t lx, const float* y, int32_t ly, float tol, float* out);
// Turning-sense test of each candidate; appends the accepted ones that hold
// the index (a row that misses it is solved again in double first).
void accept_candidates(OscCore& core, float w);

// ---- The check of each row, in double ------------------------------------------

// Rows whose magnitude is off the index by more than this (relative) are
// solved again.  Loose enough for PI-D and I-PD under M, whose magnitude is
// steep in the gains: rounding a row solved in double to float gains moves it
// by up to 2e-4 there (1.5e-7 for the other laws); rows single precision has
// lost are off by 1e-3 to 1 and more.
inline constexpr double kIndexTolerance = 1e-3;
// The closed-loop magnitude that the criterion bounds, for the law's gains at
// w: |1/(1+WR)| under Me; under M the setpoint response, in which PI-D keeps
// K1 + K0/s and I-PD K0/s of the controller.
double criterion_magnitude(const Task& t, double w, double k0, double k1, double k2);
bool holds_index(const Task& t, float w, float k0, float k1, float k2);
// The row at w solved again in double from the gains given: Newton's method
// on the circle and tangency equations formed in double, then the
// turning-sense test and the index check.  False when the row cannot be
// mended; otherwise k0, k1, k2 hold the mended gains.
bool resolve_in_double(const OscCore& core, float w, float& k0, float& k1, float& k2);
void append_row(OscCore& core, float w, float k0, float k1, float k2, float sign);

}  // namespace looplab::tuning_core
