// afc_m as a user runs it: the real program, headless, with key scripts,
// its dumps and its printouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "platform/screen/tests/support/program_run.h"
#include "frequency_response/screen_tables.h"
#include "graph_shared/form.h"
#include "graph_shared/tests/support/help_check.h"
#include "platform/text/cp866.h"
#include "platform/screen/tests/support/status_check.h"

namespace afc_test {
namespace {

namespace fs = std::filesystem;
using namespace looplab::screen::testing;

// Keys that reach the graph at once: "РАСЧЕТ" and then the plot menu.
constexpr const char* kCompute = "Down*3 Enter\n";

class AfcM : public ProgramRun {
protected:
    AfcM() : ProgramRun("afc_m", "frequency_response/tests/fixtures") {}

    // Rows of the Re/Im table on a table dump, and whether it is closed.
    struct Page {
        int rows = 0;
        bool closed = false;
        bool prompt = false;
    };
    Page page(const std::string& name) const {
        static const std::regex row("│ +-?[0-9.]+ │ +(-?[0-9.]+|\\*+) +│ +(-?[0-9.]+|\\*+) +│");
        Page p;
        for (const std::string& line : text(name)) {
            p.rows += std::regex_search(line, row);
            p.closed = p.closed || line.find("└─────────┴") != std::string::npos;
            p.prompt = p.prompt || line.find("Для продолжения нажмите <Enter>") != std::string::npos;
        }
        return p;
    }
};

// "РАСЧЕТ" at once: 15 points of 1.5/(s+1)^3 at m = 0.15, two curves in the
// amplitude-phase plot, one page of the table; Esc in the work menu ends
// the program as "Выход из программы" does.
TEST_F(AfcM, CalculationAtOnceOnTheDefaults) {
    for (const char* leave : {"Esc", "Down*4 Enter"}) {
        ASSERT_EQ(run(std::string(kCompute) + "@dump plots\nEnter\n@dump graph\nEnter\n@dump table\nEnter\n"
                      "@dump work\n" + leave + "\n"),
                  0)
            << err();
        EXPECT_EQ(err(), "");
        EXPECT_NE(screen("plots").find("║   АФХ    ║"), std::string::npos) << screen("plots");
        const Picture g = picture("graph");
        ASSERT_EQ(g.width, 640);
        ASSERT_EQ(g.height, 480);
        EXPECT_GT(g.count(1, 156, 11, 614, 470), 200) << "the curve of m = 0.15";
        EXPECT_GT(g.count(4, 156, 11, 614, 470), 100) << "the curve of m = 0";
        EXPECT_GT(g.count(8, 20, 196, 110, 204), 10) << "the question's first line at y = 200";
        const Page t = page("table");
        EXPECT_EQ(t.rows, 15);
        EXPECT_TRUE(t.closed);
        EXPECT_TRUE(t.prompt);
        EXPECT_NE(screen("table").find("│  1.4000 │     -0.36094      │      0.01067     │"), std::string::npos)
            << screen("table");
        EXPECT_NE(screen("work").find("ПОРЯДОК РАБОТЫ"), std::string::npos);
        EXPECT_EQ(attrs("work", 9, 22, 22), "4f") << "the first item highlighted";
        // The end: the whole screen blank, light grey on black.
        const std::string exit = screen("exit");
        EXPECT_EQ(exit.find_first_not_of(" \n"), std::string::npos) << exit;
        EXPECT_EQ(attrs("exit", 1, 1, 3), "070707");
        EXPECT_FALSE(fs::exists(dir_ / "out.prn")) << "nothing printed";
    }
}

// PrtSc in the graph keeps its picture as afc_m-1.png in the current folder.
TEST_F(AfcM, PrtScKeepsThePictureOfTheGraph) {
    ASSERT_EQ(run(std::string(kCompute) + "Enter\n@dump graph\nPrtSc Enter Enter Esc\n"), 0) << err();
    looplab::screen::detail::Frame saved;
    ASSERT_TRUE(looplab::testing::succeeded(looplab::screen::detail::read_png((dir_ / "afc_m-1.png").string(), saved)));
    EXPECT_TRUE(saved.pixels == picture("graph").pixels);
    EXPECT_EQ(err(), "");
}

// Each plot kind, and both printouts byte for byte, into out.prn (the last
// one) and to the printer (both, one after the other).
TEST_F(AfcM, EachPlotKindAndBothPrintouts) {
    struct Case {
        const char* keys;
        const char* results;
        int axis_y;  // where the horizontal axis lies: by the signs of the data
    };
    const Case cases[] = {
        {"Enter", "results_afh.prn", -1},
        {"Down Enter", "results_lachx.prn", 455},  // all moduli positive: at the bottom
        {"Down Down Enter", "results_lfchx.prn", 25},  // phases 0 and below: at the top
    };
    for (const Case& c : cases) {
        fs::remove(dir_ / "printer.txt");
        ASSERT_EQ(run(std::string(kCompute) + c.keys + "\n@dump graph\nEnter Enter\nEnter Enter Esc\n"), 0)
            << c.results << ": " << err();
        EXPECT_EQ(err(), "");
        const std::string source = fixture("source_data.prn"), results = fixture(c.results);
        ASSERT_FALSE(results.empty()) << c.results;
        EXPECT_EQ(file("out.prn"), results) << c.results;
        EXPECT_EQ(file("printer.txt"), source + results) << c.results;
        if (c.axis_y > 0) {
            EXPECT_GT(picture("graph").count(8, 300, c.axis_y, 600, c.axis_y), 250) << c.results;
        }
    }
}

// K = 20000: on the screen a wide value keeps its column (fewer decimals),
// in the printout it keeps every decimal and the line grows.
TEST_F(AfcM, WideValuesKeepTheirColumnOnTheScreenAndTheirDigitsOnPaper) {
    ASSERT_EQ(run("Enter Down*7 \"20000\" Enter Esc Esc\nEnter Enter\n@dump table\nEnter Enter Enter Esc\n"), 0)
        << err();
    const std::string table = screen("table");
    EXPECT_NE(table.find("│  0.1000 │   19666.2111      │   -6159.5891     │"), std::string::npos) << table;
    EXPECT_NE(table.find("│  0.2000 │   16873.9898      │   -11793.757     │"), std::string::npos) << table;
    EXPECT_EQ(page("table").rows, 15);
    const std::string printed = file("out.prn");
    EXPECT_NE(printed.find("*  0.1000 *   19666.21110      *   -6159.58912     *\r\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("*  0.2000 *   16873.98979      *   -11793.75701     *\r\n"), std::string::npos);
}

TEST_F(AfcM, ThirtyAndThirtyOnePointsPage) {
    struct Case {
        const char* n;
        std::vector<Page> pages;
    };
    const Case cases[] = {
        {"30", {{15, false, true}, {15, true, true}}},
        {"31", {{15, false, true}, {15, false, true}, {1, true, true}}},
    };
    for (const Case& c : cases) {
        // n in the calculation form; the input menu left with Esc computes too.
        std::string keys = std::string("Down*2 Enter Down \"") + c.n + "\" Enter Esc Esc Enter Enter\n";
        for (std::size_t i = 0; i < c.pages.size(); ++i)
            keys += "@dump page" + std::to_string(i + 1) + "\nEnter\n";
        ASSERT_EQ(run(keys + "Esc\n"), 0) << err();
        for (std::size_t i = 0; i < c.pages.size(); ++i) {
            const Page got = page("page" + std::to_string(i + 1));
            EXPECT_EQ(got.rows, c.pages[i].rows) << c.n << " page " << i + 1;
            EXPECT_EQ(got.closed, c.pages[i].closed) << c.n << " page " << i + 1;
            EXPECT_TRUE(got.prompt) << c.n << " page " << i + 1;
        }
    }
}

// "ДА" goes back to the input menu with "Параметры расчета" highlighted;
// "НЕТ" to the work menu.
TEST_F(AfcM, YesReturnsToTheParametersNoToTheWorkMenu) {
    ASSERT_EQ(run(std::string(kCompute) + "Enter Right Enter Enter\n@dump yes\nEsc Enter Enter Enter\n@dump no\nEsc\n"),
              0)
        << err();
    EXPECT_NE(screen("yes").find("ПОРЯДОК ВВОДА"), std::string::npos) << screen("yes");
    EXPECT_EQ(attrs("yes", 6, 51, 51), "1f") << "Параметры расчета";
    EXPECT_EQ(attrs("yes", 4, 51, 51), "5e");
    EXPECT_NE(screen("no").find("ПОРЯДОК РАБОТЫ"), std::string::npos) << screen("no");
}

// A number of points outside 1..100 is refused with a beep and a line below
// the form until the next key; n keeps 15.
TEST_F(AfcM, PointCountOutsideTheArraysIsRefused) {
    ASSERT_EQ(run("Down*2 Enter Down \"0\" Enter\n@dump zero\n\"101\" Enter\n@dump big\n\"-5\" Enter\n@dump negative\n"
                  "Up \"0\" Enter\n@dump cleared\nEsc Esc Enter Enter\n@dump table\nEnter Esc\n"),
              0)
        << err();
    const std::string log = file("dumps/events.log");
    std::size_t beeps = 0;
    for (std::size_t at = log.find("sound 500"); at != std::string::npos; at = log.find("sound 500", at + 1)) ++beeps;
    EXPECT_EQ(beeps, 3u) << log;
    for (const char* name : {"zero", "big", "negative", "cleared"}) {
        const std::vector<std::string> rows = text(name);
        ASSERT_GE(rows.size(), 11u);
        EXPECT_NE(rows[5].find("n  15 "), std::string::npos) << name << ": " << rows[5];
        const bool told = std::string(name) != "cleared";
        EXPECT_EQ(rows[10].find("Число точек n") != std::string::npos, told) << name << ": " << rows[10];
        if (told) {
            EXPECT_EQ(attrs(name, 11, 7, 7), "4f") << name;
        }
    }
    EXPECT_EQ(page("table").rows, 15);
}

// The ray through the pole of 1/(1 + s^2) at w = 1: the table and the
// printout mark the point, the program goes on to the end.
TEST_F(AfcM, APoleOnTheRayIsMarkedAndNothingStops) {
    const std::string keys =
        "Enter Down Down \"2\" Enter Down \"0\" Enter \"1\" Enter Esc\n"  // A = 1 + 0 s + s^2
        "Down Enter Del*4 \"0\" Enter\n"                                  // m = 0
        "Down Enter Down Down \"0.25\" Enter Down \"8\" Enter Esc\n"     // h = 0.25, n = 8
        "Down Enter Enter\n@dump graph\nEnter\n@dump table\nEnter\n"
        "Down Enter Esc\n";
    ASSERT_EQ(run(keys), 0) << err();
    EXPECT_EQ(err(), "");
    const std::string table = screen("table");
    EXPECT_NE(table.find("│  1.0000 │   **********      │   **********     │"), std::string::npos) << table;
    EXPECT_EQ(page("table").rows, 8);
    const std::string printed = file("out.prn");
    EXPECT_NE(printed.find("*  1.0000 *   **********      *   **********     *\r\n"), std::string::npos)
        << printed;
    EXPECT_NE(printed.find("*  0.7500 *      3.42857      *      0.00000     *\r\n"), std::string::npos)
        << printed;
    // The curve of the other seven points is drawn.
    EXPECT_GT(picture("graph").count(1, 156, 11, 614, 470), 50);
}

// A printer that cannot be reached: one line says so, out.prn is there,
// the work menu comes back.
TEST_F(AfcM, APrinterThatFailsIsSaidInOneLine) {
    ASSERT_EQ(run(std::string(kCompute) + "Enter Enter Enter Enter\n@dump told\nSpace\n@dump after\nEsc\n",
                  {{"LOOPLAB_PRINTER", (dir_ / "no" / "such" / "folder").string()}}),
              0);
    const std::string e = err();
    EXPECT_EQ(std::count(e.begin(), e.end(), '\n'), 1) << e;
    EXPECT_NE(e.find("printer"), std::string::npos) << e;
    EXPECT_NE(screen("told").find("Отчет не напечатан"), std::string::npos) << screen("told");
    EXPECT_EQ(file("out.prn"), fixture("source_data.prn"));
    EXPECT_NE(screen("after").find("ПОРЯДОК РАБОТЫ"), std::string::npos);
}

// A printer file in UTF-8: the same report, lines and line ends, converted;
// out.prn, which the printing copies, stays CP866.
TEST_F(AfcM, AUtf8PrinterFileGetsTheReportConvertedAndOutPrnStaysCp866) {
    ASSERT_EQ(run(std::string(kCompute) + "Enter Enter Enter Enter\nSpace\nEsc\n",
                  {{"LOOPLAB_PRINTER_CHARSET", "utf-8"}}),
              0)
        << err();
    EXPECT_EQ(err(), "");
    const std::string cp866 = fixture("source_data.prn");
    EXPECT_EQ(file("out.prn"), cp866);
    const std::string printed = file("printer.txt");
    EXPECT_EQ(printed, looplab::text::to_utf8(cp866));
    EXPECT_NE(printed.find("ИСХОДНЫЕ ДАННЫЕ\r\n"), std::string::npos) << printed;
}

// An out.prn that cannot be written (a folder of that name): the report
// still reaches the printer, a line on the screen says the file is missing,
// and the work menu comes back.
TEST_F(AfcM, AnOutPrnThatCannotBeWrittenIsSaid) {
    fs::create_directory(dir_ / "out.prn");
    ASSERT_EQ(run(std::string(kCompute) + "Enter Enter Enter Enter\n@dump told\nSpace\n@dump after\nEsc\n"), 0) << err();
    EXPECT_EQ(file("printer.txt"), fixture("source_data.prn"));
    EXPECT_NE(err().find("out.prn"), std::string::npos) << err();
    const std::vector<std::string> told = text("told");
    ASSERT_GE(told.size(), 23u);
    EXPECT_NE(told[22].find("out.prn"), std::string::npos) << screen("told");
    EXPECT_EQ(screen("told").find("Отчет не напечатан"), std::string::npos) << "the report was printed";
    EXPECT_TRUE(fs::is_directory(dir_ / "out.prn"));
    EXPECT_NE(screen("after").find("ПОРЯДОК РАБОТЫ"), std::string::npos) << screen("after");
    EXPECT_EQ(screen("after").find("out.prn"), std::string::npos) << "the line goes with the next key";
}

// A graphics start that fails ends the program from its main loop, as it
// always has: the graphics library's line on stderr, status 1.
TEST_F(AfcM, AGraphicsStartThatFailsEndsTheProgram) {
    ASSERT_EQ(run(std::string(kCompute) + "Enter\n", {{"LOOPLAB_FONTS", (dir_ / "none").string()}}), 1) << err();
    EXPECT_EQ(err().rfind("Graphics not initialized (call initgraph first)\n", 0), 0u) << err();
}

// F1 on every screen: over it, what the screen does and the keys of the
// routine reading them, from their tables; the next key gives the screen
// back as it was.
TEST_F(AfcM, HelpOnEveryScreen) {
    namespace gs = looplab::graph_shared;
    namespace sc = looplab::freq::screens;
    const std::string compute = kCompute;
    const gs::help_test::HelpCase cases[] = {
        {"input menu", "", &sc::kInputHelp, gs::kMenuKeys},
        {"object form", "Enter\n", &gs::form_screens::kTransferFunctionHelp, gs::kFieldChooserKeys},
        {"degree of oscillation", "Down Enter\n", &sc::kDegreeHelp, gs::kEditFieldKeys},
        {"frequency grid", "Down*2 Enter\n", &sc::kGridHelp, gs::kFieldChooserKeys},
        {"plot menu", compute, &sc::kPlotHelp, gs::kMenuKeys},
        {"graph", compute + "Enter\n", &sc::kGraphHelp, gs::kQuestionKeys},
        {"table", compute + "Enter Enter\n", &sc::kTableHelp, gs::kEnterKeys},
        {"work menu", compute + "Enter Enter Enter\n", &sc::kWorkHelp, gs::kMenuKeys},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(run(gs::help_test::HelpScript(c)), 3) << err();
        gs::help_test::ExpectHelpShownAndGone(dir_ / "dumps", gs::help_test::ExpectedHelp(sc::kAfcMHelp, c),
                                              std::string(c.what) == "graph" ? looplab::screen::VGAHI : -1);
    }
}

}  // namespace
}  // namespace afc_test
