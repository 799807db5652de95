// trans_gr as a user runs it: the real program, headless, with key scripts,
// its dumps, its files and its printouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <regex>

#include "graph_shared/graph.h"
#include "graph_shared/tests/support/help_check.h"
#include "graph_shared/tests/support/panel_ink.h"
#include "platform/screen/graphics.h"
#include "platform/screen/textscreen.h"
#include "graph_shared/form.h"
#include "platform/text/cp866.h"
#include "platform/screen/tests/support/program_run.h"
#include "transient_graph/screen_tables.h"
#include "transient_graph/state.h"

namespace trans_gr_test {
namespace {

namespace fs = std::filesystem;
using namespace looplab::screen::testing;
using looplab::text::to_utf8;

class TransGr : public ProgramRun {
protected:
    TransGr() : ProgramRun("trans_gr", "transient_graph/tests/fixtures") {}
    // Work-order items 1..7 stand at column 47 of rows 4..10, results-menu
    // items 1..6 at column 22 of rows 9..14.
    int work_item(const std::string& dump) const { return highlighted(dump, 4, 47, 7, "1f"); }
    int result_item(const std::string& dump) const { return highlighted(dump, 9, 22, 6, "4f"); }
    int highlighted(const std::string& dump, int first_row, int column, int count, const std::string& attr) const {
        int found = 0;
        for (int k = 1; k <= count; ++k)
            if (attrs(dump, first_row + k - 1, column, column) == attr) found = found ? -1 : k;
        return found;
    }
    // Rows of the result table on a table dump, and whether it is closed.
    struct Page {
        int rows = 0;
        bool closed = false, prompt = false;
        std::string first;
    };
    Page page(const std::string& dump) const {
        static const std::regex row("│ +-?[0-9.]+ │ +(-?[0-9.]+|\\*+) │ +(-?[0-9.]+|\\*+) │ +-?[0-9.]+ │");
        Page p;
        for (const std::string& line : text(dump)) {
            if (std::regex_search(line, row)) {
                if (p.rows++ == 0) p.first = line;
            }
            p.closed = p.closed || line.find("└─────────┴") != std::string::npos;
            p.prompt = p.prompt || line.find("Для продолжения нажмите <Enter>") != std::string::npos;
        }
        return p;
    }
    // The keys through the graphs and a table of nt rows, dumping each.
    static std::string through_results(int nt, const std::string& graph_keys = "Enter", const std::string& tag = "") {
        std::string s = "@dump graph_z" + tag + "\n" + graph_keys + "\n@dump graph_v" + tag + "\n" + graph_keys + "\n";
        for (int p = 1; p <= (nt + 14) / 15; ++p) s += "@dump table" + std::to_string(p) + tag + "\nEnter\n";
        return s + "@dump results" + tag + "\n";
    }
};

const std::string kRun = "Down*5 Enter\n";  // "РАСЧЕТ" from item 1

// The row in pixels where the graphs' panel starts its group after a first
// group of so many lines.
int PanelGroupTop(int legend_lines) {
    namespace gs = looplab::graph_shared;
    return gs::kFirstNoteY + legend_lines * gs::kNoteSpacing + gs::kNoteGroupGap;
}

TEST_F(TransGr, MarksAndSpace) {
    ASSERT_EQ(run("@dump start\nDown Down Space\n@dump marked\nSpace\n@dump unmarked\nSpace Enter\n"
                  "@dump pi_d\nEsc\n@dump back\nDown*4 Enter\n"),
              1)
        << err();
    auto mark = [&](const std::string& dump, int item) { return row(dump, 3 + item); };
    EXPECT_NE(mark("start", 2).find("║ √ Настройки ПИД-регулятора   ║"), std::string::npos) << screen("start");
    EXPECT_NE(mark("start", 3).find("║   Настройки ПИ,Д-регулятора  ║"), std::string::npos);
    EXPECT_NE(mark("marked", 3).find("║ √ Настройки ПИ,Д-регулятора  ║"), std::string::npos) << screen("marked");
    EXPECT_NE(mark("unmarked", 3).find("║   Настройки ПИ,Д-регулятора  ║"), std::string::npos);
    EXPECT_EQ(work_item("marked"), 3) << "Space chooses and the menu stays on the item";
    // Enter opens the PI-D settings with its initial values, and leaves the mark.
    const std::string s = screen("pi_d");
    EXPECT_NE(s.find("НАСТРОЙКИ ПИ-Д-РЕГ."), std::string::npos) << s;
    for (const char* v : {"3.60000", "2.00150", "2.96156", "0.22949"}) EXPECT_NE(s.find(v), std::string::npos) << v;
    EXPECT_NE(s.find(" <Esc> - выход в меню \"ПОРЯДОК РАБОТЫ\" "), std::string::npos);
    EXPECT_NE(mark("back", 3).find("√ Настройки ПИ,Д"), std::string::npos) << screen("back");
    // Leaving the screen wrote its file, unchanged values and all.
    EXPECT_EQ(file("PI_D.dat"), " 3.6000000000E+00\n 2.0015000000E+00\n 2.9615600000E+00\n 2.2949000000E-01\n");
    EXPECT_FALSE(fs::exists(dir_ / "PID.dat"));
}

// Curve colours by position in the list: PID blue, the next one red.
TEST_F(TransGr, RunWithPidOnlyAndWithIPdOnly) {
    struct Case {
        const char* what;
        std::string keys;
        const char* header;
        bool red;
    } cases[] = {{"PID only", kRun, "│  Hз (ПИ-Д) │  Hв (ПИ-Д) │", false},
                 {"PID and I-PD", "Down*3 Space Down Down Enter\n", "│  Hз (И-ПД) │  Hв (И-ПД) │", true}};
    for (const Case& c : cases) {
        ASSERT_EQ(run(c.keys + through_results(20) + "Esc\n"), 0) << c.what << ": " << err();
        EXPECT_EQ(err(), "");
        for (const char* g : {"graph_z", "graph_v"}) {
            const Picture p = picture(g);
            ASSERT_EQ(p.width, 640);
            ASSERT_EQ(p.height, 480);
            EXPECT_GT(p.count(1, 156, 11, 614, 470), 200) << c.what << " " << g;
            EXPECT_EQ(p.count(4, 156, 11, 614, 470) > 100, c.red) << c.what << " " << g;
            EXPECT_EQ(p.count(2, 156, 11, 614, 470), 0) << c.what << " " << g << ": no third curve";
            // The question: three lines from y = 210.
            EXPECT_EQ(p.count(8, 20, 196, 110, 204), 0) << c.what << " " << g;
            EXPECT_GT(p.count(8, 20, 206, 110, 234), 50) << c.what << " " << g;
        }
        EXPECT_NE(screen("table1").find(c.header), std::string::npos) << screen("table1");
        EXPECT_EQ(screen("table1").find("неустойчив"), std::string::npos) << "the default loops settle";
        // Nothing in the panel under the legend of the curves drawn.
        const int below = PanelGroupTop(c.red ? 2 : 1) - 2;
        EXPECT_EQ(picture("graph_z").count(1, 1, below, 134, 470), 0) << "nothing under the legend";
        EXPECT_EQ(picture("graph_z").count(4, 1, below, 134, 470), 0) << "nothing under the legend";
        const Page p = page("table1");
        EXPECT_EQ(p.rows, 15);
        // The second controller's columns: zeros when it never ran.
        const bool zeros = p.first.find("│   0.000 │    0.00000 │    0.00000 │") != std::string::npos;
        EXPECT_EQ(zeros, !c.red) << p.first;
    }
}

// The legend under the question names the curves drawn, each in the colour
// it is drawn in: the second controller marked is red whichever it is.
TEST_F(TransGr, TheLegendNamesTheCurvesInTheirColours) {
    namespace gs = looplab::graph_shared;
    namespace tg = looplab::transient_graph;
    struct Case {
        const char* what;
        std::string keys;
        std::vector<tg::Controller> drawn;
    } cases[] = {{"all three", "Down Down Space Down Space Down Down Enter\n", {tg::kPID, tg::kPI_D, tg::kI_PD}},
                 {"PID and I-PD", "Down*3 Space Down Down Enter\n", {tg::kPID, tg::kI_PD}}};
    // The panel's lines drawn alone, here, to compare with the program's.
    looplab::screen::reset_screen();
    int driver = looplab::screen::VGA, mode = looplab::screen::VGAHI;
    looplab::screen::initgraph(driver, mode, "");
    for (const Case& c : cases) {
        ASSERT_EQ(run(c.keys + through_results(20) + "Esc\n"), 0) << c.what << ": " << err();
        gs::GraphStyle style;
        for (std::size_t i = 0; i < c.drawn.size(); ++i)
            style.legend.push_back({std::string(tg::ControllerName(c.drawn[i])), gs::CurveColors[i]});
        const std::vector<gs::PanelLine> lines = gs::PanelLines(style);
        for (const char* g : {"graph_z", "graph_v"}) {
            const Picture p = picture(g);
            for (const gs::PanelLine& l : lines) {
                EXPECT_GT(p.count(l.color, 156, 11, 614, 470), 100) << c.what << " " << g << ": the curve";
                EXPECT_EQ(gs::panel_test::InBand(l, [&](int x, int y) { return p.color(x, y); }),
                          gs::panel_test::PanelInk(l))
                    << c.what << " " << g << ": " << to_utf8(l.text) << " in its colour";
            }
            const gs::PanelLine after{"", 1, lines.back().y + looplab::graph_shared::kNoteSpacing};
            EXPECT_TRUE(gs::panel_test::InBand(after, [&](int x, int y) { return p.color(x, y) == 7 ? 0 : 1; }).empty())
                << c.what << " " << g << ": nothing below the legend";
        }
    }
    looplab::screen::closegraph();
}

// The points' circles stand in their curve's colour: rings of blue on the
// PID's curve only, of red on the second curve, of green on the third.
TEST_F(TransGr, PointCirclesInTheirCurvesColours) {
    namespace gs = looplab::graph_shared;
    namespace sc = looplab::screen;
    ASSERT_EQ(run("Down Down Space Down Space Down Down Enter\n" + through_results(20) + "Esc\n"), 0) << err();
    // The pixels of a circle as the graphics library draws it.
    sc::reset_screen();
    int driver = sc::VGA, mode = sc::VGAHI;
    sc::initgraph(driver, mode, "");
    sc::setcolor(15);
    sc::circle(100, 100, 2);
    std::vector<std::pair<int, int>> ring;
    for (int dy = -4; dy <= 4; ++dy)
        for (int dx = -4; dx <= 4; ++dx)
            if (sc::getpixel(100 + dx, 100 + dy) != 0) ring.push_back({dx, dy});
    sc::closegraph();
    ASSERT_GE(ring.size(), 8u);
    for (const char* g : {"graph_z", "graph_v"}) {
        const Picture p = picture(g);
        // Rings of a colour in the plot: a circle whose pixels all show it
        // but one (a crossing curve).
        auto rings = [&](int color) {
            int found = 0;
            for (int y = 16; y <= 465; ++y)
                for (int x = 161; x <= 609; ++x) {
                    int in = 0;
                    for (const auto& [dx, dy] : ring) in += p.color(x + dx, y + dy) == color;
                    found += in + 1 >= int(ring.size());
                }
            return found;
        };
        const int blue = rings(gs::CurveColors[0]), red = rings(gs::CurveColors[1]), green = rings(gs::CurveColors[2]);
        EXPECT_GE(red, 10) << g;
        EXPECT_GE(green, 10) << g;
        EXPECT_GE(blue, 3) << g << ": the PID's curve, under the others where they meet";
        EXPECT_LE(blue, 20) << g << ": no more blue rings than the PID's points";
    }
}

// F1 on every screen: over it, what the screen does and the keys of the
// routine reading them, from their tables; the next key gives the screen
// back as it was.
TEST_F(TransGr, HelpOnEveryScreen) {
    namespace gs = looplab::graph_shared;
    namespace sc = looplab::transient_graph::screens;
    const gs::help_test::HelpCase cases[] = {
        {"work order", "", &sc::kWorkOrderHelp, gs::kMenuWithSpaceKeys},
        {"object form", "Enter\n", &gs::form_screens::kTransferFunctionHelp, gs::kFieldChooserKeys},
        {"a field of the object", "Enter Down Enter\n", &gs::form_screens::kTransferFunctionHelp, gs::kEditFieldKeys},
        {"PID settings", "Down Enter\n", &sc::kControllerHelp, gs::kFieldChooserKeys},
        {"calculation parameters", "Down*4 Enter\n", &sc::kParametersHelp, gs::kFieldChooserKeys},
        {"setpoint graph", kRun, &sc::kGraphHelp, gs::kQuestionKeys},
        {"disturbance graph", kRun + "Enter\n", &sc::kGraphHelp, gs::kQuestionKeys},
        {"table", kRun + "Enter Enter\n", &sc::kTableHelp, gs::kEnterKeys},
        {"results menu", kRun + "Enter Enter Enter Enter\n", &sc::kResultsHelp, gs::kMenuKeys},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(run(gs::help_test::HelpScript(c)), 3) << err();
        const bool graph = std::string(c.what).find("graph") != std::string::npos;
        gs::help_test::ExpectHelpShownAndGone(dir_ / "dumps", gs::help_test::ExpectedHelp(sc::kProgramHelp, c),
                                              graph ? looplab::screen::VGAHI : -1);
    }
}

// The graphs' own keys as their help names them: each changes the graph.
TEST_F(TransGr, EachKeyOfTheGraphsHelpActs) {
    namespace sc = looplab::transient_graph::screens;
    for (const auto& k : sc::kGraphHelp.more) {
        std::string key;
        for (const char c : std::string(k.press) + " ") {
            if (c != ' ' || (key.size() == 1 && key[0] == '"')) {
                key.push_back(c);
                continue;
            }
            if (key.empty()) continue;
            SCOPED_TRACE(key);
            EXPECT_EQ(run(kRun + "@dump shown\n" + key + "\n@dump pressed\n"), 3) << err();
            EXPECT_NE(file("dumps/shown.png"), file("dumps/pressed.png")) << to_utf8(k.keys);
            key.clear();
        }
    }
}

// The work-order screen, the results menu and the forms stand where their
// tables put them, in their colours, and the tables hold the program's words
// (a misspelt item fails here).
TEST_F(TransGr, ScreensStandWhereTheirTablesPutThem) {
    namespace gs = looplab::graph_shared;
    namespace sc = looplab::transient_graph::screens;
    ASSERT_EQ(run("@dump start\nDown Down Space\n@dump marked\nDown Down Enter\n@dump params\nEsc Up Up Up Enter\n"
                  "@dump pid\nEsc Down*4 Enter\n" + through_results(20) + "Esc\n"),
              0)
        << err();
    auto utf8 = [](std::string_view cp866) { return to_utf8(cp866); };
    auto trimmed = [&](std::string_view cp866) { return utf8(gs::TrimBlanks(cp866)); };
    auto attr = [](gs::ColorPair c) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%x%x", (c >> 8) & 0xF, c & 0xF);
        return std::string(hex);
    };
    // The frame's title on its top line, each item on its row.
    auto expect_menu = [&](const std::string& dump, const gs::Frame& frame, const gs::MenuColors& colors,
                           const std::vector<std::string_view>& items, int chosen) {
        EXPECT_NE(row(dump, frame.y1).find(utf8(frame.title)), std::string::npos) << screen(dump);
        for (std::size_t i = 0; i < items.size(); ++i) {
            const int y = frame.y1 + 1 + int(i), x = frame.x1 + 2;
            const std::string r = row(dump, y);
            EXPECT_NE(r.find(utf8(items[i])), std::string::npos) << dump << " " << i << ": " << r;
            EXPECT_EQ(attrs(dump, y, x, x), attr(int(i) + 1 == chosen ? colors.highlighted : colors.normal))
                << dump << " " << i;
        }
    };
    const sc::WorkOrderScreen& w = sc::kWorkOrder;
    EXPECT_NE(row("start", w.screen.y1).find(utf8(w.screen.title)), std::string::npos);
    expect_menu("start", w.menu, w.colors, {w.items.begin(), w.items.end()}, 1);
    std::vector<std::string_view> marked(w.items.begin(), w.items.end());
    marked[2] = w.pi_d_marked;
    expect_menu("marked", w.menu, w.colors, marked, 3);
    std::vector<std::string> words;
    for (std::string_view i : w.items) words.push_back(trimmed(i));
    EXPECT_EQ(words, (std::vector<std::string>{"Параметры Wз(s)=Wв(s)", "√ Настройки ПИД-регулятора",
                                               "Настройки ПИ,Д-регулятора", "Настройки И,ПД-регулятора",
                                               "Параметры расчета", "РАСЧЕТ", "Выход из программы"}));
    EXPECT_EQ(trimmed(w.pi_d_marked), "√ Настройки ПИ,Д-регулятора");
    EXPECT_EQ(trimmed(w.i_pd_marked), "√ Настройки И,ПД-регулятора");
    const gs::Line& h = w.esc_hint;
    EXPECT_NE(row("params", h.y).find(utf8(h.text)), std::string::npos) << screen("params");
    EXPECT_EQ(attrs("params", h.y, h.x, h.x), attr(gs::Colors(h.background, h.foreground)));

