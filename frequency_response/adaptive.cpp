#include "frequency_response/adaptive.h"

#include <algorithm>
#include <cmath>

#include "platform/screen/graphics.h"

namespace looplab::freq {

namespace gs = looplab::graph_shared;
namespace scr = looplab::screen;
using Point = gs::Axes::Point;

namespace {

double Distance(Point a, Point b) {
    const double dx = double(b.x) - double(a.x), dy = double(b.y) - double(a.y);
    return std::sqrt(dy * dy + dx * dx);
}

// Beyond this many pixels past the 640x480 screen a segment is out of sight.
constexpr int kMargin = 1000;

// Both ends beyond the same edge: no part of the segment can show.
bool OutOfSight(Point a, Point b) {
    return (a.x < -kMargin && b.x < -kMargin) || (a.x > 640 + kMargin && b.x > 640 + kMargin) ||
           (a.y < -kMargin && b.y < -kMargin) || (a.y > 480 + kMargin && b.y > 480 + kMargin);
}

}  // namespace

void DrawAdaptiveCurve(const gs::Curve& c, std::span<const Real> omega, const gs::Axes& axes,
                       const Evaluator& evaluate, const SegmentSink& segment) {
    const int n = std::min({c.count, int(c.x.size()), int(c.y.size()), int(omega.size())});
    long evaluations = 0;
    for (int k = 1; k < n; ++k) {
        if (!gs::IsDefinedPoint(c, k) || !gs::IsDefinedPoint(c, k + 1)) continue;  // broken here
        const Real end = omega[std::size_t(k)];
        Real wa = omega[std::size_t(k - 1)], wb = end;
        Point S = axes.Pixel(c.x[std::size_t(k - 1)], c.y[std::size_t(k - 1)]);
        const Point E = axes.Pixel(c.x[std::size_t(k)], c.y[std::size_t(k)]);
        const double smallest = std::abs(end.value() - wa.value()) * kSmallestStep;
        do {
            Point T = E;
            bool defined = true;
            double d = Distance(S, T);
            while (d > kLongestSegment && !OutOfSight(S, T) && evaluations < kMostEvaluations) {
                const Real mid = (wa + wb) / Real(2);
                // The halving ends where the interval can be split no further.
                if (std::abs(mid.value() - wa.value()) < smallest || mid == wa || mid == wb) break;
                wb = mid;
                Complex W;
                ++evaluations;
                defined = evaluate(wb, W);
                if (defined) {
                    T = axes.Pixel(W.Re, W.Im);
                    d = Distance(S, T);
                }
            }
            // Nothing short enough with a value: the rest of the interval
            // stays undrawn, the curve goes on from the grid point.
            if (!defined) break;
            if (evaluations >= kMostEvaluations) {
                T = E;
                wb = end;
            }
            segment(S, T);
            wa = wb;
            wb = end;
            S = T;
        } while (wa != end);
    }
}

std::vector<gs::PanelText> AdaptiveLegend(const FrequencyProgram& p) {
    // The student may have changed m: the legend says which ray this is.
    return {{OscillationDegreeLegend(p.Parameters.OscillationDegree), gs::CurveColors[0]}};
}

gs::GraphAnswer AdaptiveComputeAndPlot(FrequencyProgram& p) {
    FrequencyResponse& r = p.Response;
    ComputeResponse(p.Object, p.Parameters, r);
    p.PlotKind = 1;
    const int n = r.CurvePoints[0];
    const TransferFunction& tf = p.Object;
    const Real m = p.Parameters.OscillationDegree;
    const Evaluator evaluate = [&](Real w, Complex& W) {
        return EvaluateTransferFunction(tf, {-m * w, w}, W);
    };
    const std::span<const Real> omega = Points(r.Omega, n);
    gs::GraphStyle style = AdaptiveGraphStyle(omega, [&](int, const gs::Curve& c, const gs::Axes& axes) {
        DrawAdaptiveCurve(c, omega, axes, evaluate, [](Point a, Point b) { scr::line(a.x, a.y, b.x, b.y); });
    });
    style.legend = AdaptiveLegend(p);
    const gs::Curve curves[] = {{Points(r.ReExt, n), Points(r.ImExt, n), n, Flags(r.ExtDefined, n)}};
    return gs::GraphWindow(curves, "Re", "Im", style);
}

}  // namespace looplab::freq
