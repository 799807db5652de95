// One step of tuning on trans_gr's graph with all three controllers drawn
// and their exact responses shown: the runs made again (with the stability
// verdicts), the exact responses of the three loops, and both graphs drawn
// anew, as a key on the graph costs it.
#include <benchmark/benchmark.h>

#include "graph_shared/graph.h"
#include "platform/screen/graphics.h"
#include "platform/screen/textscreen.h"
#include "transient_graph/runs.h"
#include "transient_graph/trans_gr.h"

namespace {

namespace tg = looplab::transient_graph;
namespace scr = looplab::screen;

void BM_TuningStep(benchmark::State& state) {
    scr::reset_screen();
    int driver = scr::VGA, mode = scr::VGAHI;
    scr::initgraph(driver, mode, "");
    tg::st = tg::FreshState();
    tg::st.PI_D_enabled = tg::st.I_PD_enabled = true;
    tg::PrepareRun(tg::st);
    struct Quiet final : tg::RunsOutput {
        void Line(std::string_view) override {}
        void Counter(int) override {}
        void NextRun() override {}
    } quiet;
    if (!tg::MakeRuns(tg::st, quiet).ok()) state.SkipWithError("the runs could not be made");
    tg::TuningKey(0, scr::scan::F2);  // the exact responses shown
    bool up = true;
    for (auto _ : state) {
        // Up and Down in turn, so that the loop stays where it was.
        tg::TuningKey(0, up ? scr::scan::Up : scr::scan::Down);
        up = !up;
        for (const bool setpoint : {true, false}) {
            const looplab::graph_shared::GraphScene scene = tg::TuningScene(setpoint);
            looplab::graph_shared::DrawGraph(scene, "t", setpoint ? "Hz(t)" : "Hv(t)");
        }
    }
    scr::closegraph();
}
BENCHMARK(BM_TuningStep)->Unit(benchmark::kMillisecond);

}  // namespace
