// afc_m's graph in process: the curves it is given and the "w=" label
// beside every point of the amplitude-phase plot.
#include <gtest/gtest.h>

#include <vector>

#include "frequency_response/extended.h"
#include "graph_shared/tests/support/panel_ink.h"
#include "graph_shared/graph.h"
#include "platform/screen/graphics.h"
#include "platform/screen/tests/support/screen_fixture.h"

namespace looplab::freq {
namespace {

namespace gs = looplab::graph_shared;
namespace sc = looplab::screen;
using sc::testing::KeysExhausted;

class Plot : public sc::testing::ScreenTest {};

TEST_F(Plot, EveryPointOfTheDefaultsIsLabelled) {
    FrequencyProgram p;
    p.Object = DefaultObject();
    p.Parameters = DefaultParameters(0.15);
    ASSERT_EQ(sc::push_script("Enter"), "");  // "  АФХ   "; the graph then waits
    EXPECT_THROW(ExtendedComputeAndPlot(p), KeysExhausted);
    ASSERT_TRUE(sc::in_graphics_mode());
    std::vector<int> picture;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) picture.push_back(sc::getpixel(x, y));
    auto at = [&](int x, int y) { return picture[std::size_t(y * 640 + x)]; };

    // The axes of the same curves, as the window computes them.
    const FrequencyResponse& r = p.Response;
    const int n = r.CurvePoints[0];
    ASSERT_EQ(n, 15);
    ASSERT_EQ(r.CurveCount, 2);
    const gs::Curve curves[] = {{Points(r.ReExt, n), Points(r.ImExt, n), n},
                                {Points(r.ReOrd, n), Points(r.ImOrd, n), n}};
    const gs::GraphStyle style = gs::FrequencyGraphStyle(1, Points(r.Omega, n));
    sc::cleardevice();
    const gs::Axes axes = gs::DrawAxes(curves, "Re", "Im", style);
    for (const gs::Curve& c : curves)
        for (int k = 0; k < n; ++k) {
            const gs::Axes::Point pt = axes.Pixel(c.x[std::size_t(k)], c.y[std::size_t(k)]);
            // "w=" starts 7 pixels right of the point (6 left of it near the
            // right edge): some blue there, clear of the marker.
            const int x1 = pt.x <= 550 ? pt.x + 7 : pt.x - 26, x2 = x1 + 18;
            int blue = 0;
            for (int y = pt.y - 5; y <= pt.y + 3; ++y)
                for (int x = x1; x <= x2; ++x) blue += at(x, y) == 1;
            EXPECT_GT(blue, 4) << "point " << k + 1;
        }
}

// The legend under the question: the ray's m as the input screen writes it,
// and "m = 0" for the ordinary response, each in its curve's colour.
TEST_F(Plot, TheLegendSaysWhichCurveIsWhich) {
    FrequencyProgram p;
    p.Object = DefaultObject();
    p.Parameters = DefaultParameters(0.3);
    DrawInputScreen(p);
    const std::string input = row(2);
    ASSERT_EQ(sc::push_script("Enter"), "");
    EXPECT_THROW(ExtendedComputeAndPlot(p), KeysExhausted);
    std::vector<int> picture;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) picture.push_back(sc::getpixel(x, y));
    auto at = [&](int x, int y) { return picture[std::size_t(y * 640 + x)]; };

    const std::vector<gs::PanelLine> lines = gs::PanelLines(ExtendedGraphStyle(p, p.Response.CurveCount));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(looplab::text::to_utf8(lines[0].text), "m = 0.300");
    EXPECT_NE(input.find(" " + looplab::text::to_utf8(lines[0].text)), std::string::npos)
        << "as the input screen writes m: " << input;
    EXPECT_EQ(looplab::text::to_utf8(lines[1].text), "m = 0");
    int red = 0;
    for (int y = 11; y <= 469; ++y)
        for (int x = 156; x <= 614; ++x) red += at(x, y) == gs::CurveColors[1];
    EXPECT_GT(red, 100) << "the ordinary response is drawn in the colour of its line";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].color, gs::CurveColors[i]) << i;
        EXPECT_EQ(gs::panel_test::InBand(lines[i], at), gs::panel_test::PanelInk(lines[i])) << i;
    }
    // The amplitude and phase plots have one curve each and no legend.
    p.PlotKind = 2;
    EXPECT_TRUE(ExtendedGraphStyle(p, 1).legend.empty());
}

}  // namespace
}  // namespace looplab::freq