    // The forms: their titles and labels.
    const sc::CalculationForm& c = sc::kCalculationForm;
    EXPECT_NE(row("params", c.form.y1).find(utf8(c.title)), std::string::npos) << screen("params");
    for (std::size_t i = 0; i < c.form.labels.size(); ++i) {
        const int shown = c.form.values.x1 - (c.form.x1 + 2);
        EXPECT_NE(row("params", c.form.y1 + 2 + int(i)).find(utf8(c.form.labels[i].substr(0, std::size_t(shown)))),
                  std::string::npos)
            << screen("params");
    }
    const sc::ControllerForm& p = sc::kControllerForm;
    EXPECT_NE(row("pid", p.form.y1).find(utf8(p.titles[0])), std::string::npos) << screen("pid");
    EXPECT_EQ(trimmed(p.titles[1]), "НАСТРОЙКИ ПИ-Д-РЕГ.");
    EXPECT_EQ(trimmed(p.titles[2]), "НАСТРОЙКИ И-ПД-РЕГ.");

    // The table's frame and its closing rule; the results menu.
    const sc::ResultTable& t = sc::kResultTable;
    EXPECT_NE(row("table2", t.screen.y1).find(utf8(t.screen.title)), std::string::npos) << screen("table2");
    EXPECT_NE(screen("table2").find(utf8(t.bottom)), std::string::npos) << screen("table2");
    const sc::ResultsScreen& r = sc::kResultsScreen;
    expect_menu("results", r.menu.frame, r.menu.colors, {r.menu.items.begin(), r.menu.items.end()}, 1);
    words.clear();
    for (std::string_view i : r.menu.items) words.push_back(trimmed(i));
    EXPECT_EQ(words, (std::vector<std::string>{"Напечатать результаты расчета (ПИД)",
                                               "Напечатать результаты расчета (ПИ-Д)",
                                               "Напечатать результаты расчета (И-ПД)", "Изменить параметры объекта",
                                               "Изменить параметры расчета", "Выход из программы"}));
}

TEST_F(TransGr, TablePagesOf15) {
    struct Case {
        int nt;
        std::vector<int> rows;
    } cases[] = {{20, {15, 5}}, {15, {15}}, {31, {15, 15, 1}}};
    for (const Case& c : cases) {
        const std::string nt = c.nt == 20 ? "" : "Down*4 Enter \"" + std::to_string(c.nt) + "\" Enter Esc Up*4\n";
        ASSERT_EQ(run(nt + kRun + through_results(c.nt) + "Esc\n"), 0) << c.nt << ": " << err();
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            const Page p = page("table" + std::to_string(i + 1));
            EXPECT_EQ(p.rows, c.rows[i]) << c.nt << " page " << i + 1;
            EXPECT_EQ(p.closed, i + 1 == c.rows.size()) << c.nt << " page " << i + 1;
            EXPECT_TRUE(p.prompt);
        }
        // The points span nt steps of DT = 0.39.
        if (c.nt == 31) {
            // 31 points of DT = 0.25 (pi/12.4 rounded): the last at 7.5.
            EXPECT_NE(page("table3").first.find("│   7.500 │"), std::string::npos) << page("table3").first;
        }
    }
}

