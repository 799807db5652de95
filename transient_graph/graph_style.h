// How trans_gr's graph windows ask: "Желаете напечатать график?".
#pragma once

#include "graph_shared/graph.h"

namespace looplab::transient_graph {

graph_shared::GraphStyle TransientGraphStyle();

}  // namespace looplab::transient_graph
