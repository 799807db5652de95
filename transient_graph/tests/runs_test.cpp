// The runs of a calculation: their order, the made-up objects of the PI-D
// and I-PD setpoint runs against those laws computed directly, the time
// axes, and the refusals.
#include <gtest/gtest.h>

#include "platform/text/cp866.h"
#include "transient_graph/report.h"
#include "transient_graph/runs.h"
#include "transient_graph/tests/reference.h"

namespace {

using namespace looplab::transient_graph;
using namespace looplab::transient_graph::testing;
using looplab::text::to_utf8;

TransGr StateWith(const Object& o) {
    TransGr st = FreshState();
    st.object.M = int16_t(o.b.size() - 1);
    st.object.N = int16_t(o.a.size() - 1);
    st.object.a = {}, st.object.b = {};
    for (std::size_t k = 0; k < o.a.size(); ++k) st.object.a[k] = o.a[k];
    for (std::size_t k = 0; k < o.b.size(); ++k) st.object.b[k] = o.b[k];
    st.object.K = o.Ky, st.object.TAU = o.tau;
    return st;
}

struct QuietRuns final : RunsOutput {
    void Line(std::string_view) override {}
    void Counter(int) override {}
    void NextRun() override {}
};

void RunAll(TransGr& st) {
    PrepareRun(st);
    QuietRuns q;
    const RunStatus refused = MakeRuns(st, q);
    ASSERT_TRUE(refused.ok()) << to_utf8(refused.line);
}

TEST(Runs, OrderAndPreparation) {
    TransGr st = FreshState();
    st.params.nt = 17, st.params.np = 50, st.params.d1 = 2, st.params.d2 = 5;
    st.PI_D_enabled = st.I_PD_enabled = true;
    PrepareRun(st);
    EXPECT_EQ(st.params.np, 17);
    EXPECT_EQ(st.params.npi, 17);
    EXPECT_EQ(st.params.ni, 17);
    EXPECT_EQ(st.params.d2, Real(2));
    const std::vector<PlannedRun> runs = PlanRuns(st);
    ASSERT_EQ(runs.size(), 5u);
    const std::pair<Controller, bool> order[] = {
        {kPID, false}, {kPI_D, false}, {kI_PD, false}, {kPI_D, true}, {kI_PD, true}};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(runs[i].controller, order[i].first) << i;
        EXPECT_EQ(runs[i].setpoint_run, order[i].second) << i;
        EXPECT_EQ(runs[i].inputs.np, 17);
        EXPECT_EQ(runs[i].inputs.d2, Real(2)) << "d1 for both steps";
    }
    st.PI_D_enabled = false;
    EXPECT_EQ(PlanRuns(st).size(), 3u);
}

// The setpoint responses of PI-D, W (K0 + K1 s)/(s + W R), and of I-PD,
// W K0/(s + W R), with R = K0 + K1 s + K2 s^2, from runs 4 and 5; their
// disturbance responses are those of a PID with the same gains.
TEST(Runs, PiDAndIPdSetpointResponsesFollowTheirLaws) {
    const Object objects[] = {{{1, 1}, {1}, 1, 0.2}, {{1, 3, 3, 1}, {1, 0.4}, 1.5, 0.5}, {{0, 1, 1}, {1}, 0.8, 0.1}};
    for (const Object& o : objects) {
        TransGr st = StateWith(o);
        st.PI_D_enabled = st.I_PD_enabled = true;
        RunAll(st);
        for (Controller c : {kPI_D, kI_PD}) {
            const ControllerSettings& s = st.settings[c];
            const double K0 = s.K0.value(), K1 = s.K1.value(), K2 = s.K2.value(),
                         wp = s.WorkingFrequency.value();
            auto R = [&](C x) { return K0 + K1 * x + K2 * x * x; };
            auto P = [&](C x) { return c == kPI_D ? K0 + K1 * x : C(K0); };
            auto phi_z = [&](C x) { return W(o, x) * P(x) / (x + W(o, x) * R(x)); };
            auto phi_v = [&](C x) { return x * W(o, x) / (x + W(o, x) * R(x)); };
            const std::vector<double> hz = Reference(phi_z, 1, 1, wp, 20), hv = Reference(phi_v, 0, 1, wp, 20);
            const TransientResult& r = st.results[c];
            const double DT = ReferenceStep(wp, 20);
            for (int i = 0; i < 20; ++i) {
                EXPECT_NEAR(r.SetpointResponse[i].value(), hz[i], 1e-8) << c << " point " << i + 1;
                EXPECT_NEAR(r.DisturbanceResponse[i].value(), hv[i], 1e-8) << c << " point " << i + 1;
                EXPECT_NEAR(r.TimeAxis[i].value(), i * DT, 1e-9) << c << " point " << i + 1;
            }
            EXPECT_FALSE(r.setpoint_unbounded || r.disturbance_unbounded);
        }
    }
}

