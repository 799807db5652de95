// The frequency programs in a real window under Xvfb (keys typed with
// xdotool) show what their headless runs of the same keys dump, pixel for
// pixel: the input screen, the graph, the table and the work menu.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/screen/tests/support/program_run.h"

namespace {

using namespace looplab::screen::testing;
namespace fs = std::filesystem;

void LooksLikeTheHeadlessDumps(const std::string& program, const std::vector<std::string>& to_graph) {
    if (!fs::exists(bin(program.c_str()))) GTEST_SKIP() << program << " is not built";
    TempDir dir;
    expect_window_like_headless(dir, {.program = program,
                                      .screens = {{{}, "start", "input screen"},
                                                  {to_graph, "graph", "graph"},
                                                  {{"Return"}, "table", "table"},
                                                  {{"Return"}, "work", "work menu"}},
                                      .end = {"Escape"}});
}

TEST(AfcWindow, AfcMLooksLikeItsHeadlessDumps) {
    LooksLikeTheHeadlessDumps("afc_m", {"Down", "Down", "Down", "Return", "Return"});
}

TEST(AfcWindow, AfcALooksLikeItsHeadlessDumps) {
    LooksLikeTheHeadlessDumps("afc_a", {"Down", "Down", "Down", "Return"});
}

}  // namespace
