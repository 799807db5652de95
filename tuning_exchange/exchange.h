// The exchange file of the tuning pair: osc_main writes the task into it and
// starts osc_f1, which replaces the task with 100 rows of settings that
// osc_main reads back.  Both programs link this library, so that the file's
// name, the task's layout and the rows' reading are written once.
//
// The task is one value a line (CR LF, as DOS wrote it): criterion, m,
// b0..bm, n, a0..an, K, TAU, index, law, ALFA (laws 3 to 5), W0, DELTA_W,
// N_W.  The rows are five values each: w, K0, K1, K2, marker.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "control_law/control_law.h"
#include "control_loop/loop.h"
#include "tuning_exchange/exit_status.h"

namespace looplab::tuning_exchange {

// The name the front end writes and reads back, in the current directory.
inline constexpr const char* kFileName = "d_#@$.dat";
// The core's own spelling; DOS names ignore case, and so does the core.
inline constexpr const char* kUpperFileName = "D_#@$.DAT";

inline constexpr int32_t kCoefficients = 20;  // polynomial arrays: degrees up to 19
inline constexpr int32_t kRows = 100;         // rows in the file after a run
inline constexpr int32_t kRowValues = 5;      // w, K0, K1, K2, marker

using Polynomial = std::array<float, kCoefficients>;

// The task, in the file's order: the criterion, the object (the suite's
// record, with the file's own room of coefficients and 32-bit degrees), the
// index, the law and the frequency grid.
struct Task : control_loop::TransferFunction<float, kCoefficients, int32_t> {
    int32_t VIBR = 1;          // 1 index M, 2 index Me
    float exponent_vibr = 1.5f;
    int32_t CONTR = control_law::kPI;
    float ALFA = 0;            // in the file for laws 3 and above only
    float W0 = 0;
    float DELTA_W = 0.1f;
    int32_t N_W = 100;

    Task() { K = 1; }
};

// Whether the file carries ALFA after the law: for PID, PI-D and I-PD, and
// for any code above them, so that a reader refuses such a code as a law
// rather than as a task cut short.
constexpr bool carries_alfa(int32_t law) { return law >= control_law::kPID; }

// The task's text: integers "%d", reals "%g", CR LF after each.
std::string write_task(const Task& task);

// Reads up to 100 rows from the file's text, number after number, into the
// five columns (each of kRows values): w, K0, K1, K2, marker.  Stops at the
// first text that is not a finite number; values after the stop are left as
// they were.  Returns how many numbers were read (500 for a whole table).
int read_rows(std::string_view text, const std::array<float*, kRowValues>& columns);

}  // namespace looplab::tuning_exchange
