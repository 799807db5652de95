// afc_a's own step of the main loop: the response at the grid points and
// the amplitude-phase curve drawn between them by halving the frequency
// interval until each segment is at most 5 pixels long.
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "frequency_response/screens.h"
#include "frequency_response/graph_style.h"
#include "graph_shared/graph.h"

namespace looplab::freq {

// W at a frequency between the grid points; false where it has no value.
using Evaluator = std::function<bool(Real omega, Complex& W)>;
// Draws one straight segment between two pixels.
using SegmentSink = std::function<void(graph_shared::Axes::Point from, graph_shared::Axes::Point to)>;

inline constexpr double kLongestSegment = 5;     // pixels
inline constexpr double kSmallestStep = 1e-9;    // of the grid step
inline constexpr long kMostEvaluations = 400000; // for one curve

// The curve through the points of c (Re, Im) at the frequencies omega:
// each interval between neighbouring grid points is drawn as segments of
// at most 5 pixels, the interval halved from its far end until the segment
// is short enough, every pass ending on the grid point.  A point without a
// value breaks the curve.  Near a pole the halving stops at the smallest
// step (or where the frequencies can be split no further) and the segment
// is drawn as it is; a segment whose two ends lie beyond the same side of
// the screen is not refined (nothing of it shows).  Once the curve has used
// kMostEvaluations, its remaining intervals are drawn straight.
void DrawAdaptiveCurve(const graph_shared::Curve& c, std::span<const Real> omega,
                       const graph_shared::Axes& axes, const Evaluator& evaluate, const SegmentSink& segment);

// The legend of afc_a's curve: the ray's m in the curve's colour.
std::vector<graph_shared::PanelText> AdaptiveLegend(const FrequencyProgram& p);

// The computation and afc_a's graph window; returns its answer.
graph_shared::GraphAnswer AdaptiveComputeAndPlot(FrequencyProgram& p);

}  // namespace looplab::freq
