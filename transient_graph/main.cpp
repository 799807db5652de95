// trans_gr: closed-loop transients by Akulshin's method with graphs for the
// PID, PI-D and I-PD controllers.
#include "platform/dos/dos.h"
#include "transient_graph/trans_gr.h"

int main() {
    // An unguarded numeric fault ends the program with the run-time error
    // report, as in the rest of the suite; the runs are checked before they
    // start, so none should.
    looplab::dos::enable_fp_traps();
    return looplab::transient_graph::RunTransGr();
}
