// The frequency programs in a real window under Xvfb (keys typed with
// xdotool) show what their headless runs of the same keys dump, pixel for
// pixel: the input screen, the graph, the table and the work menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "platform/screen/tests/support/screen_fixture.h"
#include "platform/screen/tests/support/xserver.h"

namespace {

using namespace std::chrono_literals;
using namespace looplab::screen::testing;
namespace fs = std::filesystem;

void LooksLikeTheHeadlessDumps(const std::string& program, const std::vector<std::string>& to_graph) {
    if (!fs::exists(bin(program.c_str()))) GTEST_SKIP() << program << " is not built";
    if (const std::string missing = missing_x_tools(); !missing.empty()) GTEST_SKIP() << missing;
    TempDir dir;
    const StartOptions in_dir{.keep_fd = -1, .cwd = dir.str(), .out_path = ""};

    // The same keys as xdotool names them below.
    std::string keys = "@dump start\n";
    for (const std::string& k : to_graph) keys += (k == "Return" ? "Enter" : k) + " ";
    keys += "\n@dump graph\nEnter\n@dump table\nEnter\n@dump work\nEsc\n";
    std::ofstream(dir.path() / "keys.txt") << keys;
    Child headless = start(bin(program.c_str()), {}, headless_env(dir.str() + "/keys.txt", dir.str() + "/dump"),
                           dir.str() + "/headless.err", in_dir);
    ASSERT_EQ(wait_for(headless, 20s), 0) << read_file(dir.str() + "/headless.err");
    std::map<std::string, Frame> dumps;
    for (const char* name : {"start", "graph", "table", "work"}) {
        std::string err;
        ASSERT_TRUE(looplab::screen::detail::read_png(dir.str() + "/dump/" + name + ".png", dumps[name], &err))
            << err;
    }

    XServer x(dir.str());
    ASSERT_TRUE(x.ok()) << "Xvfb did not start: " << x.log();
    const std::string err = dir.str() + "/window.err";
    Child win = start(bin(program.c_str()), {}, window_env(x.name(), "1"), err, in_dir);
    ASSERT_NE(x.find_window(program, 15s), 0u) << read_file(err);
    ASSERT_EQ(x.wait_for_picture(program, dumps["start"]), "same") << "input screen";
    ASSERT_EQ(x.keys(program, to_graph, 40), "");
    EXPECT_EQ(x.wait_for_picture(program, dumps["graph"]), "same") << "graph";
    ASSERT_EQ(x.keys(program, {"Return"}, 40), "");
    EXPECT_EQ(x.wait_for_picture(program, dumps["table"]), "same") << "table";
    ASSERT_EQ(x.keys(program, {"Return"}, 40), "");
    EXPECT_EQ(x.wait_for_picture(program, dumps["work"]), "same") << "work menu";
    ASSERT_EQ(x.keys(program, {"Escape"}, 40), "");
    EXPECT_EQ(wait_for(win, x.left(10s)), 0) << read_file(err);
}

TEST(AfcWindow, AfcMLooksLikeItsHeadlessDumps) {
    LooksLikeTheHeadlessDumps("afc_m", {"Down", "Down", "Down", "Return", "Return"});
}

TEST(AfcWindow, AfcALooksLikeItsHeadlessDumps) {
    LooksLikeTheHeadlessDumps("afc_a", {"Down", "Down", "Down", "Return"});
}

}  // namespace
