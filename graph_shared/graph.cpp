#include "graph_shared/graph.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>

#include "platform/dos/exit_status.h"
#include "platform/screen/graphics.h"
#include "platform/screen/textscreen.h"
#include "platform/text/cp866.h"

namespace looplab::graph_shared {

using namespace looplab::text::literals;
namespace scr = looplab::screen;
using looplab::real::format_exp;
using looplab::real::format_fixed;
using looplab::real::round;

namespace {

// Layout of the plot, in pixels.
constexpr int kPanelDivider = 135;
constexpr int kFrameLeft = 155, kFrameTop = 10, kFrameRight = 615;
constexpr int kAreaLeft = 170, kAreaRight = 600, kAreaTop = 25;
constexpr int kAreaWidth = kAreaRight - kAreaLeft;  // 430
constexpr int kFirstTickColumn = 180;
constexpr int kQuestionColor = 8;
constexpr int kMaxTicks = 20;
constexpr double kSmallestRange = 1e-35;
constexpr double kFarTick = 10000;  // pixels from the axis
// What a graph without a single point to plot shows instead.
constexpr std::string_view kNoPoints = "Нет ни одной точки для построения графика"_cp;

int PointCount(const Curve& c) {
    return std::clamp(c.count, 0, int(std::min(c.x.size(), c.y.size())));
}

bool Between(Real lo, Real v, Real hi) { return lo < v && v < hi; }

bool AnyDefinedPoint(std::span<const Curve> curves) {
    for (const Curve& c : curves)
        for (int k = 1; k <= PointCount(c); ++k)
            if (IsDefinedPoint(c, k)) return true;
    return false;
}

}  // namespace

bool IsDefinedPoint(const Curve& c, int k) {
    return c.defined.empty() || (k >= 1 && k <= int(c.defined.size()) && c.defined[std::size_t(k - 1)]);
}

GraphStatus InitGraphics(int& driver, int& mode) {
    driver = scr::DETECT;
    mode = 0;
    scr::initgraph(driver, mode, "");
    const int code = scr::graphresult();
    if (code == scr::grOk) return {};
    return {GraphFailure::kGraphicsStart, "Graphics error: " + scr::grapherrormsg(code)};
}

int EndWithoutGraphics(const GraphStatus& status) {
    scr::cputs(status.line);
    std::fprintf(stderr, "%s\n", scr::grapherrormsg(scr::grNoInitGraph).c_str());
    return looplab::dos::kExitFailure;
}

Real MaxOfArray(std::span<const Real> values, int count) {
    count = std::min(count, int(values.size()));
    if (count < 1) return Real();
    Real m = values[0];
    for (int k = 1; k < count; ++k) m = std::max(m, values[std::size_t(k)]);
    return m;
}

Real MinOfArray(std::span<const Real> values, int count) {
    count = std::min(count, int(values.size()));
    if (count < 1) return Real();
    Real m = values[0];
    for (int k = 1; k < count; ++k) m = std::min(m, values[std::size_t(k)]);
    return m;
}

std::string TrimLabel(std::string_view text) {
    std::string t(text);
    // Zeros are trailing decimals only behind a point: "20000" keeps them.
    const bool has_point = t.find('.') != std::string::npos;
    while (!t.empty() && (t.back() == ' ' || (has_point && t.back() == '0'))) t.pop_back();
    if (!t.empty() && t.back() == '.') t.pop_back();
    const auto first = t.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : t.substr(first);
}

Ranges CurveRanges(std::span<const Curve> curves, bool equal_scales) {
    Ranges r;
    bool first = true;
    for (const Curve& c : curves) {
        const int n = PointCount(c);
        // Point by point: an empty defined list counts every point.
        for (int k = 1; k <= n; ++k) {
            if (!IsDefinedPoint(c, k)) continue;
            const Real x = c.x[std::size_t(k - 1)], y = c.y[std::size_t(k - 1)];
            if (first) {
                r.x_max = r.x_min = x, r.y_max = r.y_min = y;
                first = false;
            } else {
                r.x_max = std::max(r.x_max, x), r.x_min = std::min(r.x_min, x);
                r.y_max = std::max(r.y_max, y), r.y_min = std::min(r.y_min, y);
            }
        }
    }
    auto kind_and_range = [](Real max, Real min, int& kind, Real& range) {
        if (max < Real()) {
            kind = 3, range = -min;
        } else if (min >= Real()) {
            kind = 2, range = max;
        } else {
            // Both signs near the Real limits: a difference beyond the
            // largest Real is drawn at that range rather than ending the
            // program with an overflow.
            const double d = max.value() - min.value();
            kind = 1, range = d > Real::max().value() ? Real::max() : Real(d);
        }
        // All values 0: a unit range keeps the scale finite and the data on the
        // axis.  So for a range so small that the pixels per unit would
        // overflow the Real range (about 430 / 1.7e38).
        if (range < Real(kSmallestRange)) range = 1;
    };
    kind_and_range(r.x_max, r.x_min, r.x_kind, r.x_range);
    kind_and_range(r.y_max, r.y_min, r.y_kind, r.y_range);
    if (equal_scales) r.x_range = r.y_range = std::max(r.x_range, r.y_range);
    return r;
}

Axes::Point Axes::Pixel(Real x, Real y) const {
    auto offset = [](Real scale, Real v) {
        constexpr double kFar = 1e6;
        const double p = scale.value() * v.value();
        if (p > kFar) return int(kFar);
        if (p < -kFar) return -int(kFar);
        return round(scale * v);
    };
    return {x0 + offset(x_scale, x), y0 - offset(y_scale, y)};
}

Real TickStep(Real range) {
    if (range <= Real()) return 1;
    Real step;
    if (range > Real(1)) {
        step = 0.1;
        while (range > Real(1)) {
            step = step * Real(10);
            range = range * Real(0.1);
        }
    } else {
        step = 1;
        while (range <= Real(1)) {
            step = step * Real(0.1);
            range = range * Real(10);
        }
    }
    return step;
}

std::string TickLabel(Real v, bool negative, bool full_labels) {
    const std::string fixed = format_fixed(v, 0, 4);
    const Real a = looplab::real::abs(v);
    std::string s = TrimLabel(fixed.substr(0, full_labels ? 20 : 5));
    // The minus takes one of the 5 characters: -0.002 would be cut to -0.00.
    const std::string cut = negative && !full_labels ? ("-" + s).substr(0, 5) : s;
    const bool reads_zero =
        cut.find_first_not_of("-0.") == std::string::npos && a != Real();
    // The 5-character cut would shorten 20000 to 2 and 0.0002 to 0; the
    // 20-character one 1e25 to 1e19, and 4 decimals show 0.00002 as 0: such
    // values are written as mantissa and power of ten instead.
    const bool falsified = full_labels ? reads_zero || fixed.find('.') > 20 : reads_zero || a >= Real(10000);
    if (full_labels && !falsified) return negative ? "-" + s : s;
    if (falsified) {
        const std::string e = format_exp(a, 9);  // " d.ddE+ee"
        s = TrimLabel(e.substr(1, 4)) + "E" + std::to_string(std::atoi(e.c_str() + 6));
        if (v < Real()) s = "-" + s;
        return negative ? "-" + s : s;
    }
    return cut;
}

namespace {

// Ticks of one axis: offsets t * step * factor from the axis at pixel
// `origin`, on the sides the data reach, kept within [lo, hi].
AxisTicks Ticks(Real scale, Real range, Real max, Real min, bool x_axis, int origin, int lo, int hi,
                bool full_labels) {
    AxisTicks out;
    out.step = TickStep(range);
    const int per_step = round(scale * out.step);
    const bool both = Between(min, Real(), max);
    const bool wide = x_axis ? (per_step > 200 || (both && per_step > 140)) : per_step > 100;
    out.factor = wide ? Real(0.2) : Real(1);
    const bool negative_side = max <= Real() || both;
    const bool positive_side = min >= Real() || both;
    for (int t = 1; t <= kMaxTicks; ++t) {
        // Ticks lie further out as t grows: once beyond any screen, stop,
        // since near the Real limits their values would overflow.
        if (scale.value() * out.step.value() * out.factor.value() * t > kFarTick) break;
        const int off = round(scale * out.step * Real(t) * out.factor);
        // The vertical axis counts pixels downwards.
        const int neg_at = x_axis ? origin - off : origin + off;
        const int pos_at = x_axis ? origin + off : origin - off;
        // The value only of a tick that is drawn: it lies within the range
        // (the sub-step first, since t * step alone may exceed it).
        auto value = [&] { return out.step * out.factor * Real(t); };
        if (negative_side && neg_at >= lo && neg_at <= hi)
            out.ticks.push_back({neg_at, TickLabel(value(), true, full_labels), t});
        if (positive_side && pos_at >= lo && pos_at <= hi)
            out.ticks.push_back({pos_at, TickLabel(value(), false, full_labels), t});
    }
    return out;
}

}  // namespace

AxisTicks HorizontalTicks(const Ranges& r, const Axes& a, bool full_labels) {
    return Ticks(a.x_scale, r.x_range, r.x_max, r.x_min, true, a.x0, kFirstTickColumn,
                 kAreaRight, full_labels);
}

AxisTicks VerticalTicks(const Ranges& r, const Axes& a, bool full_labels) {
    return Ticks(a.y_scale, r.y_range, r.y_max, r.y_min, false, a.y0, kAreaTop,
                 scr::getmaxy() - 24, full_labels);
}

int LabelEvery(const AxisTicks& ticks, const std::function<LabelSpan(const Tick&)>& span,
               LabelSpan origin, int gap) {
    for (int k = 1; k <= kMaxTicks; ++k) {
        std::vector<LabelSpan> kept{origin};
        for (const Tick& t : ticks.ticks)
            if (t.t % k == 0) kept.push_back(span(t));
        std::sort(kept.begin(), kept.end(), [](LabelSpan a, LabelSpan b) { return a.first < b.first; });
        bool apart = true;
        for (std::size_t i = 1; i < kept.size() && apart; ++i)
            apart = kept[i].first - kept[i - 1].last - 1 >= gap;
        if (apart) return k;
    }
    return kMaxTicks + 1;
}

bool IsLabelledPoint(int k, int count) {
    if (count <= 20) return true;
    if (count <= 30) return k % 2 == 1;
    return k % 4 == 0;
}

Axes DrawAxes(std::span<const Curve> curves, std::string_view x_caption,
              std::string_view y_caption, const GraphStyle& style) {
    const int maxy = scr::getmaxy();
    const int axis_color = scr::getcolor();  // the window has chosen it by the adapter
    // The overlays that the axes take in count as curves of their own.
    std::vector<Curve> ranged(curves.begin(), curves.begin() + std::ptrdiff_t(std::min(curves.size(), std::size_t(kMaxCurves))));
    for (const GraphStyle::Overlay& o : style.overlays)
        if (o.in_ranges) ranged.push_back({o.x, o.y, int(std::min(o.x.size(), o.y.size()))});
    const Ranges r = CurveRanges(ranged, style.equal_scales);
    Axes a;
    a.x_scale = Real(kAreaWidth) / r.x_range;
    a.y_scale = Real(maxy - 49) / r.y_range;
    a.x0 = r.x_kind == 1 ? kAreaRight - round(a.x_scale * r.x_max)
           : r.x_kind == 2 ? kAreaLeft
                           : kAreaRight;
    a.y0 = r.y_kind == 1 ? round(a.y_scale * r.y_max) + kAreaTop
           : r.y_kind == 2 ? maxy - 24
                           : kAreaTop;

    scr::setcolor(axis_color);
    scr::line(kFrameLeft, a.y0, kFrameRight, a.y0);
    scr::line(a.x0, kFrameTop, a.x0, maxy - 9);
    scr::settextjustify(scr::CENTER_TEXT, scr::CENTER_TEXT);
    scr::outtextxy(627, a.y0, x_caption);
    scr::outtextxy(a.x0, 6, y_caption);
    scr::setcolor(axis_color);
    scr::settextstyle(scr::SMALL_FONT, scr::HORIZ_DIR, 4);

    // Labels of the horizontal ticks go above the axis in the upper half.
    const int label_y = a.y0 < round(Real(maxy) / Real(2)) ? a.y0 - 9 : a.y0 + 7;
    const bool right = a.x0 >= 400;
    const int label_x = right ? a.x0 - 6 : a.x0 + 7;
    // Labels too long for the distance between ticks would run into one
    // band of digits: only every k-th is written, at least a blank apart
    // along the axis and a pixel apart down it.  Spans as outtextxy places
    // the text: centred, or beside the vertical axis.
    const int height = scr::textheight("0");
    auto across = [&](int centre) { return LabelSpan{centre - height / 2, centre - height / 2 + height - 1}; };
    const int zero_width = scr::textwidth("0");
    const LabelSpan zero_along = right ? LabelSpan{label_x - zero_width, label_x - 1}
                                       : LabelSpan{label_x, label_x + zero_width - 1};
    const AxisTicks horizontal = HorizontalTicks(r, a, style.full_labels);
    const int every_x = LabelEvery(
        horizontal,
        [](const Tick& t) {
            const int w = scr::textwidth(t.label);
            return LabelSpan{t.at - w / 2, t.at - w / 2 + w - 1};
        },
        zero_along, scr::textwidth(" "));
    for (const Tick& t : horizontal.ticks) {
        scr::line(t.at, a.y0 - 2, t.at, a.y0 + 2);
        if (t.t % every_x == 0) {
            scr::outtextxy(t.at, label_y, t.label);
            a.label_boxes.push_back(scr::textbox(t.at, label_y, t.label));
        }
    }
    scr::settextjustify(right ? scr::RIGHT_TEXT : scr::LEFT_TEXT, scr::CENTER_TEXT);
    const AxisTicks vertical = VerticalTicks(r, a, style.full_labels);
    const int every_y = LabelEvery(vertical, [&](const Tick& t) { return across(t.at - 1); }, across(label_y), 1);
    for (const Tick& t : vertical.ticks) {
        scr::line(a.x0 - 2, t.at, a.x0 + 2, t.at);
        if (t.t % every_y == 0) {
            scr::outtextxy(label_x, t.at - 1, t.label);
            a.label_boxes.push_back(scr::textbox(label_x, t.at - 1, t.label));
        }
    }
    scr::outtextxy(label_x, label_y, "0");
    a.label_boxes.push_back(scr::textbox(label_x, label_y, "0"));
    return a;
}

namespace {

struct ButtonImages {
    std::vector<uint8_t> no_on, no_off, yes_on, yes_off;
};

void DrawButton(int left, std::string_view text, bool selected) {
    const int right = left + 30;
    scr::setfillstyle(scr::EMPTY_FILL, 0);
    scr::bar(left - 1, 249, right + 1, 261);
    if (selected) {
        scr::setfillstyle(scr::SOLID_FILL, 4);
        scr::bar(left, 250, right, 260);
        scr::setcolor(14);
        scr::rectangle(left - 1, 249, right + 1, 261);
    } else {
        scr::setcolor(kQuestionColor);
        scr::rectangle(left, 250, right, 260);
    }
    scr::outtextxy(left + 15, 256, text);
}

std::vector<uint8_t> Capture(int left) {
    std::vector<uint8_t> image;
    scr::getimage(left - 1, 249, left + 31, 261, image);
    return image;
}

// Draws the four pictures once; the answer swaps them as images.
ButtonImages MakeButtons() {
    const std::string_view no = "НЕТ"_cp, yes = "ДА"_cp;
    ButtonImages b;
    DrawButton(70, yes, true);
    b.yes_on = Capture(70);
    DrawButton(70, yes, false);
    b.yes_off = Capture(70);
    DrawButton(30, no, false);
    b.no_off = Capture(30);
    DrawButton(30, no, true);
    b.no_on = Capture(30);
    return b;
}

void WriteQuestion(const GraphStyle& style) {
    scr::settextstyle(scr::DEFAULT_FONT, scr::HORIZ_DIR, 1);
    scr::settextjustify(scr::CENTER_TEXT, scr::CENTER_TEXT);
    scr::setcolor(kQuestionColor);
    for (std::size_t i = 0; i < style.question.size() && i < style.question_y.size(); ++i)
        scr::outtextxy(65, style.question_y[i], style.question[i]);
}

void PutButtons(const ButtonImages& b, bool yes) {
    scr::putimage(29, 249, yes ? b.no_off : b.no_on, scr::COPY_PUT);
    scr::putimage(69, 249, yes ? b.yes_on : b.yes_off, scr::COPY_PUT);
}

// The question and its answer.  A key the window does not read goes to
// keys; when it says so, redraw() draws the graph anew and returns its
// style, and the question is written again with the buttons as they stood.
bool AskQuestion(const GraphStyle& first_style, const std::function<bool(int ch, int ext)>& keys = {},
                 const std::function<const GraphStyle&()>& redraw = {}) {
    WriteQuestion(first_style);
    const ButtonImages b = MakeButtons();  // leaves "НЕТ" selected, "ДА" not
    const KeysScope question_keys(kQuestionKeys);
    std::optional<HelpScope> screen;
    if (first_style.help) screen.emplace(*first_style.help);
    bool yes = false;
    const auto own_key = [&](int ch, int ext) {
        if (!keys || !keys(ch, ext)) return;
        WriteQuestion(redraw());
        PutButtons(b, yes);
    };
    for (;;) {
        const int ch = scr::getch();
        if (ch == 0) {
            const int ext = scr::getch();
            if (ext == scr::scan::Left || ext == scr::scan::Right) {
                yes = !yes;
                PutButtons(b, yes);
            } else {
                own_key(0, ext);
            }
        } else if (ch == scr::kEnter) {
            return yes;
        } else {
            own_key(ch, 0);
        }
    }
}

}  // namespace

std::vector<PanelLine> PanelLines(const GraphStyle& style) {
    std::vector<PanelLine> out;
    // The 8x8 font centred at y covers y - 4 .. y + 3, inside the frame.
    const int last_y = scr::getmaxy() - 5;
    int y = kFirstNoteY;
    for (const std::vector<PanelText>* group : {&style.stability, &style.legend, &style.notes}) {
        if (group->empty()) continue;
        if (!out.empty()) y += kNoteGroupGap;
        for (const PanelText& t : *group) {
            if (y <= last_y) out.push_back({t.text, t.color, y});
            y += kNoteSpacing;
        }
    }
    return out;
}

namespace {

// The panel's lines, from the top and under the question.
void WritePanel(const GraphStyle& style) {
    scr::settextstyle(scr::DEFAULT_FONT, scr::HORIZ_DIR, 1);
    scr::settextjustify(scr::CENTER_TEXT, scr::CENTER_TEXT);
    int y = kFirstTopY;
    const int first_question_y = style.question_y.empty() ? kFirstNoteY : style.question_y.front();
    for (const PanelText& t : style.top) {
        if (y + 4 + kNoteSpacing / 2 > first_question_y) break;
        scr::setcolor(t.color);
        scr::outtextxy(65, y, t.text);
        y += kNoteSpacing;
    }
    for (const PanelLine& l : PanelLines(style)) {
        scr::setcolor(l.color);
        scr::outtextxy(65, l.y, l.text);
    }
}

}  // namespace

bool LabelsMeet(const scr::TextBox& a, const scr::TextBox& b, int blank) {
    const scr::TextBox widened{a.left - blank, a.top - 1, a.right + blank, a.bottom + 1};
    return widened.overlaps(b);
}

std::vector<PointLabel> PointLabels(std::span<const Curve> curves, const Axes& axes, const GraphStyle& style) {
    std::vector<PointLabel> out;
    if (style.omega.empty()) return out;
    scr::settextstyle(scr::SMALL_FONT, scr::HORIZ_DIR, 4);
    const int blank = scr::textwidth(" ");
    // What is written already: the tick labels, then each label kept.
    std::vector<scr::TextBox> taken = axes.label_boxes;
    const int curve_count = std::min(int(curves.size()), kMaxCurves);
    for (int i = 0; i < curve_count; ++i) {
        const Curve& c = curves[std::size_t(i)];
        const int n = PointCount(c);
        for (int k = 1; k <= n && k <= int(style.omega.size()); ++k) {
            if (!IsDefinedPoint(c, k) || !IsLabelledPoint(k, n)) continue;
            const Axes::Point p = axes.Pixel(c.x[std::size_t(k - 1)], c.y[std::size_t(k - 1)]);
            PointLabel l;
            l.curve = i;
            l.k = k;
            l.text = "w=" + TickLabel(style.omega[std::size_t(k - 1)], false, style.full_labels);
            // Right of the point, or left of it near the plot's right edge.
            l.right = p.x > 550;
            l.x = l.right ? p.x - 6 : p.x + 7;
            l.y = p.y - 1;
            scr::settextjustify(l.right ? scr::RIGHT_TEXT : scr::LEFT_TEXT, scr::CENTER_TEXT);
            l.box = scr::textbox(l.x, l.y, l.text);
            // A label over another one reads as neither, and one touching it
            // runs into it ("w=0.7w=0.7"): the earlier point keeps its label,
            // this one only its circle.
            l.written = std::none_of(taken.begin(), taken.end(),
                                     [&](const scr::TextBox& b) { return LabelsMeet(b, l.box, blank); });
            if (l.written) taken.push_back(l.box);
            out.push_back(std::move(l));
        }
    }
    return out;
}

namespace {

// An overlay's line from a to b (pixels, in double), clipped to the plot's
// inside and drawn pixel by pixel in its pattern; phase carries the pattern
// on from line to line.
void PatternLine(double ax, double ay, double bx, double by, GraphStyle::Overlay::Pattern pattern, int& phase) {
    const double left = kFrameLeft + 1, right = kFrameRight - 1, top = kFrameTop + 1, bottom = scr::getmaxy() - 10;
    // Liang and Barsky: the part of the segment within the box.
    double t0 = 0, t1 = 1;
    const double dx = bx - ax, dy = by - ay;
    const double p[4] = {-dx, dx, -dy, dy}, q[4] = {ax - left, right - ax, ay - top, bottom - ay};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return;
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0) t0 = std::max(t0, r);
        else t1 = std::min(t1, r);
        if (t0 > t1) return;
    }
    int x = int(looplab::real::round(Real(ax + t0 * dx))), y = int(looplab::real::round(Real(ay + t0 * dy)));
    const int x1 = int(looplab::real::round(Real(ax + t1 * dx))), y1 = int(looplab::real::round(Real(ay + t1 * dy)));
    const int sx = x < x1 ? 1 : -1, sy = y < y1 ? 1 : -1;
    const int ddx = std::abs(x1 - x), ddy = -std::abs(y1 - y);
    int err = ddx + ddy;
    const int color = scr::getcolor();
    for (;;) {
        // Dashes of 6 pixels with gaps of 4; dots every third pixel.
        const bool on = pattern == GraphStyle::Overlay::kDashed ? phase % 10 < 6 : phase % 3 == 0;
        if (on) scr::putpixel(x, y, color);
        ++phase;
        if (x == x1 && y == y1) break;
        const int e2 = 2 * err;
        if (e2 >= ddy) err += ddy, x += sx;
        if (e2 <= ddx) err += ddx, y += sy;
    }
}

