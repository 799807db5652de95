// afc_m's graph in process: the curves it is given, the "w=" labels of the
// amplitude-phase plot and its legend.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <string>
#include <vector>

#include "frequency_response/extended.h"
#include "frequency_response/graph_style.h"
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

// A label box: the ink of its text drawn alone, as the window writes it.
std::vector<std::pair<int, int>> LabelInk(const gs::PointLabel& l) {
    sc::cleardevice();
    sc::settextstyle(sc::SMALL_FONT, sc::HORIZ_DIR, 4);
    sc::settextjustify(l.right ? sc::RIGHT_TEXT : sc::LEFT_TEXT, sc::CENTER_TEXT);
    sc::setcolor(1);
    sc::outtextxy(l.x, l.y, l.text);
    std::vector<std::pair<int, int>> ink;
    for (int y = l.box.top - 3; y <= l.box.bottom + 3; ++y)
        for (int x = l.box.left - 3; x <= l.box.right + 3; ++x)
            if (sc::getpixel(x, y) != 0) ink.push_back({x, y});
    return ink;
}

// The "w=" labels of close points would pile up (at m = 0.3 "w=1.2" over
// "w=1.3", "w=0.7" over a tick label) or run into one another (at m = 0.15
// "w=1.4" of the ray right beside "w=1.3" of the ordinary response and right
// under "w=1.3" of its own): a label whose box would overlap or touch a
// tick label or a label written before it is left out, the earlier point
// keeping its own; every point keeps its circle, every label written stands
// where the point puts it.
TEST_F(Plot, LabelsOfTheDefaultsNeverOverlap) {
    for (const double m : {0.15, 0.3}) {
        SCOPED_TRACE(m);
        reset();
        FrequencyProgram p;
        p.Object = DefaultObject();
        p.Parameters = DefaultParameters(m);
        ASSERT_TRUE(sc::push_script("Enter").ok());  // "  АФХ   "; the graph then waits
        EXPECT_THROW(ExtendedComputeAndPlot(p), KeysExhausted);
        ASSERT_TRUE(sc::in_graphics_mode());
        std::vector<int> picture;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) picture.push_back(sc::getpixel(x, y));
        auto at = [&](int x, int y) { return picture[std::size_t(y * 640 + x)]; };

        // The axes and labels of the same curves, as the window computes them.
        const FrequencyResponse& r = p.Response;
        const int n = r.CurvePoints[0];
        ASSERT_EQ(n, 15);
        ASSERT_EQ(r.CurveCount, 2);
        const gs::Curve curves[] = {{Points(r.ReExt, n), Points(r.ImExt, n), n},
                                    {Points(r.ReOrd, n), Points(r.ImOrd, n), n}};
        const gs::GraphStyle style = ExtendedGraphStyle(p, 2);
        sc::cleardevice();
        const gs::Axes axes = gs::DrawAxes(curves, "Re", "Im", style);
        ASSERT_FALSE(axes.label_boxes.empty());
        const std::vector<gs::PointLabel> labels = gs::PointLabels(curves, axes, style);
        ASSERT_EQ(labels.size(), 2u * n) << "every point is labelled or left out, in order";
        // Two texts read apart with a blank's width between them side by
        // side, or a pixel row between them one above the other; closer,
        // "w=1.3" and "w=1.4" of m = 0.15 read as one ("w=1.3w=1.4").
        sc::settextstyle(sc::SMALL_FONT, sc::HORIZ_DIR, 4);
        const int blank = sc::textwidth(" ");
        ASSERT_GT(blank, 0);
        auto apart = [&](const sc::TextBox& a, const sc::TextBox& b) {
            const int columns_between = std::max(a.left - b.right, b.left - a.right) - 1;
            const int rows_between = std::max(a.top - b.bottom, b.top - a.bottom) - 1;
            return columns_between >= blank || rows_between >= 1;
        };
        int left_out = 0;
        for (std::size_t i = 0; i < labels.size(); ++i) {
            const gs::PointLabel& l = labels[i];
            EXPECT_EQ(l.curve, int(i) / n);
            EXPECT_EQ(l.k, int(i) % n + 1);
            const gs::Curve& c = curves[std::size_t(l.curve)];
            const gs::Axes::Point pt = axes.Pixel(c.x[std::size_t(l.k - 1)], c.y[std::size_t(l.k - 1)]);
            // The circle stays, label or not (a later curve may cross a pixel).
            int ring = 0;
            for (const auto& [dx, dy] : {std::pair{2, 0}, {-2, 0}, {0, 2}, {0, -2}, {1, 2}, {-1, -2}})
                ring += at(pt.x + dx, pt.y + dy) == 1;
            EXPECT_GE(ring, 4) << "the circle of point " << l.k << " of curve " << l.curve + 1;
            EXPECT_EQ(l.x, pt.x <= 550 ? pt.x + 7 : pt.x - 6);
            EXPECT_EQ(l.y, pt.y - 1);
            // Standing too close to what is already written is exactly what
            // leaves a label out.
            bool covered = std::any_of(axes.label_boxes.begin(), axes.label_boxes.end(),
                                       [&](const sc::TextBox& b) { return !apart(b, l.box); });
            for (std::size_t j = 0; j < i; ++j) covered = covered || (labels[j].written && !apart(labels[j].box, l.box));
            EXPECT_EQ(l.written, !covered) << "point " << l.k << " of curve " << l.curve + 1;
            left_out += !l.written;
            // A written label is on the screen (a later curve may cross a
            // few of its pixels); one left out is not.
            const std::vector<std::pair<int, int>> ink = LabelInk(l);
            ASSERT_GT(ink.size(), 10u);
            int shown = 0;
            for (const auto& [x, y] : ink) {
                EXPECT_TRUE(x >= l.box.left && x <= l.box.right && y >= l.box.top && y <= l.box.bottom);
                shown += at(x, y) == 1;
            }
            EXPECT_EQ(shown * 10 >= int(ink.size()) * 9, l.written) << looplab::text::to_utf8(l.text);
        }
        EXPECT_GT(left_out, 0) << "the defaults do crowd";
        EXPECT_LT(left_out, n) << "most labels stay";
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
    ASSERT_TRUE(sc::push_script("Enter").ok());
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
    // A value too long for the panel's 16 columns takes the exponent form.
    struct Case {
        double m;
        const char* legend;
    } cases[] = {{0, "m = 0.000"}, {-0.05, "m = -0.050"}, {12345678.5, "m = 12345678.500"},
                 {123456789, "m = 1.2346E+08"}, {-1e30, "m = -1.0000E+30"}};
    for (const Case& c : cases) {
        EXPECT_EQ(looplab::text::to_utf8(OscillationDegreeLegend(Real(c.m))), c.legend) << c.m;
        EXPECT_LE(OscillationDegreeLegend(Real(c.m)).size(), 16u) << c.m;
    }
    // The amplitude and phase plots have one curve each and no legend.
    p.PlotKind = 2;
    EXPECT_TRUE(ExtendedGraphStyle(p, 1).legend.empty());
}

