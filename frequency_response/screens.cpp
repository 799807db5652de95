/*
 * Leads the user through a frequency program: input menu and forms, calculation and graph, result
 * table, work menu and printing. RunFrequencyProgram holds one FrequencyProgram and hands it to
 * these steps; the forms write straight into its Object and Parameters, and compute_and_plot,
 * supplied by the caller, works on the same structure. InputChoice decides whether another input
 * round is due, WorkChoice whether the loop ends. The current window and colours are shared by the
 * drawing routines, so a routine that switches the window affects where the next text lands.
 */
#include "frequency_response/screens.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "control_loop/suite_files.h"
#include "frequency_response/printout.h"
#include "frequency_response/screen_tables.h"
#include "graph_shared/form.h"
#include "graph_shared/kit.h"
#include "platform/dos/dos.h"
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

// Tied to the height of the rows' window, 8..24 or 17 lines: 15 rows, one line for the blank or
// the table's bottom, and one for the prompt. More rows would scroll the first ones away.
constexpr int kTableRows = 15;

const screens::ResultTable& kTable = screens::kResultTable;

void Prompt() {
    // No line end follows the prompt: it stands on the window's last line, where a line feed would
    // scroll the page.
    scr::cputs(kTable.prompt);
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
    const screens::ParameterForm& f = screens::kParameterForm;
    // The text is built for blanking as well, so that exactly the columns it covered are
    // overwritten.
    const std::string text = std::string(f.refused_from) + std::to_string(kMinPoints) + std::string(f.refused_to) +
                             std::to_string(kMaxPoints) + " ";
    // The window stays the whole screen on return; a caller that goes on editing in the value
    // column has to set its own again.
    scr::window(1, 1, 80, 25);
    if (shown) gs::SetColors(f.refused_background, f.refused_foreground);
    else gs::SetColors(f.cleared_background, f.cleared_foreground);
    scr::gotoxy(f.refused_x, f.refused_y);
    scr::cputs(shown ? text : std::string(text.size(), ' '));
}

// The lines about the object file, or blanks where they stood.
void SayFileLines(const std::vector<std::string>& lines, bool shown) {
    const screens::FileMessages& f = screens::kFileMessages;
    scr::window(1, 1, 80, 25);
    // Lines beyond the two rows are not shown, and a long one is cut to 76 columns, 3 to 78, which
    // spares the frame at columns 1 and 80. Blanking goes by the length of each line, so it needs
    // the same lines that were shown.
    for (int i = 0; i < f.rows && i < int(lines.size()); ++i) {
        const std::string text = lines[std::size_t(i)].substr(0, std::size_t(f.width));
        if (shown) gs::SetColors(f.background, f.foreground);
        else gs::SetColors(f.cleared_background, f.cleared_foreground);
        scr::gotoxy(f.x, f.y + i);
        scr::cputs(shown ? text : std::string(text.size(), ' '));
    }
}

}  // namespace

void DrawInputScreen(const FrequencyProgram& p) {
    const screens::InputScreen& s = screens::kInputScreen;
    gs::Open(s.screen);
    gs::SetColors(s.m_label.background, s.m_label.foreground);
    // Column 59, row 1 inside the frame is column 60, row 2 of the screen. The five characters of
    // the label therefore end just before column 65, where DegreeOfOscillationField edits m.
    scr::gotoxy(s.m_label.x, s.m_label.y);
    scr::cputs(std::string(s.m_label.text) + OscillationDegreeText(p.Parameters.OscillationDegree));
}

std::string OscillationDegreeText(Real m) { return format_fixed(m, 5, 3); }

std::string OscillationDegreeLegend(Real m) {
    constexpr std::size_t kPanelColumns = 16;
    const std::string prefix = "m = ";
    std::string text = OscillationDegreeText(m);
    text.erase(0, text.find_first_not_of(' '));
    // The prefix leaves 12 columns for the number. 0.15 gives "m = 0.150" and stays; 123456789
    // would need 13 with its three decimals, so it changes to the exponent form.
    if (prefix.size() + text.size() > kPanelColumns) {
        text = looplab::real::format_exp(m, 11);
        text.erase(0, text.find_first_not_of(' '));
    }
    return prefix + text;
}

int InputMenu(int choice) {
    const auto& menu = screens::kInputScreen.menu;
    gs::Open(menu.frame);
    // gs::Menu is given just the number of items, so their texts have to be set beforehand.
    gs::SetMenuItems(menu.items);
    const gs::HelpScope help(screens::kInputHelp);
    return gs::Menu(int(menu.items.size()), choice, menu.colors.normal, menu.colors.highlighted);
}

