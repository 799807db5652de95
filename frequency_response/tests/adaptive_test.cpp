// afc_a's curve: the halving between grid points, on a fixture whose pixels
// are known, on the defaults, and near a pole.
#include "frequency_response/adaptive.h"
#include "graph_shared/tests/support/panel_ink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/screen/graphics.h"
#include "platform/screen/tests/support/screen_fixture.h"

namespace looplab::freq {
namespace {

namespace gs = looplab::graph_shared;
namespace sc = looplab::screen;
using Point = gs::Axes::Point;

double Length(Point a, Point b) { return std::hypot(double(b.x - a.x), double(b.y - a.y)); }

struct Drawing {
    std::vector<std::pair<Point, Point>> segments;
    long evaluations = 0;
};

// One pixel a unit, the origin at (100, 100).
gs::Axes UnitAxes() {
    gs::Axes a;
    a.x_scale = 1;
    a.y_scale = 1;
    a.x0 = 100;
    a.y0 = 100;
    return a;
}

// The curve W(w) = f(w) through its grid points, drawn on axes.
template <class F>
Drawing Draw(F f, const std::vector<double>& grid, const gs::Axes& axes) {
    std::vector<Real> omega, re, im;
    for (double w : grid) {
        Complex W;
        f(Real(w), W);
        omega.push_back(w), re.push_back(W.Re), im.push_back(W.Im);
    }
    Drawing d;
    const gs::Curve c{re, im, int(grid.size())};
    DrawAdaptiveCurve(
        c, omega, axes,
        [&](Real w, Complex& W) {
            ++d.evaluations;
            return f(w, W);
        },
        [&](Point a, Point b) { d.segments.push_back({a, b}); });
    return d;
}

TEST(Adaptive, AFortyPixelIntervalEndsOnTheGridPointInShortSegments) {
    // A quarter circle of radius 40 pixels... and a straight run of 40.
    auto line = [](Real w, Complex& W) {
        W = {Real(40) * w, 0};
        return true;
    };
    auto arc = [](Real w, Complex& W) {
        W = {Real(40 * std::cos(w.value())), Real(40 * std::sin(w.value()))};
        return true;
    };
    for (const auto& d : {Draw(line, {0, 1}, UnitAxes()), Draw(arc, {0, 0.9273}, UnitAxes())}) {
        ASSERT_GT(d.segments.size(), 7u);
        for (std::size_t i = 0; i < d.segments.size(); ++i) {
            EXPECT_LE(Length(d.segments[i].first, d.segments[i].second), 5.0) << i;
            if (i > 0) {
                EXPECT_EQ(d.segments[i].first.x, d.segments[i - 1].second.x) << "a chain";
                EXPECT_EQ(d.segments[i].first.y, d.segments[i - 1].second.y) << "a chain";
            }
        }
        EXPECT_GT(d.evaluations, 0);
    }
    const Drawing d = Draw(line, {0, 1}, UnitAxes());
    EXPECT_EQ(d.segments.front().first.x, 100);
    EXPECT_EQ(d.segments.back().second.x, 140) << "ends exactly on the grid point";
    EXPECT_EQ(d.segments.back().second.y, 100);
}

TEST(Adaptive, AShortIntervalIsOneSegmentWithoutEvaluation) {
    auto line = [](Real w, Complex& W) {
        W = {Real(4) * w, Real(3) * w};  // 5 pixels from 0 to 1
        return true;
    };
    const Drawing d = Draw(line, {0, 1, 2}, UnitAxes());
    ASSERT_EQ(d.segments.size(), 2u);
    EXPECT_EQ(d.evaluations, 0);
    EXPECT_EQ(d.segments[1].second.x, 108);
    EXPECT_EQ(d.segments[1].second.y, 94);
}

// 1/(1 + s^2) on the imaginary axis, a grid across the pole at w = 1
// between two points and on one: the drawing ends, no segment is drawn to
// or from the undefined point, and the evaluations are bounded.
TEST(Adaptive, APoleBetweenOrOnTheGridEnds) {
    TransferFunction tf = DefaultObject();
    tf.N = 2;
    tf.a[1] = 0;
    tf.a[2] = 1;
    tf.K = 1;
    auto w_of = [&](Real w, Complex& W) { return EvaluateTransferFunction(tf, {0, w}, W); };
    gs::Axes axes = UnitAxes();
    axes.x_scale = axes.y_scale = 100;
    const Drawing between = Draw(w_of, {0.7, 0.9, 1.1, 1.3}, axes);
    EXPECT_LT(between.evaluations, 400000);
    EXPECT_FALSE(between.segments.empty());

    std::vector<Real> omega, re, im;
    std::vector<char> flags;
    for (double w : {0.5, 0.75, 1.0, 1.25, 1.5}) {
        Complex W;
        flags.push_back(w_of(w, W));
        omega.push_back(w), re.push_back(W.Re), im.push_back(W.Im);
    }
    ASSERT_FALSE(flags[2]);
    const bool defined[] = {true, true, false, true, true};
    gs::Curve c{re, im, 5};
    c.defined = defined;
    std::vector<std::pair<Point, Point>> segments;
    long evaluations = 0;
    DrawAdaptiveCurve(
        c, omega, axes,
        [&](Real w, Complex& W) {
            ++evaluations;
            return w_of(w, W);
        },
        [&](Point a, Point b) { segments.push_back({a, b}); });
    const Point p2 = axes.Pixel(re[1], im[1]), p4 = axes.Pixel(re[3], im[3]);
    ASSERT_FALSE(segments.empty());
    for (const auto& [a, b] : segments) {
        EXPECT_FALSE(a.x == p2.x && a.y == p2.y) << "nothing from point 2";
        EXPECT_FALSE(b.x == p4.x && b.y == p4.y) << "nothing into point 4";
    }
}

// A jump between two grid points (as at a pole): each pass halves its
// interval towards its start until the segment is short enough, the passes
// creep up to the jump, and the halving stops at a billionth of the grid
// step, where the jump is drawn as it is.
TEST(Adaptive, TheHalvingStopsAtABillionthOfTheStep) {
    std::vector<double> evaluated;
    auto jump = [&](Real w, Complex& W) {
        W = {w < Real(1) ? Real(0) : Real(100), Real(0)};
        return true;
    };
    const std::vector<Real> omega = {Real(0.5), Real(1.5)};  // a step of 1
    std::vector<Real> re(2), im(2);
    re[1] = 100;
    const gs::Curve c{re, im, 2};
    std::vector<std::pair<Point, Point>> segments;
    DrawAdaptiveCurve(
        c, omega, UnitAxes(),
        [&](Real w, Complex& W) {
            evaluated.push_back(w.value());
            return jump(w, W);
        },
        [&](Point a, Point b) { segments.push_back({a, b}); });
    // Within a pass the frequencies fall, each the middle of the one before
    // and the pass's start; the last difference of a pass is its last step.
    double smallest = 1;
    for (std::size_t i = 1; i < evaluated.size(); ++i)
        if (evaluated[i] < evaluated[i - 1]) smallest = std::min(smallest, evaluated[i - 1] - evaluated[i]);
    EXPECT_GE(smallest, 0.99e-9) << "never below a billionth of the step";
    EXPECT_LT(smallest, 2.01e-9) << "and down to it";
    double nearest = 0;
    for (double w : evaluated)
        if (w < 1) nearest = std::max(nearest, w);
    EXPECT_GT(nearest, 1 - 4e-9) << "the passes reach the jump";
    ASSERT_FALSE(segments.empty());
    EXPECT_EQ(segments.back().second.x, 200);
    EXPECT_TRUE(std::any_of(segments.begin(), segments.end(), [](const auto& s) { return Length(s.first, s.second) > 90; }))
        << "the jump drawn as it is";
}

// A huge delay turns the curve thousands of times between grid points: the
// drawing stops refining at its budget and still ends on the last point.
TEST(Adaptive, AHugeDelayEndsWithinItsBudget) {
    TransferFunction tf = DefaultObject();
    tf.TAU = 1e6;
    auto w_of = [&](Real w, Complex& W) {
        return EvaluateTransferFunction(tf, {0, w}, W);
    };
    gs::Axes axes = UnitAxes();
    axes.x_scale = axes.y_scale = 200;
    std::vector<double> grid;
    for (int i = 0; i < 100; ++i) grid.push_back(0.1 * i);
    const Drawing d = Draw(w_of, grid, axes);
    EXPECT_LE(d.evaluations, 400000) << "the budget of one curve";
    Complex last;
    ASSERT_TRUE(w_of(Real(0.1 * 99), last));
    ASSERT_FALSE(d.segments.empty());
    const Point end = axes.Pixel(last.Re, last.Im);
    EXPECT_EQ(d.segments.back().second.x, end.x);
    EXPECT_EQ(d.segments.back().second.y, end.y);
}

class AdaptiveScreen : public sc::testing::ScreenTest {};

// The defaults: 15 points of 1.5/(jw + 1)^3 in the fourth and third
// quadrants, labelled where the labels do not collide, and the curve between them in segments of at
// most 5 pixels on the screen's axes.
TEST_F(AdaptiveScreen, TheDefaultsAreSmoothAndLabelled) {
    FrequencyProgram p;
    p.Object = DefaultObject();
    p.Parameters = DefaultParameters(0);
    ASSERT_TRUE(sc::push_script("").ok());
    EXPECT_THROW(AdaptiveComputeAndPlot(p), sc::testing::KeysExhausted);
    ASSERT_TRUE(sc::in_graphics_mode());
    std::vector<int> picture;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) picture.push_back(sc::getpixel(x, y));

