/*
 * Steps one controller setting from the graphs, remakes the runs, and turns the results into
 * curves, figures and panel lines. TuningStep works on the settings and results inside TransGr and
 * notes the outcome in GraphTuning, putting both settings and results back when the runs fail.
 * ExactFor copies its times out of those results, so its curves describe the loop only until the
 * next step. FiguresOf joins a method's curve with its exact one, and both panels print what it
 * returns. The order given by DrawnControllers ties everything together: it indexes the chosen
 * controller, the colours and the vector of exact curves.
 */
#include "transient_graph/tuning.h"

#include <algorithm>
#include <cstdlib>

#include "control_law/control_law.h"
#include "graph_shared/kit.h"
#include "platform/dos/numeric_fault.h"
#include "platform/text/cp866.h"

namespace looplab::transient_graph {

using namespace looplab::text::literals;
namespace ts = looplab::transient_shared;
namespace gs = looplab::graph_shared;

namespace {

std::string S(std::string_view cp866) { return std::string(cp866); }

// Points drawn of an exact response over a time axis.
constexpr int kDensePoints = 431;

// The panel's neutral colour, as the question's.
constexpr int kPanelColor = 8;

ts::Loop LoopOf(const TransGr& st, Controller c) { return ts::loop_of(ControllerLoop(st, c)); }

// The step height of a run: 0 counts as 1.
double Height(const TransGr& st) { return st.params.d1 == Real() ? 1.0 : st.params.d1.value(); }

// Clamped while still a double, so that the conversion to Real gets a value within the limit.
Real Held(double v) { return Real(std::clamp(v, -ts::kExactLimit, ts::kExactLimit)); }

std::string Trimmed(Real v) { return gs::TrimNumber(looplab::real::format_fixed(v, 0, 5)); }

std::string_view SettingName(Setting s) {
    switch (s) {
        case Setting::kK0: return "K0";
        case Setting::kK1: return "K1";
        case Setting::kK2: return "K2";
        case Setting::kFrequency: return "fр"_cp;
    }
    return "";
}

// The colour follows the place among the drawn controllers, not the controller's number: with PI-D
// unmarked, I-PD takes the second colour. The controller must be a drawn one, since the search
// result is used as an index unchecked.
int ColorOf(const TransGr& st, Controller c) {
    const std::vector<Controller> drawn = DrawnControllers(st);
    const auto at = std::find(drawn.begin(), drawn.end(), c);
    return gs::CurveColors[std::size_t(at - drawn.begin())];
}

std::string Padded(std::string_view text, std::size_t width) {
    std::string t(text);
    if (t.size() < width) t.append(width - t.size(), ' ');
    return t;
}

}  // namespace

// PID is there unconditionally, so the list is never empty and the clamps to size() - 1 elsewhere
// have a valid range.
std::vector<Controller> DrawnControllers(const TransGr& st) {
    std::vector<Controller> out{kPID};
    if (st.PI_D_enabled) out.push_back(kPI_D);
    if (st.I_PD_enabled) out.push_back(kI_PD);
    return out;
}

Real& SettingOf(ControllerSettings& s, Setting which) {
    switch (which) {
        case Setting::kK0: return s.K0;
        case Setting::kK1: return s.K1;
        case Setting::kK2: return s.K2;
        case Setting::kFrequency: break;
    }
    return s.WorkingFrequency;
}

// The step is taken from the absolute value, so a positive fraction raises a negative setting too:
// -2 with 0.1 becomes -1.8. With K0 = 2, K1 = 0, K2 = 0.5, the same fraction takes K1 to 0.2. A
// frequency of 0 has no such substitute and stays 0.
Real SteppedValue(const ControllerSettings& s, Setting which, double fraction) {
    ControllerSettings copy = s;
    const double v = SettingOf(copy, which).value();
    double step = fraction * (v < 0 ? -v : v);
    if (v == 0 && which != Setting::kFrequency) {
        double largest = 0;
        for (Real g : {s.K0, s.K1, s.K2}) largest = std::max(largest, std::abs(g.value()));
        step = fraction * (largest == 0 ? 1 : largest);
    }
    // As the form shows it (5 decimals), so that typing the value shown gives
    // the same number; a small value keeps six significant digits instead.
    const Real stepped(v + step);
    // At the 0.01 border a 1 % step is about 0.0001, ten units of the fifth decimal, so rounding
    // does not swallow it.
    const std::string text = std::abs(v + step) >= 0.01 ? looplab::real::format_fixed(stepped, 0, 5)
                                                        : looplab::real::format_exp(stepped, 12);
    return looplab::real::convert_real(gs::TrimBlanks(text)).value;
}

void TuningStep(TransGr& st, GraphTuning& t, double fraction) {
    const std::vector<Controller> drawn = DrawnControllers(st);
    const Controller c = drawn[std::size_t(std::clamp(t.chosen, 0, int(drawn.size()) - 1))];
    ControllerSettings& s = st.settings[std::size_t(c)];
    // Both copies must be taken before the setting changes. The results serve twice: to restore
    // everything after a failure, and as the previous curves after a success.
    const ControllerSettings before = s;
    const std::array<TransientResult, kControllers> results = st.results;
    Real next;
    {
        // The guard covers only the arithmetic of the new value. On a fault nothing in st has been
        // touched yet, so there is nothing to restore.
        looplab::dos::FaultGuard trap;
        next = SteppedValue(s, t.setting, fraction);
        if (trap.faulted()) {
            t.refused = true;
            return;
        }
    }
    SettingOf(s, t.setting) = next;
    struct Quiet final : RunsOutput {
        void Line(std::string_view) override {}
        void Counter(int) override {}
        void NextRun() override {}
    } quiet;
    // The runs read the new value through st, to which s refers. They cover more than the chosen
    // controller, so a failure puts back the whole results array. The previous curves of the last
    // successful step stay as they were.
    if (!MakeRuns(st, quiet).ok()) {
        s = before;
        st.results = results;
        t.refused = true;
        return;
    }
    t.refused = false;
    t.has_previous = true;
    t.previous_controller = c;
    t.previous = results[std::size_t(c)];
    t.changed[std::size_t(c)] = true;
}

ExactCurves ExactFor(const TransGr& st, Controller c) {
    ExactCurves e;
    const TransientResult& r = st.results[std::size_t(c)];
    // At least one point, so that back() below has an element, and at most what the arrays hold.
    const int nt = std::clamp<int>(st.params.nt, 1, kMaxPoints);
    for (int i = 0; i < nt; ++i) e.points_t.push_back(r.TimeAxis[std::size_t(i)].value());
    const double t_end = e.points_t.back();
    std::vector<double> times = e.points_t;
    // Both ends are included: for t_end = 43 the spacing is 43/430 = 0.1, and the last point falls
    // on t_end.
    for (int k = 0; k < kDensePoints; ++k) e.dense_t.push_back(t_end * k / (kDensePoints - 1));
    times.insert(times.end(), e.dense_t.begin(), e.dense_t.end());
    const double h = Height(st);
    // One call for both sets of times puts them on the same simulation grid. The first n answers
    // belong to the method's points and the rest to the dense axis, which is how they are split
    // below.
    const ts::ExactResponses x = ts::exact_responses(LoopOf(st, c), times, h, h);
    // The time vectors are filled by now but the responses are empty, so callers must look at
    // defined first.
    if (!x.defined) return e;
    e.defined = true;
    const std::size_t n = e.points_t.size();
    e.setpoint_at.assign(x.setpoint.begin(), x.setpoint.begin() + std::ptrdiff_t(n));
    e.disturbance_at.assign(x.disturbance.begin(), x.disturbance.begin() + std::ptrdiff_t(n));
    e.setpoint_dense.assign(x.setpoint.begin() + std::ptrdiff_t(n), x.setpoint.end());
    e.disturbance_dense.assign(x.disturbance.begin() + std::ptrdiff_t(n), x.disturbance.end());
    for (std::size_t k = 0; k < e.dense_t.size(); ++k) {
        e.t.push_back(Real(e.dense_t[k]));
        e.setpoint.push_back(Held(e.setpoint_dense[k]));
        e.disturbance.push_back(Held(e.disturbance_dense[k]));
    }
    return e;
}

bool HasExactBeside(const TransGr& st, Controller c, bool setpoint) {
    const ControllerSettings& s = st.settings[std::size_t(c)];
    return setpoint || s.K0 != Real() || s.K1 != Real() || s.K2 != Real();
}

CurveFigures FiguresOf(const TransGr& st, Controller c, bool setpoint, const ExactCurves& e) {
    CurveFigures f;
    const TransientResult& r = st.results[std::size_t(c)];
    const bool unbounded = setpoint ? r.setpoint_unbounded : r.disturbance_unbounded;
    // A runaway curve leaves with has_exact false, so it gets neither an exact line nor a
    // deviation.
    if (unbounded) return f;
    const int nt = std::clamp<int>(st.params.nt, 1, kMaxPoints);
    std::vector<double> t, y;
    const Points& method = setpoint ? r.SetpointResponse : r.DisturbanceResponse;
    for (int i = 0; i < nt; ++i) {
        t.push_back(r.TimeAxis[std::size_t(i)].value());
        y.push_back(method[std::size_t(i)].value());
    }
    ts::Limit final = setpoint ? ts::final_limits(LoopOf(st, c), Real::max().value(), 1e-9).setpoint
                               : ts::final_limits(LoopOf(st, c), Real::max().value(), 1e-9).disturbance;
    // The limit is scaled to the height of the step: 0.8 with d1 = 5 gives 4.
    final.value *= Height(st);
    // The band and the deviation: of the final value, or where that is 0
    // (a disturbance taken back) of the largest value of the exact response
    // (of the method's curve without one).
    const bool beside = e.defined && HasExactBeside(st, c, setpoint);
    double largest = 0;
    for (double v : (beside ? (setpoint ? e.setpoint_dense : e.disturbance_dense) : y))
        largest = std::max(largest, std::abs(v));
    // A disturbance curve takes the largest value whatever its final value. The method and the
    // exact response share this base, so both settle into the same band: a base of 1.5 gives 5 %
    // of it, 0.075.
    const double base = setpoint && final.value != 0 ? std::abs(final.value) : largest;
    f.method = ts::step_figures(t, y, final, base);
    if (!beside) return f;
    f.has_exact = true;
    f.exact = ts::step_figures(e.dense_t, setpoint ? e.setpoint_dense : e.disturbance_dense, final, base);
    // The difference is divided by the base, hence the test for 0. A largest gap of 0.03 on a base
    // of 1.5 is 2 %.
    f.deviation = base > 0 ? ts::largest_difference(y, setpoint ? e.setpoint_at : e.disturbance_at, base) : 0;
    return f;
}

// The width must be at least 1, as width - 1 becomes an unsigned count of blanks.
std::string FigureText(bool has, double v, int width, int decimals) {
    if (!has) return std::string(std::size_t(width - 1), ' ') + "-";
    // Beyond what a Real holds (a response that runs away): stars.
    if (!(std::abs(v) < 1e30)) return std::string(std::size_t(width), '*');
    return looplab::real::format_in_column(Real(v), width, decimals, looplab::real::ColumnRule::kKeepColumn);
}

std::vector<gs::PanelText> TuningPanel(const TransGr& st, const GraphTuning& t, bool setpoint,
                                       const std::vector<ExactCurves>& exact) {
    std::vector<gs::PanelText> out;
    if (!t.used) return out;
    // A controller without an entry gets empty curves, whose defined is false, so only its method
    // line appears.
    const auto exact_of = [&](std::size_t i) { return i < exact.size() ? exact[i] : ExactCurves{}; };
    const std::vector<Controller> drawn = DrawnControllers(st);
    const Controller c = drawn[std::size_t(std::clamp(t.chosen, 0, int(drawn.size()) - 1))];
    // A copy, because SettingOf needs settings it may change and st is const here.
    ControllerSettings s = st.settings[std::size_t(c)];
    out.push_back({S("Настройка "_cp) + S(ControllerName(c)), ColorOf(st, c)});
    out.push_back({S(SettingName(t.setting)) + " = " + Trimmed(SettingOf(s, t.setting)), ColorOf(st, c)});
    if (t.refused) out.push_back({S("шаг невозможен"_cp), kPanelColor});
    out.push_back({S("Tab - регулятор"_cp), kPanelColor});
    out.push_back({S("0-3: K0 K1 K2 fр"_cp), kPanelColor});
    out.push_back({S("Вверх/Вниз 10 %"_cp), kPanelColor});
    out.push_back({S("PgUp/PgDn   1 %"_cp), kPanelColor});
    out.push_back({S(t.exact_shown ? "F2 - без точной"_cp : "F2 - точная"_cp), kPanelColor});
    out.push_back({"", kPanelColor});
    out.push_back({S("     пер.%    tр"_cp), kPanelColor});
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        const CurveFigures f = FiguresOf(st, drawn[i], setpoint, exact_of(i));
        const int color = gs::CurveColors[i];
        // The name takes 4 columns and each figure 6, which fills the panel's 16 and lines up with
        // the heading above.
        out.push_back({Padded(ControllerName(drawn[i]), 4) + FigureText(f.method.has_overshoot, f.method.overshoot, 6, 1) +
                           FigureText(f.method.has_settling, f.method.settling, 6, 2),
                       color});
        if (t.exact_shown && f.has_exact)
            out.push_back({S("точн"_cp) + FigureText(f.exact.has_overshoot, f.exact.overshoot, 6, 1) +
                               FigureText(f.exact.has_settling, f.exact.settling, 6, 2),
                           color});
    }
    return out;
}

std::vector<gs::PanelText> DeviationPanel(const TransGr& st, bool setpoint, const std::vector<ExactCurves>& exact) {
    std::vector<gs::PanelText> out;
    const std::vector<Controller> drawn = DrawnControllers(st);
    for (std::size_t i = 0; i < drawn.size() && i < exact.size(); ++i) {
        const CurveFigures f = FiguresOf(st, drawn[i], setpoint, exact[i]);
        if (!f.has_exact) continue;
        // The heading waits for the first curve that has a deviation, so with none the panel stays
        // empty.
        if (out.empty()) {
            out.push_back({S("Отклонение"_cp), kPanelColor});
            out.push_back({S("метода:"_cp), kPanelColor});
        }
        out.push_back({Padded(ControllerName(drawn[i]), 5) + gs::TrimBlanks(FigureText(true, f.deviation, 7, 2)) + " %",
                       gs::CurveColors[i]});
    }
    return out;
}

}  // namespace looplab::transient_graph
