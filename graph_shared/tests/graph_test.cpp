#include "graph_shared/graph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "graph_shared/tests/support/panel_ink.h"
#include "platform/screen/tests/support/screen_fixture.h"
#include "platform/screen/graphics.h"
#include "platform/screen/textscreen.h"
#include "platform/text/cp866.h"

namespace looplab::graph_shared {
namespace {

namespace testing = looplab::screen::testing;

using testing::KeysExhausted;
namespace scr = looplab::screen;

constexpr int kAxis = 8, kBlue = 1;

// A curve that owns its points.
struct Data {
    std::vector<Real> x, y;
    Data(std::vector<double> xs, std::vector<double> ys) {
        for (double v : xs) x.push_back(v);
        for (double v : ys) y.push_back(v);
    }
    Curve curve() const { return {x, y, int(x.size())}; }
};

std::vector<double> Linspace(double from, double to, int n) {
    std::vector<double> v;
    for (int i = 0; i < n; ++i) v.push_back(from + (to - from) * i / (n - 1));
    return v;
}

// A window's form as a program gives one: a question of three lines from
// y = 210, or of four from 200.
GraphStyle Asking(int lines = 3) {
    using namespace looplab::text::literals;
    GraphStyle s;
    if (lines == 3) {
        s.question = {std::string("Желаете"_cp), std::string("напечатать"_cp), std::string("график?"_cp)};
        s.question_y = {210, 220, 230};
    } else {
        s.question = {std::string("Желаете"_cp), std::string("изменить"_cp), std::string("параметры"_cp),
                      std::string("цикла?"_cp)};
        s.question_y = {200, 210, 220, 230};
    }
    return s;
}
// The same with equal scales and the "w=" labels of omega.
GraphStyle Labelled(std::span<const Real> omega) {
    GraphStyle s = Asking(4);
    s.omega = omega;
    s.equal_scales = true;
    return s;
}

class Graph : public testing::ScreenTest {
protected:
    // Opens the window and leaves it on the screen, waiting in the question.
    static void Show(std::span<const Curve> curves, const GraphStyle& style, std::string_view script = "") {
        keys(script);
        EXPECT_THROW(GraphWindow(curves, "x", "y", style), KeysExhausted);
        ASSERT_TRUE(scr::in_graphics_mode());
    }
    // The axes the window computes for the curves (graphics must be on).
    static Axes AxesOf(std::span<const Curve> curves, const GraphStyle& style) {
        int driver = 0, mode = 0;
        InitGraphics(driver, mode);
        scr::setcolor(kAxis);  // DrawAxes draws in the colour the window chose
        return DrawAxes(curves, "x", "y", style);
    }
    static int Count(int color, int x1, int y1, int x2, int y2) {
        int n = 0;
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) n += scr::getpixel(x, y) == color;
        return n;
    }
    static std::string Labels(const AxisTicks& t) {
        std::string s;
        for (const Tick& k : t.ticks) s += (s.empty() ? "" : " ") + std::to_string(k.at) + ":" + k.label;
        return s;
    }
};

TEST(GraphPieces, TickSteps) {
    struct Case {
        double range, step;
    } cases[] = {{5, 1}, {0.5, 0.1}, {50, 10}, {1.5, 1}, {1, 0.1}, {10, 1}, {0.05, 0.01}, {1234, 1000}};
    for (const auto& c : cases) EXPECT_NEAR(TickStep(Real(c.range)).value(), c.step, c.step * 1e-9) << c.range;
}

TEST(GraphPieces, LabelTexts) {
    struct Case {
        double v;
        bool negative, full;
        const char* text;
    } cases[] = {
        {0.2, false, false, "0.2"},       {12.5, false, false, "12.5"},
        {0.125, true, false, "-0.12"},    {0.125, false, false, "0.125"},
        {1, false, false, "1"},           {100, false, false, "100"},
        {1234.5, false, false, "1234"},   {0.001, false, false, "0.001"},
        {0.0012, false, false, "0.001"},  // the 5-character cut
        // Values the cut would falsify: exponent form.
        {10000, false, false, "1E4"},     {20000, false, false, "2E4"},
        {250000, true, false, "-2.5E5"},  {0.0002, false, false, "2E-4"},
        {1e12, false, false, "1E12"},
        // The minus would leave only zeros of a small negative value.
        {0.002, true, false, "-2E-3"},    {0.0025, true, false, "-2.5E-3"},
        {0.0125, true, false, "-0.01"},
        // The long form is not cut.
        {20000, false, true, "20000"},    {0.125, true, true, "-0.125"},
        {123456.5, false, true, "123456.5"},
        // ... unless it would read otherwise: 4 decimals, 20 characters.
        {0.00002, true, true, "-2E-5"},   {1e25, false, true, "1E25"},
    };
    for (const auto& c : cases) EXPECT_EQ(TickLabel(Real(c.v), c.negative, c.full), c.text) << c.v;
    EXPECT_EQ(TrimLabel("  12.5000"), "12.5");
    EXPECT_EQ(TrimLabel("0.000"), "0");
    EXPECT_EQ(TrimLabel("20000"), "20000");
    EXPECT_EQ(TrimLabel(" 1 2.0 "), "1 2");
}

TEST(GraphPieces, LabelledPoints) {
    struct Case {
        int count;
        std::vector<int> labelled;  // of points 1..8
    } cases[] = {
        {20, {1, 2, 3, 4, 5, 6, 7, 8}},
        {25, {1, 3, 5, 7}},
        {30, {1, 3, 5, 7}},
        {31, {4, 8}},
    };
    for (const auto& c : cases) {
        std::vector<int> got;
        for (int k = 1; k <= 8; ++k)
            if (IsLabelledPoint(k, c.count)) got.push_back(k);
        EXPECT_EQ(got, c.labelled) << c.count;
    }
}

TEST(GraphPieces, RangesExtremesAndEqualScales) {
    const Data a({0.5, 2, 1}, {-3, -0.1, -1});
    const Curve one[] = {a.curve()};
    Ranges r = CurveRanges(one, false);
    EXPECT_EQ(r.x_kind, 2);
    EXPECT_EQ(r.x_range, Real(2));
    EXPECT_EQ(r.y_kind, 3);
    EXPECT_EQ(r.y_range, Real(3));
    r = CurveRanges(one, true);
    EXPECT_EQ(r.x_range, Real(3));
    EXPECT_EQ(r.y_range, Real(3));

    // Extremes over every curve; both signs on y.
    const Data b({-1, 0}, {4, 5});
    const Curve two[] = {a.curve(), b.curve()};
    r = CurveRanges(two, false);
    EXPECT_EQ(r.x_kind, 1);
    EXPECT_EQ(r.x_range, Real(3));
    EXPECT_EQ(r.y_kind, 1);
    EXPECT_EQ(r.y_range, Real(8));

    // All zero: a unit range.
    const Data z({0, 1}, {0, 0});
    const Curve zero[] = {z.curve()};
    r = CurveRanges(zero, false);
    EXPECT_EQ(r.y_kind, 2);
    EXPECT_EQ(r.y_range, Real(1));
    // So is a range so small that the pixels per unit would leave the Real
    // range (and end the program with an overflow).
    const Data tiny({0, 1}, {2e-37, 1e-37});
    const Curve small[] = {tiny.curve()};
    r = CurveRanges(small, false);
    EXPECT_EQ(r.y_kind, 2);
    EXPECT_EQ(r.y_range, Real(1));
    EXPECT_EQ(r.y_max, Real(2e-37));  // the extremes are the data's
    // A range beyond the largest Real is held at it.
    const Data huge({0, 1}, {-1.5e38, 1.5e38});
    const Curve wide[] = {huge.curve()};
    r = CurveRanges(wide, false);
    EXPECT_EQ(r.y_kind, 1);
    EXPECT_EQ(r.y_range, Real::max());

    // The count is cut to the arrays.
    const Curve longer[] = {{a.x, a.y, 100}};
    EXPECT_EQ(CurveRanges(longer, false).x_range, Real(2));
    EXPECT_EQ(MaxOfArray(a.x, 2), Real(2));
    EXPECT_EQ(MinOfArray(a.y, 1), Real(-3));
}

TEST_F(Graph, AxisPositionsBySign) {
    struct Case {
        const char* what;
        std::vector<double> x, y;
        int x0, y0;
        const char* first_x_ticks;
    } cases[] = {
        {"all positive", {0.5, 2}, {0.5, 4}, 170, 455, "213:0.2 256:0.4"},
        {"all negative", {-2, -0.5}, {-4, -0.5}, 600, 25, "557:-0.2 514:-0.4"},
        {"both signs", {-1, 3}, {-1, 1}, 277, 240, "385:1 492:2"},
    };
    for (const auto& c : cases) {
        reset();
        const Data d(c.x, c.y);
        const Curve curves[] = {d.curve()};
        const Axes a = AxesOf(curves, Asking());
        EXPECT_EQ(a.x0, c.x0) << c.what;
        EXPECT_EQ(a.y0, c.y0) << c.what;
        const std::string ticks = Labels(HorizontalTicks(CurveRanges(curves, false), a, false));
        EXPECT_EQ(ticks.substr(0, std::string(c.first_x_ticks).size()), c.first_x_ticks) << c.what;
        // The axes in dark grey, nothing beside them.
        EXPECT_EQ(scr::getpixel(a.x0, 300), kAxis) << c.what;
        EXPECT_EQ(scr::getpixel(a.x0 - 1, 300), 0) << c.what;
        EXPECT_EQ(scr::getpixel(160, a.y0), kAxis) << c.what;
        EXPECT_EQ(scr::getpixel(160, a.y0 + 1), 0) << c.what;
    }
}

TEST_F(Graph, TicksOnOneSideOnly) {
    const Data pos({0.5, 2}, {0.5, 4}), neg({-2, -0.5}, {-4, -0.5});
    const Curve p[] = {pos.curve()}, n[] = {neg.curve()};
    int driver = 0, mode = 0;
    InitGraphics(driver, mode);
    for (const Tick& t : HorizontalTicks(CurveRanges(p, false), DrawAxes(p, "x", "y", {}), false).ticks) {
        EXPECT_GT(t.at, 170);
        EXPECT_NE(t.label[0], '-');
    }
    const AxisTicks left = HorizontalTicks(CurveRanges(n, false), DrawAxes(n, "x", "y", {}), false);
    EXPECT_EQ(left.ticks.size(), 9u);  // -0.2 .. -1.8; -2 would lie left of 180
    for (const Tick& t : left.ticks) {
        EXPECT_LT(t.at, 600);
        EXPECT_EQ(t.label[0], '-');
    }
}

// Ranges near the Real limits: the ticks beyond the plot, whose values would
// leave the Real range, are never formed.
TEST_F(Graph, TicksOfRangesNearTheRealLimits) {
    const Data d({0, 1}, {1e38, 1.6e38});
    const Curve curves[] = {d.curve()};
    looplab::dos::FaultGuard trap;  // an overflow here would end the program
    const Axes a = AxesOf(curves, Asking());
    const AxisTicks t = VerticalTicks(CurveRanges(curves, false), a, false);
    EXPECT_FALSE(trap.faulted()) << trap.code();
    EXPECT_EQ(Labels(t), "401:2E37 348:4E37 294:6E37 240:8E37 186:1E38 133:1.2E38 79:1.4E38 25:1.6E38");
}

TEST_F(Graph, TickStepsOfTheRanges) {
    struct Case {
        double x_range, y_range;
        bool vertical;
        const char* ticks;
    } cases[] = {
        {1, 5, true, "369:1 283:2 197:3 111:4 25:5"},
        {1, 0.5, true, "369:0.1 283:0.2 197:0.3 111:0.4 25:0.5"},
        {1, 50, true, "369:10 283:20 197:30 111:40 25:50"},
        // Step 1 spans 287 pixels: ticks every 0.2 up to 1.4.
        {1.5, 1, false, "227:0.2 285:0.4 342:0.6 399:0.8 457:1 514:1.2 571:1.4"},
    };
    for (const auto& c : cases) {
        reset();
        const Data d({0, c.x_range}, {0, c.y_range});
        const Curve curves[] = {d.curve()};
        const Axes a = AxesOf(curves, Asking());
        const Ranges r = CurveRanges(curves, false);
        const AxisTicks t = c.vertical ? VerticalTicks(r, a, false) : HorizontalTicks(r, a, false);
        EXPECT_EQ(Labels(t), c.ticks) << c.y_range;
        // Each tick is a 5-pixel mark across the axis.
        for (const Tick& k : t.ticks) {
            if (c.vertical) {
                EXPECT_EQ(scr::getpixel(a.x0 + 2, k.at), kAxis) << k.label;
                EXPECT_EQ(scr::getpixel(a.x0 - 2, k.at), kAxis) << k.label;
            } else {
                EXPECT_EQ(scr::getpixel(k.at, a.y0 - 2), kAxis) << k.label;
                EXPECT_EQ(scr::getpixel(k.at, a.y0 + 2), kAxis) << k.label;
            }
        }
    }
}

TEST_F(Graph, EqualScalesOnlyWhenAsked) {
    const Data d(Linspace(0.5, 2, 6), Linspace(-3, -0.1, 6));
    const Curve curves[] = {d.curve()};
    std::vector<Real> omega(6);
    struct Case {
        GraphStyle style;
        int corner_x;  // pixel column of the first point (0.5, -3)
    } cases[] = {
        {Labelled(omega), 170 + 72},   // range 3 on both axes: 430 / 3 * 0.5
        {Asking(4), 170 + 108},  // its own range 2: 430 / 2 * 0.5
        {Asking(), 170 + 108},
    };
    for (const auto& c : cases) {
        reset();
        Show(curves, c.style);
        // The marker of the point, a circle of radius 2 in blue; y = -3 is the bottom.
        EXPECT_EQ(scr::getpixel(c.corner_x + 2, 455), kBlue) << c.corner_x;
        EXPECT_EQ(scr::getpixel(c.corner_x, 453), kBlue) << c.corner_x;
    }
}

TEST_F(Graph, FrequencyLabelsAtTheOddPointsOf25) {
    std::vector<double> ys;
    for (int k = 1; k <= 25; ++k) ys.push_back(k);
    const Data d(std::vector<double>(25, 1.0), ys);
    const Curve curves[] = {d.curve()};
    std::vector<Real> omega;
    for (int k = 1; k <= 25; ++k) omega.push_back(Real(k) * Real(0.1));
    GraphStyle style = Labelled(omega);
    style.equal_scales = false;  // so the points stand at x = 600
    Show(curves, style);
    // Right of x = 550 the labels end 6 pixels left of their points.
    for (int k = 1; k <= 25; ++k) {
        const int py = 455 - round(Real(430) / Real(25) * Real(k));
        const int blue = Count(kBlue, 520, py - 4, 594, py + 2);
        if (k % 2 == 1) EXPECT_GT(blue, 10) << k;
        else EXPECT_EQ(blue, 0) << k;
        EXPECT_EQ(scr::getpixel(602, py), kBlue) << k;  // every point has its marker
    }
    // No labels in a window given no frequencies.
    reset();
    Show(curves, Asking(4));
    EXPECT_EQ(Count(kBlue, 520, 25, 594, 455), 0);
}

TEST_F(Graph, ColoursAndLayout) {
    const Data d({0, 1}, {0, 1});
    const Curve curves[] = {d.curve()};
    Show(curves, Asking());
    const auto grey = scr::ega_rgb(7), shown = scr::pixel_rgb(60, 100);
    EXPECT_EQ((std::array{shown.r, shown.g, shown.b}), (std::array{grey.r, grey.g, grey.b}));
    EXPECT_EQ(scr::getpixel(0, 0), 15);
    EXPECT_EQ(scr::getpixel(639, 479), 15);
    EXPECT_EQ(scr::getpixel(135, 300), 15);
    EXPECT_EQ(scr::getpixel(155, 300), kAxis);
    EXPECT_EQ(scr::getpixel(615, 300), kAxis);
    EXPECT_EQ(scr::getpixel(300, 10), kAxis);
    EXPECT_EQ(scr::getpixel(300, 470), kAxis);
    EXPECT_EQ(scr::getpixel(385, 240), kBlue);  // the diagonal curve
    // The question, each line at its row: three from y = 210, four from 200.
    EXPECT_EQ(Count(kAxis, 20, 196, 110, 204), 0);
    EXPECT_GT(Count(kAxis, 20, 206, 110, 234), 50);
    reset();
    Show(curves, Asking(4));
    EXPECT_GT(Count(kAxis, 20, 196, 110, 204), 10);
}

TEST_F(Graph, QuestionButtons) {
    const Data d({0, 1}, {0, 1});
    const Curve curves[] = {d.curve()};
    struct Case {
        const char* keys;
        bool yes_selected;
    } cases[] = {
        {"", false},
        {"Right", true},
        {"Right Right", false},
        {"Left", true},
        {"Up Down \"x\" Space", false},  // other keys do nothing
    };
    for (const auto& c : cases) {
        reset();
        Show(curves, Asking(), c.keys);
        const int on = c.yes_selected ? 70 : 30, off = c.yes_selected ? 30 : 70;
        EXPECT_EQ(scr::getpixel(on, 250), 4) << c.keys;        // red bar
        EXPECT_EQ(scr::getpixel(on - 1, 249), 14) << c.keys;   // yellow border outside it
        EXPECT_EQ(scr::getpixel(on + 31, 261), 14) << c.keys;
        EXPECT_GT(Count(14, on + 2, 252, on + 28, 259), 10) << c.keys;  // yellow text
        EXPECT_EQ(scr::getpixel(off, 250), kAxis) << c.keys;   // grey outline
        EXPECT_EQ(scr::getpixel(off - 1, 249), 0) << c.keys;
        EXPECT_EQ(Count(4, off, 250, off + 30, 260), 0) << c.keys;
        EXPECT_GT(Count(kAxis, off + 2, 252, off + 28, 259), 10) << c.keys;
    }
}

TEST_F(Graph, AnswerAndReturnToText) {
    const Data d({0, 1}, {0, 1});
    const Curve curves[] = {d.curve()};
    std::vector<Real> omega(2);
    struct Case {
        const char* keys;
        bool answer;
    } cases[] = {{"Enter", false}, {"Right Enter", true}, {"Right Left Enter", false}, {"Left Enter", true}};
    for (const auto& c : cases) {
        reset();
        keys(c.keys);
        EXPECT_EQ(GraphWindow(curves, "Re", "Im", Labelled(omega)).yes, c.answer) << c.keys;
        EXPECT_FALSE(scr::in_graphics_mode()) << c.keys;
        keys(c.keys);
        EXPECT_EQ(GraphWindow(curves, "t", "h", Asking()).yes, c.answer) << c.keys;
    }
}

TEST_F(Graph, ZeroRangeStillShowsTheData) {
    for (const double y : {0.0, 1e-37}) {
        reset();
        const Data d({0, 1, 2}, {0, y, 0});
        const Curve curves[] = {d.curve()};
        Show(curves, Asking(4));
        EXPECT_EQ(scr::getpixel(300, 455), kBlue) << y;  // the curve lies on the axis
        EXPECT_EQ(scr::getpixel(170 + 215 + 2, 455), kBlue) << y;
    }
}

TEST_F(Graph, CurveDrawingSeam) {
    const Data a({0, 1}, {0, 1}), b({0, 1}, {1, 0});
    const Curve curves[] = {a.curve(), b.curve()};
    GraphStyle style = Asking();
    std::vector<int> calls;
    std::vector<int> colours;
    style.draw_curve = [&](int i, const Curve& c, const Axes& axes) {
        calls.push_back(i);
        colours.push_back(scr::getcolor());
        EXPECT_EQ(c.count, 2);
        EXPECT_EQ(axes.x0, 170);
    };
    Show(curves, style);
    EXPECT_EQ(calls, (std::vector<int>{0, 1}));
    EXPECT_EQ(colours, (std::vector<int>{1, 4}));
    EXPECT_EQ(scr::getpixel(385, 240), 0);     // no polyline
    EXPECT_EQ(scr::getpixel(602, 25), kBlue);  // the markers still
}

TEST_F(Graph, LabelsInFull) {
    const Data d({0, 25000}, {-1, 0});
    const Curve curves[] = {d.curve()};
    std::vector<Real> omega(2);
    int calls = 0;
    GraphStyle style = Labelled(omega);
    style.full_labels = true;
    style.colours_by_adapter = false;
    style.draw_curve = [&](int, const Curve&, const Axes&) { ++calls; };
    const Axes a = AxesOf(curves, style);
    const Ranges r = CurveRanges(curves, style.equal_scales);
    EXPECT_EQ(r.y_range, Real(25000));  // equal scales
    EXPECT_EQ(Labels(HorizontalTicks(r, a, style.full_labels)), "342:10000 514:20000");
    EXPECT_EQ(Labels(HorizontalTicks(r, a, false)), "342:1E4 514:2E4");
    reset();
    Show(curves, style);
    EXPECT_EQ(calls, 1);
}

// Tick labels longer than the distance between ticks would merge into one
// band of digits: every k-th is written instead, the smallest k that keeps
// a blank between neighbours; every tick mark stays.
TEST_F(Graph, LongTickLabelsAreThinnedNotMerged) {
    struct Case {
        const char* what;
        std::vector<double> x;
        bool full_labels;
        int every;  // which ticks keep their label (t a multiple of it)
    } cases[] = {
        {"short labels that fit", {0.5, 2}, false, 1},
        {"powers of ten of both signs, 31 pixels apart", {-1.4e-4, 1.4e-4}, false, 2},
        {"full labels of four decimals", {-1.4e-3, 1.4e-3}, true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        const Data d(c.x, {1, 2});  // the curve stays well above the labels
        const Curve curves[] = {d.curve()};
        GraphStyle style = Asking();
        style.full_labels = c.full_labels;
        const Axes a = AxesOf(curves, style);
        const AxisTicks ticks = HorizontalTicks(CurveRanges(curves, false), a, c.full_labels);
        ASSERT_GE(ticks.ticks.size(), 6u);
        int widest = 0;
        for (const Tick& t : ticks.ticks) {
            EXPECT_EQ(scr::getpixel(t.at, a.y0 - 2), kAxis) << "tick at " << t.at;
            EXPECT_EQ(scr::getpixel(t.at, a.y0 + 2), kAxis) << "tick at " << t.at;
            widest = std::max(widest, scr::textwidth(t.label));
        }
        // The label row below the axis, split where a blank as wide as a
        // space separates ink: each piece is one label (or the origin's 0).
        const int blank = scr::textwidth(" ");
        std::vector<std::pair<int, int>> pieces;
        int gap = blank;
        for (int x = 156; x < 615; ++x) {
            const bool ink = x != a.x0 && Count(kAxis, x, a.y0 + 3, x, a.y0 + 14) > 0;
            if (ink && gap >= blank) pieces.push_back({x, x});
            if (ink) pieces.back().second = x, gap = 0;
            else ++gap;
        }
        std::vector<int> labelled;
        for (const Tick& t : ticks.ticks)
            if (t.t % c.every == 0) labelled.push_back(t.at);
        ASSERT_EQ(pieces.size(), labelled.size() + 1) << "the labels and the origin's 0, apart";
        for (const auto& [first, last] : pieces) {
            EXPECT_LE(last - first + 1, widest) << "merged labels at " << first;
            const bool origin = first > a.x0 && first <= a.x0 + 8;
            const bool on_tick = std::any_of(labelled.begin(), labelled.end(),
                                             [&](int at) { return first < at && at < last; });
            EXPECT_TRUE(origin || on_tick) << "a label at " << first << " under no labelled tick";
        }
    }
}

// A point without a value (a pole on the grid) is left out of the ranges,
// the markers and the line, which is broken there.
TEST_F(Graph, UndefinedPointsBreakTheCurve) {
    const Data d({0, 1, 2, 3}, {0, 1, 1e30, 1});
    const bool defined[] = {true, true, false, true};
    Curve c = d.curve();
    c.defined = defined;
    const Curve curves[] = {c};
    const Ranges r = CurveRanges(curves, false);
    EXPECT_EQ(r.y_max, Real(1));
    EXPECT_EQ(r.x_max, Real(3));
    const Axes a = AxesOf(curves, {});
    reset();
    Show(curves, Asking(4));
    const Axes::Point p1 = a.Pixel(0.5, 0.5), gap = a.Pixel(2, 1), gap2 = a.Pixel(2.5, 1);
    EXPECT_GT(Count(kBlue, p1.x - 1, p1.y - 1, p1.x + 1, p1.y + 1), 0) << "the segment 1-2";
    EXPECT_EQ(Count(kBlue, gap.x - 1, gap.y - 3, gap.x + 1, gap.y + 3), 0) << "no line across the gap";
    EXPECT_EQ(Count(kBlue, gap2.x - 1, gap2.y - 3, gap2.x + 1, gap2.y + 3), 0) << "nor into point 4";
    const Axes::Point p4 = a.Pixel(3, 1);
    EXPECT_GT(Count(kBlue, p4.x - 2, p4.y - 2, p4.x + 2, p4.y + 2), 0) << "point 4's marker";
}

TEST_F(Graph, NoDefinedPointSaysSoAndStillAsks) {
    const Data d({0, 1}, {0, 1});
    const bool defined[] = {false, false};
    Curve c = d.curve();
    c.defined = defined;
    const Curve curves[] = {c};
    keys("Right Enter");
    EXPECT_TRUE(GraphWindow(curves, "x", "y", Labelled({})).yes);
    reset();
    Show(curves, Labelled({}));
    EXPECT_GT(Count(kAxis, 160, 230, 610, 250), 100) << "the line of text";
    EXPECT_EQ(Count(kAxis, 156, 11, 614, 200), 0) << "no axes";
    EXPECT_EQ(Count(kBlue, 156, 11, 614, 470), 0) << "no curve";
}

TEST_F(Graph, PolylinesInCurveColours) {
    std::vector<Data> data;
    for (int i = 0; i < 5; ++i) data.emplace_back(std::vector<double>{0, 1}, std::vector<double>{i * 0.2, i * 0.2 + 0.1});
    std::vector<Curve> curves;
    for (const Data& d : data) curves.push_back(d.curve());
    Show(curves, Asking());
    // Midway along each curve, away from the markers.
    for (int i = 0; i < 5; ++i) {
        const int y = 455 - round(Real(430) / Real(0.9) * Real(i * 0.2 + 0.05));
        EXPECT_GT(Count(CurveColors[std::size_t(i)], 385, y - 2, 385, y + 2), 0) << i;
    }
}

TEST(GraphPieces, FarPixelsAreBounded) {
    Axes a;
    a.x_scale = 430;
    a.y_scale = 430;
    a.x0 = 170;
    a.y0 = 455;
    const Axes::Point p = a.Pixel(Real::max(), -Real::max());
    EXPECT_EQ(p.x, 170 + 1000000);
    EXPECT_EQ(p.y, 455 + 1000000);
    const Axes::Point q = a.Pixel(Real(0.5), Real(0.25));
    EXPECT_EQ(q.x, 170 + 215);
    EXPECT_EQ(q.y, 455 - 108);  // 107.5 rounds away from zero
}

// The graph window and the start itself hand the failure back and go on;
// the status is what a program ends with.  Another exit status tells which
// step went wrong.
int StartWithoutFonts() {
    setenv("LOOPLAB_DISPLAY", "headless", 1);
    setenv("LOOPLAB_FONTS", "/nonexistent-font-folder", 1);
    scr::reset_screen();
    int driver = 0;
    int mode = 0;
    const GraphStatus started = InitGraphics(driver, mode);
    if (started.kind != GraphFailure::kGraphicsStart) return 10;
    if (started.line.rfind("Graphics error: Font file not found: /nonexistent-font-folder/", 0) != 0) return 11;
    const Curve none[] = {Curve{}};
    const GraphAnswer answer = GraphWindow(none, "x", "y", Asking());
    if (answer.status != started || answer.yes) return 12;
    if (scr::in_graphics_mode()) return 13;
    return EndWithoutGraphics(started);
}

TEST(GraphDeathTest, GraphicsStartFailureIsReturnedForTheProgramToEnd) {
    // A fresh process, so that no font is loaded yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(StartWithoutFonts()), ::testing::ExitedWithCode(1),
                "^Graphics not initialized \\(call initgraph first\\)\n$");
}

}  // namespace
}  // namespace looplab::graph_shared