// Values wider than their columns (a huge step height, a tiny working
// frequency and so huge times): on the screen every row stays one line under
// the header's column rules, the first page from the first point; the
// report writes the values in full.
TEST_F(TransGr, WideValuesKeepTheirColumnsOnTheScreenAndTheirDigitsInTheReport) {
    // Where a line has its column rules, by character (the dump is UTF-8).
    auto rules = [](const std::string& line) {
        std::string shape;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if ((static_cast<unsigned char>(line[i]) & 0xC0) == 0x80) continue;
            const std::string c = line.substr(i, 3);
            shape += c == "│" || c == "┼" || c == "├" || c == "┤" ? '|' : '.';
        }
        return shape;
    };
    struct Case {
        const char* what;
        std::string keys;
        const char* pid_settings;  // PID.dat, or none
        const char* first_row;
        const char* report_row;  // the report's first row, or none
    } cases[] = {
        {"d1 = 9999999999", "Down*4 Enter Down*4 \"9999999999\" Enter Esc Up*4\n", nullptr,
         "║ │   0.000 │ -383026102 │  -82307175 │",
         "  *  0.0000 *   -383026102.14300      *   -82307175.12830     *\n"},
        {"fр = 0.00001", "", "0.00001\n3.35\n2.33\n0.25\n", "║ │   0.000 │", nullptr},
        {"d1 = 100000", "Down*4 Enter Down*4 \"100000\" Enter Esc Up*4\n", nullptr, "║ │   0.000 │", nullptr},
    };
    for (const Case& c : cases) {
        fs::remove(dir_ / "printer.txt");
        if (c.pid_settings) write("PID.dat", c.pid_settings);
        ASSERT_EQ(run(c.keys + kRun + through_results(20) + "Enter\nDown Enter\n"), 1) << c.what << ": " << err();
        const std::vector<std::string> lines = text("table1");
        ASSERT_GE(lines.size(), 22u);
        const std::string header = rules(lines[6]);  // row 7: "├────┼──..."
        for (int y = 8; y <= 22; ++y)
            EXPECT_EQ(rules(lines[std::size_t(y - 1)]), header) << c.what << " row " << y << "\n" << screen("table1");
        EXPECT_EQ(lines[7].rfind(c.first_row, 0), 0u) << c.what << "\n" << screen("table1");
        if (c.report_row) {
            EXPECT_NE(to_utf8(file("printer.txt")).find(c.report_row), std::string::npos) << to_utf8(file("printer.txt"));
        }
    }
}

