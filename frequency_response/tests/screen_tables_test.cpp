// afc_m's and afc_a's text screens against their tables: each window, menu
// and line stands where its table puts it, in its colours, and the table's
// texts are the programs' words (a misspelt item fails here).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frequency_response/extended.h"
#include "frequency_response/screen_tables.h"
#include "frequency_response/screens.h"
#include "platform/screen/tests/support/screen_fixture.h"

namespace looplab::freq {
namespace {

namespace gs = looplab::graph_shared;
namespace sc = looplab::screen;
using sc::testing::KeysExhausted;

class ScreenTables : public sc::testing::ScreenTest {
protected:
    // The attribute of a colour pair, as a cell holds it.
    static int Attr(gs::ColorPair c) { return (c >> 8) << 4 | (c & 0x0F); }
    static std::string Utf8(std::string_view cp866) { return looplab::text::to_utf8(cp866); }
    static std::string Trimmed(std::string_view cp866) { return Utf8(gs::TrimBlanks(cp866)); }
    // A framed window's title centred on its top line, in its colours.
    static void ExpectFrame(const gs::Frame& f) {
        SCOPED_TRACE(Utf8(f.title));
        EXPECT_GE(f.x1, 1);
        EXPECT_LE(f.x2, 80);
        EXPECT_GE(f.y1, 1);
        EXPECT_LE(f.y2, 25);
        if (!f.title.empty()) {
            EXPECT_NE(row(f.y1, f.x1, f.x2).find(Utf8(f.title)), std::string::npos) << row(f.y1);
        }
        EXPECT_EQ(sc::cell(f.x1 + 1, f.y1 + 1).attr & 0xF0, f.background << 4);
    }
    // A menu waiting on its first item: each item on its row of the frame,
    // the chosen one in the highlight, the rest in the normal colours.
    template <std::size_t N>
    static void ExpectMenu(const gs::MenuScreen<N>& m, int chosen) {
        ExpectFrame(m.frame);
        for (std::size_t i = 0; i < N; ++i) {
            const int y = m.frame.y1 + 1 + int(i), x = m.frame.x1 + 2;
            const std::string item = Utf8(m.items[i]);
            EXPECT_EQ(row(y, x, x + int(m.items[i].size()) - 1), item) << i;
            EXPECT_EQ(sc::cell(x, y).attr, Attr(int(i) + 1 == chosen ? m.colors.highlighted : m.colors.normal)) << item;
            EXPECT_EQ(m.items[i].size(), m.items[0].size()) << item << ": one width, an even bar";
            EXPECT_LE(x + int(m.items[i].size()) - 1, m.frame.x2 - 1) << item << ": inside the frame";
        }
    }
    template <std::size_t N>
    static std::vector<std::string> Items(const gs::MenuScreen<N>& m) {
        std::vector<std::string> out;
        for (std::string_view i : m.items) out.push_back(Trimmed(i));
        return out;
    }
};

TEST_F(ScreenTables, TheInputScreenAndItsMenu) {
    FrequencyProgram p;
    p.Parameters = DefaultParameters(0.15);
    DrawInputScreen(p);
    EXPECT_FALSE(run([] { InputMenu(1); }));
    const screens::InputScreen& s = screens::kInputScreen;
    ExpectFrame(s.screen);
    ExpectMenu(s.menu, 1);
    EXPECT_EQ(Items(s.menu), (std::vector<std::string>{"Параметры W(s)", "Степень колебательности",
                                                       "Параметры расчета", "РАСЧЕТ"}));
    // m after its label, inside the screen's frame, where its field edits it.
    const int label_x = s.screen.x1 + s.m_label.x, y = s.screen.y1 + s.m_label.y;
    EXPECT_EQ(row(y, label_x, label_x + 9), Utf8(s.m_label.text) + "0.150");
    EXPECT_EQ(s.m_field_y, y);
    EXPECT_EQ(s.m_field_x, label_x + int(s.m_label.text.size()));
    EscHint();
    const gs::Line& h = s.esc_hint;
    EXPECT_EQ(row(h.y, h.x, h.x + int(h.text.size()) - 1), Utf8(h.text));
    EXPECT_EQ(Trimmed(h.text), "<Esc> - выход в меню \"ПОРЯДОК ВВОДА\"");
    EXPECT_EQ(sc::cell(h.x, h.y).attr, h.background << 4 | h.foreground);
}

TEST_F(ScreenTables, ThePlotAndWorkMenus) {
    EXPECT_FALSE(run([] { PlotMenu(); }));
    ExpectMenu(screens::kPlotMenu, 1);
    EXPECT_EQ(Items(screens::kPlotMenu), (std::vector<std::string>{"АФХ", "ЛАЧХ", "ЛФЧХ"}));
    reset();
    EXPECT_FALSE(run([] { WorkMenu(2); }));
    ExpectMenu(screens::kWorkScreen.menu, 2);
    EXPECT_EQ(Items(screens::kWorkScreen.menu),
              (std::vector<std::string>{"Напечатать исходные данные", "Напечатать результаты расчета",
                                        "Изменить параметры W(s)", "Изменить параметры расчета",
                                        "Выход из программы"}));
}

TEST_F(ScreenTables, TheCalculationFormAndTheTable) {
    FrequencyProgram p;
    p.Parameters = DefaultParameters(0.15);
    EXPECT_FALSE(run([&] { CalculationParameterForm(p); }));
    const screens::ParameterForm& f = screens::kParameterForm;
    ExpectFrame({f.x1, f.y1, f.x2, f.y2, sc::LIGHTGRAY, sc::BLACK, 0, 0, f.title});
    // Each label from the form's top left, up to the value column over its end.
    for (std::size_t i = 0; i < f.labels.size(); ++i) {
        const int x = f.x1 + 2, y = f.y1 + 2 + int(i), shown = f.values.x1 - x;
        EXPECT_EQ(row(y, x, f.values.x1 - 1), Utf8(f.labels[i].substr(0, std::size_t(shown)))) << row(y);
    }
    EXPECT_EQ(Trimmed(f.labels[1]), "Число точек        n =");
    reset();
    p.Response = {};
    p.Parameters.PointCount = 2;
    EXPECT_FALSE(run([&] { ResultTable(p.Response, 2); }));
    const screens::ResultTable& t = screens::kResultTable;
    ExpectFrame(t.screen);
    for (std::size_t i = 0; i < t.header.size(); ++i)
        EXPECT_EQ(row(t.table.y1 + 1 + int(i), t.table.x1 + 1, t.table.x1 + 50), Utf8(t.header[i])) << i;
    EXPECT_EQ(row(t.rows_y1 + 2, t.rows_x1, t.rows_x1 + 49), Utf8(t.bottom));
    EXPECT_EQ(row(t.rows_y1 + 3, t.rows_x1, t.rows_x1 + int(t.prompt.size()) - 1), Utf8(t.prompt));
    EXPECT_EQ(Trimmed(t.prompt), "Для продолжения нажмите <Enter>");
}

}  // namespace
}  // namespace looplab::freq
