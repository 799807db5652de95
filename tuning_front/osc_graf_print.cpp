// The two printouts of the results menu, sent to the printer device.
#include "platform/dos/dos.h"
#include "tuning_front/osc_graf.h"

namespace looplab::osc {

void print_data() {
    dos::PrinterJob job;
    job.write(print_data_text(osc));
    job.close();
}

void print_res() {
    dos::PrinterJob job;
    job.write(print_res_text(osc));
    job.close();
}

}  // namespace looplab::osc