// A run sets np, npi and ni to nt and d2 to d1; the screen shows them so.
TEST_F(TransGr, TheRunSetsTheCountsAndTheDisturbanceStep) {
    ASSERT_EQ(run("Down*4 Enter\n@dump before\nDown*4 \"2\" Enter Esc Down Enter\n" + through_results(20) +
                  "Down*4 Enter Enter\n@dump after\nEsc Down Down Enter\n"),
              1)
        << err();
    EXPECT_NE(screen("before").find("np  50"), std::string::npos) << screen("before");
    EXPECT_NE(screen("before").find("d2  1.00000"), std::string::npos);
    for (const char* v : {"nt  20", "np  20", "npi 20", "ni  20", "d1  2.00000", "d2  2.00000"})
        EXPECT_NE(screen("after").find(v), std::string::npos) << v << "\n" << screen("after");
    // The step height scales the responses: the PID's final value is d1.
    EXPECT_NE(screen("table2").find("│   7.410 │    2.02"), std::string::npos) << screen("table2");
}

// d2 is the last row of a value column as wide as its field: neither typing
// in it nor the widest value it shows may move the column off its labels.
TEST_F(TransGr, TheLastParameterStaysOnItsRow) {
    ASSERT_EQ(run("Down*4 Enter Down*5 \"-99999\"\n@dump typing\nEnter Up \"-999999999\" Enter\n@dump wide\n"
                  "Esc Down*2 Enter\n"),
              1)
        << err();
    struct Case {
        const char* dump;
        const char* d2;
    } cases[] = {{"typing", "d2  -99999    "}, {"wide", "d2  -1.000E+09"}};
    for (const Case& c : cases) {
        EXPECT_NE(row(c.dump, 5).find("nt  20 "), std::string::npos) << c.dump << "\n" << screen(c.dump);
        EXPECT_NE(row(c.dump, 9).find("d1  1.00000 "), std::string::npos) << c.dump;
        EXPECT_NE(row(c.dump, 10).find(c.d2), std::string::npos) << c.dump;
    }
}

