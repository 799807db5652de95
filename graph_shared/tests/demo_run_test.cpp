// The demo program run as a user runs it: headless with a key script (its
// text-screen dumps compared with the reviewed ones, pixels of its graph
// dumps checked), and in a real window under Xvfb with the same keys typed
// by xdotool, whose pictures must be the headless dumps.
#include <gtest/gtest.h>

#include <string>

#include "platform/screen/tests/support/screen_fixture.h"
#include "platform/screen/tests/support/xserver.h"
#include "platform/screen/tests/support/status_check.h"

namespace looplab::graph_shared {
namespace {

using namespace std::chrono_literals;
using namespace looplab::screen::testing;
using looplab::screen::detail::read_png;

// Ends with a slash because file names are appended to it directly.
const std::string kData = std::string(LOOPLAB_SOURCE_DIR) + "/graph_shared/tests/data/";
// Serves both as the program name passed to bin() and as the title the window is searched by, so
// the two must stay equal.
constexpr const char* kTitle = "graph_shared_demo";

uint32_t Rgb(int r, int g, int b) { return uint32_t(r << 16 | g << 8 | b); }
// Pixels are stored row by row, so (135, 400) in a frame 640 wide is element 400 * 640 + 135 =
// 256135. Nothing checks the range here; callers compare the frame's size first.
uint32_t At(const Frame& f, int x, int y) { return f.pixels[std::size_t(y) * std::size_t(f.width) + std::size_t(x)]; }

// Each test gets its own folder and its own complete headless run, so no test depends on the dumps
// of another.
class DemoRun : public ::testing::Test {
protected:
    TempDir dir;
    std::string dump;

    void SetUp() override {
        dump = dir.str() + "/dump";
        Child child = start(bin(kTitle), {}, headless_env(kData + "demo.keys", dump), dir.str() + "/headless.err");
        // The dumps are read only after the program has ended. A fatal failure here makes gtest
        // skip the test body, so missing dumps are not reported a second time.
        ASSERT_EQ(wait_for(child, 20s), 0) << read_file(dir.str() + "/headless.err");
    }
    Frame Png(const std::string& name) {
        Frame f;
        // Not fatal, because gtest's fatal assertions need a function returning void. After a
        // failed read the test goes on with whatever is in the frame.
        EXPECT_TRUE(looplab::testing::succeeded(read_png(dump + "/" + name + ".png", f)));
        return f;
    }
};

TEST_F(DemoRun, TextScreensAreTheReviewedOnes) {
    for (const char* name : {"menu", "form", "form_edited"})
        for (const char* ext : {".txt", ".attr"})
            EXPECT_EQ(read_file(dump + "/" + name + ext), read_file(kData + name + ext))
                << name << ext;
}

TEST_F(DemoRun, GraphScreens) {
    const uint32_t grey = Rgb(0xAA, 0xAA, 0xAA), dark = Rgb(0x55, 0x55, 0x55);
    const uint32_t red = Rgb(0xAA, 0, 0), yellow = Rgb(0xFF, 0xFF, 0x55), white = Rgb(0xFF, 0xFF, 0xFF);
    struct Case {
        const char* name;
        bool yes;
    } cases[] = {{"graph", false}, {"graph_yes", true}, {"step_graph", false}};
    for (const auto& c : cases) {
        const Frame f = Png(c.name);
        // Fatal, since the fixed coordinates below would index outside the pixels of a smaller
        // frame.
        ASSERT_EQ(f.width, 640) << c.name;
        ASSERT_EQ(f.height, 480) << c.name;
        EXPECT_EQ(At(f, 0, 0), white) << c.name;
        EXPECT_EQ(At(f, 135, 400), white) << c.name;
        EXPECT_EQ(At(f, 155, 400), dark) << c.name;
        EXPECT_EQ(At(f, 60, 400), grey) << c.name;
        // The answer buttons start at x = 30 and x = 70. For graph_yes the red bar is expected at
        // 70, its yellow border one pixel up and left at (69, 249), and the dark outline at 30.
        const int on = c.yes ? 70 : 30, off = c.yes ? 30 : 70;
        EXPECT_EQ(At(f, on, 250), red) << c.name;
        EXPECT_EQ(At(f, on - 1, 249), yellow) << c.name;
        EXPECT_EQ(At(f, off, 250), dark) << c.name;
    }
}

// ---- the same keys in a window ------------------------------------------------

TEST_F(DemoRun, WindowShowsWhatTheHeadlessRunDumped) {
    if (const std::string missing = missing_x_tools(); !missing.empty()) GTEST_SKIP() << missing;
    XServer x(dir.str());
    ASSERT_TRUE(x.ok()) << "Xvfb did not start: " << x.log();
    const std::string err = dir.str() + "/window.err";
    Child demo = start(bin(kTitle), {}, window_env(x.name(), "1"), err);
    ASSERT_NE(x.find_window(kTitle, 15s), 0u) << read_file(err);
    // The steps of demo.keys.
    EXPECT_EQ(x.wait_for_picture(kTitle, Png("menu")), "same") << "menu";
    // Keys are sent only after the wait for the previous picture. A differing picture lets the run
    // go on, but keys that fail to arrive end the test, as every later screen would be the wrong
    // one.
    ASSERT_EQ(x.keys(kTitle, {"Return"}), "");
    EXPECT_EQ(x.wait_for_picture(kTitle, Png("form")), "same") << "form";
    ASSERT_EQ(x.keys(kTitle, {"Down", "2", "Return"}), "");
    EXPECT_EQ(x.wait_for_picture(kTitle, Png("form_edited")), "same") << "form edited";
    ASSERT_EQ(x.keys(kTitle, {"Escape"}), "");
    EXPECT_EQ(x.wait_for_picture(kTitle, Png("graph")), "same") << "graph";
    ASSERT_EQ(x.keys(kTitle, {"Right"}), "");
    EXPECT_EQ(x.wait_for_picture(kTitle, Png("graph_yes")), "same") << "graph, ДА selected";
    ASSERT_EQ(x.keys(kTitle, {"Return", "Down", "Return"}), "");
    EXPECT_EQ(x.wait_for_picture(kTitle, Png("step_graph")), "same") << "step graph";
    ASSERT_EQ(x.keys(kTitle, {"Return", "Escape"}), "");
    // The last keys must make the program end by itself with status 0.
    EXPECT_EQ(wait_for(demo, x.left(10s)), 0) << read_file(err);
}

}  // namespace
}  // namespace looplab::graph_shared
