// trans_gr in a real window under Xvfb (keys typed with xdotool) shows what
// its headless run of the same keys dumps, pixel for pixel.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/screen/tests/support/program_run.h"

namespace {

using namespace looplab::screen::testing;
namespace fs = std::filesystem;

TEST(TransGrWindow, LooksLikeTheHeadlessDumps) {
    TempDir dir;
    fs::create_directories(dir.path() / "headless");
    fs::create_directories(dir.path() / "window");
    expect_window_like_headless(
        dir, {.program = "trans_gr",
              .screens = {{{}, "start", "work-order menu"},
                          {{"Down", "Return"}, "pid", "PID settings"},
                          {{"Escape", "Down", "Down", "Down", "Down", "Return"}, "graph_z", "setpoint graph"},
                          {{"Right", "Return"}, "graph_v", "disturbance graph"},
                          {{"Return"}, "table", "table"},
                          {{"Return", "Return"}, "results", "results menu"}},
              .end = {"Escape"},
              .headless_cwd = dir.str() + "/headless",
              .window_cwd = dir.str() + "/window"});
    if (IsSkipped() || HasFatalFailure()) return;
    // Both runs wrote the same settings file on leaving the PID screen, and
    // the same picture of the graph on "ДА".
    EXPECT_EQ(read_file(dir.str() + "/window/PID.dat"), read_file(dir.str() + "/headless/PID.dat"));
    const std::string saved = read_file(dir.str() + "/headless/trans_gr-Hz-1.png");
    EXPECT_FALSE(saved.empty());
    EXPECT_EQ(read_file(dir.str() + "/window/trans_gr-Hz-1.png"), saved);
}

}  // namespace
