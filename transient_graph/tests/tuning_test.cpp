// One step of tuning on the graph: the stepped value, and the runs made
// again with it.
#include <gtest/gtest.h>

#include "transient_graph/tuning.h"

namespace {

namespace tg = looplab::transient_graph;
using looplab::real::Real;

// Each row steps one setting by a signed fraction and compares exactly, so the rounding of the
// result is checked along with the product.
TEST(Tuning, AStepOfTheChosenSetting) {
    // The order is working frequency, K0, K1, K2; K1 up a tenth is 2.33 * 1.1 = 2.563.
    const tg::ControllerSettings pid{2.8, 3.35, 2.33, 0.25};
    // A zero gain has no size of its own to scale, so K0 moves by a share of K1: 0.1 * 2.33 =
    // 0.233.
    const tg::ControllerSettings no_k0{2.8, 0, 2.33, -0.5};
    const tg::ControllerSettings none{2.8, 0, 0, 0};
    struct Case {
        const char* what;
        tg::ControllerSettings s;
        tg::Setting which;
        double fraction;
        double expected;
    } cases[] = {
        {"K1 up 10 %", pid, tg::Setting::kK1, 0.1, 2.563},
        {"K1 down 10 %", pid, tg::Setting::kK1, -0.1, 2.097},
        {"K2 up 1 %, to the form's 5 decimals", pid, tg::Setting::kK2, 0.01, 0.2525},
        {"fр up 10 %", pid, tg::Setting::kFrequency, 0.1, 3.08},
        {"a negative gain down 10 %", no_k0, tg::Setting::kK2, -0.1, -0.55},
        {"a gain at 0 by a tenth of the largest", no_k0, tg::Setting::kK0, 0.1, 0.233},
        {"... down by a hundredth", no_k0, tg::Setting::kK0, -0.01, -0.0233},
        {"all gains 0: steps of 1", none, tg::Setting::kK1, 0.1, 0.1},
        {"a small value keeps six digits", tg::ControllerSettings{2.8, 0.00123456, 1, 1}, tg::Setting::kK0, 0.01,
         0.00124691},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tg::SteppedValue(c.s, c.which, c.fraction), Real(c.expected)) << c.what;
}

TEST(Tuning, AStepMakesEveryRunAgainAndKeepsTheCurveBefore) {
    tg::TransGr st = tg::FreshState();
    st.object = tg::DefaultObject();
    st.PI_D_enabled = true;
    tg::PrepareRun(st);
    struct Quiet final : tg::RunsOutput {
        void Line(std::string_view) override {}
        void Counter(int) override {}
        void NextRun() override {}
    } quiet;
    ASSERT_TRUE(tg::MakeRuns(st, quiet).ok());
    // A copy, since the step overwrites these results in place.
    const tg::TransientResult before = st.results[tg::kPI_D];
    tg::GraphTuning t;
    // The index counts the drawn controllers, so 1 means PI_D only because it was enabled above.
    t.chosen = 1, t.setting = tg::Setting::kK1;
    tg::TuningStep(st, t, 0.1);
    EXPECT_EQ(st.settings[tg::kPI_D].K1, Real(3.25772));
    EXPECT_TRUE(t.has_previous && t.previous_controller == tg::kPI_D && t.changed[tg::kPI_D]);
    EXPECT_EQ(t.previous.SetpointResponse, before.SetpointResponse);
    // Guards against a step that changes the setting but leaves the old curve in place.
    EXPECT_NE(st.results[tg::kPI_D].SetpointResponse, before.SetpointResponse);
    // The same as the runs made afresh with the value.
    tg::TransGr typed = tg::FreshState();
    typed.object = tg::DefaultObject();
    typed.PI_D_enabled = true;
    // The stepped gain is rounded to a short decimal, so typing that decimal gives the same Real
    // and the curves can be compared for exact equality.
    typed.settings[tg::kPI_D].K1 = Real(3.25772);
    tg::PrepareRun(typed);
    ASSERT_TRUE(tg::MakeRuns(typed, quiet).ok());
    EXPECT_EQ(st.results[tg::kPI_D].SetpointResponse, typed.results[tg::kPI_D].SetpointResponse);
    EXPECT_EQ(st.results[tg::kPI_D].DisturbanceResponse, typed.results[tg::kPI_D].DisturbanceResponse);
    // A step whose runs cannot be made (no points to compute) is taken back.
    st.params.nt = 0;
    tg::TuningStep(st, t, -0.1);
    EXPECT_TRUE(t.refused);
    // Had the refused step stayed, K1 would be near 3.25772 * 0.9 = 2.93195.
    EXPECT_EQ(st.settings[tg::kPI_D].K1, Real(3.25772));
}

}  // namespace