void EscHint() {
    const gs::Line& h = screens::kInputScreen.esc_hint;
    // The hint is on row 25, outside the menu's window that InputMenu leaves behind.
    scr::window(1, 1, 80, 25);
    gs::SetColors(h.background, h.foreground);
    scr::gotoxy(h.x, h.y);
    scr::cputs(h.text);
}

void DegreeOfOscillationField(FrequencyProgram& p) {
    // The field's place is given in screen columns and rows, unlike that of the label, which
    // counts within the frame.
    scr::window(1, 1, 80, 25);
    const screens::InputScreen& s = screens::kInputScreen;
    const gs::HelpScope help(screens::kDegreeHelp);
    p.Parameters.OscillationDegree = gs::ReadReal(s.m_field_x, s.m_field_y, s.m_field_width, screens::kFieldColors, 0,
                                                  p.Parameters.OscillationDegree);
}

void CalculationParameterForm(FrequencyProgram& p) {
    CalculationParameters& c = p.Parameters;
    const screens::ParameterForm& f = screens::kParameterForm;
    const gs::HelpScope help(screens::kGridHelp);
    gs::OpenParameterForm(f.x1, f.y1, f.x2, f.y2, f.title, {f.labels[0], f.labels[1], f.labels[2]});
    int field = 0;
    bool refused = false;
    // Each pass redraws the values, lets the user choose a field and edits it; field 0 closes the
    // form. An accepted value goes into p at once, so closing the form does not take it back.
    do {
        gs::MenuItems[1] = gs::FormRealText(c.StartFrequency);
        gs::MenuItems[2] = std::to_string(c.PointCount);
        gs::MenuItems[3] = gs::FormRealText(c.FrequencyStep);
        gs::Open(f.values);
        // Moves the highlight on after an edit: 0 to 1 at the start, then 1 to 2, 2 to 3 and 3
        // back to 1.
        field = field >= 3 ? 1 : field + 1;
        field = gs::FieldChooser(3, field, f.chooser.normal, f.chooser.highlighted, gs::LastFieldKey);
        // The refusal stays up until the chooser returns. Blanking it switches to the whole
        // screen, so the value column's window must be set again, or the reads below, placed from
        // column 1, would land in the screen's corner.
        if (refused) {
            SayPointCountRefused(false);
            refused = false;
            scr::window(31, 5, 43, 8);  // the value column, where the fields are edited
        }
        switch (field) {
            case 1:
                c.StartFrequency =
                    gs::ReadReal(1, 1, f.field_width_real, screens::kFieldColors, gs::LastFieldKey, c.StartFrequency);
                break;
            case 2: {
                const int16_t n =
                    gs::ReadInteger(1, 2, f.field_width_count, screens::kFieldColors, gs::LastFieldKey, c.PointCount);
                // n is held apart from c.PointCount until it passes: 1 and 100 are taken, 0 and
                // 101 refused with the former count kept.
                if (n >= kMinPoints && n <= kMaxPoints) {
                    c.PointCount = n;
                } else {
                    // The arrays hold 100 points and the table needs one:
                    // the value is refused and the highlight stays on n.
                    gs::Beep();
                    SayPointCountRefused(true);
                    refused = true;
                    // The next pass adds 1, which brings the highlight back to field 2.
                    field = 1;
                }
                break;
            }
            case 3:
                c.FrequencyStep =
                    gs::ReadReal(1, 3, f.field_width_real, screens::kFieldColors, gs::LastFieldKey, c.FrequencyStep);
                break;
            default: break;
        }
    } while (field != 0);
    gs::Open(f.erase);
}

void InputPart(FrequencyProgram& p) {
    // Both 4 and 0 end the input, and the caller then calculates either way. The other choices
    // come back to a freshly drawn screen with the last choice highlighted.
    do {
        DrawInputScreen(p);
        SayFileLines(p.FileLines, true);
        p.InputChoice = InputMenu(p.InputChoice);
        // Blanking comes before clear(), because it takes the lengths from the lines themselves.
        SayFileLines(p.FileLines, false);
        p.FileLines.clear();
        if (p.InputChoice == 1 || p.InputChoice == 3) EscHint();
        switch (p.InputChoice) {
            case 1:
                // FormRef gives the form access to p.Object itself, so the object written next is
                // the edited one. A failed write leaves its line in FileLines, which the next pass
                // shows with the input screen.
                gs::EditTransferFunction(FormRef(p.Object));
                // The object goes on to the other programs of the suite.
                if (const control_loop::FileStatus saved = control_loop::WriteObject(p.Object); !saved.ok())
                    p.FileLines.push_back(saved.line);
                break;
            case 2: DegreeOfOscillationField(p); break;
            case 3: CalculationParameterForm(p); break;
            default: break;
        }
    } while (p.InputChoice != 4 && p.InputChoice != 0);
}

