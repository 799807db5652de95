// step_tf: step response of a transfer function from the roots of its
// characteristic polynomial, as a console dialog.
#include "platform/dos/dos.h"
#include "step_response/dialog.h"

int main() {
    looplab::dos::enable_fp_traps();
    static looplab::step_tf::Program program;
    looplab::step_tf::run(program);
}
