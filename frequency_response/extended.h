// afc_m's own step of the main loop: the computation, the plot menu and the
// graph of the chosen response.
#pragma once

#include "frequency_response/screens.h"
#include "graph_shared/graph.h"

namespace looplab::freq {

// The menu of "  АФХ   ", "  ЛАЧХ  ", "  ЛФЧХ  "; Esc takes the first.
int PlotMenu();
// The graph window's form for p's plot kind and response: the question,
// and in the amplitude-phase plot equal scales, the "w=" labels and the
// legend of its curve_count curves.
graph_shared::GraphStyle ExtendedGraphStyle(const FrequencyProgram& p, int curve_count);
// ComputeExtendedResponse, the plot menu, the ordinary response for the
// amplitude-phase plot when m is not 0, and the graph window; returns its
// answer ("ДА": change the parameters).
graph_shared::GraphAnswer ExtendedComputeAndPlot(FrequencyProgram& p);

}  // namespace looplab::freq
