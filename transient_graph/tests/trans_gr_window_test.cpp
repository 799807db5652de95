// trans_gr in a real window under Xvfb (keys typed with xdotool) shows what
// its headless run of the same keys dumps, pixel for pixel.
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

constexpr const char* kTitle = "trans_gr";

TEST(TransGrWindow, LooksLikeTheHeadlessDumps) {
    if (const std::string missing = missing_x_tools(); !missing.empty()) GTEST_SKIP() << missing;
    TempDir dir;
    fs::create_directories(dir.path() / "headless");
    fs::create_directories(dir.path() / "window");
    std::ofstream(dir.path() / "keys.txt")
        << "@dump start\nDown Enter\n@dump pid\nEsc Down*4 Enter\n@dump graph_z\nRight Enter\n@dump graph_v\n"
           "Enter\n@dump table\nEnter\nEnter\n@dump results\nEsc\n";
    Child headless = start(bin(kTitle), {}, headless_env(dir.str() + "/keys.txt", dir.str() + "/dump"),
                           dir.str() + "/headless.err", {.keep_fd = -1, .cwd = dir.str() + "/headless", .out_path = ""});
    ASSERT_EQ(wait_for(headless, 20s), 0) << read_file(dir.str() + "/headless.err");
    std::map<std::string, Frame> dumps;
    for (const char* name : {"start", "pid", "graph_z", "graph_v", "table", "results"}) {
        std::string err;
        ASSERT_TRUE(looplab::screen::detail::read_png(dir.str() + "/dump/" + name + ".png", dumps[name], &err))
            << err;
    }

    XServer x(dir.str());
    ASSERT_TRUE(x.ok()) << "Xvfb did not start: " << x.log();
    const std::string err = dir.str() + "/window.err";
    Child win = start(bin(kTitle), {}, window_env(x.name(), "1"), err,
                      {.keep_fd = -1, .cwd = dir.str() + "/window", .out_path = ""});
    ASSERT_NE(x.find_window(kTitle, 15s), 0u) << read_file(err);
    ASSERT_EQ(x.wait_for_picture(kTitle, dumps["start"]), "same") << "work-order menu";
    ASSERT_EQ(x.keys(kTitle, {"Down", "Return"}, 40), "");
    EXPECT_EQ(x.wait_for_picture(kTitle, dumps["pid"]), "same") << "PID settings";
    ASSERT_EQ(x.keys(kTitle, {"Escape", "Down", "Down", "Down", "Down", "Return"}, 40), "");
    EXPECT_EQ(x.wait_for_picture(kTitle, dumps["graph_z"]), "same") << "setpoint graph";
    ASSERT_EQ(x.keys(kTitle, {"Right", "Return"}, 40), "");
    EXPECT_EQ(x.wait_for_picture(kTitle, dumps["graph_v"]), "same") << "disturbance graph";
    ASSERT_EQ(x.keys(kTitle, {"Return"}, 40), "");
    EXPECT_EQ(x.wait_for_picture(kTitle, dumps["table"]), "same") << "table";
    ASSERT_EQ(x.keys(kTitle, {"Return", "Return"}, 40), "");
    EXPECT_EQ(x.wait_for_picture(kTitle, dumps["results"]), "same") << "results menu";
    ASSERT_EQ(x.keys(kTitle, {"Escape"}, 40), "");
    EXPECT_EQ(wait_for(win, x.left(10s)), 0) << read_file(err);
    // Both runs wrote the same settings file on leaving the PID screen, and
    // the same picture of the graph on "ДА".
    EXPECT_EQ(read_file(dir.str() + "/window/PID.dat"), read_file(dir.str() + "/headless/PID.dat"));
    const std::string saved = read_file(dir.str() + "/headless/trans_gr-Hz-1.png");
    EXPECT_FALSE(saved.empty());
    EXPECT_EQ(read_file(dir.str() + "/window/trans_gr-Hz-1.png"), saved);
}

}  // namespace
