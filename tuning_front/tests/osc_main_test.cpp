// osc_main as a user runs it: the real program, headless, with key scripts
// and the dumps it leaves.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/screen/graphics.h"
#include "platform/screen/render.h"
#include "platform/screen/tests/support/process.h"

namespace fs = std::filesystem;
namespace sc = looplab::screen;
namespace st = looplab::screen::testing;

extern char** environ;

namespace {

std::string read_all(const fs::path& p) { return st::read_file(p.string()); }

// A dump as EGA colour indices.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB
    int color(int x, int y) const {
        const uint32_t p = pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
        for (int c = 0; c < 16; ++c) {
            const sc::Rgb e = sc::ega_rgb(c);
            if (p == (uint32_t(e.r) << 16 | uint32_t(e.g) << 8 | e.b)) return c;
        }
        return -1;
    }
};

Picture load_png(const fs::path& file) {
    looplab::screen::detail::Frame frame;
    std::string error;
    if (!looplab::screen::detail::read_png(file.string(), frame, &error)) ADD_FAILURE() << error;
    return {frame.width, frame.height, std::move(frame.pixels)};
}

class OscMain : public ::testing::Test {
protected:
    void SetUp() override {
        static int runs = 0;
        dir_ = fs::temp_directory_path() /
               ("osc_main_" + std::to_string(getpid()) + "_" + std::to_string(++runs));
        fs::create_directories(dir_ / "dumps");
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs the program in dir_ with the key script; returns its exit status.
    int run(const std::string& script, const fs::path& exe = fs::path(LOOPLAB_BIN_DIR) / "osc_main",
            std::vector<std::string> extra_env = {}) {
        std::ofstream(dir_ / "keys.txt") << script;
        // Nothing of the caller's display or settings reaches the program.
        st::Env env;
        for (char** e = environ; *e; ++e) {
            const std::string v = *e;
            if (v.rfind("LOOPLAB_", 0) == 0 || v.rfind("DISPLAY=", 0) == 0) env[v.substr(0, v.find('='))] = "";
        }
        env["LOOPLAB_DISPLAY"] = "headless";
        env["LOOPLAB_KEYS"] = (dir_ / "keys.txt").string();
        env["LOOPLAB_DUMP"] = (dir_ / "dumps").string();
        env["LOOPLAB_PRINTER"] = (dir_ / "printer.txt").string();
        for (const auto& e : extra_env) env[e.substr(0, e.find('='))] = e.substr(e.find('=') + 1);
        st::Child child = st::start(exe.string(), {}, env, (dir_ / "stderr.txt").string(),
                                    {.keep_fd = -1, .cwd = dir_.string(),
                                     .out_path = (dir_ / "stdout.txt").string()});
        return child.wait(std::chrono::seconds(60));
    }
    Picture dump(const std::string& name) { return load_png(dir_ / "dumps" / (name + ".png")); }
    std::string err() { return read_all(dir_ / "stderr.txt"); }
    std::string out() { return read_all(dir_ / "stdout.txt"); }
    bool exchange_file() { return fs::exists(dir_ / "d_#@$.dat"); }

    // The highlighted main-menu item in a dump, -1 when none or several.
    static int main_item(const Picture& p) {
        int found = -1;
        for (int k = 0; k < 6; ++k)
            if (p.color(412, 97 + 15 * k) == 8) found = found == -1 ? k : -2;
        return found < 0 ? -1 : found;
    }

    fs::path dir_;
};

}  // namespace

TEST_F(OscMain, MenuWrapsAndTakesHAndPAsUpAndDown) {
    ASSERT_EQ(run("@dump start\nUp\n@dump up\nDown\n@dump down\n\"P\"\n@dump p\n\"H\"\n@dump h\n"
                  "\"x\" Left\n@dump ignored\nUp Enter\n"),
              0)
        << err();
    const std::pair<const char*, int> cases[] = {{"start", 0}, {"up", 5}, {"down", 0}, {"p", 1}, {"h", 0}, {"ignored", 0}};
    for (auto [name, item] : cases) {
        const Picture p = dump(name);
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
    const Picture results = dump("results");
    EXPECT_EQ(results.color(502, 337), 8) << "results menu with \"В основное меню\" highlighted";
    EXPECT_EQ(results.color(320, 10), 15) << "the graph's white area";
    EXPECT_EQ(main_item(dump("after")), 3);
    EXPECT_FALSE(exchange_file());
}

// A printer that cannot be reached is said in red over the results menu, one
// line goes to stderr, and the next key only brings the menu back.
TEST_F(OscMain, AnUnavailablePrinterIsSaidOverTheResultsMenu) {
    if (!fs::exists(fs::path(LOOPLAB_BIN_DIR) / "osc_f1")) GTEST_SKIP() << "osc_f1 is not built";
    const std::string printer = (dir_ / "missing" / "prn.txt").string();
    ASSERT_EQ(run("Down*4 Enter\nRight*2 Enter\n@dump failed\nRight\n@dump back\n"
                  "Right*2 Enter\nDown Down Enter\n",
                  fs::path(LOOPLAB_BIN_DIR) / "osc_main", {"LOOPLAB_PRINTER=" + printer}),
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
    const Picture failed = dump("failed"), back = dump("back");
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
    const Picture refused = dump("refused");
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
    EXPECT_EQ(run("Down*4 Enter\n", dir_ / "alone" / "osc_main", {"PATH=" + dir_.string()}), 1);
    EXPECT_EQ(err().rfind("Error from spawnl: ", 0), 0u) << err();
    EXPECT_EQ(err().find('\n'), err().size() - 1) << "one line: " << err();
    EXPECT_TRUE(exchange_file()) << "the task stays for the user to look at";
}

TEST_F(OscMain, AGraphicsStartThatFailsSaysSo) {
    EXPECT_EQ(run("Enter\n", fs::path(LOOPLAB_BIN_DIR) / "osc_main", {"LOOPLAB_FONTS=" + (dir_ / "none").string()}), 1);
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
                const Picture table = dump("table");
                int blue = 0;
                for (int y = 40; y < 70 && table.width; ++y)
                    for (int x = 140; x < 500; ++x) blue += table.color(x, y) == 1;
                EXPECT_GT(blue, 100) << what << ": the table's header";
                const std::string printed = read_all(dir_ / "printer.txt");
                EXPECT_NE(printed.find("\t*  "), std::string::npos) << what;
                EXPECT_NE(printed.find("K=1.000000"), std::string::npos) << what;
            }
}
