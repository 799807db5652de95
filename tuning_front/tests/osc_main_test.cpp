// osc_main as a user runs it: the real program, headless, with key scripts
// and the dumps it leaves.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "graph_shared/tests/support/help_check.h"
#include "platform/screen/tests/support/program_run.h"
#include "tuning_front/osc_graf_screens.h"

namespace fs = std::filesystem;
using namespace looplab::screen::testing;
using namespace std::chrono_literals;

namespace {

class OscMain : public ProgramRun {
protected:
    OscMain() : ProgramRun("osc_main") {}

    bool exchange_file() { return fs::exists(dir_ / "d_#@$.dat"); }

    // The highlighted main-menu item in a dump, -1 when none or several.
    static int main_item(const Picture& p) {
        int found = -1;
        for (int k = 0; k < 6; ++k)
            if (p.color(412, 97 + 15 * k) == 8) found = found == -1 ? k : -2;
        return found < 0 ? -1 : found;
    }
};

// F1 on every screen: over it, what the screen does and the keys its loop
// reads, from the screens' tables; the next key gives the screen back as it
// was.
TEST_F(OscMain, HelpOnEveryScreen) {
    namespace gs = looplab::graph_shared;
    namespace sc = looplab::osc::screens;
    const gs::help_test::HelpCase cases[] = {
        {"main menu", "", &sc::kMainMenuHelp, sc::kMenuKeys},
        {"object form", "Enter\n", &sc::kObjectHelp, sc::kFormKeys},
        {"a field of the object", "Enter Enter\n", &sc::kObjectHelp, sc::kFieldKeys},
        {"controller", "Down Enter\n", &sc::kControllerHelp, sc::kFormKeys},
        {"criterion", "Down*2 Enter\n", &sc::kCriterionHelp, sc::kFormKeys},
        {"parameters", "Down*3 Enter\n", &sc::kParametersHelp, sc::kFormKeys},
        {"results", "Down*4 Enter\n", &sc::kResultsHelp, sc::kResultsKeys},
        {"results with the table shown", "Down*4 Enter Right Enter\n", &sc::kResultsTableHelp, sc::kResultsKeys},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(run(gs::help_test::HelpScript(c)), 3) << err();
        gs::help_test::ExpectHelpShownAndGone(dir_ / "dumps", gs::help_test::ExpectedHelp(sc::kProgramHelp, c),
                                              looplab::screen::VGAMED);
    }
}

}  // namespace

TEST_F(OscMain, MenuWrapsAndTakesHAndPAsUpAndDown) {
    ASSERT_EQ(run("@dump start\nUp\n@dump up\nDown\n@dump down\n\"P\"\n@dump p\n\"H\"\n@dump h\n"
                  "\"x\" Left\n@dump ignored\nUp Enter\n"),
              0)
        << err();
    const std::pair<const char*, int> cases[] = {{"start", 0}, {"up", 5}, {"down", 0}, {"p", 1}, {"h", 0}, {"ignored", 0}};
    for (auto [name, item] : cases) {
        const Picture p = picture(name);
        ASSERT_EQ(p.width, 640) << name;
        ASSERT_EQ(p.height, 350) << name;
        EXPECT_EQ(main_item(p), item) << name;
    }
    // No calculation made: no exchange file, and nothing said about it.
    EXPECT_EQ(err(), "");
    EXPECT_FALSE(exchange_file());
}

TEST_F(OscMain, CalculationLeavesItemThreeAndTheEndDeletesTheFile) {
    if (!fs::exists(fs::path(LOOPLAB_BIN_DIR) / "osc_f1")) GTEST_SKIP() << "osc_f1 is not built";
    ASSERT_EQ(run("Down*4 Enter\n@dump results\nEnter\n@dump after\nDown Down Enter\n"), 0) << err();
    const Picture results = picture("results");
    EXPECT_EQ(results.color(502, 337), 8) << "results menu with \"В основное меню\" highlighted";
    EXPECT_EQ(results.color(320, 10), 15) << "the graph's white area";
    EXPECT_EQ(main_item(picture("after")), 3);
    EXPECT_FALSE(exchange_file());
}

