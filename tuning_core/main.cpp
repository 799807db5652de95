// osc_f1: reads the tuning task from the exchange file in the current
// directory and writes the table of setting points back over it.
#include "platform/console/console.h"
#include "platform/dos/dos.h"
#include "tuning_core/program.h"
#include "tuning_core/tuning_core.h"

int main() {
    looplab::dos::enable_fp_traps();
    const int status = looplab::tuning_core::osc_f1_main(".");
    if (status == looplab::tuning_core::kFinished) looplab::console::stop_program();
    return status;
}