// The graph window hands a graphics start that fails back to the program,
// which ends as it always has: the reason on the screen, the graphics
// library's line on stderr, status 1.
TEST_F(TransGr, AGraphicsStartThatFailsEndsTheProgram) {
    ASSERT_EQ(run(kRun, {{"LOOPLAB_FONTS", (dir_ / "none").string()}}), 1) << err();
    EXPECT_EQ(err().rfind("Graphics not initialized (call initgraph first)\n", 0), 0u) << err();
    EXPECT_NE(row("exit", 3).find("Graphics error: Font file not found: "), std::string::npos) << screen("exit");
}

TEST_F(TransGr, RefusedRunKeepsTheMenu) {
    ASSERT_EQ(run("Down*4 Enter \"0\" Enter Esc Down Enter\n@dump refused\nDown Enter\n"), 1) << err();
    EXPECT_NE(row("refused", 14).find("Число точек nt должно быть от 1 до 100"), std::string::npos) << screen("refused");
    EXPECT_EQ(attrs("refused", 14, 3, 3), "74") << "red on the work-order grey";
    EXPECT_EQ(work_item("refused"), 6);
    EXPECT_NE(screen("refused").find("ПОРЯДОК РАБОТЫ"), std::string::npos);
}

// A loop at the edge of stability: 1/(s(s+1)^2) under P control with K1 = 2
// has poles at +-j, and the fourth harmonic of fр = 1 falls on them.
TEST_F(TransGr, AHarmonicOnAPoleRefusesTheRun) {
    write("w.dat", "0\n3\n1\n0\n1\n2\n1\n1\n0\n");
    write("PID.dat", "1\n0\n2\n0\n");
    ASSERT_EQ(run(kRun + "@dump refused\nDown Enter\n"), 1) << err();
    EXPECT_NE(row("refused", 14).find("fр ПИД-регулятора: гармоника w=1 попадает на полюс - измените fр"),
              std::string::npos)
        << screen("refused");
    EXPECT_EQ(work_item("refused"), 6);
    EXPECT_EQ(err(), "");
}

// A printer that cannot be written: one line on stderr, one on the
// work-order screen, and the program goes on.
TEST_F(TransGr, APrinterThatFailsIsSaid) {
    ASSERT_EQ(run(kRun + through_results(20) + "Enter\n@dump work\nDown Enter\n",
                  {{"LOOPLAB_PRINTER", (dir_ / "no" / "such" / "printer").string()}}),
              1);
    EXPECT_NE(screen("work").find("Отчет не напечатан: принтер недоступен."), std::string::npos) << screen("work");
    const std::string e = err();
    EXPECT_EQ(std::count(e.begin(), e.end(), '\n'), 1) << e;
}

// After a report the next one is highlighted; the two "Изменить" items lead
// back to their work-order items.
TEST_F(TransGr, NextHighlightRules) {
    auto results = [](const char* tag) { return through_results(20, "Enter", tag); };
    ASSERT_EQ(run(kRun + results("a") + "Enter\n@dump work1\nEnter\n" + results("b") + "Enter\nEnter\n" +
                  results("c") + "Enter\nEnter\n" + results("d") + "Down Enter\n@dump work4\nDown*5 Enter\n" +
                  results("e") + "Down*4 Enter\n@dump work5\nDown Enter\n" + results("f") + "Esc\n"),
              0)
        << err();
    EXPECT_EQ(work_item("work1"), 6) << "a report goes back to the work-order menu as it was";
    const std::pair<const char*, int> highlights[] = {{"a", 1}, {"b", 2}, {"c", 3}, {"d", 3}, {"e", 1}, {"f", 1}};
    for (auto [tag, item] : highlights) EXPECT_EQ(result_item(std::string("results") + tag), item) << tag;
    EXPECT_EQ(work_item("work4"), 1);
    EXPECT_EQ(work_item("work5"), 5);
    const std::string printed = to_utf8(file("printer.txt"));
    const std::regex title("В СИСТЕМЕ С ([^ ]+)-РЕГУЛЯТОРОМ");
    std::vector<std::string> order;
    for (auto it = std::sregex_iterator(printed.begin(), printed.end(), title); it != std::sregex_iterator(); ++it)
        order.push_back((*it)[1]);
    EXPECT_EQ(order, (std::vector<std::string>{"ПИД", "ПИ-Д", "И-ПД"}));
}

