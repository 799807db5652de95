// How trans_gr's graph windows ask: "Желаете напечатать график?".
#pragma once

#include "graph_shared/graph.h"
#include "platform/screen/textscreen.h"

namespace looplab::transient_graph {

// The colour of a loop's verdict in the graphs' panel: light red, whatever
// the curve's colour, so that it is seen before the legend.
inline constexpr int kVerdictColor = looplab::screen::LIGHTRED;

// The graphs' style: the question, and the points' circles in their curve's
// colour (red and green curves carrying blue circles read as blue).
graph_shared::GraphStyle TransientGraphStyle();

}  // namespace looplab::transient_graph