// A controller that takes no part keeps its arrays; the flags of a
// response without a final value go with its arrays.
TEST(Runs, ArraysOfControllersLeftOutAndUnboundedResponses) {
    TransGr st = FreshState();
    st.PI_D_enabled = true;
    RunAll(st);
    const Points pid_before = st.results[kPID].SetpointResponse;
    const Points pi_d = st.results[kPI_D].SetpointResponse;
    EXPECT_NE(pi_d[5], Real());
    EXPECT_EQ(st.results[kI_PD].SetpointResponse[5], Real()) << "never run: zeros";
    st.PI_D_enabled = false;
    st.settings[kPID].K0 = 0, st.settings[kPID].K1 = 0;  // D alone
    st.object.a = {}, st.object.a[1] = 1;                 // on an integrator
    RunAll(st);
    EXPECT_EQ(st.results[kPI_D].SetpointResponse, pi_d);
    EXPECT_NE(st.results[kPID].SetpointResponse, pid_before);
    EXPECT_FALSE(st.results[kPID].setpoint_unbounded);
    EXPECT_TRUE(st.results[kPID].disturbance_unbounded);
    // P on 0.1/(s - 0.3) with K1 = 3: a closed-loop pole at s = 0, typed in
    // decimals that cancel only to their rounding.  Both responses run away.
    st.settings[kPID].K1 = 3, st.settings[kPID].K2 = 0;
    st.object.a = {}, st.object.a[0] = -0.3, st.object.a[1] = 1;
    st.object.b = {}, st.object.b[0] = 0.1;
    st.object.TAU = 0;
    RunAll(st);
    EXPECT_TRUE(st.results[kPID].setpoint_unbounded) << st.results[kPID].SetpointResponse[5].value();
    EXPECT_TRUE(st.results[kPID].disturbance_unbounded);
}

