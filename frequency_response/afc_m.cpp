// afc_m: the extended frequency response of an object on the ray
// s = -m*w + j*w, as a table and as amplitude-phase, amplitude and phase
// plots, with printed reports.
#include "frequency_response/extended.h"
#include "frequency_response/screen_tables.h"
#include "graph_shared/help.h"
#include "platform/dos/dos.h"

int main() {
    // Faults the evaluation does not expect end the program with the
    // run-time error report, as in the rest of the suite; the evaluation
    // itself marks a point without a value instead.
    looplab::dos::enable_fp_traps();
    looplab::graph_shared::EnableHelp(looplab::freq::screens::kAfcMHelp);
    return looplab::freq::RunFrequencyProgram(0.15, looplab::freq::ExtendedComputeAndPlot);
}
