// osc_main in a real window under Xvfb (keys typed with xdotool) shows what
// its headless run of the same keys dumps, pixel for pixel.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <thread>

#include "platform/screen/tests/support/program_run.h"
#include "platform/screen/tests/support/xserver.h"

namespace {

using namespace std::chrono_literals;
using namespace looplab::screen::testing;
namespace fs = std::filesystem;

// Three tests drive the real program from the keyboard, each in its own temporary directory where
// the exchange file appears. The first walks one key script through a headless run and a window
// and compares the screens. The other two take a single headless dump of the start menu, wait
// until the window shows the same picture, and only then type. They go on to end the program from
// outside, so the order is always menu, results, exchange file present, then the close or loss.
constexpr const char* kTitle = "osc_main";

TEST(OscWindow, LooksLikeTheHeadlessDumps) {
    if (!fs::exists(bin("osc_f1"))) GTEST_SKIP() << "osc_f1 is not built";
    TempDir dir;
    // Both runs work in dir: the exchange file goes there.
    expect_window_like_headless(dir, {.program = kTitle,
                                      .screens = {{{}, "start", "main menu"},
                                                  {{"Return"}, "wob", "object form"},
                                                  {{"Escape", "Down", "Down", "Down", "Down", "Return"}, "graph",
                                                   "results graph"},
                                                  {{"Return"}, "back", "main menu after the results"}},
                                      .end = {"Down", "Down", "Return"}});
    // A fatal failure or a skip inside the helper returns only from the helper, so it is checked
    // here before the file is judged.
    if (IsSkipped() || HasFatalFailure()) return;
    EXPECT_FALSE(fs::exists(dir.path() / "d_#@$.dat")) << "deleted at the end";
}

// The exchange file goes when the window is closed and when the display is
// lost (the X server gone), both ending the program with status 130.
TEST(OscWindow, ClosedOrLostWindowDeletesTheExchangeFile) {
    if (!fs::exists(bin("osc_f1"))) GTEST_SKIP() << "osc_f1 is not built";
    if (const std::string missing = missing_x_tools(); !missing.empty()) GTEST_SKIP() << missing;
    TempDir dir;
    const StartOptions in_dir{.keep_fd = -1, .cwd = dir.str(), .out_path = ""};
    std::map<std::string, Frame> dumps;
    // The dump is the picture the window must reach before keys are sent; keys typed earlier could
    // arrive before the program reads them.
    ASSERT_NO_FATAL_FAILURE(headless_dumps(dir, kTitle, "@dump start\n", dir.str(), 3, {"start"}, dumps));
    const Frame& menu = dumps["start"];

    const fs::path exchange = dir.path() / "d_#@$.dat";
    for (const bool lost : {false, true}) {
        SCOPED_TRACE(lost ? "display lost" : "window closed");
        // Held in an optional so that reset() can take the server away in mid-run; every pass
        // starts a new one.
        std::optional<XServer> x;
        x.emplace(dir.str());
        ASSERT_TRUE(x->ok()) << "Xvfb did not start: " << x->log();
        const std::string err = dir.str() + "/window.err";
        Child win = start(bin(kTitle), {}, window_env(x->name(), "1"), err, in_dir);
        ASSERT_EQ(x->wait_for_picture(kTitle, menu), "same") << read_file(err);
        ASSERT_EQ(x->keys(kTitle, {"Down", "Down", "Down", "Down", "Return"}, 40), "");
        // The results are shown once the core's table is in the file.
        for (int i = 0; i < 150 && !fs::exists(exchange); ++i) std::this_thread::sleep_for(100ms);
        // Without this the later check that the file is gone would also pass if it had never been
        // written.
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
            // Both endings give status 130, so only the message tells a lost display from a closed
            // window.
            EXPECT_NE(read_file(err).find("display was lost"), std::string::npos) << read_file(err);
        }
    }
}