TEST_F(TransGr, YesSavesTheGraphAsANewPicture) {
    ASSERT_EQ(run(kRun + through_results(20, "Right Enter") + "Esc\n"), 0) << err();
    EXPECT_EQ(file("printer.txt"), "") << "the answer prints nothing";
    ASSERT_TRUE(fs::exists(dir_ / "trans_gr-Hz-1.png"));
    ASSERT_TRUE(fs::exists(dir_ / "trans_gr-Hv-1.png"));
    const std::string first = file("trans_gr-Hz-1.png");
    // A second run that says "ДА" again writes the next number, the first stays.
    ASSERT_EQ(run(kRun + "@dump graph_z\nRight Enter\nEnter\nEnter\nEnter\n@dump results\nEsc\n"), 0) << err();
    EXPECT_TRUE(fs::exists(dir_ / "trans_gr-Hz-2.png"));
    EXPECT_FALSE(fs::exists(dir_ / "trans_gr-Hv-2.png")) << "НЕТ saves nothing";
    EXPECT_EQ(file("trans_gr-Hz-1.png"), first);
    EXPECT_NE(screen("results").find("График сохранен в файле trans_gr-Hz-2.png"), std::string::npos)
        << screen("results");
    // The picture is the graph as shown, the answer's button aside.
    const Picture saved = load_picture(dir_ / "trans_gr-Hz-2.png"), shown = picture("graph_z");
    ASSERT_EQ(saved.width, 640);
    int differ = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (!(x >= 25 && x <= 105 && y >= 245 && y <= 265)) differ += saved.color(x, y) != shown.color(x, y);
    EXPECT_EQ(differ, 0);
    EXPECT_NE(saved.count(4, 70, 250, 100, 260), 0) << "ДА selected in the picture";
}

TEST_F(TransGr, BothExitsWithTheirCodes) {
    ASSERT_EQ(run("Down*6\n@dump before\nEnter\n"), 1) << err();
    EXPECT_EQ(screen("exit"), screen("before")) << "the screen is left as it was";
    ASSERT_EQ(run(kRun + through_results(20) + "Esc\n"), 0) << err();
    for (const std::string& line : text("exit")) EXPECT_EQ(line.find_first_not_of(' '), std::string::npos) << line;
    std::string grey;
    for (int x = 0; x < 80; ++x) grey += "07";
    for (int y = 1; y <= 25; ++y) EXPECT_EQ(attrs("exit", y, 1, 80), grey) << y;
    EXPECT_EQ(attrs("exit", 12, 1, 1), "07");
    EXPECT_EQ(attrs("exit", 25, 80, 80), "07");
    // "Выход из программы" in the results menu is the same as Esc.
    ASSERT_EQ(run(kRun + through_results(20) + "Down*5 Enter\n"), 0) << err();
}

// Each report byte for byte (CP866) on the default object after a run with
// all three controllers.
TEST_F(TransGr, ReportsByteForByte) {
    const std::string results = through_results(20);
    ASSERT_EQ(run("Down*2 Space Down Space Down Down Enter\n" + results + "Enter\nEnter\n" + results +
                  "Enter\nEnter\n" + results + "Enter\nEnter\n" + results + "Esc\n"),
              0)
        << err();
    const std::string printed = file("printer.txt");
    const std::string want = fixture("report_pid.txt") + fixture("report_pi_d.txt") + fixture("report_i_pd.txt");
    EXPECT_EQ(to_utf8(printed), want);
    EXPECT_EQ(printed.find('\r'), std::string::npos);
}

TEST_F(TransGr, SettingsAreThereAtTheNextStart) {
    ASSERT_EQ(run("Down Enter Down \"4.5\" Enter Esc Up Enter \"1\" Enter \"2\" Enter Esc Down*6 Enter\n"), 1)
        << err();
    ASSERT_EQ(run("Down Enter\n@dump pid\nEsc Up Enter\n@dump object\nEsc Down*6 Enter\n"), 1) << err();
    EXPECT_NE(screen("pid").find("K0 =  4.50000"), std::string::npos) << screen("pid");
    EXPECT_NE(screen("object").find("Степень числителя     m = 1"), std::string::npos) << screen("object");
    EXPECT_NE(screen("object").find("b0 = 2.00000"), std::string::npos) << screen("object");
}

TEST_F(TransGr, AMalformedFileIsSaidAtStartAndLeftAlone) {
    write("PID.dat", "2.8\nfoo\n");
    ASSERT_EQ(run("@dump start\nDown Enter\n@dump pid\nEsc\n@dump back\nDown*5 Enter\n"), 1) << err();
    EXPECT_NE(row("start", 14).find("Файл PID.dat не прочитан (ошибка в строке 2): взяты значения по умолчанию"),
              std::string::npos)
        << screen("start");
    EXPECT_NE(screen("pid").find("3.35000"), std::string::npos) << "the defaults stay";
    EXPECT_EQ(row("back", 14).find("Файл"), std::string::npos) << "said once";
    // Leaving the screen then writes the values in memory.
    EXPECT_EQ(file("PID.dat"), " 2.8000000000E+00\n 3.3500000000E+00\n 2.3300000000E+00\n 2.5000000000E-01\n");
}

