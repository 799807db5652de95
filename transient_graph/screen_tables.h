// The text screens of trans_gr as data: every window, menu, line and field
// with its place, colours, frame and text, one table per screen.  The
// drawing reads these tables, and so do the tests.
//
// Places are 1-based columns and rows of the 80x25 screen (of the window
// named, where a table says so); texts CP866.
#pragma once

#include <array>
#include <string_view>

#include "graph_shared/help.h"
#include "graph_shared/screen_data.h"
#include "platform/text/cp866.h"

namespace looplab::transient_graph::screens {

using namespace looplab::text::literals;
using graph_shared::Colors;
using graph_shared::Frame;
using graph_shared::Line;
using graph_shared::MenuColors;
using graph_shared::MenuScreen;
namespace scr = looplab::screen;
namespace gs = looplab::graph_shared;

using graph_shared::kFieldColors;

// ---- the work-order screen -------------------------------------------------------

struct WorkOrderScreen {
    Frame screen;
    Frame menu;
    MenuColors colors;
    // The items; the PI-D and I-PD ones marked with √ when they take part.
    std::array<std::string_view, 7> items;
    std::string_view pi_d_marked, i_pd_marked;
    // What start-up, a file written or a report printed had to say, one
    // line a row below the menu.
    int message_x, message_row, message_rows, message_width;
    int message_background, message_foreground;
    int cleared_background, cleared_foreground;
    Line esc_hint;  // under a form
};

inline constexpr WorkOrderScreen kWorkOrder = {
    {1, 1, 80, 25, scr::LIGHTGRAY, scr::BLACK, gs::kNoFill, gs::kDoubleFrame, " ВВОД ИСХОДНЫХ ДАННЫХ "_cp},
    {45, 3, 76, 11, scr::MAGENTA, scr::WHITE, gs::kNoFill, gs::kDoubleFrame, " ПОРЯДОК РАБОТЫ "_cp},
    {Colors(scr::MAGENTA, scr::YELLOW), Colors(scr::BLUE, scr::WHITE)},
    {"  Параметры Wз(s)=Wв(s)     "_cp, "√ Настройки ПИД-регулятора  "_cp, "  Настройки ПИ,Д-регулятора "_cp,
     "  Настройки И,ПД-регулятора "_cp, "  Параметры расчета         "_cp, "  РАСЧЕТ                    "_cp,
     "  Выход из программы        "_cp},
    "√ Настройки ПИ,Д-регулятора "_cp, "√ Настройки И,ПД-регулятора "_cp,
    3, 14, 8, 76,
    scr::LIGHTGRAY, scr::RED,
    scr::LIGHTGRAY, scr::BLACK,
    {22, 25, scr::RED, scr::WHITE, " <Esc> - выход в меню \"ПОРЯДОК РАБОТЫ\" "_cp},
};

// ---- the parameter forms ------------------------------------------------------------

// A form of labelled values: the form opened with its labels, the value
// column redrawn with the values, the field chooser's colours, the fields'
// widths, and what closing the form blanks.
template <std::size_t N>
struct ParameterForm {
    int x1, y1, x2, y2;
    std::array<std::string_view, N> labels;
    Frame values;
    MenuColors chooser;
    Frame erase;
};

// The settings of one controller: fр, K0, K1, K2, each 10 wide; the title
// names the controller (PID, PI-D, I-PD).
struct ControllerForm {
    ParameterForm<4> form;
    std::array<std::string_view, 3> titles;
    int field_width;
};

inline constexpr ControllerForm kControllerForm = {
    {6, 3, 45, 10,
     {" Рабочая частота fр = "_cp, " Интегр. часть   K0 = "_cp, " Пропорц. часть  K1 = "_cp,
      " Диффер. часть   K2 = "_cp},
     {30, 4, 44, 9, scr::LIGHTGRAY, scr::BLACK, gs::kNoFill, gs::kBlankFrame, ""},
     {Colors(scr::LIGHTGRAY, scr::BLACK), Colors(scr::BLUE, scr::YELLOW)},
     {3, 3, 46, 24, scr::LIGHTGRAY, scr::BLACK, gs::kNoFill, gs::kBlankFrame, ""}},
    {" НАСТРОЙКИ ПИД-РЕГ.  "_cp, " НАСТРОЙКИ ПИ-Д-РЕГ. "_cp, " НАСТРОЙКИ И-ПД-РЕГ. "_cp},
    10,
};

// The calculation parameters: four counts 3 wide, two steps 10 wide, edited
// in a text window as wide as the value column and one column more.
struct CalculationForm {
    ParameterForm<6> form;
    std::string_view title;
    int fields_x1, fields_y1, fields_x2, fields_y2;
    int count_width, step_width;
};

inline constexpr CalculationForm kCalculationForm = {
    {6, 3, 43, 12,
     {" Число точек        nt = "_cp, " Число точек (ПИД)  np = "_cp, " Число точек (ПИ-Д) npi= "_cp,
      " Число точек (И-ПД) ni = "_cp, " Воздейст. по зад.  d1 = "_cp, " Воздейст. по воз.  d2 = "_cp},
     {31, 4, 42, 11, scr::LIGHTGRAY, scr::BLACK, gs::kNoFill, gs::kBlankFrame, ""},
     {Colors(scr::LIGHTGRAY, scr::BLACK), Colors(scr::BLUE, scr::YELLOW)},
     {3, 3, 46, 24, scr::LIGHTGRAY, scr::BLACK, gs::kNoFill, gs::kBlankFrame, ""}},
    " ПАРАМЕТРЫ РАСЧЕТА "_cp,
    32, 5, 42, 10,
    3, 10,
};

// ---- the run window -------------------------------------------------------------------

struct RunScreen {
    int cleared_background, cleared_foreground;  // the screen before the frame
    Frame frame;
    Line counter;  // "Цикл=" and the point, in the frame's window
};

inline constexpr RunScreen kRunScreen = {
    scr::BLACK, scr::LIGHTGRAY,
    {1, 1, 80, 25, scr::LIGHTGRAY, scr::BLACK, gs::kNoFill, gs::kDoubleFrame, " РАСЧЕТ "_cp},
    {70, 1, scr::LIGHTGRAY, scr::BLACK, "Цикл="_cp},
};

// ---- the result table -------------------------------------------------------------------

struct ResultTable {
    Frame screen;
    Frame table;
    // The line saying which columns are not computed, on the blank row above
    // the header, and the window of the header after it.
    int note_x1, note_y, note_x2, note_width;
    int note_background, note_foreground;
    int header_x1, header_y1, header_x2, header_y2;
    int header_background, header_foreground;
    int rows_x1, rows_y1, rows_x2, rows_y2;  // the window of the rows
    std::string_view bottom;                 // under the last row
};

inline constexpr ResultTable kResultTable = {
    {1, 1, 80, 25, scr::CYAN, scr::WHITE, gs::kNoFill, gs::kDoubleFrame, " РЕЗУЛЬТАТЫ РАСЧЕТА "_cp},
    {2, 2, 79, 24, scr::CYAN, scr::BLACK, gs::kNoFill, gs::kBlankFrame, ""},
    3, 2, 78, 75,
    scr::CYAN, scr::WHITE,
    3, 3, 78, 23,
    scr::CYAN, scr::BLACK,
    3, 8, 79, 24,
    "└─────────┴────────────┴────────────┴─────────┴────────────┴────────────┘"_cp,
};

// ---- the results menu ---------------------------------------------------------------------

struct ResultsScreen {
    Frame screen;
    // Where the graphs were saved: one line a row from this row, centred on
    // the column.
    int picture_row, picture_centre;
    int picture_background, picture_foreground;
    MenuScreen<6> menu;  // "ПОРЯДОК РАБОТЫ"
};

inline constexpr ResultsScreen kResultsScreen = {
    {1, 1, 80, 25, scr::BLACK, scr::BLACK, gs::kNoFill, gs::kBlankFrame, ""},
    17, 41,
    scr::BLACK, scr::WHITE,
    {{20, 8, 61, 15, scr::CYAN, scr::BLACK, gs::kNoFill, gs::kDoubleFrame, " ПОРЯДОК РАБОТЫ "_cp},
     {Colors(scr::CYAN, scr::YELLOW), Colors(scr::RED, scr::WHITE)},
     {" Напечатать результаты расчета (ПИД)  "_cp, " Напечатать результаты расчета (ПИ-Д) "_cp,
      " Напечатать результаты расчета (И-ПД) "_cp, " Изменить параметры объекта           "_cp,
      " Изменить параметры расчета           "_cp, " Выход из программы                   "_cp}},
};


// ---- help on F1: the program, and what each screen does ----------------------------
// The keys come from the routine that reads them (graph_shared/help.h).

inline constexpr std::string_view kProgramHelp =
    "trans_gr: переходные процессы с ПИД-, ПИ-Д- и И-ПД-регуляторами"_cp;
inline constexpr gs::ScreenHelp kWorkOrderHelp = {
    "Введите объект, настройки регуляторов и параметры расчета, затем РАСЧЕТ. "
    "Пробел на ПИ-Д или И-ПД: этот регулятор считается рядом с ПИД"_cp};
inline constexpr gs::ScreenHelp kControllerHelp = {
    "Настройки регулятора: рабочая частота fр и коэффициенты K0, K1, K2"_cp};
inline constexpr gs::ScreenHelp kParametersHelp = {
    "Параметры расчета: число точек nt (1..100) и высота ступеньки d1"_cp};
// The graphs' own keys, as the program's graph key handler reads them.
inline constexpr gs::KeyHelp kGraphKeys[] = {
    {"Tab"_cp, "следующий регулятор для настройки"_cp, "Tab"},
    {"0 1 2 3"_cp, "настройка: K0, K1, K2 или частота fр"_cp, "\"0\" \"1\" \"2\" \"3\""},
    {"\x18 \x19"_cp, "настройку больше или меньше на 10 %"_cp, "Up Down"},
    {"PgUp PgDn"_cp, "настройку больше или меньше на 1 %"_cp, "PgUp PgDn"},
    {"F2"_cp, "точный переходный процесс рядом (пунктир)"_cp, "F2"},
};
inline constexpr gs::ScreenHelp kGraphHelp = {
    "График переходных процессов, каждый регулятор своим цветом. "
    "ДА: сохранить график в файл trans_gr-Hz-N.png или trans_gr-Hv-N.png"_cp,
    kGraphKeys};
inline constexpr gs::ScreenHelp kTableHelp = {
    "Таблица переходных процессов, 15 строк на странице"_cp};
inline constexpr gs::ScreenHelp kResultsHelp = {
    "Результаты: отчет регулятора на принтер, изменить объект или параметры, выход"_cp};

}  // namespace looplab::transient_graph::screens