void DrawOverlay(const GraphStyle::Overlay& o, const Axes& axes) {
    scr::setcolor(o.color);
    int phase = 0;
    const auto px = [&](std::size_t k) { return axes.x0 + axes.x_scale.value() * o.x[k].value(); };
    const auto py = [&](std::size_t k) { return axes.y0 - axes.y_scale.value() * o.y[k].value(); };
    for (std::size_t k = 1; k < std::min(o.x.size(), o.y.size()); ++k)
        PatternLine(px(k - 1), py(k - 1), px(k), py(k), o.pattern, phase);
}

// Everything of one drawing but the question.
void DrawScene(std::span<const Curve> curves, std::string_view x_caption, std::string_view y_caption,
               const GraphStyle& style, bool ega_vga) {
    const int background = ega_vga ? 7 : 0;
    const int axis_color = ega_vga ? 8 : 15;
    const int maxx = scr::getmaxx(), maxy = scr::getmaxy();
    scr::setbkcolor(background);
    scr::setcolor(15);
    scr::rectangle(0, 0, maxx, maxy);
    scr::line(kPanelDivider, 0, kPanelDivider, maxy);
    scr::setcolor(axis_color);
    scr::rectangle(kFrameLeft, kFrameTop, kFrameRight, maxy - 9);
    if (!AnyDefinedPoint(curves.first(std::min(curves.size(), std::size_t(kMaxCurves))))) {
        scr::settextstyle(scr::DEFAULT_FONT, scr::HORIZ_DIR, 1);
        scr::settextjustify(scr::CENTER_TEXT, scr::CENTER_TEXT);
        scr::outtextxy((kFrameLeft + kFrameRight) / 2, maxy / 2, kNoPoints);
        WritePanel(style);
        return;
    }

    const Axes axes = DrawAxes(curves, x_caption, y_caption, style);
    const int curve_count = std::min(int(curves.size()), kMaxCurves);
    const std::vector<PointLabel> labels = PointLabels(curves, axes, style);
    auto next_label = labels.begin();
    for (int i = 0; i < curve_count; ++i) {
        const Curve& c = curves[std::size_t(i)];
        const int n = PointCount(c);
        scr::setcolor(CurveColors[std::size_t(i)]);
        if (style.draw_curve) {
            style.draw_curve(i, c, axes);
        } else {
            // An undefined point breaks the line: the next one starts anew.
            bool pen_down = false;
            for (int k = 0; k < n; ++k) {
                if (!IsDefinedPoint(c, k + 1)) {
                    pen_down = false;
                    continue;
                }
                const Axes::Point p = axes.Pixel(c.x[std::size_t(k)], c.y[std::size_t(k)]);
                if (!pen_down) scr::moveto(p.x, p.y);
                else scr::lineto(p.x, p.y);
                pen_down = true;
            }
        }
        scr::setcolor(style.markers_in_curve_colour ? CurveColors[std::size_t(i)] : kMarkerColor);
        for (int k = 1; k <= n; ++k) {
            if (!IsDefinedPoint(c, k)) continue;
            const Axes::Point p = axes.Pixel(c.x[std::size_t(k - 1)], c.y[std::size_t(k - 1)]);
            if (next_label != labels.end() && next_label->curve == i && next_label->k == k) {
                if (next_label->written) {
                    scr::settextjustify(next_label->right ? scr::RIGHT_TEXT : scr::LEFT_TEXT, scr::CENTER_TEXT);
                    scr::outtextxy(next_label->x, next_label->y, next_label->text);
                }
                ++next_label;
            }
            scr::circle(p.x, p.y, 2);
        }
    }
    for (const GraphStyle::Overlay& o : style.overlays) DrawOverlay(o, axes);
    WritePanel(style);
}

}  // namespace