// 1.5e^(-0.5s)/(s^2 + 2.5s + 1) under the default I-PD beside a gentle PID:
// the I-PD loop runs away while its curve settles on the screen.  Its
// verdict stands first in the panel, in light red on lines of its own, under
// every page of the table and under the title of its report; the PID's
// nowhere.
TEST_F(TransGr, AnUnstableLoopIsSaid) {
    namespace gs = looplab::graph_shared;
    namespace tg = looplab::transient_graph;
    using namespace looplab::text::literals;
    write("w.dat", "0\n2\n1\n1\n2.5\n1\n1.5\n0.5\n");
    write("PID.dat", "2.8\n0.5\n0.5\n0\n");
    const std::string ipd = "Down*3 Space Down Down Enter\n";
    ASSERT_EQ(run(ipd + through_results(20) + "Down Down Enter\nDown Enter\n"), 1) << err();
    const std::string line = "║  Система с И-ПД-регулятором неустойчива";
    EXPECT_EQ(row("table1", 23).find(line), 0u) << screen("table1");
    EXPECT_NE(row("table1", 24).find("Для продолжения нажмите <Enter>"), std::string::npos);
    EXPECT_EQ(row("table2", 14).find(line), 0u) << screen("table2");
    EXPECT_NE(row("table2", 13).find("└─────────┴"), std::string::npos);
    // The panel as it should read, each line drawn alone here and compared
    // with the program's picture pixel for pixel: a misspelt word, another
    // colour or another place fails.
    gs::GraphStyle expected;
    expected.stability = {{std::string("И-ПД: система"_cp), looplab::screen::LIGHTRED},
                          {std::string("неустойчива"_cp), looplab::screen::LIGHTRED}};
    expected.legend = {{std::string(tg::ControllerName(tg::kPID)), gs::CurveColors[0]},
                       {std::string(tg::ControllerName(tg::kI_PD)), gs::CurveColors[1]}};
    looplab::screen::reset_screen();
    int driver = looplab::screen::VGA, mode = looplab::screen::VGAHI;
    looplab::screen::initgraph(driver, mode, "");
    const std::vector<gs::PanelLine> lines = gs::PanelLines(expected);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].y, gs::kFirstNoteY) << "the verdict first";
    for (const char* g : {"graph_z", "graph_v"}) {
        const Picture p = picture(g);
        for (const gs::PanelLine& l : lines)
            EXPECT_EQ(gs::panel_test::InBand(l, [&](int x, int y) { return p.color(x, y); }),
                      gs::panel_test::PanelInk(l))
                << g << ": " << to_utf8(l.text);
        // Nothing else in the panel under the question's buttons.
        const gs::PanelLine after{"", 1, lines.back().y + gs::kNoteSpacing};
        EXPECT_TRUE(gs::panel_test::InBand(after, [&](int x, int y) { return p.color(x, y) == 7 ? 0 : 1; }).empty())
            << g;
        EXPECT_EQ(p.count(looplab::screen::LIGHTRED, 1, lines[2].y - 6, 134, 470), 0) << g;
    }
    looplab::screen::closegraph();
    const std::string printed = to_utf8(file("printer.txt"));
    EXPECT_NE(printed.find("В СИСТЕМЕ С И-ПД-РЕГУЛЯТОРОМ\n Замкнутая система неустойчива: это не переходный процесс\n\n"),
              std::string::npos)
        << printed;
    // A table of one full page: the line shares the prompt's row.
    write("w.dat", "0\n2\n1\n1\n2.5\n1\n1.5\n0.5\n");
    ASSERT_EQ(run("Down*4 Enter \"15\" Enter Esc Up*4\n" + ipd + through_results(15) + "Esc\n"), 0) << err();
    EXPECT_EQ(row("table1", 24).find("║  Система с И-ПД-регулятором неустойчива  Для продолжения нажмите <Enter>"), 0u)
        << screen("table1");
    EXPECT_EQ(page("table1").rows, 15);
}

// D alone on an integrating object: the disturbance response has no final
// value.  Its curve is left out with a note, its columns are asterisks.
TEST_F(TransGr, AResponseWithoutAFinalValue) {
    write("w.dat", "0\n1\n1\n0\n1\n1\n0\n");
    write("PID.dat", "2.8\n0\n0\n0.5\n");
    ASSERT_EQ(run(kRun + through_results(20) + "Enter\n@dump work\nDown Enter\n"), 1) << err();
    const Page p = page("table1");
    EXPECT_EQ(p.rows, 15);
    EXPECT_NE(p.first.find("│ ********** │"), std::string::npos) << p.first;
    EXPECT_NE(row("table1", 2).find("Растет неограниченно, столбец не рассчитан: Hв (ПИД)"), std::string::npos)
        << screen("table1");
    const Picture z = picture("graph_z"), v = picture("graph_v");
    EXPECT_GT(z.count(1, 156, 11, 614, 470), 200) << "the setpoint response is drawn";
    EXPECT_LT(v.count(1, 156, 11, 614, 470), 20) << "the disturbance response is left out";
    // Its loop never settles either: the verdict's two lines first, then the note.
    EXPECT_GT(v.count(1, 1, PanelGroupTop(2) - 2, 134, PanelGroupTop(2) + 25), 20)
        << "and the panel says so in its colour";
    const std::string printed = to_utf8(file("printer.txt"));
    EXPECT_NE(printed.find("*   **********     *"), std::string::npos) << printed;
    EXPECT_NE(printed.find("  Процесс по возмущению растет неограниченно"), std::string::npos);
    EXPECT_EQ(printed.find("9.7"), std::string::npos) << "no stand-in value";
}

