// The graph window of the graphical calculators: up to five curves in a
// framed plot whose axes are placed by the signs of the data, decimal ticks
// with short labels, point markers, optional "w=" frequency labels, and a
// two-button yes/no question in the left panel.
#pragma once

#include <array>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "graph_shared/help.h"
#include "platform/dos/status.h"
#include "platform/real/real.h"
#include "platform/screen/graphics.h"

namespace looplab::graph_shared {

using looplab::real::Real;

// One curve: point k (1..count) is (x[k - 1], y[k - 1]).  A program whose
// arrays start at 1 passes the spans from element 1.  count is cut to the
// spans' size.
struct Curve {
    std::span<const Real> x;
    std::span<const Real> y;
    int count = 0;
    // defined[k - 1] false: point k has no value (a pole on the grid); it is
    // left out of the ranges, the markers and the labels, and the curve is
    // broken there.  Empty: every point is defined.
    std::span<const bool> defined = {};
};
// True when point k (1-based) of c has a value.
bool IsDefinedPoint(const Curve& c, int k);

inline constexpr int kMaxCurves = 5;
inline constexpr int kMaxPoints = 100;
// Colours of curves 1..10.
inline constexpr std::array<int, 10> CurveColors = {1, 4, 2, 3, 5, 6, 8, 9, 10, 11};
inline constexpr int kMarkerColor = 1;

// Why a graph could not be shown: the graphics did not start (a font file
// missing or broken, say); the line is "Graphics error: " and the reason.
enum class GraphFailure { kNone, kGraphicsStart };
using GraphStatus = dos::Status<GraphFailure>;

// Starts graphics on the detected adapter.  A failure draws nothing and
// ends nothing: it is returned, for the program to end with
// EndWithoutGraphics.
GraphStatus InitGraphics(int& driver, int& mode);
// How a program whose graphics did not start ends: the status's line on the
// text screen, the graphics library's "not initialized" message on stderr;
// returns the exit status (1) for main to end with.
int EndWithoutGraphics(const GraphStatus& status);

// Extremes of values[1..count], starting from the first value.
Real MaxOfArray(std::span<const Real> values, int count);
Real MinOfArray(std::span<const Real> values, int count);
// Without trailing blanks and zeros (behind a point), then a trailing point,
// then leading blanks.
std::string TrimLabel(std::string_view text);

// Axis kinds: 1 both signs, 2 none negative, 3 all negative.
struct Ranges {
    Real x_range, y_range;
    Real x_max, x_min, y_max, y_min;
    int x_kind = 2, y_kind = 2;
};
// equal_scales: both ranges become the larger one (the amplitude-phase plot).
// A zero range (all values 0 on an axis), or one too small for a finite
// scale, becomes 1, so the data still show.
Ranges CurveRanges(std::span<const Curve> curves, bool equal_scales);

// Scales in pixels per unit and the axes' pixel positions.
struct Axes {
    Real x_scale, y_scale;
    int x0 = 0, y0 = 0;
    struct Point {
        int x, y;
    };
    // The pixel of a value.  Values far outside the plot are held within a
    // million pixels, so a line towards them still runs the right way.
    Point Pixel(Real x, Real y) const;
    // The boxes of the tick labels written, the origin's "0" among them.
    std::vector<looplab::screen::TextBox> label_boxes;
};

// A line of the left panel in its colour.
struct PanelText {
    std::string text;  // CP866
    int color = 4;
};

// How a program's window looks and asks: each program gives its own.
struct GraphStyle {
    std::vector<std::string> question;  // CP866 lines of the question
    std::vector<int> question_y;        // their rows in pixels
    // Frequencies of the points (omega[k - 1] for point k): "w=" labels at
    // the points of curve 1.. when not empty.
    std::span<const Real> omega;
    bool equal_scales = false;
    bool colours_by_adapter = true;  // false: always the EGA/VGA colours
    bool full_labels = false;        // labels of up to 20 characters instead of 5
    // The points' circles in their curve's colour instead of all blue, where
    // curves of several colours cross.
    bool markers_in_curve_colour = false;
    // Draws curve i (0-based) in its colour instead of the polyline, for an
    // adaptive curve; markers and labels follow as usual.
    std::function<void(int index, const Curve& curve, const Axes& axes)> draw_curve;
    // Lines in the left panel below the buttons (at most 16 characters of
    // CP866 each), each in its colour, in three groups from the top: what the
    // run found about the loop itself (that it is unstable, say), first so
    // that it is seen first, the legend (each drawn curve's name in the
    // curve's colour), and the notes (that a curve is left out of the graph
    // and why).
    using Note = PanelText;
    std::vector<Note> legend;
    std::vector<Note> stability;
    std::vector<Note> notes;
    // Lines at the top of the left panel, above the question (at most 16
    // characters each), from kFirstTopY down; those that would reach the
    // question are left out.
    std::vector<Note> top;
    // Lines over the plot without point markers, each in its colour and
    // pattern, clipped to the plot's frame: a second response beside a
    // curve (dashed), a curve as it was before a change (dotted).  in_ranges:
    // the axes take it in (not for a response that runs away).
    struct Overlay {
        std::vector<Real> x, y;
        int color = 1;
        enum Pattern { kDashed, kDotted } pattern = kDashed;
        bool in_ranges = true;
    };
    std::vector<Overlay> overlays;
    // What the graph shows and its keys beside the question's, for F1.
    const ScreenHelp* help = nullptr;
    // Called with the answer while the graph is still shown, before text
    // mode comes back (to save the picture, say).
    std::function<void(bool yes)> on_answer;
};
inline constexpr int kFirstTopY = 16;
// Where the panel's lines start, their spacing, and the room between two
// groups, in pixels.
inline constexpr int kFirstNoteY = 290;
inline constexpr int kNoteSpacing = 12;
inline constexpr int kNoteGroupGap = 6;
// A panel line where the window writes it: centred at (65, y) in the 8x8
// font.  The stability lines first, then the legend, then the notes, each
// group kNoteGroupGap below the one before; lines that would run past the
// panel's foot are left out.
struct PanelLine {
    std::string text;
    int color = 4;
    int y = 0;
};
std::vector<PanelLine> PanelLines(const GraphStyle& style);

// Draws the axes, captions (CP866, at most 5 characters), ticks and labels.
Axes DrawAxes(std::span<const Curve> curves, std::string_view x_caption,
              std::string_view y_caption, const GraphStyle& style);

// The whole window: graphics on, plot, question, back to text mode.  When
// no curve has a defined point, one line in the plot frame says so instead
// of the axes.  yes is the answer, "ДА"; a status that is not ok means the
// graphics did not start and nothing was shown or asked.
struct GraphAnswer {
    GraphStatus status;
    bool yes = false;
};
GraphAnswer GraphWindow(std::span<const Curve> curves, std::string_view x_caption,
                 std::string_view y_caption, const GraphStyle& style);
// What one drawing of a window shows.
struct GraphScene {
    std::vector<Curve> curves;
    GraphStyle style;
};
// The window of a program that changes what it shows with keys of its own:
// a key the window does not read itself (Left, Right and Enter answer the
// question) goes to keys(ch, ext), ext the scan code after a 0; when it
// returns true the window is drawn anew from scene(), the question's
// buttons as they stood.  scene() gives the first drawing too.
GraphAnswer GraphWindow(const std::function<GraphScene()>& scene, std::string_view x_caption,
                        std::string_view y_caption, const std::function<bool(int ch, int ext)>& keys);
// One drawing of a scene without the question, graphics on (what a key of
// the program's own costs, for the benchmarks).
void DrawGraph(const GraphScene& scene, std::string_view x_caption, std::string_view y_caption);

// ---- the pieces, for the programs' own variants and for tests ----------------
// The power of ten with step < range <= 10 * step.
Real TickStep(Real range);
// Label of a tick or frequency value v >= 0; negative puts a minus in front.
// Short labels: 4 decimals cut to 5 characters and trimmed; a value the cut
// would falsify (10000 and more, or nonzero shown as 0) in exponent form,
// "2E4", "2.5E-4".
std::string TickLabel(Real v, bool negative, bool full_labels);
struct Tick {
    int at;             // pixel column (horizontal axis) or row (vertical axis)
    std::string label;  // CP866
    int t = 0;          // its number from the axis: 1, 2, ... on either side
};
struct AxisTicks {
    Real step, factor;
    std::vector<Tick> ticks;
};
AxisTicks HorizontalTicks(const Ranges& r, const Axes& a, bool full_labels);
AxisTicks VerticalTicks(const Ranges& r, const Axes& a, bool full_labels);
// First and last pixel of a label along its axis.
struct LabelSpan { int first, last; };
// Which labels are written: those of the ticks whose number is a multiple of
// the returned k, the smallest k at which every two neighbouring labels (the
// origin's among them) stand at least `gap` pixels apart; the ticks are all
// drawn.  Above kMaxTicks no label fits.
int LabelEvery(const AxisTicks& ticks, const std::function<LabelSpan(const Tick&)>& span,
               LabelSpan origin, int gap);
// True when point k of a curve of count points gets a "w=" label.
bool IsLabelledPoint(int k, int count);
// A "w=" label of a point, where the window writes it (small font, size 4,
// vertically centred, left-justified or, near the plot's right edge,
// right-justified).
struct PointLabel {
    int curve = 0;  // 0-based
    int k = 0;      // the point, 1-based
    std::string text;  // CP866
    int x = 0, y = 0;
    bool right = false;
    looplab::screen::TextBox box;
    // False: its box would overlap or touch a tick label or a label written
    // before it (LabelsMeet), so only the point's circle is drawn.
    bool written = true;
};
// True when two label boxes stand closer than a blank's width side by side
// and a pixel row one above the other: they would read as one text.
bool LabelsMeet(const looplab::screen::TextBox& a, const looplab::screen::TextBox& b, int blank);
// The labels of the labelled points of the curves, in the order they are
// written (curve by curve, point by point); none without style.omega.
// Graphics must be on; leaves the small font set.
std::vector<PointLabel> PointLabels(std::span<const Curve> curves, const Axes& axes, const GraphStyle& style);

}  // namespace looplab::graph_shared
