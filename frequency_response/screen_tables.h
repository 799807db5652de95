// The text screens of afc_m and afc_a as data: every window, menu, line and
// field with its place, colours, frame and text, one table per screen.  The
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

namespace looplab::freq::screens {

using namespace looplab::text::literals;
using graph_shared::Colors;
using graph_shared::Frame;
using graph_shared::Line;
using graph_shared::MenuColors;
using graph_shared::MenuScreen;
namespace scr = looplab::screen;
namespace gs = looplab::graph_shared;

using graph_shared::kFieldColors;

// ---- the input screen ----------------------------------------------------------

struct InputScreen {
    Frame screen;
    Line m_label;         // " m = " with m after it, in the screen's window
    int m_field_x, m_field_y, m_field_width;  // where m is edited, on the whole screen
    MenuScreen<4> menu;   // "ПОРЯДОК ВВОДА"
    Line esc_hint;        // under a form
};

inline constexpr InputScreen kInputScreen = {
    {1, 1, 80, 25, scr::LIGHTGRAY, scr::BLACK, gs::kNoFill, gs::kDoubleFrame, " ВВОД ИСХОДНЫХ ДАННЫХ "_cp},
    {59, 1, scr::LIGHTGRAY, scr::BLACK, " m = "},
    65, 2, 10,
    {{49, 3, 77, 8, scr::MAGENTA, scr::WHITE, gs::kNoFill, gs::kDoubleFrame, " ПОРЯДОК ВВОДА "_cp},
     {Colors(scr::MAGENTA, scr::YELLOW), Colors(scr::BLUE, scr::WHITE)},
     {" Параметры W(s)          "_cp, " Степень колебательности "_cp, " Параметры расчета       "_cp,
      "          РАСЧЕТ         "_cp}},
    {22, 25, scr::RED, scr::WHITE, " <Esc> - выход в меню \"ПОРЯДОК ВВОДА\" "_cp},
};

// What reading or writing the suite's object file said ("w.dat" not read,
// not written, an object the form cannot take): on the input screen's lowest
// rows, white on red, until the student opens a form.
struct FileMessages {
    int x, y, rows, width;
    int background, foreground;
    int cleared_background, cleared_foreground;
};
inline constexpr FileMessages kFileMessages = {3, 23, 2, 76, scr::RED, scr::WHITE, scr::LIGHTGRAY, scr::BLACK};

// ---- the calculation parameters ------------------------------------------------

struct ParameterForm {
    int x1, y1, x2, y2;                      // the form, opened with its labels
    std::string_view title;
    std::array<std::string_view, 3> labels;  // fo, n, h
    Frame values;                            // the value column, redrawn with the values
    MenuColors chooser;                      // the field chooser's
    int field_width_real, field_width_count;
    Frame erase;                             // what closing the form blanks
    // A refused number of points, said below the form until the next key;
    // the bounds follow the texts.
    int refused_x, refused_y;
    int refused_background, refused_foreground;
    int cleared_background, cleared_foreground;
    std::string_view refused_from, refused_to;
};

inline constexpr ParameterForm kParameterForm = {
    6, 3, 45, 10, " ПАРАМЕТРЫ РАСЧЕТА "_cp,
    {" Начальная частота fo = "_cp, " Число точек        n = "_cp, " Шаг по частоте     h = "_cp},
    {30, 4, 44, 9, scr::LIGHTGRAY, scr::BLACK, gs::kNoFill, gs::kBlankFrame, ""},
    {Colors(scr::LIGHTGRAY, scr::BLACK), Colors(scr::BLUE, scr::YELLOW)},
    10, 3,
    {3, 3, 46, 24, scr::LIGHTGRAY, scr::BLACK, gs::kNoFill, gs::kBlankFrame, ""},
    6, 11,
    scr::RED, scr::WHITE,
    scr::LIGHTGRAY, scr::BLACK,
    " Число точек n должно быть от "_cp, " до "_cp,
};

// ---- the plot menu (afc_m) ------------------------------------------------------

inline constexpr MenuScreen<3> kPlotMenu = {
    {20, 8, 31, 12, scr::CYAN, scr::BLACK, gs::kNoFill, gs::kDoubleFrame, ""},
    {Colors(scr::CYAN, scr::YELLOW), Colors(scr::RED, scr::WHITE)},
    {"  АФХ   "_cp, "  ЛАЧХ  "_cp, "  ЛФЧХ  "_cp},
};

// ---- the result table -------------------------------------------------------------

struct ResultTable {
    Frame screen;
    Frame table;                          // the header is written from its top
    std::array<std::string_view, 5> header;
    int rows_x1, rows_y1, rows_x2, rows_y2;  // the window of the rows
    std::string_view bottom;              // under the last row
    std::string_view prompt;              // under each page
};

inline constexpr ResultTable kResultTable = {
    {1, 1, 80, 25, scr::CYAN, scr::WHITE, gs::kNoFill, gs::kDoubleFrame, " РЕЗУЛЬТАТЫ РАСЧЕТА "_cp},
    {15, 2, 79, 24, scr::CYAN, scr::BLACK, gs::kNoFill, gs::kBlankFrame, ""},
    {"┌─────────┬──────────────────────────────────────┐"_cp, "│         │   Амплитудно-фазовая характеристика  │"_cp,
     "│ Частота ├───────────────────┬──────────────────┤"_cp, "│         │        Re         │        Im        │"_cp,
     "├─────────┼───────────────────┼──────────────────┤"_cp},
    16, 8, 79, 24,
    "└─────────┴───────────────────┴──────────────────┘"_cp,
    "         Для продолжения нажмите <Enter>"_cp,
};

// ---- the work menu ----------------------------------------------------------------

struct WorkScreen {
    Frame screen;
    MenuScreen<5> menu;  // "ПОРЯДОК РАБОТЫ"
};

inline constexpr WorkScreen kWorkScreen = {
    {1, 1, 80, 25, scr::BLACK, scr::BLACK, gs::kNoFill, gs::kBlankFrame, ""},
    {{20, 8, 60, 14, scr::CYAN, scr::BLACK, gs::kNoFill, gs::kDoubleFrame, " ПОРЯДОК РАБОТЫ "_cp},
     {Colors(scr::CYAN, scr::YELLOW), Colors(scr::RED, scr::WHITE)},
     {"    Напечатать исходные данные       "_cp, "    Напечатать результаты расчета    "_cp,
      "    Изменить параметры W(s)          "_cp, "    Изменить параметры расчета       "_cp,
      "    Выход из программы               "_cp}},
};

// ---- printing ---------------------------------------------------------------------

struct PrintingNotice {
    Frame frame;
    Line notice;  // in the frame's window
    // What did not come off, centred on its row over a cleared one until the
    // next key.
    int said_row;
    int cleared_background, cleared_foreground;
    int said_background, said_foreground;
    std::string_view file_not_written;
};

inline constexpr PrintingNotice kPrintingNotice = {
    {23, 17, 57, 21, scr::RED, scr::WHITE, gs::kNoFill, gs::kDoubleFrame, ""},
    {6, 2, scr::BLACK, scr::YELLOW, " ИДЕТ ПЕЧАТЬ ДОКУМЕНТА "_cp},
    23,
    scr::BLACK, scr::WHITE,
    scr::RED, scr::WHITE,
    " Файл out.prn в текущей папке не записан."_cp,
};


// ---- help on F1: the programs, and what each screen does ----------------------------
// The keys come from the routine that reads them (graph_shared/help.h).

inline constexpr std::string_view kAfcMHelp =
    "afc_m: расширенные частотные характеристики на луче s = -mw + jw"_cp;
inline constexpr std::string_view kAfcAHelp =
    "afc_a: АФХ на луче s = -mw + jw, плавная кривая"_cp;
inline constexpr gs::ScreenHelp kInputHelp = {
    "Введите объект, степень колебательности m и сетку частот, затем РАСЧЕТ (или Esc)"_cp};
inline constexpr gs::ScreenHelp kDegreeHelp = {
    "Степень колебательности m: 0 - обычная частотная характеристика W(jw)"_cp};
inline constexpr gs::ScreenHelp kGridHelp = {
    "Сетка частот: начальная частота fo, число точек n (от 1 до 100) и шаг h"_cp};
inline constexpr gs::ScreenHelp kPlotHelp = {
    "Выберите график: АФХ (Re и Im), ЛАЧХ (|W| от w) или ЛФЧХ (фаза от w)"_cp};
inline constexpr gs::ScreenHelp kGraphHelp = {
    "График частотной характеристики. ДА: вернуться к сетке частот, НЕТ: таблица Re и Im"_cp};
inline constexpr gs::ScreenHelp kTableHelp = {
    "Таблица частотной характеристики: частота, Re и Im, 15 строк на странице"_cp};
inline constexpr gs::ScreenHelp kWorkHelp = {
    "Печать исходных данных или результатов (out.prn и принтер), новый объект или сетка, выход"_cp};
inline constexpr gs::ScreenHelp kNotPrintedHelp = {
    "Отчет или файл out.prn не удалось записать; работа продолжается"_cp};

}  // namespace looplab::freq::screens
