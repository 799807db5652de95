// How the frequency programs' graph windows look and ask: the question
// "Желаете изменить параметры цикла?", and in the amplitude-phase plot equal
// scales and the "w=" labels of the frequencies.
#pragma once

#include <functional>
#include <span>

#include "graph_shared/graph.h"

namespace looplab::freq {

// afc_m's window for plot_kind 1 "АФХ" (equal scales, "w=" labels of omega),
// 2 "ЛАЧХ" or 3 "ЛФЧХ".
graph_shared::GraphStyle FrequencyGraphStyle(int plot_kind, std::span<const real::Real> omega);

// afc_a's amplitude-phase plot with its curve drawn by draw_curve: equal
// scales, labels in full, the EGA/VGA colours whatever the adapter.
using CurveDrawer = std::function<void(int index, const graph_shared::Curve&, const graph_shared::Axes&)>;
graph_shared::GraphStyle AdaptiveGraphStyle(std::span<const real::Real> omega, CurveDrawer draw_curve);

}  // namespace looplab::freq