// The two programs' windows: the question of four lines from y = 200; the
// amplitude-phase plot alone on equal scales with its "w=" labels; afc_a's
// labels in full, on the EGA/VGA colours whatever the adapter.
TEST(GraphStyles, WhatEachPlotAsksAndShows) {
    std::vector<Real> omega(3);
    for (int kind = 1; kind <= 3; ++kind) {
        const gs::GraphStyle s = FrequencyGraphStyle(kind, omega);
        std::vector<std::string> question;
        for (const std::string& line : s.question) question.push_back(looplab::text::to_utf8(line));
        EXPECT_EQ(question, (std::vector<std::string>{"Желаете", "изменить", "параметры", "цикла?"})) << kind;
        EXPECT_EQ(s.question_y, (std::vector<int>{200, 210, 220, 230})) << kind;
        EXPECT_EQ(s.equal_scales, kind == 1) << kind;
        EXPECT_EQ(s.omega.size(), kind == 1 ? omega.size() : 0u) << kind;
        EXPECT_TRUE(s.colours_by_adapter);
        EXPECT_FALSE(s.full_labels);
    }
    int calls = 0;
    const gs::GraphStyle a = AdaptiveGraphStyle(omega, [&](int, const gs::Curve&, const gs::Axes&) { ++calls; });
    EXPECT_EQ(a.question, FrequencyGraphStyle(1, omega).question);
    EXPECT_TRUE(a.equal_scales);
    EXPECT_EQ(a.omega.size(), omega.size());
    EXPECT_TRUE(a.full_labels);
    EXPECT_FALSE(a.colours_by_adapter);
    ASSERT_TRUE(a.draw_curve);
    a.draw_curve(0, gs::Curve{}, gs::Axes{});
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace looplab::freq
