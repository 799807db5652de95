#include "frequency_response/screens.h"

#include <algorithm>
#include <string>

#include "frequency_response/printout.h"
#include "graph_shared/form.h"
#include "graph_shared/kit.h"
#include "platform/dos/exit_status.h"
#include "platform/screen/textscreen.h"
#include "platform/text/cp866.h"

namespace looplab::freq {

using namespace looplab::text::literals;
using looplab::real::ColumnRule;
using looplab::real::format_fixed;
using looplab::real::format_in_column;
namespace gs = looplab::graph_shared;
namespace scr = looplab::screen;

namespace {

constexpr int kTableRows = 15;

void Prompt() {
    scr::cputs("         Для продолжения нажмите <Enter>"_cp);
    gs::WaitForEnter();
}

// A row stays one line under its heading: a wide value keeps its column.
std::string TableRow(const FrequencyResponse& r, int i) {
    constexpr ColumnRule kKeep = ColumnRule::kKeepColumn;
    return std::string("│ "_cp) + format_in_column(r.Omega[std::size_t(i)], 7, 4, kKeep) +
           std::string(" │   "_cp) + PointText(r.ReExt, r.ExtDefined, i, 10, 5, kKeep) +
           std::string("      │   "_cp) + PointText(r.ImExt, r.ExtDefined, i, 10, 5, kKeep) +
           std::string("     │"_cp);
}

// A refused number of points is said on the row below the calculation form
// (white on red) until the next key; shown false blanks it again.
void SayPointCountRefused(bool shown) {
    const std::string text = std::string(" Число точек n должно быть от "_cp) + std::to_string(kMinPoints) +
                             std::string(" до "_cp) + std::to_string(kMaxPoints) + " ";
    scr::window(1, 1, 80, 25);
    if (shown) gs::SetColors(4, 15);
    else gs::SetColors(7, 0);
    scr::gotoxy(6, 11);
    scr::cputs(shown ? text : std::string(text.size(), ' '));
}

}  // namespace

void DrawInputScreen(const FrequencyProgram& p) {
    gs::FramedWindow(1, 1, 80, 25, 7, 0, 0, 1, " ВВОД ИСХОДНЫХ ДАННЫХ "_cp);
    scr::gotoxy(59, 1);
    scr::cputs(" m = " + OscillationDegreeText(p.Parameters.OscillationDegree));
}

std::string OscillationDegreeText(Real m) { return format_fixed(m, 5, 3); }

std::string OscillationDegreeLegend(Real m) {
    constexpr std::size_t kPanelColumns = 16;
    const std::string prefix = "m = ";
    std::string text = OscillationDegreeText(m);
    text.erase(0, text.find_first_not_of(' '));
    if (prefix.size() + text.size() > kPanelColumns) {
        text = looplab::real::format_exp(m, 11);
        text.erase(0, text.find_first_not_of(' '));
    }
    return prefix + text;
}

int InputMenu(int choice) {
    gs::FramedWindow(49, 3, 77, 8, 5, 15, 0, 1, " ПОРЯДОК ВВОДА "_cp);
    gs::MenuItems[1] = std::string(" Параметры W(s)          "_cp);
    gs::MenuItems[2] = std::string(" Степень колебательности "_cp);
    gs::MenuItems[3] = std::string(" Параметры расчета       "_cp);
    gs::MenuItems[4] = std::string("          РАСЧЕТ         "_cp);
    return gs::Menu(4, choice, 0x050E, 0x010F);
}

void EscHint() {
    scr::window(1, 1, 80, 25);
    gs::SetColors(4, 15);
    scr::gotoxy(22, 25);
    scr::cputs(" <Esc> - выход в меню \"ПОРЯДОК ВВОДА\" "_cp);
}

void DegreeOfOscillationField(FrequencyProgram& p) {
    scr::window(1, 1, 80, 25);
    p.Parameters.OscillationDegree = gs::ReadReal(65, 2, 10, 0x040F, 0, p.Parameters.OscillationDegree);
}

void CalculationParameterForm(FrequencyProgram& p) {
    CalculationParameters& c = p.Parameters;
    gs::OpenParameterForm(6, 3, 45, 10, " ПАРАМЕТРЫ РАСЧЕТА "_cp,
                          {" Начальная частота fo = "_cp, " Число точек        n = "_cp, " Шаг по частоте     h = "_cp});
    int field = 0;
    bool refused = false;
    do {
        gs::MenuItems[1] = gs::FormRealText(c.StartFrequency);
        gs::MenuItems[2] = std::to_string(c.PointCount);
        gs::MenuItems[3] = gs::FormRealText(c.FrequencyStep);
        gs::FramedWindow(30, 4, 44, 9, 7, 0, 0, 5, "");
        field = field >= 3 ? 1 : field + 1;
        field = gs::FieldChooser(3, field, 0x0700, 0x010E, gs::LastFieldKey);
        if (refused) {
            SayPointCountRefused(false);
            refused = false;
            scr::window(31, 5, 43, 8);  // the value column, where the fields are edited
        }
        switch (field) {
            case 1: c.StartFrequency = gs::ReadReal(1, 1, 10, 0x040F, gs::LastFieldKey, c.StartFrequency); break;
            case 2: {
                const int16_t n = gs::ReadInteger(1, 2, 3, 0x040F, gs::LastFieldKey, c.PointCount);
                if (n >= kMinPoints && n <= kMaxPoints) {
                    c.PointCount = n;
                } else {
                    // The arrays hold 100 points and the table needs one:
                    // the value is refused and the highlight stays on n.
                    gs::Beep();
                    SayPointCountRefused(true);
                    refused = true;
                    field = 1;
                }
                break;
            }
            case 3: c.FrequencyStep = gs::ReadReal(1, 3, 10, 0x040F, gs::LastFieldKey, c.FrequencyStep); break;
            default: break;
        }
    } while (field != 0);
    gs::FramedWindow(3, 3, 46, 24, 7, 0, 0, 5, "");
}

void InputPart(FrequencyProgram& p) {
    do {
        DrawInputScreen(p);
        p.InputChoice = InputMenu(p.InputChoice);
        if (p.InputChoice == 1 || p.InputChoice == 3) EscHint();
        switch (p.InputChoice) {
            case 1: gs::EditTransferFunction(FormRef(p.Object)); break;
            case 2: DegreeOfOscillationField(p); break;
            case 3: CalculationParameterForm(p); break;
            default: break;
        }
    } while (p.InputChoice != 4 && p.InputChoice != 0);
}

void ResultTable(const FrequencyResponse& r, int count) {
    gs::FramedWindow(1, 1, 80, 25, 3, 15, 0, 1, " РЕЗУЛЬТАТЫ РАСЧЕТА "_cp);
    gs::FramedWindow(15, 2, 79, 24, 3, 0, 0, 5, "");
    scr::cputs("┌─────────┬──────────────────────────────────────┐\r\n"_cp);
    scr::cputs("│         │   Амплитудно-фазовая характеристика  │\r\n"_cp);
    scr::cputs("│ Частота ├───────────────────┬──────────────────┤\r\n"_cp);
    scr::cputs("│         │        Re         │        Im        │\r\n"_cp);
    scr::cputs("├─────────┼───────────────────┼──────────────────┤"_cp);
    scr::window(16, 8, 79, 24);
    auto rows = [&](int from, int to) {
        for (int i = from; i <= to; ++i) scr::cputs(TableRow(r, i) + "\r\n");
    };
    auto close_page = [&] {
        scr::cputs("\r\n");
        Prompt();
        scr::clrscr();
    };
    // Every page but the last waits for Enter; the last one closes the table.
    for (int first = 1; first <= count; first += kTableRows) {
        if (first > 1) close_page();
        rows(first, std::min(first + kTableRows - 1, count));
    }
    scr::cputs("└─────────┴───────────────────┴──────────────────┘\r\n"_cp);
    Prompt();
}

int WorkMenu(int choice) {
    gs::FramedWindow(1, 1, 80, 25, 0, 0, 0, 5, "");
    gs::FramedWindow(20, 8, 60, 14, 3, 0, 0, 1, " ПОРЯДОК РАБОТЫ "_cp);
    gs::MenuItems[1] = std::string("    Напечатать исходные данные       "_cp);
    gs::MenuItems[2] = std::string("    Напечатать результаты расчета    "_cp);
    gs::MenuItems[3] = std::string("    Изменить параметры W(s)          "_cp);
    gs::MenuItems[4] = std::string("    Изменить параметры расчета       "_cp);
    gs::MenuItems[5] = std::string("    Выход из программы               "_cp);
    return gs::Menu(5, choice, 0x030E, 0x040F);
}

int RunFrequencyProgram(Real oscillation_degree, ComputeAndPlot compute_and_plot) {
    static FrequencyProgram p;
    p.Object = DefaultObject();
    p.Parameters = DefaultParameters(oscillation_degree);
    scr::window(1, 1, 80, 25);
    scr::clrscr();
    do {
        if (p.InputChoice >= 1 && p.InputChoice <= 3) {
            InputPart(p);
            const gs::GraphAnswer answer = compute_and_plot(p);
            if (!answer.status.ok()) return gs::EndWithoutGraphics(answer.status);
            p.ChangeAnswer = answer.yes;
            ResultTable(p.Response, p.Parameters.PointCount);
        }
        if (p.ChangeAnswer) {
            p.InputChoice = 3;
            continue;
        }
        p.WorkChoice = WorkMenu(p.WorkChoice);
        switch (p.WorkChoice) {
            case 1:
                PrintDocument(SourceDataText(p.Object, p.Parameters));
                p.WorkChoice = 2;
                break;
            case 2:
                PrintDocument(ResultsText(p.Response, p.Parameters.PointCount, p.PlotKind));
                p.WorkChoice = 3;
                break;
            case 3:
                p.InputChoice = 1;
                p.WorkChoice = 1;
                break;
            case 4:
                p.InputChoice = 3;
                p.WorkChoice = 1;
                break;
            default: break;
        }
    } while (p.WorkChoice != 0 && p.WorkChoice != 5);
    scr::window(1, 1, 80, 25);
    gs::SetColors(0, 7);
    scr::clrscr();
    return looplab::dos::kExitNormal;
}

}  // namespace looplab::freq
