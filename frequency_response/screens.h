// The text screens the two frequency programs share: the input screen with
// its menu and forms, the result table, the work menu, and the main loop
// around them.
#pragma once

#include <string>
#include <vector>
#include <string_view>

#include "frequency_response/response.h"
#include "graph_shared/graph.h"

namespace looplab::freq {

// Program-wide state of a frequency program.
struct FrequencyProgram {
    TransferFunction Object;
    CalculationParameters Parameters;
    FrequencyResponse Response;
    int InputChoice = 1;  // highlighted item of "ПОРЯДОК ВВОДА" (0..4)
    int WorkChoice = 1;   // highlighted item of "ПОРЯДОК РАБОТЫ" (0..5)
    int PlotKind = 1;     // 1 "АФХ", 2 "ЛАЧХ", 3 "ЛФЧХ"
    bool ChangeAnswer = false;
    // Lines about the object file still to be said on the input screen.
    std::vector<std::string> FileLines;
};

// The input screen: the frame " ВВОД ИСХОДНЫХ ДАННЫХ " and " m = " with m.
void DrawInputScreen(const FrequencyProgram& p);
// m as the input screen writes it after " m = ": 3 decimals in 5 columns.
std::string OscillationDegreeText(Real m);
// The graph's legend line of the curve on the ray of m, as the input screen
// writes m ("m = 0.300"); a value the panel's 16 columns cannot hold so is
// written in exponent form.
std::string OscillationDegreeLegend(Real m);
// The legend line of the ordinary response W(jw).
inline constexpr std::string_view kOrdinaryLegend = "m = 0";
// The menu "ПОРЯДОК ВВОДА" over its four items; returns the choice, 0 for Esc.
int InputMenu(int choice);
// The line at the bottom: Esc goes back to the input menu.
void EscHint();
// m, edited right on its shown value.
void DegreeOfOscillationField(FrequencyProgram& p);
// The form " ПАРАМЕТРЫ РАСЧЕТА ": fo, n and h.  A number of points outside
// 1..100 is refused with a beep and a line below the form until the next
// key; n keeps its last value.
void CalculationParameterForm(FrequencyProgram& p);
// The input part: the menu and the forms until "РАСЧЕТ" or Esc.
void InputPart(FrequencyProgram& p);

// The table " РЕЗУЛЬТАТЫ РАСЧЕТА " of Re and Im, 15 rows a page; each page
// waits for Enter.
void ResultTable(const FrequencyResponse& r, int count);

// The menu "ПОРЯДОК РАБОТЫ" on a blank screen; returns the choice, 0 for Esc.
int WorkMenu(int choice);

// The whole program from the default object and parameters with the given
// degree of oscillation: input, compute_and_plot (the computation and the
// graph; it returns the graph's answer), the table, the work menu with the
// two printouts, until "Выход из программы" or Esc.  Returns the exit status
// (1 when the graphics did not start, said as the graph window says it).
using ComputeAndPlot = graph_shared::GraphAnswer (*)(FrequencyProgram& p);
int RunFrequencyProgram(Real oscillation_degree, ComputeAndPlot compute_and_plot);

}  // namespace looplab::freq
