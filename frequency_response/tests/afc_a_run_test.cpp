// afc_a as a user runs it: the real program, headless, with key scripts,
// its dumps and its printouts.
#include <gtest/gtest.h>

#include <chrono>
#include <complex>
#include <cstdio>
#include <regex>

#include "platform/screen/tests/support/program_run.h"
#include "frequency_response/screen_tables.h"
#include "graph_shared/form.h"
#include "graph_shared/tests/support/help_check.h"

namespace afc_test {
namespace {

namespace fs = std::filesystem;
using namespace looplab::screen::testing;

class AfcA : public ProgramRun {
protected:
    AfcA() : ProgramRun("afc_a", "frequency_response/tests/fixtures") {}
    int rows(const std::string& name) const {
        static const std::regex row("│ +-?[0-9.]+ │ +(-?[0-9.]+|\\*+) +│ +(-?[0-9.]+|\\*+) +│");
        int n = 0;
        for (const std::string& line : text(name)) n += std::regex_search(line, row);
        return n;
    }
};

// "РАСЧЕТ" opens the graph at once (no plot menu): one blue curve; then the
// table, and both printouts byte for byte, the results always Re and Im.
TEST_F(AfcA, TheDefaultsThroughTheWholeProgram) {
    ASSERT_EQ(run("@dump start\nDown*3 Enter\n@dump graph\nEnter\n@dump table\nEnter Enter Enter Esc\n"), 0) << err();
    EXPECT_EQ(err(), "");
    EXPECT_NE(screen("start").find("m = 0.000"), std::string::npos) << screen("start");
    const Picture g = picture("graph");
    ASSERT_EQ(g.width, 640);
    EXPECT_GT(g.count(1, 156, 11, 614, 470), 300);
    EXPECT_EQ(g.count(4, 156, 11, 614, 470), 0) << "one curve only";
    EXPECT_EQ(g.color(300, 300), 7) << "light grey";
    EXPECT_EQ(g.color(0, 300), 15) << "white frame";
    EXPECT_EQ(rows("table"), 15);
    const std::string source = fixture("afc_a_source_data.prn"), results = fixture("afc_a_results.prn");
    ASSERT_FALSE(source.empty());
    EXPECT_EQ(file("printer.txt"), source + results);
    EXPECT_EQ(file("out.prn"), results);
}

TEST_F(AfcA, AGraphicsStartThatFailsEndsTheProgram) {
    ASSERT_EQ(run("Down*3 Enter\n", {{"LOOPLAB_FONTS", (dir_ / "none").string()}}), 1) << err();
    EXPECT_EQ(err().rfind("Graphics not initialized (call initgraph first)\n", 0), 0u) << err();
}

TEST_F(AfcA, YesReturnsToTheCalculationParameters) {
    ASSERT_EQ(run("Down*3 Enter Right Enter Enter\n@dump yes\nEsc Enter Enter\n@dump no\nEsc\n"), 0) << err();
    EXPECT_EQ(attrs("yes", 6, 51, 51), "1f") << "Параметры расчета";
    EXPECT_NE(screen("no").find("ПОРЯДОК РАБОТЫ"), std::string::npos) << screen("no");
}

// m = 0.1: the table holds W(-0.1 w + j w).
TEST_F(AfcA, TheRayOfADegreeOfOscillation) {
    ASSERT_EQ(run("Down Enter Del*4 \"0.1\" Enter Down*2 Enter Enter\n@dump table\nEnter Esc\n"), 0) << err();
    const std::complex<double> s(-0.1, 1.0), W = 1.5 / std::pow(s + 1.0, 3);
    char row[80];
    std::snprintf(row, sizeof row, "│  1.0000 │   %10.5f      │   %10.5f     │", W.real(), W.imag());
    EXPECT_NE(screen("table").find(row), std::string::npos) << row << "\n" << screen("table");
}

// 1/(1 + s^2) with the grid across w = 1 (between points, and on one), and
// a huge delay: the drawing ends and the program goes on to the table.
TEST_F(AfcA, APoleOnTheRayAndAHugeDelayEnd) {
    const std::string pole = "Enter Down Down \"2\" Enter Down \"0\" Enter \"1\" Enter Esc\n";
    struct Case {
        std::string object, h;
        bool marked;  // w = 1 is a grid point
    };
    const Case cases[] = {
        {pole, "0.3", false},
        {pole, "0.25", true},
        {"Enter Up \"1000000\" Enter Esc\n", "0.1", false},
    };
    for (const Case& c : cases) {
        // Each case from the program's own object, not the last one's w.dat.
        fs::remove(dir_ / "w.dat");
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(run(c.object + "Down*2 Enter Down Down \"" + c.h + "\" Enter Esc Down Enter\n@dump graph\n"
                      "Enter\n@dump table\nEnter Esc\n"),
                  0)
            << c.h << ": " << err();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
        EXPECT_EQ(err(), "");
        EXPECT_EQ(rows("table"), 15) << screen("table");
        EXPECT_EQ(screen("table").find("│  1.0000 │   **********      │   **********     │") != std::string::npos,
                  c.marked)
            << screen("table");
        EXPECT_GT(picture("graph").count(1, 156, 11, 614, 470), 30) << c.h;
    }
}

// F1 on its screens as in afc_m, with its own line: the input menu, the
// graph that "РАСЧЕТ" opens at once, the table.
TEST_F(AfcA, HelpOnEveryScreen) {
    namespace gs = looplab::graph_shared;
    namespace sc = looplab::freq::screens;
    const gs::help_test::HelpCase cases[] = {
        {"input menu", "", &sc::kInputHelp, gs::kMenuKeys},
        {"graph", "Down*3 Enter\n", &sc::kGraphHelp, gs::kQuestionKeys},
        {"table", "Down*3 Enter Enter\n", &sc::kTableHelp, gs::kEnterKeys},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(run(gs::help_test::HelpScript(c)), 3) << err();
        gs::help_test::ExpectHelpShownAndGone(dir_ / "dumps", gs::help_test::ExpectedHelp(sc::kAfcAHelp, c),
                                              std::string(c.what) == "graph" ? looplab::screen::VGAHI : -1);
    }
}

}  // namespace
}  // namespace afc_test
