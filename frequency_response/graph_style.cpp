/*
 * Builds the graph window's settings shared by the frequency programs; the adaptive style starts
 * from the amplitude-phase one and adds its own curve drawing.
 */
#include "frequency_response/graph_style.h"

#include <string>
#include <utility>

#include "frequency_response/screen_tables.h"
#include "platform/text/cp866.h"

namespace looplab::freq {

using namespace looplab::text::literals;
namespace gs = looplab::graph_shared;

gs::GraphStyle FrequencyGraphStyle(int plot_kind, std::span<const real::Real> omega) {
    gs::GraphStyle s;
    s.question = {std::string("Желаете"_cp), std::string("изменить"_cp), std::string("параметры"_cp),
                  std::string("цикла?"_cp)};
    // One height for each of the four question lines, 10 apart; the two lists must stay the same
    // length.
    s.question_y = {200, 210, 220, 230};
    s.help = &screens::kGraphHelp;
    if (plot_kind == 1) {
        // Stored as a span, so the caller's frequencies must outlive the style.
        s.omega = omega;
        s.equal_scales = true;
    }
    return s;
}

gs::GraphStyle AdaptiveGraphStyle(std::span<const real::Real> omega, CurveDrawer draw_curve) {
    gs::GraphStyle s = FrequencyGraphStyle(1, omega);
    s.colours_by_adapter = false;
    s.full_labels = true;
    s.draw_curve = std::move(draw_curve);
    return s;
}

}  // namespace looplab::freq
