// The transfer-function form: degrees, coefficients, gain and delay of the
// controlled object, edited in place, and the opening and the field chooser
// that the programs' other parameter screens share.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "graph_shared/kit.h"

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