    const FrequencyResponse& r = p.Response;
    const int n = r.CurvePoints[0];
    ASSERT_EQ(n, 15);
    for (int i = 2; i <= n; ++i) {
        EXPECT_LT(r.ImExt[std::size_t(i)], Real()) << i;
        // The fourth quadrant first, then the third.
        EXPECT_EQ(r.ReExt[std::size_t(i)] < Real(), i > 6) << i;
    }
    const gs::Curve curves[] = {{Points(r.ReExt, n), Points(r.ImExt, n), n, Flags(r.ExtDefined, n)}};
    const gs::GraphStyle style = AdaptiveGraphStyle(Points(r.Omega, n), {});
    sc::cleardevice();
    const gs::Axes axes = gs::DrawAxes(curves, "Re", "Im", style);
    std::vector<std::pair<Point, Point>> segments;
    const TransferFunction& tf = p.Object;
    DrawAdaptiveCurve(
        curves[0], Points(r.Omega, n), axes,
        [&](Real w, Complex& W) { return EvaluateTransferFunction(tf, {0, w}, W); },
        [&](Point a, Point b) { segments.push_back({a, b}); });
    ASSERT_GT(segments.size(), 14u * 2);
    for (const auto& [a, b] : segments) EXPECT_LE(Length(a, b), 5.0);
    for (const auto& [a, b] : segments) {
        // Each segment was drawn in blue on the screen.
        const Point m{(a.x + b.x) / 2, (a.y + b.y) / 2};
        int blue = 0;
        for (int y = m.y - 1; y <= m.y + 1; ++y)
            for (int x = m.x - 1; x <= m.x + 1; ++x) blue += picture[std::size_t(y * 640 + x)] == 1;
        EXPECT_GT(blue, 0) << m.x << "," << m.y;
    }
    // Each point labelled unless its label would cover one written before.
    const std::vector<gs::PointLabel> labels = gs::PointLabels(curves, axes, style);
    ASSERT_EQ(labels.size(), std::size_t(n));
    int written = 0;
    for (const gs::PointLabel& l : labels) {
        if (!l.written) continue;
        ++written;
        int blue = 0;
        for (int y = l.box.top; y <= l.box.bottom; ++y)
            for (int x = l.box.left; x <= l.box.right; ++x) blue += picture[std::size_t(y * 640 + x)] == 1;
        EXPECT_GT(blue, 4) << "the label of point " << l.k;
    }
    EXPECT_GE(written, n - 3);
}

// The legend names the ray the student chose, as the input screen writes
// its m, in the curve's colour.
TEST_F(AdaptiveScreen, TheLegendSaysTheDegreeOfOscillation) {
    FrequencyProgram p;
    p.Object = DefaultObject();
    p.Parameters = DefaultParameters(0.25);
    DrawInputScreen(p);
    const std::string input = row(2);
    ASSERT_TRUE(sc::push_script("").ok());
    EXPECT_THROW(AdaptiveComputeAndPlot(p), sc::testing::KeysExhausted);
    std::vector<int> picture;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) picture.push_back(sc::getpixel(x, y));
    gs::GraphStyle style;
    style.legend = AdaptiveLegend(p);
    const std::vector<gs::PanelLine> lines = gs::PanelLines(style);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(looplab::text::to_utf8(lines[0].text), "m = 0.250");
    EXPECT_NE(input.find(" " + looplab::text::to_utf8(lines[0].text)), std::string::npos) << input;
    EXPECT_EQ(lines[0].color, gs::CurveColors[0]);
    EXPECT_EQ(gs::panel_test::InBand(lines[0], [&](int x, int y) { return picture[std::size_t(y * 640 + x)]; }),
              gs::panel_test::PanelInk(lines[0]));
}

