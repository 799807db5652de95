/*
 * Builds the state a run starts from, and turns one controller of a state into a loop that can be
 * computed. The loop's law and the displayed name each map Controller to control_law::Law
 * separately, so a change to either set of constants has to be made in both.
 */
#include "transient_graph/state.h"

#include "control_law/control_law.h"
#include "platform/text/cp866.h"

namespace looplab::transient_graph {

using namespace looplab::text::literals;

TransferFunction DefaultObject() {
    TransferFunction w;
    w.M = 0, w.N = 1;
    w.b[0] = 1;
    w.a[0] = 1, w.a[1] = 1;
    w.K = 1, w.TAU = 0.2;
    return w;
}

TransGr FreshState() {
    TransGr st;
    st.object = DefaultObject();
    for (int c = 0; c < kControllers; ++c) st.settings[std::size_t(c)] = DefaultSettings(Controller(c));
    return st;
}

control_loop::Loop<Real> ControllerLoop(const TransGr& st, Controller c) {
    const control_law::Law law = c == kPI_D ? control_law::kPI_D : c == kI_PD ? control_law::kI_PD : control_law::kPID;
    return {st.object, law, st.settings[std::size_t(c)]};
}

std::string_view ControllerName(Controller c) {
    switch (c) {
        case kPID: return control_law::name(control_law::kPID);
        case kPI_D: return control_law::name(control_law::kPI_D);
        case kI_PD: return control_law::name(control_law::kI_PD);
    }
    // An empty name answers a value outside the three enumerators.
    return {};
}

}  // namespace looplab::transient_graph
