// The screens of the front end as data: every label, item, field and box
// with its position, one table per screen.  The drawing reads these tables,
// and so do the tests that check that each text fits the box drawn for it.
//
// Positions are pixels of the 640x350 screen, texts CP866 in font 11 of the
// size the screen names.
#pragma once

#include <string_view>

#include "graph_shared/help.h"
#include "platform/text/cp866.h"

namespace looplab::osc::screens {

using namespace looplab::text::literals;

// A text with its left top.
struct Text {
    int x, y;
    std::string_view text;
};

// A bar, a frame or an area that is erased: left top, right bottom.
struct Box {
    int x1, y1, x2, y2;
};

// A menu item or a button: its box (lit while it is chosen) and its text.
struct Item {
    Box box;
    Text text;
};

// A value the student edits: the label in front of it, the bar lit while
// it is chosen, where the value is written and with what format, and where
// the editor writes its first character (on the value's line) and how many
// digits it takes.
struct Field {
    Text label;
    Box bar;
    int vx, vy;
    const char* format;
    int ex, width;
};

// ---- the main screen --------------------------------------------------------

struct MainScreen {
    int title_size;
    Text title;
    Box border[4];          // the bars around the screen: top, left, right, bottom
    Box outline;            // the line around them
    int item_size;
    Item items[6];
    Box menu_border[4];     // the bars around the menu: top, bottom, left, right
    Box menu_frame;         // the line inside them
    // The line saying why a calculation gave no results, and its area.
    int message_size;
    int message_x, message_y;
    Box message_area;
};

inline constexpr MainScreen kMainScreen = {
    6,
    {20, 15, "Расчет настроек регулятора по показателю колебательности"_cp},
    {{7, 4, 633, 5}, {7, 4, 9, 346}, {631, 4, 633, 346}, {7, 344, 633, 346}},
    {5, 2, 635, 348},
    5,
    {
        {{410, 95, 590, 110}, {450, 96, "W(S) объекта"_cp}},
        {{410, 110, 590, 125}, {443, 111, "Тип регулятора"_cp}},
        {{410, 125, 590, 140}, {430, 126, "Критерий качества"_cp}},
        {{410, 140, 590, 155}, {430, 141, "Параметры расчета"_cp}},
        {{410, 155, 590, 170}, {475, 156, "Расчет"_cp}},
        {{410, 170, 590, 185}, {430, 171, "Выход из программы"_cp}},
    },
    {{396, 87, 604, 88}, {396, 192, 604, 193}, {395, 88, 397, 192}, {603, 88, 605, 192}},
    {400, 90, 600, 190},
    4,
    20, 322,
    {10, 318, 630, 342},
};

// Why a calculation the core finished gave no results.
struct CalculationMessages {
    std::string_view not_written;   // followed by the exchange file's name
    std::string_view not_read;
    std::string_view short_table;
    std::string_view no_rows;       // the core's short table holds no row to list
};

inline constexpr CalculationMessages kCalculationMessages = {
    "Расчет не выполнен: невозможно записать файл данных "_cp,
    "Расчет не выполнен: невозможно прочитать файл данных"_cp,
    "Расчет не выполнен: в файле результатов меньше 500 чисел"_cp,
    "Расчет не выполнен: на сетке частот настройки не найдены"_cp,
};

// The forms share the area right of the frame's left edge; closing a form
// erases it.
inline constexpr Box kFormArea = {50, 40, 370, 340};
// The editor's red bar ends here whatever the field.
inline constexpr int kFieldRight = 365;

// ---- the object form ----------------------------------------------------------
//
// The form grows with the degrees: what stands below the numerator moves
// down by g = 12 (m + 1), what stands below the denominator by
// l = g + 12 (n + 1) + 12; the coefficient rows are 12 pixels apart.  The
// positions here are those at g = l = 0 and the first row.

struct ObjectForm {
    int size;
    Box frame;
    Text heading;
    Text formula;           // its start; the rest is set after it
    Text limits;            // "где  " and the degree limits after it
    Field m_degree;
    Text numerator;
    Field b_row;            // label "b(%d) =" with the index
    Field n_degree;         // + g
    Text denominator;       // + g
    Field a_row;            // + g
    Field gain;             // + l
    Field delay;            // + l
    Item exit;
    int row_step;
    Box erase_numerator;    // below the m field after m changed
    Box erase_denominator;  // below the n field after n changed (+ g on y1)
};

inline constexpr ObjectForm kObjectForm = {
    5,
    kFormArea,
    {60, 45, "Введите передаточную функцию объекта"_cp},
    {60, 67, "в виде W(S)= K"_cp},
    {80, 84, "где  "_cp},
    {{65, 110, "Степень полинома числителя m="_cp}, {318, 113, kFieldRight, 123}, 335, 112, "%d", 335, 3},
    {65, 125, "Полином числителя:"_cp},
    {{220, 125, "b(%d) ="}, {280, 125, kFieldRight, 136}, 290, 125, "%9.3f", 290, 6},
    {{65, 130, "Степень полинома знаменателя n="_cp}, {318, 131, kFieldRight, 141}, 335, 130, "%d", 335, 3},
    {65, 142, "Полином знаменателя:"_cp},
    {{220, 154, "a(%d) ="}, {280, 155, kFieldRight, 165}, 290, 154, "%9.3f", 290, 6},
    {{65, 147, "Коэффициент усиления К="_cp}, {270, 148, kFieldRight, 158}, 280, 147, "%9.3f", 280, 6},
    {{65, 164, "Запаздывание t="_cp}, {195, 165, kFieldRight, 175}, 205, 164, "%f", 205, 6},
    {{75, 316, 335, 327}, {85, 315, "В основное меню с сохранением"_cp}},
    12,
    {51, 125, 369, 329},
    {51, 142, 369, 329},
};

// ---- the controller form ------------------------------------------------------

struct ControllerForm {
    int heading_size;
    Box frame;
    Text heading;
    int size;
    Item laws[5];           // 1 PI .. 5 I-PD
    Field alfa;             // laws 3 to 5 only
    Box erase_alfa;         // where the ALFA line stands, for the other laws
    Item exit;
    // "Выбран ПИ-регулятор": the line and the area erased before it.
    Text status;
    Box status_area;
};

inline constexpr ControllerForm kControllerForm = {
    6,
    {50, 60, 370, 250},
    {95, 65, "Выберите тип регулятора"_cp},
    5,
    {
        {{140, 99, 270, 114}, {160, 100, "ПИ-регулятор"_cp}},
        {{140, 116, 270, 131}, {159, 117, "ПД-регулятор"_cp}},
        {{140, 133, 270, 148}, {155, 134, "ПИД-регулятор"_cp}},
        {{140, 150, 270, 165}, {152, 151, "ПИ-Д-регулятор"_cp}},
        {{140, 167, 270, 182}, {152, 168, "И-ПД-регулятор"_cp}},
    },
    {{110, 207, "Коэффициент ALFA ="_cp}, {270, 207, 350, 218}, 275, 207, "%6.3f", 275, 6},
    {100, 207, kFieldRight, 219},
    {{120, 229, 300, 244}, {135, 230, "Выход с сохранением"_cp}},
    // The law's name goes into the gap; "Выбран" and the blank after it come
    // first, then the name, then the rest.
    {130, 190, "Выбран "_cp},
    {130, 185, 300, 205},
};
// The rest of the status line after the law's name.
inline constexpr std::string_view kStatusEnd = "-регулятор"_cp;

// ---- the criterion form --------------------------------------------------------

struct CriterionForm {
    int size;
    Box frame;
    Text heading;
    Item items[3];          // M, Me, exit
    Text chosen;            // followed by the letter of the index
    int letter_x;
    Box erase_chosen;
    Box erase_letter;
    // The index's value: "M = " or "Me = " and the value, up to value_right.
    Text value_m;
    Text value_me;
    int value_right;
    Box erase_value;        // from the text's top: an older value leaves no rows
    int value_width, value_decimals;
    // The editor over the value.
    int edit_x, edit_y, edit_vx, edit_vy, edit_width;
};

inline constexpr CriterionForm kCriterionForm = {
    5,
    {50, 60, 370, 250},
    {105, 80, "Выберите критерий качества"_cp},
    {
        {{70, 119, 350, 134}, {100, 120, "Показатель колебательности M"_cp}},
        {{70, 139, 350, 154}, {95, 140, "Показатель колебательности Me"_cp}},
        {{120, 209, 300, 224}, {135, 210, "Выход с сохранением"_cp}},
    },
    // The blank at the end stays: the letter is written after it.
    {70, 170, "Выбран показатель колебательности "_cp},
    343,
    {60, 170, 360, 180},
    {340, 170, 360, 180},
    {170, 185, "M = "},
    {165, 185, "Me = "},
    260,
    {140, 185, 260, 197},
    6, 3,
    200, 186, 205, 185, 5,
};

// ---- the calculation-parameters form ---------------------------------------------

struct ParametersForm {
    int size;
    Box frame;
    Text heading;
    // The labels of W0 and DELTA_W are set with the index 0 and the delta
    // in the blanks after their letters.
    std::string_view start_letter;   // the start label up to the letter w
    std::string_view step_before;    // the step label before the underscore
    // W0 and DELTA_W, written "%*.*f" with fewer decimals where they would
    // run past the bar; once edited, written again where the editor wrote.
    Field w0;
    Field delta_w;
    int real_width, real_decimals;
    Field n_w;
    Item exit;
};

inline constexpr ParametersForm kParametersForm = {
    5,
    {50, 60, 370, 220},
    {115, 80, "Введите параметры расчета"_cp},
    "Начальная частота w"_cp,
    "Шаг по частоте "_cp,
    {{60, 120, "Начальная частота w  ="_cp}, {270, 119, kFieldRight, 130}, 270, 119, "%*.*f", 275, 8},
    {{60, 140, "Шаг по частоте _w   ="_cp}, {270, 139, kFieldRight, 150}, 270, 139, "%*.*f", 275, 8},
    10, 8,
    {{60, 160, "Количество точек по частоте ="_cp}, {300, 159, kFieldRight, 171}, 315, 159, "%d", 305, 4},
    {{120, 189, 300, 204}, {135, 190, "Выход с сохранением"_cp}},
};

// ---- the results menu and table ---------------------------------------------------

struct ResultsMenu {
    int size;
    Box area;               // erased before the menu is drawn
    int frame_margin_x, frame_margin_y;   // a frame around each item's box
    Item items[4];
    // Where a report that was not printed is said, in place of the menu.
    int notice_x, notice_y;
};

inline constexpr ResultsMenu kResultsMenu = {
    4,
    {0, 330, 640, 350},
    5, 2,
    {
        {{20, 335, 140, 345}, {30, 335, "Показать таблицу"_cp}},
        {{180, 335, 300, 345}, {186, 335, "Печать результатов"_cp}},
        {{340, 335, 460, 345}, {345, 335, "Печать исх.данных"_cp}},
        {{500, 335, 620, 345}, {515, 335, "В основное меню"_cp}},
    },
    20, 335,
};

// The columns of the table for one kind of law: the rule and the header's
// parts at their x, the stars of a row and the left of each value.
struct TableColumns {
    int rule_x;
    std::string_view rule;
    int columns;            // value columns: the frequency and the gains
    int header_x[3];        // the gains' headers (after "*  частота  *")
    std::string_view header[3];
    int star_x[5];
    int value_x[4];
};

struct ResultsTable {
    int size;
    Box area;               // the table's page, above the results menu
    Text heading;
    // The law's title by law 1 .. 5 (3 to 5 with ALFA).
    Text law_title[5];
    Text criterion;         // followed by the index
    int index_x;
    const char* index_m;
    const char* index_me;
    int rule_y[2];          // the rules above and below the header
    int header_y;
    std::string_view header_first;
    int first_row_y, row_step;
    TableColumns pid;       // laws 3 to 5: K0, K1, K2
    TableColumns pd;        // law 2: K1, K2
    TableColumns pi;        // law 1: K0, K1
    Text next_page;         // x: the rule's
    // The row chosen with Up/Down to hand to trans_gr (Space), its colour,
    // and the line under the table that says the keys, then what was written.
    int marked_color;
    int line_x;
    std::string_view marking_hint;
};

inline constexpr std::string_view kPidRule =
    "**********************************************************";
inline constexpr std::string_view kTwoGainRule = "*******************************************";

inline constexpr ResultsTable kResultsTable = {
    4,
    {0, 0, 640, 330},
    {240, 5, "РЕЗУЛЬТАТЫ РАСЧЕТА НАСТРОЕК"_cp},
    {
        {279, 15, "ПИ-регулятора"_cp},
        {279, 15, "ПД-регулятора"_cp},
        {251, 15, "ПИД-регулятора (alfa=%g)"_cp},
        // The blank before the dash is the program's own.
        {245, 15, "ПИ-Д -регулятора (alfa=%g)"_cp},
        {245, 15, "И-ПД -регулятора (alfa=%g)"_cp},
    },
    {187, 25, "на заданный показатель колебательности"_cp},
    427,
    "M=%g",
    "Me=%g",
    {45, 63},
    54,
    "*  частота  *"_cp,
    72, 9,
    {145, kPidRule, 4, {225, 314, 403}, {"      K0      *", "      K1      *", "      K2      *"},
     {145, 221, 309, 397, 487}, {162, 244, 330, 422}},
    {190, kTwoGainRule, 3, {270, 359, 0}, {"      K1      *", "      K2      *", {}},
     {190, 266, 354, 442, 0}, {206, 289, 375, 0}},
    {190, kTwoGainRule, 3, {270, 359, 0}, {"      K0      *", "      K1      *", {}},
     {190, 266, 354, 442, 0}, {206, 289, 375, 0}},
    {0, 316, "Следующая страница - любая клавиша"_cp},
    4,  // red
    20,
    "Вверх/Вниз - выбор строки, Пробел - передать ее настройки в trans_gr"_cp,
};


// ---- help on F1: the program, each screen, and the keys its loop reads -------------

namespace gs = looplab::graph_shared;

inline constexpr std::string_view kProgramHelp =
    "osc_main: настройка регулятора по показателю колебательности"_cp;
inline constexpr gs::KeyHelp kMenuKeys[] = {
    {"\x18 \x19"_cp, "выбрать пункт меню"_cp, "Up Down"},
    {"Enter"_cp, "открыть пункт"_cp, "Enter"},
};
inline constexpr gs::KeyHelp kFormKeys[] = {
    {"\x18 \x19"_cp, "выбрать поле"_cp, "Up Down"},
    {"цифра, Enter"_cp, "изменить значение поля"_cp, "\"5\" Enter"},
    {"Esc"_cp, "закрыть форму, значения сохраняются"_cp, "Esc"},
};
inline constexpr gs::KeyHelp kFieldKeys[] = {
    {"цифры . + -"_cp, "набрать число"_cp, "\"5\" \".\" \"-\""},
    {"Backspace"_cp, "стереть знак"_cp, "Backspace"},
    {"Enter \x19 \x18"_cp, "принять значение и перейти к полю"_cp, "Enter Down Up"},
};
inline constexpr gs::KeyHelp kResultsKeys[] = {
    {"\x1B \x1A"_cp, "выбрать действие"_cp, "Left Right"},
    {"Enter"_cp, "выполнить выбранное"_cp, "Enter"},
};
inline constexpr gs::ScreenHelp kMainMenuHelp = {
    "Введите объект, тип регулятора, критерий и параметры расчета, затем Расчет"_cp};
inline constexpr gs::ScreenHelp kObjectHelp = {
    "Объект W(s): степени и коэффициенты полиномов от свободного члена, K и TAU"_cp};
inline constexpr gs::ScreenHelp kControllerHelp = {
    "Тип регулятора: ПИ, ПД, ПИД, ПИ-Д или И-ПД (и ALFA для трех последних)"_cp};
inline constexpr gs::ScreenHelp kCriterionHelp = {
    "Критерий качества: показатель колебательности M или Me и его значение"_cp};
inline constexpr gs::ScreenHelp kParametersHelp = {
    "Параметры расчета: начальная частота, шаг и число точек кривой настроек"_cp};
inline constexpr gs::ScreenHelp kResultsHelp = {
    "Кривая настроек регулятора; таблица, печать результатов и исходных данных"_cp};
// The results with the table on the screen: a row of it goes to trans_gr.
inline constexpr gs::KeyHelp kTableRowKeys[] = {
    {"\x18 \x19"_cp, "выбрать строку таблицы"_cp, "Up Down"},
    {"Пробел"_cp, "передать ее настройки в trans_gr"_cp, "Space"},
};
inline constexpr gs::ScreenHelp kResultsTableHelp = {
    "Таблица настроек регулятора; строку можно передать в trans_gr"_cp, kTableRowKeys};
inline constexpr gs::ScreenHelp kTableHelp = {
    "Таблица настроек регулятора: следующая страница по любой клавише"_cp};

}  // namespace looplab::osc::screens