// A signal to a window waiting for a key (the main menu, or the results on
// the screen) ends the run at once, the exchange file removed, with 128 +
// the signal.
TEST(OscWindow, ASignalEndsAWindowWaitingForAKey) {
    if (!fs::exists(bin("osc_f1"))) GTEST_SKIP() << "osc_f1 is not built";
    if (const std::string missing = missing_x_tools(); !missing.empty()) GTEST_SKIP() << missing;
    TempDir dir;
    const StartOptions in_dir{.keep_fd = -1, .cwd = dir.str(), .out_path = ""};
    std::map<std::string, Frame> dumps;
    ASSERT_NO_FATAL_FAILURE(headless_dumps(dir, kTitle, "@dump start\n", dir.str(), 3, {"start"}, dumps));
    const fs::path exchange = dir.path() / "d_#@$.dat";
    XServer x(dir.str());
    ASSERT_TRUE(x.ok()) << "Xvfb did not start: " << x.log();
    const struct {
        const char* stage;
        bool results;
        int sig;
    } cases[] = {{"main menu", false, SIGTERM}, {"results", true, SIGTERM}, {"results", true, SIGHUP}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stage) + ", signal " + std::to_string(c.sig));
        const std::string err = dir.str() + "/window.err";
        Child win = start(bin(kTitle), {}, window_env(x.name(), "1"), err, in_dir);
        ASSERT_EQ(x.wait_for_picture(kTitle, dumps["start"]), "same") << read_file(err);
        if (c.results) {
            ASSERT_EQ(x.keys(kTitle, {"Down", "Down", "Down", "Down", "Return"}, 40), "");
            for (int i = 0; i < 150 && !fs::exists(exchange); ++i) std::this_thread::sleep_for(100ms);
            ASSERT_TRUE(fs::exists(exchange));
        }
        std::this_thread::sleep_for(500ms);
        const auto sent = std::chrono::steady_clock::now();
        ASSERT_EQ(kill(win.pid(), c.sig), 0);
        EXPECT_EQ(wait_for(win, 10s), 128 + c.sig) << read_file(err);
        // The window looks four times a second; room for a loaded machine.
        EXPECT_LT(std::chrono::steady_clock::now() - sent, 3s);
        EXPECT_FALSE(fs::exists(exchange));
    }
}

// A printer command that never ends does not keep a closed window: the
// program ends at once with 130, and the command goes with it.
TEST(OscWindow, AWindowClosedWhileThePrinterWaitsEndsAtOnce) {
    if (!fs::exists(bin("osc_f1"))) GTEST_SKIP() << "osc_f1 is not built";
    if (const std::string missing = missing_x_tools(); !missing.empty()) GTEST_SKIP() << missing;
    TempDir dir;
    const StartOptions in_dir{.keep_fd = -1, .cwd = dir.str(), .out_path = ""};
    std::map<std::string, Frame> dumps;
    ASSERT_NO_FATAL_FAILURE(headless_dumps(dir, kTitle, "@dump start\n", dir.str(), 3, {"start"}, dumps));
    const fs::path printer = dir.path() / "stuck";
    // The number is written under another name and then moved, so the test never reads a
    // half-written file. exec keeps the shell's process number, which makes it that of the
    // sleeping command.
    std::ofstream(printer) << "#!/bin/sh\necho $$ > printer.pid.new\nmv printer.pid.new printer.pid\n"
                              "exec sleep 100000\n";
    // A newly created stream file has no execute permission, and the script has to be run.
    fs::permissions(printer, fs::perms::owner_all);
    XServer x(dir.str());
    ASSERT_TRUE(x.ok()) << "Xvfb did not start: " << x.log();
    const std::string err = dir.str() + "/window.err";
    Env env = window_env(x.name(), "1");
    env["LOOPLAB_PRINTER"] = "|" + printer.string();
    Child win = start(bin(kTitle), {}, env, err, in_dir);
    ASSERT_EQ(x.wait_for_picture(kTitle, dumps["start"]), "same") << read_file(err);
    ASSERT_EQ(x.keys(kTitle, {"Down", "Down", "Down", "Down", "Return"}, 40), "");
    for (int i = 0; i < 150 && !fs::exists(dir.path() / "d_#@$.dat"); ++i) std::this_thread::sleep_for(100ms);
    std::this_thread::sleep_for(500ms);
    ASSERT_EQ(x.keys(kTitle, {"Right", "Right", "Return"}, 40), "");
    const fs::path pid_file = dir.path() / "printer.pid";
    for (int i = 0; i < 100 && !fs::exists(pid_file); ++i) std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(fs::exists(pid_file)) << read_file(err);
    const pid_t command = std::stoi(read_file(pid_file.string()));
    std::this_thread::sleep_for(300ms);
    const auto closed = std::chrono::steady_clock::now();
    ASSERT_TRUE(x.close_window(kTitle));
    // The wait is longer than the limit below: an end after 4 s passes here but fails the 3 s
    // check.
    EXPECT_EQ(wait_for(win, 5s), 130) << read_file(err);
    EXPECT_LT(std::chrono::steady_clock::now() - closed, 3s) << "not the printer's 10 s";
    // Signal 0 delivers nothing and only asks whether the process exists. An ended but unreaped
    // process still counts as existing, so the command must be reaped as well as stopped.
    EXPECT_NE(kill(command, 0), 0) << "the printer command went with the program";
    EXPECT_FALSE(fs::exists(dir.path() / "d_#@$.dat"));
}

}  // namespace
