// Exit statuses of osc_f1, so that the front end can tell a finished run
// from a failed one and say why: the other half of the exchange protocol.
//
// kFinished and kShortTable leave the result table (100 rows of five values)
// in the exchange file.  Every other non-zero status is a refusal: one line
// on stderr, and the exchange file still holds the task, untouched.
// Statuses 2 (end of input), 200, 205 and 207 (run-time errors of the
// platform) keep their platform meaning and are not used here.
#pragma once

namespace looplab::tuning_exchange {

enum ExitStatus : int {
    // All rows wanted were found; the table is in the file.
    kFinished = 0,
    // The frequency loop hit its step bound (or the step of the frequency is 0,
    // or the object's response left the float range at a frequency)
    // before more than N_W rows existed: the rows found so far are in the file
    // as a normal table, zeros after them.
    kShortTable = 10,

    // Refusals: the file still holds the task.
    kNoTaskFile = 20,         // neither "D_#@$.DAT" nor "d_#@$.dat" can be read
    kBadTask = 21,            // a value is missing or is not a number of its kind,
                              // or ALFA squared leaves the float range
    kBadDegree = 22,          // degree m or n outside 0..19 (the arrays hold 20)
    kBadRowCount = 23,        // N_W outside 1..499
    kBadLaw = 24,             // controller law outside 1..5
    kBadIndex = 25,           // index M with M*M - 1 = 0 or M*M beyond the float
                              // range, index Me of 0 or 1/Me beyond it
    kZeroStaticGain = 26,     // K*b0 = 0 at the frequency 0
    kPoleOnGrid = 27,         // A(jw) = 0 at a grid frequency (a pole on the axis)
    kZeroOnGrid = 28,         // W(jw) = 0 or B(jw) = 0 at a grid frequency
    kCannotWrite = 29,        // the result could not be written (file unchanged)
};

}  // namespace looplab::tuning_exchange
