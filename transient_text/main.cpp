// trans_tx: closed-loop transient processes in a console dialog.
#include "platform/dos/dos.h"
#include "transient_text/trans_tx.h"

int main() {
    // Numeric faults the dialog cannot refuse end in the run-time error report.
    looplab::dos::enable_fp_traps();
    static looplab::transient_text::TransTx st;
    looplab::transient_text::run_trans_tx(st);
}
