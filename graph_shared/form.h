// The transfer-function form: degrees, coefficients, gain and delay of the
// controlled object, edited in place, and the opening and the field chooser
// that the programs' other parameter screens share.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "graph_shared/help.h"
#include "graph_shared/kit.h"
#include "graph_shared/screen_data.h"
#include "platform/text/cp866.h"

namespace looplab::graph_shared {

// The key that ended the last field chooser; the next field editor takes it
// as its first key.  One per program, like MenuItems.
extern char LastFieldKey;

// Vertical list over MenuItems[1..count] at column 1 of rows 1..count.
// Down/Up move cyclically; Esc returns 0; any other key ends the list with
// the highlighted field and is stored in key.
int FieldChooser(int count, int initial, ColorPair normal, ColorPair highlighted, char& key);

// Opens a parameter form: the window (x1, y1)-(x2, y2) framed with its title,
// the blank frame just inside it, and the labels (CP866) one a row from the
// top left of that frame, the cursor after the last.  The text window is then
// the inside of the blank frame.
void OpenParameterForm(int x1, int y1, int x2, int y2, std::string_view title,
                       std::initializer_list<std::string_view> labels);

// The object the form edits, by reference.  b[k] and a[k] are b_k and a_k
// whatever the program's own indexing: a program with arrays from 1 (b_k in
// element k + 1) passes the spans from element 1.  The degrees are kept in
// 0..6 and within the spans.
struct TransferFunctionRef {
    int16_t& M;
    std::span<Real> b;
    int16_t& N;
    std::span<Real> a;
    Real& K;
    Real& TAU;
};

inline constexpr int kMaxFormDegree = 6;

// A real value as the forms show it beside its label: 5 decimals, fewer (or
// exponent form) where the 13 columns of the value column would not hold it.
std::string FormRealText(Real v);
// The same for a value column of other width: 5 decimals, fewer where the
// text would be longer than most_chars, else the exponent form of exp_width
// without its leading blank.
std::string RealTextWithin(Real v, std::size_t most_chars, int exp_width);

// Opens the form at screen (3, 3)-(46, 24), edits until Esc, blanks it.
void EditTransferFunction(const TransferFunctionRef& tf);

}  // namespace looplab::graph_shared

// The forms' screens as data.
namespace looplab::graph_shared::form_screens {

using namespace looplab::text::literals;
namespace scr = looplab::screen;

// A parameter form's two frames, its title on the outer one.
struct ParameterFormFrames {
    int background, foreground;
    int outer_style, inner_style;
};
inline constexpr ParameterFormFrames kParameterFormFrames = {scr::LIGHTGRAY, scr::BLACK, kDoubleHorizontalFrame,
                                                            kBlankFrame};

// The transfer-function form: its frame, the label column and the value
// column (redrawn as the degrees change), what closing it blanks, the field
// chooser's colours and the fields' widths, and the labels (those of b1..
// and a1.. indented under b0 and a0).
struct TransferFunctionScreen {
    Frame form, labels, values, erase;
    MenuColors chooser;
    ColorPair field_colors;
    int degree_width, value_width;
    std::string_view m_label, b0_label, n_label, a0_label, k_label, tau_label;
    int index_indent;
};

// What the form is for, for F1.
inline constexpr ScreenHelp kTransferFunctionHelp = {
    "Объект W(s) = Ку*B(s)/A(s)*exp(-tau*s): степени m и n, коэффициенты полиномов "
    "от свободного члена, усиление Ку и запаздывание tau"_cp};

inline constexpr TransferFunctionScreen kTransferFunctionScreen = {
    {3, 3, 46, 24, scr::LIGHTGRAY, scr::BLACK, kNoFill, kDoubleHorizontalFrame, " ПАРАМЕТРЫ ПЕРЕДАТОЧНОЙ ФУНКЦИИ "_cp},
    {4, 4, 44, 23, scr::LIGHTGRAY, scr::BLACK, kNoFill, kBlankFrame, ""},
    {30, 4, 44, 23, scr::LIGHTGRAY, scr::BLACK, kNoFill, kBlankFrame, ""},
    {3, 3, 46, 24, scr::LIGHTGRAY, scr::BLACK, kNoFill, kBlankFrame, ""},
    {Colors(scr::LIGHTGRAY, scr::BLACK), Colors(scr::BLUE, scr::YELLOW)},
    Colors(scr::RED, scr::WHITE),
    3, 10,
    "Степень числителя     m = "_cp, "Полином числителя:   b0 = "_cp, "Степень знаменателя   n = "_cp,
    "Полином знаменателя: a0 = "_cp, "Коэффициент усиления Ку = "_cp, "Запаздывание        tau = "_cp,
    21,
};

}  // namespace looplab::graph_shared::form_screens