// afc_a writes its labels in full, but a label must still read as the value
// of its tick: tiny gains (ticks of a few millionths) and huge ones (ticks
// of 1e24, more digits than a full label holds) alike.
TEST_F(AdaptiveScreen, TickLabelsReadAsTheirValues) {
    for (const double gain : {1e-5, 1.0, 1e25}) {
        FrequencyProgram p;
        p.Object = DefaultObject();
        p.Object.K = gain;
        p.Parameters = DefaultParameters(0);
        ASSERT_TRUE(sc::push_script("").ok());
        EXPECT_THROW(AdaptiveComputeAndPlot(p), sc::testing::KeysExhausted);
        ASSERT_TRUE(sc::in_graphics_mode());
        const FrequencyResponse& r = p.Response;
        const int n = r.CurvePoints[0];
        const gs::Curve curves[] = {{Points(r.ReExt, n), Points(r.ImExt, n), n, Flags(r.ExtDefined, n)}};
        const gs::GraphStyle style = AdaptiveGraphStyle(Points(r.Omega, n), {});
        const gs::Axes axes = gs::DrawAxes(curves, "Re", "Im", style);
        const gs::Ranges ranges = gs::CurveRanges(curves, style.equal_scales);
        auto check = [&](const gs::AxisTicks& ticks, bool horizontal) {
            ASSERT_FALSE(ticks.ticks.empty()) << gain;
            for (const gs::Tick& t : ticks.ticks) {
                const bool negative = horizontal ? t.at < axes.x0 : t.at > axes.y0;
                const double value = (negative ? -1 : 1) * t.t * ticks.step.value() * ticks.factor.value();
                EXPECT_NEAR(std::strtod(t.label.c_str(), nullptr), value, std::abs(value) * 1e-2)
                    << "gain " << gain << ", label " << t.label;
            }
        };
        check(gs::HorizontalTicks(ranges, axes, style.full_labels), true);
        check(gs::VerticalTicks(ranges, axes, style.full_labels), false);
    }
}

}  // namespace
}  // namespace looplab::freq