GraphAnswer GraphWindow(std::span<const Curve> curves, std::string_view x_caption,
                        std::string_view y_caption, const GraphStyle& style) {
    int driver = 0, mode = 0;
    if (GraphStatus started = InitGraphics(driver, mode); !started.ok()) return {std::move(started)};
    const bool ega_vga = !style.colours_by_adapter || driver == scr::EGA || driver == scr::VGA;
    DrawScene(curves, x_caption, y_caption, style, ega_vga);
    const bool yes = AskQuestion(style);
    if (style.on_answer) style.on_answer(yes);
    scr::closegraph();
    return {{}, yes};
}

GraphAnswer GraphWindow(const std::function<GraphScene()>& scene, std::string_view x_caption,
                        std::string_view y_caption, const std::function<bool(int ch, int ext)>& keys) {
    int driver = 0, mode = 0;
    if (GraphStatus started = InitGraphics(driver, mode); !started.ok()) return {std::move(started)};
    GraphScene shown = scene();
    const bool ega_vga = !shown.style.colours_by_adapter || driver == scr::EGA || driver == scr::VGA;
    DrawScene(shown.curves, x_caption, y_caption, shown.style, ega_vga);
    const auto redraw = [&]() -> const GraphStyle& {
        shown = scene();
        scr::cleardevice();
        DrawScene(shown.curves, x_caption, y_caption, shown.style, ega_vga);
        return shown.style;
    };
    const bool yes = AskQuestion(shown.style, keys, redraw);
    if (shown.style.on_answer) shown.style.on_answer(yes);
    scr::closegraph();
    return {{}, yes};
}

void DrawGraph(const GraphScene& scene, std::string_view x_caption, std::string_view y_caption) {
    scr::cleardevice();
    DrawScene(scene.curves, x_caption, y_caption, scene.style, true);
    WriteQuestion(scene.style);
}

}  // namespace looplab::graph_shared