// Tuning on the graph: Up raises the PID's K1 (the key "1" is the first
// choice) by 10 %; every curve is computed again, the old one stays dotted,
// and leaving keeps the value in the form, the file and the report.  The
// next graph is the one of a run with the value typed into the form.
TEST_F(TransGr, TuningOnTheGraphIsARunWithTheValueTyped) {
    const std::string tail = "Enter\nEnter\n@dump results\nEnter\nUp*4 Enter\n@dump form\nEsc\nDown*5 Enter\n";
    ASSERT_EQ(run(kRun + "@dump z0\nUp\n@dump z1\nEnter\n@dump v1\nEnter\n" + tail), 1) << err();
    EXPECT_EQ(file("PID.dat"), " 2.8000000000E+00\n 3.3500000000E+00\n 2.5630000000E+00\n 2.5000000000E-01\n");
    EXPECT_NE(screen("form").find("2.56300"), std::string::npos) << screen("form");
    EXPECT_NE(to_utf8(file("printer.txt")).find("C1=2.56300"), std::string::npos) << to_utf8(file("printer.txt"));
    const Picture before = picture("z0"), tuned = picture("z1"), next = picture("v1");
    // The panel's top stays empty until a key of the tuning is pressed.
    EXPECT_EQ(before.count(8, 1, 1, 134, 195), 0);
    EXPECT_GT(tuned.count(8, 1, 1, 134, 195), 100) << "the keys are listed";
    EXPECT_GT(tuned.count(1, 1, 1, 134, 30), 30) << "the chosen controller and its value, in its colour";

    fs::remove(dir_ / "PID.dat");
    fs::remove(dir_ / "printer.txt");
    ASSERT_EQ(run("Down Enter Down Down \"2.563\" Enter Esc Down*4 Enter\n@dump z\nEnter\n@dump v\nEnter\n" + tail), 1)
        << err();
    const Picture typed_z = picture("z"), typed_v = picture("v");
    int differ = 0, not_blue = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 136; x < 640; ++x) {
            EXPECT_EQ(next.color(x, y), typed_v.color(x, y)) << "the next graph at " << x << "," << y;
            if (tuned.color(x, y) != typed_z.color(x, y)) {
                ++differ;
                if (tuned.color(x, y) != 1) ++not_blue;
            }
        }
    EXPECT_GT(differ, 30) << "the PID's previous curve is drawn dotted";
    EXPECT_EQ(not_blue, 0) << "only the dotted curve, in the PID's colour, is more";
}

// The keys of the tuning, one after the other: Tab to the PI-D, "2" its K2,
// PgDn 1 % less, F2 the exact responses dashed (and off again).
TEST_F(TransGr, EveryKeyOfTheGraph) {
    ASSERT_EQ(run("Down*2 Space Down*3 Enter\n@dump z0\nF2\n@dump exact\nF2\n@dump off\nTab \"2\" PgDn\n@dump step\n"
                  "Tab \"3\" Up \"0\" Down\n@dump pid\nEnter\nEnter\nEnter\nEnter\n@dump results\nEnter\n"
                  "Up*3 Enter\n@dump pi_d\nEsc\nDown*4 Enter\n"),
              1)
        << err();
    const Picture z0 = picture("z0"), exact = picture("exact"), off = picture("off");
    int more = 0;
    for (int y = 11; y < 470; ++y)
        for (int x = 156; x < 615; ++x) {
            EXPECT_EQ(off.color(x, y), z0.color(x, y)) << "F2 again takes the exact responses away";
            if (exact.color(x, y) != z0.color(x, y)) ++more;
        }
    EXPECT_GT(more, 100) << "the exact responses are drawn";
    EXPECT_EQ(file("PI_D.dat"), " 3.6000000000E+00\n 2.0015000000E+00\n 2.9615600000E+00\n 2.2720000000E-01\n")
        << "K2 of the PI-D 1 % less, to the 5 decimals of its form";
    EXPECT_EQ(file("PID.dat"), " 3.0800000000E+00\n 3.0150000000E+00\n 2.3300000000E+00\n 2.5000000000E-01\n")
        << "fр of the PID 10 % more, then K0 10 % less";
    EXPECT_NE(screen("pi_d").find("0.22720"), std::string::npos) << screen("pi_d");
}

// Once the exact responses were shown, the report adds the figures of both
// responses and of the exact ones, and the method's deviation, after its
// table; the report of the next calculation, which did not show them, has
// none.
TEST_F(TransGr, TheReportAddsTheFiguresOfTheExactResponses) {
    ASSERT_EQ(run(kRun + "F2\nEnter\nEnter\nEnter\nEnter\nEnter\nEnter\nEnter\nEnter\nEnter\nEnter\nEnter\nDown Enter\n"), 1)
        << err();
    const std::string printed = to_utf8(file("printer.txt"));
    const std::size_t pid = printed.find("В СИСТЕМЕ С ПИД"), pi_d = printed.find("В СИСТЕМЕ С ПИ-Д");
    ASSERT_NE(pi_d, std::string::npos) << printed;
    const std::string first = printed.substr(pid, pi_d - pid), second = printed.substr(pi_d);
    static const std::regex deviation("\n Отклонение метода: [0-9]+\\.[0-9]{2} %\n");
    EXPECT_EQ(std::distance(std::sregex_iterator(first.begin(), first.end(), deviation), std::sregex_iterator()), 2)
        << first;
    const std::size_t table_end = first.rfind("**************************************************");
    const std::size_t heading = first.find("ПОКАЗАТЕЛИ ПЕРЕХОДНЫХ ПРОЦЕССОВ");
    ASSERT_NE(heading, std::string::npos) << first;
    EXPECT_LT(table_end, heading) << "after the table";
    EXPECT_NE(first.find("                 точный "), std::string::npos) << first;
    EXPECT_EQ(second.find("Отклонение"), std::string::npos) << second;
}

// No controller at all: the setpoint curve is the object's own response,
// which has its exact one beside it; the disturbance is not computed by the
// method (its curve is what an earlier run left), so nothing is set beside it.
TEST_F(TransGr, NoExactResponseBesideACurveTheMethodDidNotCompute) {
    write("PID.dat", "2.8\n0\n0\n0\n");
    ASSERT_EQ(run(kRun + "@dump z\nF2\n@dump z_exact\nEnter\n@dump v\nF2\n@dump v_exact\nEnter\n"), 3);
    const auto plot_differs = [&](const std::string& a, const std::string& b) {
        const Picture p = picture(a), q = picture(b);
        int n = 0;
        for (int y = 11; y < 470; ++y)
            for (int x = 156; x < 615; ++x) n += p.color(x, y) != q.color(x, y);
        return n;
    };
    EXPECT_GT(plot_differs("z", "z_exact"), 30);
    EXPECT_EQ(plot_differs("v", "v_exact"), 0);
}

}  // namespace
}  // namespace trans_gr_test
