/*
 * Fills in a graph style whose question is split into three short CP866 lines.
 */
#include "transient_graph/graph_style.h"

#include <string>

#include "platform/text/cp866.h"

namespace looplab::transient_graph {

using namespace looplab::text::literals;

graph_shared::GraphStyle TransientGraphStyle() {
    graph_shared::GraphStyle s;
    s.question = {std::string("Желаете"_cp), std::string("напечатать"_cp), std::string("график?"_cp)};
    // One y for each line of the question, 10 apart.
    s.question_y = {210, 220, 230};
    s.markers_in_curve_colour = true;
    return s;
}

}  // namespace looplab::transient_graph
