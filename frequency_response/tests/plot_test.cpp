// afc_m's graph in process: the curves it is given and the "w=" label
// beside every point of the amplitude-phase plot.
#include <gtest/gtest.h>

#include <vector>

#include "frequency_response/extended.h"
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

}  // namespace
}  // namespace looplab::freq