// 1.5e^(-0.5s)/(s^2 + 2.5s + 1): the default I-PD runs away, a gentle PID
// settles.  Each controller of a run carries its own verdict into the table
// line and its report; one that took no part keeps its last.
TEST(Runs, EachControllerOfARunIsJudged) {
    TransGr st = StateWith({{1, 2.5, 1}, {1}, 1.5, 0.5});
    st.settings[kPID] = {2.8, 0.5, 0.5, 0};
    st.I_PD_enabled = true;
    RunAll(st);
    EXPECT_FALSE(st.results[kPID].unstable);
    EXPECT_TRUE(st.results[kI_PD].unstable);
    EXPECT_FALSE(st.results[kPI_D].unstable) << "no part in the run";
    EXPECT_EQ(to_utf8(UnstableColumnsLine(st, kI_PD)), " Система с И-ПД-регулятором неустойчива");
    EXPECT_EQ(UnstableColumnsLine(st, kPI_D), "");
    const std::string title = "          В СИСТЕМЕ С И-ПД-РЕГУЛЯТОРОМ\n";
    const std::string report = to_utf8(ReportText(st, kI_PD));
    EXPECT_NE(report.find(title + to_utf8(kReportUnstable) + "\n\n"), std::string::npos) << report;
    EXPECT_EQ(to_utf8(ReportText(st, kPID)).find(to_utf8(kReportUnstable)), std::string::npos);
    // The PID's defaults run away on this object too.
    st.settings[kPID] = DefaultSettings(kPID);
    RunAll(st);
    EXPECT_TRUE(st.results[kPID].unstable);
    EXPECT_EQ(to_utf8(UnstableColumnsLine(st, kI_PD)), " Системы с ПИД- и И-ПД-регуляторами неустойчивы");
    EXPECT_EQ(to_utf8(UnstableColumnsLine(st, kPI_D)), " Система с ПИД-регулятором неустойчива");
    // The default object settles under all three.
    st = FreshState();
    st.PI_D_enabled = st.I_PD_enabled = true;
    RunAll(st);
    for (Controller c : {kPID, kPI_D, kI_PD}) EXPECT_FALSE(st.results[c].unstable) << c;
    // No controller at all: the object alone, an integrator is no verdict,
    // a pole on the right is.
    st.settings[kPID] = {2.8, 0, 0, 0};
    st.object.a = {}, st.object.a[1] = 1;
    EXPECT_FALSE(LoopUnstable(st, kPID));
    st.object.a[0] = -1;
    EXPECT_TRUE(LoopUnstable(st, kPID));
}

// A full last page has no row for the line: it shares the prompt's, within
// the 77 columns of the table's window.
TEST(Report, SharedPromptRowKeepsWithinTheWindow) {
    TransGr st = FreshState();
    st.results[kPID].unstable = true;
    const std::string one = SharedPromptRow(UnstableColumnsLine(st, kPI_D));
    EXPECT_EQ(to_utf8(one), " Система с ПИД-регулятором неустойчива  Для продолжения нажмите <Enter>");
    st.results[kPI_D].unstable = true;
    const std::string both = SharedPromptRow(UnstableColumnsLine(st, kPI_D));
    EXPECT_LE(both.size(), 77u);
    EXPECT_EQ(to_utf8(both), " Системы с ПИД- и ПИ-Д-регуляторами неустойчивы  <Enter>");
}

// A verdict that could not be made is said where the unstable one would be:
// under the table (the unstable one first) and under the report's title.
TEST(Report, UndecidedVerdictSaid) {
    TransGr st = FreshState();
    st.results[kPI_D].undecided = true;
    EXPECT_EQ(to_utf8(UnstableColumnsLine(st, kPI_D)), " Устойчивость системы с ПИ-Д-регулятором не определена");
    EXPECT_EQ(UnstableColumnsLine(st, kI_PD), "");
    st.results[kPID].undecided = true;
    EXPECT_EQ(to_utf8(UnstableColumnsLine(st, kPI_D)),
              " Устойчивость систем с ПИД- и ПИ-Д-регуляторами не определена");
    EXPECT_LE(SharedPromptRow(UnstableColumnsLine(st, kPI_D)).size(), 77u);
    st.results[kPI_D].unstable = true;
    EXPECT_EQ(to_utf8(UnstableColumnsLine(st, kPI_D)), " Система с ПИ-Д-регулятором неустойчива");
    const std::string report = ReportText(st, kPID);
    EXPECT_NE(report.find(std::string(kReportUndecided) + "\n"), std::string::npos);
    EXPECT_EQ(report.find(std::string(kReportUnstable)), std::string::npos);
}

