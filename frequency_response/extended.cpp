/*
 * Computes the extended response, asks which plot to show, and opens the graph window on it. The
 * chosen kind is kept in the program record, where the style builder reads it, so it must be set
 * before the style is built. The curves are views into the response arrays, which therefore have
 * to stay unchanged while the window is open.
 */
#include "frequency_response/extended.h"

#include <string>
#include <vector>

#include "frequency_response/graph_style.h"
#include "frequency_response/screen_tables.h"
#include "graph_shared/graph.h"
#include "graph_shared/kit.h"
#include "platform/text/cp866.h"

namespace looplab::freq {

using namespace looplab::text::literals;
namespace gs = looplab::graph_shared;

int PlotMenu() {
    const auto& menu = screens::kPlotMenu;
    gs::Open(menu.frame);
    gs::SetMenuItems(menu.items);
    // Lives until the function returns, so the plot help covers the whole wait in the menu.
    const gs::HelpScope help(screens::kPlotHelp);
    const int choice = gs::Menu(int(menu.items.size()), 1, menu.colors.normal, menu.colors.highlighted);
    return choice == 0 ? 1 : choice;
}

// Relies on curve_count matching the curves' order: the extended response first, the ordinary one
// second, as the legend colours assume.
gs::GraphStyle ExtendedGraphStyle(const FrequencyProgram& p, int curve_count) {
    const int n = p.Response.CurvePoints[0];
    gs::GraphStyle style = FrequencyGraphStyle(p.PlotKind, Points(p.Response.Omega, n));
    if (p.PlotKind == 1) {
        // Which curve is which: the ray's m, and m = 0 for W(jw).
        style.legend.push_back({OscillationDegreeLegend(p.Parameters.OscillationDegree), gs::CurveColors[0]});
        if (curve_count > 1) style.legend.push_back({std::string(kOrdinaryLegend), gs::CurveColors[1]});
    }
    return style;
}

gs::GraphAnswer ExtendedComputeAndPlot(FrequencyProgram& p) {
    FrequencyResponse& r = p.Response;
    ComputeExtendedResponse(p.Object, p.Parameters, r);
    p.PlotKind = PlotMenu();
    const int n = r.CurvePoints[0];
    std::vector<gs::Curve> curves;
    std::string_view x_caption = "w", y_caption;
    switch (p.PlotKind) {
        case 1:
            curves.push_back({Points(r.ReExt, n), Points(r.ImExt, n), n, Flags(r.ExtDefined, n)});
            // With m = 0 the ray s = -m*w + j*w is the imaginary axis itself, and a second curve
            // would repeat the first.
            if (p.Parameters.OscillationDegree != Real()) {
                ComputeOrdinaryResponse(p.Object, p.Parameters, r);
                curves.push_back({Points(r.ReOrd, n), Points(r.ImOrd, n), n, Flags(r.OrdDefined, n)});
            }
            x_caption = "Re", y_caption = "Im";
            break;
        case 2:
            // The amplitude has definedness flags of its own; the phase below shares those of the
            // Re/Im points.
            curves.push_back({Points(r.Omega, n), Points(r.Amplitude, n), n, Flags(r.AmplitudeDefined, n)});
            y_caption = "L";
            break;
        default:
            curves.push_back({Points(r.Omega, n), Points(r.PhaseDeg, n), n, Flags(r.ExtDefined, n)});
            y_caption = "F";
            break;
    }
    return gs::GraphWindow(curves, x_caption, y_caption, ExtendedGraphStyle(p, int(curves.size())));
}

}  // namespace looplab::freq