void ResultTable(const FrequencyResponse& r, int count) {
    const gs::HelpScope help(screens::kTableHelp);
    gs::Open(kTable.screen);
    gs::Open(kTable.table);
    for (std::size_t i = 0; i < kTable.header.size(); ++i)
        scr::cputs(std::string(kTable.header[i]) + (i + 1 < kTable.header.size() ? "\r\n" : ""));
    // The rows get a window of their own, below the five header lines, so that clrscr between
    // pages leaves the header standing.
    scr::window(kTable.rows_x1, kTable.rows_y1, kTable.rows_x2, kTable.rows_y2);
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
        // The wait comes at the start of a following page, not at the end of a full one, so a full
        // last page brings no empty one after it: 30 points give rows 1..15 and 16..30, then the
        // bottom line. With 20 points the second page has five rows.
        if (first > 1) close_page();
        rows(first, std::min(first + kTableRows - 1, count));
    }
    scr::cputs(std::string(kTable.bottom) + "\r\n");
    Prompt();
}

int WorkMenu(int choice) {
    const screens::WorkScreen& w = screens::kWorkScreen;
    gs::Open(w.screen);
    gs::Open(w.menu.frame);
    gs::SetMenuItems(w.menu.items);
    const gs::HelpScope help(screens::kWorkHelp);
    return gs::Menu(int(w.menu.items.size()), choice, w.menu.colors.normal, w.menu.colors.highlighted);
}

namespace {

// A printout goes out even where out.prn could not be written; the log and
// the student are told so.
void Print(const std::string& text) {
    const PrintStatus written = WritePrintFile(text);
    if (!written.ok())
        std::fprintf(stderr, "%s: cannot write %s in the current folder\n", looplab::dos::program_name().c_str(),
                     kPrintFile);
    SendToPrinter(text, written);
    if (!written.ok()) TellUnderNotice(written.line);
    // Reached whether or not the file was written, as the cursor was hidden before the attempt.
    EndPrinting();
}

}  // namespace

int RunFrequencyProgram(Real oscillation_degree, ComputeAndPlot compute_and_plot) {
    static FrequencyProgram p;
    // The default comes first so that there is an object to work with when ReadObject returns
    // nothing; in that case no message is queued either.
    p.Object = DefaultObject();
    // The suite's object, as another program of the suite left it.
    if (const auto read = control_loop::ReadObject(p.Object); read && !read->ok()) p.FileLines.push_back(read->line);
    p.Parameters = DefaultParameters(oscillation_degree);
    scr::window(1, 1, 80, 25);
    scr::clrscr();
    do {
        // InputPart leaves 4 or 0 here, so after one round the loop stays with the work menu until
        // a choice below sets 1 or 3 again.
        if (p.InputChoice >= 1 && p.InputChoice <= 3) {
            InputPart(p);
            const gs::GraphAnswer answer = compute_and_plot(p);
            // Without graphics the program ends here, before the table, with the exit code from
            // EndWithoutGraphics.
            if (!answer.status.ok()) return gs::EndWithoutGraphics(answer.status);
            p.ChangeAnswer = answer.yes;
            ResultTable(p.Response, p.Parameters.PointCount);
        }
        if (p.ChangeAnswer) {
            p.InputChoice = 3;
            // In a do loop this goes to the test at the bottom, so WorkChoice must not be 0 or 5
            // at this point; cases 3 and 4 set it to 1 before they ask for a new round.
            continue;
        }
        p.WorkChoice = WorkMenu(p.WorkChoice);
        switch (p.WorkChoice) {
            case 1:
                Print(SourceDataText(p.Object, p.Parameters));
                // Highlights the next item when the menu returns. InputChoice is untouched, so
                // nothing is calculated again between printouts.
                p.WorkChoice = 2;
                break;
            case 2:
                Print(ResultsText(p.Response, p.Parameters.PointCount, p.PlotKind));
                p.WorkChoice = 3;
                break;
            case 3:
                // Starts a new input round with the highlight on the W(s) form; case 4 does the
                // same for the calculation parameters.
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
