// Tuning on the graphs and the loop's true responses beside the method's:
// what the graphs keep between keys, one step of a setting, the exact
// responses of the drawn controllers and the figures read off each curve.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "graph_shared/graph.h"
#include "transient_graph/runs.h"
#include "transient_graph/state.h"
#include "transient_shared/exact_response.h"

namespace looplab::transient_graph {

// The setting the keys "0".."3" choose.
enum class Setting { kK0 = 0, kK1 = 1, kK2 = 2, kFrequency = 3 };

// What the graphs of one calculation keep between keys.
struct GraphTuning {
    bool used = false;  // a key of its own was pressed: the panel shows the tuning
    int chosen = 0;     // among the drawn controllers, PID first
    Setting setting = Setting::kK1;
    bool exact_shown = false;  // F2
    // The changed controller's curves before the last step, drawn dotted
    // until the next one.
    bool has_previous = false;
    Controller previous_controller = kPID;
    TransientResult previous;
    std::array<bool, kControllers> changed{};  // settings to write on leaving
    bool refused = false;  // the last step could not be computed and was taken back
};

// The controllers drawn, in the graphs' order: PID, then PI-D and I-PD when marked.
std::vector<Controller> DrawnControllers(const TransGr& st);

// The value of a setting after a step of `fraction` (+-0.1, +-0.01) of its
// size; a gain at 0 steps by that part of the largest of its gains (of 1
// when all are 0).  Rounded to 6 significant digits, so that the value
// typed into the form as shown there is the same number.
Real SteppedValue(const ControllerSettings& s, Setting which, double fraction);
Real& SettingOf(ControllerSettings& s, Setting which);

// One step of the chosen setting of the chosen controller, and every run
// of the calculation made again.  A step whose runs cannot be made is taken
// back (refused is set).
void TuningStep(TransGr& st, GraphTuning& t, double fraction);

// The exact responses of one controller's loop over its time axis: dense
// for drawing and at the method's points.
struct ExactCurves {
    bool defined = false;
    std::vector<Real> t, setpoint, disturbance;  // for drawing, held within the Real range
    std::vector<double> points_t, setpoint_at, disturbance_at;  // at the method's points
    std::vector<double> dense_t, setpoint_dense, disturbance_dense;
};
ExactCurves ExactFor(const TransGr& st, Controller c);

// Whether the graph compares this curve with its exact response: not the
// disturbance curve of a controller with all gains 0, which the method does
// not compute (it shows what an earlier run left).
bool HasExactBeside(const TransGr& st, Controller c, bool setpoint);

// What the panel and the report say of one curve and its exact response.
struct CurveFigures {
    transient_shared::StepFigures method, exact;
    bool has_exact = false;
    double deviation = 0;  // per cent, at the method's points
};
CurveFigures FiguresOf(const TransGr& st, Controller c, bool setpoint, const ExactCurves& e);

// The lines at the top of a graph's panel (CP866, at most 16 characters):
// the chosen controller, its setting and value, the keys, then the figures
// of every drawn curve; none before a key of the tuning was pressed.
std::vector<graph_shared::PanelText> TuningPanel(const TransGr& st, const GraphTuning& t, bool setpoint,
                                                 const std::vector<ExactCurves>& exact);
// The lines of the method's deviation per controller (under the legend).
std::vector<graph_shared::PanelText> DeviationPanel(const TransGr& st, bool setpoint,
                                                    const std::vector<ExactCurves>& exact);

// A figure in a column of `width` with `decimals` decimals, "-" where there
// is none.
std::string FigureText(bool has, double v, int width, int decimals);

}  // namespace looplab::transient_graph
