// osc_main in a real window under Xvfb (keys typed with xdotool) shows what
// its headless run of the same keys dumps, pixel for pixel.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <thread>

#include "platform/screen/tests/support/screen_fixture.h"
#include "platform/screen/tests/support/xserver.h"

namespace {

using namespace std::chrono_literals;
using namespace looplab::screen::testing;
namespace fs = std::filesystem;

constexpr const char* kTitle = "osc_main";

TEST(OscWindow, LooksLikeTheHeadlessDumps) {
    if (!fs::exists(bin("osc_f1"))) GTEST_SKIP() << "osc_f1 is not built";
    if (const std::string missing = missing_x_tools(); !missing.empty()) GTEST_SKIP() << missing;
    TempDir dir;
    // Both runs work in dir: the exchange file goes there.
    const StartOptions in_dir{.keep_fd = -1, .cwd = dir.str(), .out_path = ""};

    std::ofstream(dir.path() / "keys.txt")
        << "@dump start\nEnter\n@dump wob\nEsc Down*4 Enter\n@dump graph\nEnter\n@dump back\nDown Down Enter\n";
    Child headless = start(bin(kTitle), {}, headless_env(dir.str() + "/keys.txt", dir.str() + "/dump"),
                           dir.str() + "/headless.err", in_dir);
    ASSERT_EQ(wait_for(headless, 20s), 0) << read_file(dir.str() + "/headless.err");
    std::map<std::string, Frame> dumps;
    for (const char* name : {"start", "wob", "graph", "back"}) {
        std::string err;
        ASSERT_TRUE(looplab::screen::detail::read_png(dir.str() + "/dump/" + name + ".png", dumps[name], &err))
            << err;
    }

    XServer x(dir.str());
    ASSERT_TRUE(x.ok()) << "Xvfb did not start: " << x.log();
    const std::string err = dir.str() + "/window.err";
    Child win = start(bin(kTitle), {}, window_env(x.name(), "1"), err, in_dir);
    ASSERT_NE(x.find_window(kTitle, 15s), 0u) << read_file(err);
    // Keys only once the program shows its menu.
    ASSERT_EQ(x.wait_for_picture(kTitle, dumps["start"]), "same") << "main menu";
    ASSERT_EQ(x.keys(kTitle, {"Return"}, 40), "");
    EXPECT_EQ(x.wait_for_picture(kTitle, dumps["wob"]), "same") << "object form";
    ASSERT_EQ(x.keys(kTitle, {"Escape", "Down", "Down", "Down", "Down", "Return"}, 40), "");
    EXPECT_EQ(x.wait_for_picture(kTitle, dumps["graph"]), "same") << "results graph";
    ASSERT_EQ(x.keys(kTitle, {"Return"}, 40), "");
    EXPECT_EQ(x.wait_for_picture(kTitle, dumps["back"]), "same") << "main menu after the results";
    ASSERT_EQ(x.keys(kTitle, {"Down", "Down", "Return"}, 40), "");
    EXPECT_EQ(wait_for(win, x.left(10s)), 0) << read_file(err);
    EXPECT_FALSE(fs::exists(dir.path() / "d_#@$.dat")) << "deleted at the end";
}

// The exchange file goes when the window is closed and when the display is
// lost (the X server gone), both ending the program with status 130.
TEST(OscWindow, ClosedOrLostWindowDeletesTheExchangeFile) {
    if (!fs::exists(bin("osc_f1"))) GTEST_SKIP() << "osc_f1 is not built";
    if (const std::string missing = missing_x_tools(); !missing.empty()) GTEST_SKIP() << missing;
    TempDir dir;
    const StartOptions in_dir{.keep_fd = -1, .cwd = dir.str(), .out_path = ""};
    std::ofstream(dir.path() / "keys.txt") << "@dump start\n";
    Child headless = start(bin(kTitle), {}, headless_env(dir.str() + "/keys.txt", dir.str() + "/dump"),
                           dir.str() + "/headless.err", in_dir);
    ASSERT_EQ(wait_for(headless, 20s), 3) << read_file(dir.str() + "/headless.err");
    Frame menu;
    std::string png_error;
    ASSERT_TRUE(looplab::screen::detail::read_png(dir.str() + "/dump/start.png", menu, &png_error)) << png_error;

    const fs::path exchange = dir.path() / "d_#@$.dat";
    for (const bool lost : {false, true}) {
        SCOPED_TRACE(lost ? "display lost" : "window closed");
        std::optional<XServer> x;
        x.emplace(dir.str());
        ASSERT_TRUE(x->ok()) << "Xvfb did not start: " << x->log();
        const std::string err = dir.str() + "/window.err";
        Child win = start(bin(kTitle), {}, window_env(x->name(), "1"), err, in_dir);
        ASSERT_EQ(x->wait_for_picture(kTitle, menu), "same") << read_file(err);
        ASSERT_EQ(x->keys(kTitle, {"Down", "Down", "Down", "Down", "Return"}, 40), "");
        // The results are shown once the core's table is in the file.
        for (int i = 0; i < 150 && !fs::exists(exchange); ++i) std::this_thread::sleep_for(100ms);
        ASSERT_TRUE(fs::exists(exchange));
        std::this_thread::sleep_for(500ms);
        if (lost) {
            x.reset();
        } else {
            ASSERT_TRUE(x->close_window(kTitle));
        }
        EXPECT_EQ(wait_for(win, 10s), 130) << read_file(err);
        EXPECT_FALSE(fs::exists(exchange));
        if (lost) {
            EXPECT_NE(read_file(err).find("display was lost"), std::string::npos) << read_file(err);
        }
    }
}

}  // namespace