// A printer that cannot be reached is said in red over the results menu, one
// line goes to stderr, and the next key only brings the menu back.
TEST_F(OscMain, AnUnavailablePrinterIsSaidOverTheResultsMenu) {
    if (!fs::exists(fs::path(LOOPLAB_BIN_DIR) / "osc_f1")) GTEST_SKIP() << "osc_f1 is not built";
    const std::string printer = (dir_ / "missing" / "prn.txt").string();
    ASSERT_EQ(run("Down*4 Enter\nRight*2 Enter\n@dump failed\nRight\n@dump back\n"
                  "Right*2 Enter\nDown Down Enter\n",
                  {{"LOOPLAB_PRINTER", printer}}),
              0)
        << err();
    EXPECT_EQ(err(), "osc_main: printer: cannot open '" + printer +
                         "': No such file or directory\n");
    auto red_in_menu_band = [](const Picture& p) {
        int red = 0;
        for (int y = 330; y < 350 && p.width; ++y)
            for (int x = 0; x < 640; ++x) red += p.color(x, y) == 4;
        return red;
    };
    const Picture failed = picture("failed"), back = picture("back");
    EXPECT_GT(red_in_menu_band(failed), 100);
    EXPECT_EQ(red_in_menu_band(back), 0);
    EXPECT_EQ(back.color(182, 337), 8) << "\"Печать результатов\" still highlighted";
}

// The exchange file goes on every way out, also when the key script runs out
// in the results; a folder of that name is left alone (the task cannot be
// written there, which is said, and the end does not delete it).
TEST_F(OscMain, TheExchangeFileGoesOnEveryEndButAFolderOfItsNameStays) {
    if (!fs::exists(fs::path(LOOPLAB_BIN_DIR) / "osc_f1")) GTEST_SKIP() << "osc_f1 is not built";
    EXPECT_EQ(run("Down*4 Enter\n@dump results\n"), 3) << err();
    EXPECT_TRUE(fs::exists(dir_ / "dumps" / "results.png"));
    EXPECT_FALSE(exchange_file()) << "the key script ran out in the results";

    fs::create_directory(dir_ / "d_#@$.dat");
    EXPECT_EQ(run("Down*4 Enter\n@dump refused\nDown Down Enter\n"), 0) << err();
    EXPECT_TRUE(fs::is_directory(dir_ / "d_#@$.dat"));
    EXPECT_EQ(err(), "");
    int red = 0;
    const Picture refused = picture("refused");
    for (int y = 318; y < 342 && refused.width; ++y)
        for (int x = 10; x < 630; ++x) red += refused.color(x, y) == 4;
    EXPECT_GT(red, 100) << "the calculation refused in a line under the menu";
}

TEST_F(OscMain, ACoreThatCannotBeStartedEndsTheProgram) {
    // osc_main alone in a folder: no osc_f1 next to it (and none is looked
    // for in the current folder or on PATH).
    fs::create_directories(dir_ / "alone");
    fs::copy_file(fs::path(LOOPLAB_BIN_DIR) / "osc_main", dir_ / "alone" / "osc_main");
    std::ofstream(dir_ / "osc_f1") << "#!/bin/sh\nexit 0\n";
    fs::permissions(dir_ / "osc_f1", fs::perms::owner_all);
    EXPECT_EQ(run("Down*4 Enter\n", {{"PATH", dir_.string()}}, dir_ / "alone" / "osc_main"), 1);
    EXPECT_EQ(err().rfind("Error from spawnl: ", 0), 0u) << err();
    EXPECT_EQ(err().find('\n'), err().size() - 1) << "one line: " << err();
    EXPECT_TRUE(exchange_file()) << "the task stays for the user to look at";
}