// Every run is made once, its progress told in order; a calculation that a
// later run refuses keeps the arrays of the last one that was made.
TEST(Runs, MadeOnceAndKeptOnlyWhole) {
    struct Counting final : RunsOutput {
        std::vector<int> counters;
        int lines = 0, next = 0;
        void Line(std::string_view) override { ++lines; }
        void Counter(int point) override { counters.push_back(point); }
        void NextRun() override { ++next; }
    };
    TransGr st = FreshState();
    st.PI_D_enabled = st.I_PD_enabled = true;
    PrepareRun(st);
    Counting c;
    ASSERT_TRUE(MakeRuns(st, c).ok());
    EXPECT_EQ(c.lines, 2 * 5);
    EXPECT_EQ(c.next, 4);
    ASSERT_EQ(c.counters.size(), 5u * 20);
    for (std::size_t i = 0; i < c.counters.size(); ++i) EXPECT_EQ(c.counters[i], int(i % 20) + 1);
    const auto before = st.results;
    st.settings[kI_PD].WorkingFrequency = 7;
    st.object.a = {}, st.object.a[0] = 1, st.object.a[2] = 1, st.object.N = 2;  // 1/(1 + s^2)
    st.settings[kPID].WorkingFrequency = 2.5;
    st.settings[kPI_D].WorkingFrequency = 2.5;
    PrepareRun(st);
    Counting refused;
    EXPECT_EQ(to_utf8(MakeRuns(st, refused).line), "fр И-ПД-регулятора: гармоника w=1 попадает на полюс - измените fр");
    for (Controller k : {kPID, kPI_D, kI_PD}) {
        EXPECT_EQ(st.results[k].SetpointResponse, before[k].SetpointResponse) << k;
        EXPECT_EQ(st.results[k].DisturbanceResponse, before[k].DisturbanceResponse) << k;
        EXPECT_EQ(st.results[k].TimeAxis, before[k].TimeAxis) << k;
    }
}

TEST(Runs, RefusedBeforeAnythingIsComputed) {
    const struct {
        const char* what;
        void (*change)(TransGr&);
        const char* line;  // nullptr: the run goes
    } cases[] = {
        {"defaults", [](TransGr&) {}, nullptr},
        {"nt 0", [](TransGr& s) { s.params.nt = 0; }, "Число точек nt должно быть от 1 до 100"},
        {"nt 101", [](TransGr& s) { s.params.nt = 101; }, "Число точек nt должно быть от 1 до 100"},
        {"nt 100", [](TransGr& s) { s.params.nt = 100; }, nullptr},
        {"PID wp 0", [](TransGr& s) { s.settings[kPID].WorkingFrequency = 0; },
         "Рабочая частота fр ПИД-регулятора должна быть больше нуля"},
        {"PI-D wp -1, not marked", [](TransGr& s) { s.settings[kPI_D].WorkingFrequency = -1; }, nullptr},
        {"PI-D wp -1, marked",
         [](TransGr& s) {
             s.settings[kPI_D].WorkingFrequency = -1;
             s.PI_D_enabled = true;
         },
         "Рабочая частота fр ПИ-Д-регулятора должна быть больше нуля"},
        // No harmonic helps a loop whose object has no denominator.
        {"denominator all zero", [](TransGr& s) { s.object.a[0] = 0, s.object.a[1] = 0; },
         "Полином знаменателя объекта равен нулю - задайте a0..an"},
        {"I-PD on a pole",
         [](TransGr& s) {
             s.object.a = {}, s.object.a[0] = 1, s.object.a[2] = 1, s.object.N = 2;  // 1/(1 + s^2)
             s.object.TAU = 0;
             s.settings[kPID].WorkingFrequency = 2.5;
             s.settings[kI_PD].WorkingFrequency = 7;
             s.I_PD_enabled = true;
         },
         "fр И-ПД-регулятора: гармоника w=1 попадает на полюс - измените fр"},
    };
    for (const auto& c : cases) {
        TransGr st = FreshState();
        c.change(st);
        PrepareRun(st);
        QuietRuns quiet;
        const auto refused = MakeRuns(st, quiet);
        if (!c.line) {
            EXPECT_TRUE(refused.ok()) << c.what << ": " << to_utf8(refused.line);
        } else {
            ASSERT_EQ(refused.kind, RunFailure::kRefused) << c.what;
            EXPECT_EQ(to_utf8(refused.line), c.line) << c.what;
        }
    }
}

}  // namespace