namespace looplab::graph_shared {
namespace {

using namespace looplab::text::literals;

// The panel under the question: the stability lines (seen first), then the
// legend, then the notes, each line in its own colour; lines past the panel's foot are
// left out rather than drawn over the frame.
TEST_F(Graph, PanelLinesInTheirGroupsAndTheAnswerWhileTheGraphShows) {
    const Data d({0, 1}, {0, 1});
    const Curve curves[] = {d.curve()};
    GraphStyle style = Asking();
    style.legend = {{std::string("ПИД"_cp), 1}, {std::string("И-ПД"_cp), 4}};
    style.stability = {{std::string("ПИ-Д: система"_cp), 4}, {std::string("неустойчива"_cp), 4}};
    style.notes = {{"Note", 2}};
    Show(curves, style);
    std::vector<int> picture;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) picture.push_back(scr::getpixel(x, y));
    const auto at = [&](int x, int y) { return picture[std::size_t(y * 640 + x)]; };
    const std::vector<PanelLine> lines = PanelLines(style);
    ASSERT_EQ(lines.size(), 5u);
    const char* order[] = {"ПИ-Д: система", "неустойчива", "ПИД", "И-ПД", "Note"};
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(looplab::text::to_utf8(lines[i].text), order[i]);
    EXPECT_EQ(lines[0].y, kFirstNoteY) << "below the buttons";
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const int gap = (i == 2 || i == 4) ? kNoteGroupGap : 0;
        EXPECT_EQ(lines[i].y - lines[i - 1].y, kNoteSpacing + gap) << i << ": a group apart from the one before";
    }
    for (const PanelLine& l : lines) {
        const panel_test::Pixels ink = panel_test::PanelInk(l);
        EXPECT_GT(ink.size(), 10u);
        EXPECT_EQ(panel_test::InBand(l, at), ink) << looplab::text::to_utf8(l.text) << ": its text in its colour";
    }
    // Groups that are empty take no room.
    GraphStyle notes_only = Asking();
    notes_only.notes = {{"Note", 2}};
    ASSERT_EQ(PanelLines(notes_only).size(), 1u);
    EXPECT_EQ(PanelLines(notes_only)[0].y, kFirstNoteY);
    GraphStyle crowded = Asking();
    crowded.notes.assign(30, {"Note", 2});
    const std::vector<PanelLine> fitted = PanelLines(crowded);
    ASSERT_FALSE(fitted.empty());
    EXPECT_LT(fitted.size(), 30u);
    EXPECT_LE(fitted.back().y + 4, scr::getmaxy() - 1) << "inside the frame";

    reset();
    int calls = 0;
    bool shown = false, given = false;
    style.on_answer = [&](bool yes) {
        ++calls;
        given = yes;
        shown = scr::in_graphics_mode() && scr::getpixel(0, 0) == 15;
    };
    keys("Right Enter");
    EXPECT_TRUE(GraphWindow(curves, "x", "y", style).yes);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(given);
    EXPECT_TRUE(shown) << "called before text mode comes back";
}

}  // namespace
}  // namespace looplab::graph_shared