// SIGTERM, SIGHUP and SIGINT (the terminal closed, Ctrl-C) end the run as a
// closed window does, within a moment: the core running at that moment is
// ended and waited for, then the exchange file goes with what a core killed
// in the middle of its write left of it, and the status is 128 + the signal.
TEST_F(OscMain, ASignalEndsTheRunAndItsCoreAndDeletesTheFile) {
    fs::create_directories(dir_ / "bin");
    fs::copy_file(fs::path(LOOPLAB_BIN_DIR) / "osc_main", dir_ / "bin" / "osc_main");
    // A core that never finishes, has half written its table, and says who it is.
    std::ofstream(dir_ / "bin" / "osc_f1") << "#!/bin/sh\nprintf half > '.d_#@$.dat.Ha1f00'\n"
                                              "echo $$ > core.pid.new\nmv core.pid.new core.pid\n"
                                              "exec sleep 100000\n";
    fs::permissions(dir_ / "bin" / "osc_f1", fs::perms::owner_all);
    for (const int sig : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(sig);
        fs::remove(dir_ / "core.pid");
        Child osc = start_run("Down*4 Enter\nDown Down Enter\n", {}, dir_ / "bin" / "osc_main");
        for (int i = 0; i < 500 && !fs::exists(dir_ / "core.pid"); ++i) std::this_thread::sleep_for(10ms);
        ASSERT_TRUE(fs::exists(dir_ / "core.pid")) << err();
        ASSERT_TRUE(exchange_file());
        const pid_t core = std::stoi(file("core.pid"));
        const auto sent = std::chrono::steady_clock::now();
        ASSERT_EQ(kill(osc.pid(), sig), 0);
        EXPECT_EQ(osc.wait(10s), 128 + sig) << err();
        // The program looks four times a second; room for a loaded machine.
        EXPECT_LT(std::chrono::steady_clock::now() - sent, 3s);
        EXPECT_FALSE(exchange_file());
        EXPECT_FALSE(fs::exists(dir_ / ".d_#@$.dat.Ha1f00")) << "the core's half-written table";
        for (const auto& e : fs::directory_iterator(dir_ / "dumps"))
            EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
        EXPECT_NE(kill(core, 0), 0) << "the core was ended and waited for";
        EXPECT_TRUE(fs::exists(dir_ / "dumps" / "exit.png")) << "the exit hooks ran";
        EXPECT_EQ(err(), "");
    }
}

TEST_F(OscMain, AGraphicsStartThatFailsSaysSo) {
    EXPECT_EQ(run("Enter\n", {{"LOOPLAB_FONTS", (dir_ / "none").string()}}), 1);
    EXPECT_EQ(out().rfind("GraphResult = -", 0), 0u) << out();
    EXPECT_NE(err(), "");
}

// The program runs with the floating-point traps armed, as the whole suite
// does: every law under both criteria, with and without the delay, goes
// through the calculation, the graph drawn point by point, the table and
// both printouts without a run-time error.
TEST_F(OscMain, EveryLawAndCriterionRunsUnderTheTraps) {
    if (!fs::exists(fs::path(LOOPLAB_BIN_DIR) / "osc_f1")) GTEST_SKIP() << "osc_f1 is not built";
    for (int law = 0; law < 5; ++law)
        for (int criterion = 0; criterion < 2; ++criterion)
            for (bool delay : {true, false}) {
                std::string s;
                if (!delay) s += "Enter Up Up Enter \"0\" Enter Esc\n";  // TAU = 0
                s += "Down Enter";                                          // the law
                if (law > 0) s += " Down*" + std::to_string(law);
                s += law >= 2 ? " Enter \"0.25\" Enter Enter\n" : " Enter Esc\n";
                s += criterion == 0 ? "Down Enter Enter \"1.5\" Enter Esc\n"
                                    : "Down Enter Down Enter \"1.1\" Enter Esc\n";
                s += "Down Down Enter\nLeft Left Left Enter\n@dump table\n"
                     "Right Enter Right Enter Right Enter\nDown Down Enter\n";
                const std::string what = "law " + std::to_string(law + 1) + ", criterion " +
                                         std::to_string(criterion + 1) + (delay ? ", delay" : "");
                fs::remove(dir_ / "printer.txt");
                ASSERT_EQ(run(s), 0) << what << ": " << err();
                EXPECT_EQ(err(), "") << what;
                const Picture table = picture("table");
                int blue = 0;
                for (int y = 40; y < 70 && table.width; ++y)
                    for (int x = 140; x < 500; ++x) blue += table.color(x, y) == 1;
                EXPECT_GT(blue, 100) << what << ": the table's header";
                const std::string printed = file("printer.txt");
                EXPECT_NE(printed.find("\t*  "), std::string::npos) << what;
                EXPECT_NE(printed.find("K=1.000000"), std::string::npos) << what;
            }
}
