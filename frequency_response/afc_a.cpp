// afc_a: the amplitude-phase frequency response of an object on the ray
// s = -m*w + j*w (m = 0 at start: the ordinary response W(jw)), as a Re/Im
// table and a curve refined between the grid points, with printed reports.
#include "frequency_response/adaptive.h"
#include "frequency_response/screen_tables.h"
#include "graph_shared/help.h"
#include "platform/dos/dos.h"

int main() {
    looplab::dos::enable_fp_traps();
    looplab::graph_shared::EnableHelp(looplab::freq::screens::kAfcAHelp);
    return looplab::freq::RunFrequencyProgram(0, looplab::freq::AdaptiveComputeAndPlot);
}
