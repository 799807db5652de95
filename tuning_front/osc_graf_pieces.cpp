// Texts made of pieces in two sizes (a formula with its indices, a letter
// with its index, a name set into a sentence).  Each piece starts where the
// width of the pieces before it ends, measured in the font being drawn with,
// so the pieces neither overlap nor drift apart whatever the glyphs' widths.
#include <string>
#include <string_view>
#include <vector>

#include "control_law/control_law.h"
#include "platform/text/cp866.h"
#include "tuning_front/gprintf.h"
#include "tuning_front/osc_graf.h"
#include "tuning_front/osc_graf_kit.h"

namespace looplab::osc {

using namespace looplab::text::literals;

namespace {

// b_m S^m + b_{m-1} S^{m-1} +...+ b_0 from (x, y): the indices in size 4 a
// little below the letter, the powers a little above the S.  Returns the
// right end.
int polynomial(std::vector<Piece>& out, int x, int y, const char* letter, const char* deg,
               const char* deg1) {
    put(out, x, y, 5, letter);
    put(out, x, y + 4, 4, deg);
    put(out, x, y, 5, "S");
    put(out, x, y - 4, 4, deg);
    put(out, x, y, 5, "+ ");
    put(out, x, y, 5, letter);
    put(out, x, y + 4, 4, deg1);
    put(out, x, y, 5, "S");
    put(out, x, y - 4, 4, deg1);
    put(out, x, y, 5, "+...+");
    put(out, x, y, 5, letter);
    put(out, x, y + 4, 4, "0");
    return x;
}

}  // namespace

void draw(const std::vector<Piece>& pieces) {
    for (const Piece& p : pieces) {
        font(p.size);
        sc::setcolor(p.color);
        gprintf(p.x, p.y, "%s", p.text.c_str());
    }
}

Formula object_formula() {
    Formula f;
    int x = 60;
    put(f.pieces, x, 67, 5, "в виде W(S)= K"_cp);
    f.mark1 = x + 3;
    f.bar_x1 = f.mark1 + 5;
    const int left = f.bar_x1 + 2;
    const int num = polynomial(f.pieces, left, 60, "b", "m", "m-1");
    const int den = polynomial(f.pieces, left, 76, "a", "n", "n-1");
    f.bar_x2 = (num > den ? num : den) + 1;
    f.mark2 = f.bar_x2 + 4;
    x = f.mark2 + 4;
    put(f.pieces, x, 67, 5, "e");
    put(f.pieces, x, 63, 4, "-tS");
    put(f.pieces, x, 67, 5, ",");

    // The limits: the letters in one column, the signs in the next, the
    // second line far enough down that the digits do not touch.
    x = 80;
    put(f.pieces, x, 84, 4, "где  "_cp);
    const int wm = width_in(4, "m"), wn = width_in(4, "n");
    font(4);
    const int y2 = 84 + sc::textheight("0") + 2;
    f.pieces.push_back({x, 84, 4, 8, "m"});
    f.pieces.push_back({x, y2, 4, 8, "n"});
    const int signs = x + (wm > wn ? wm : wn);
    f.pieces.push_back({signs, 84, 4, 8, " < 4"});
    f.pieces.push_back({signs, y2, 4, 8, " < 6"});
    return f;
}

std::vector<Piece> calcul_labels() {
    std::vector<Piece> out;
    // The index 0 of w in size 3, in the blanks after the letter.
    const std::string_view start = "Начальная частота w  ="_cp;
    out.push_back({60, 120, 5, 8, std::string(start)});
    out.push_back({60 + width_in(5, "Начальная частота w"_cp), 125, 3, 8, "0"});
    // The caret over the underscore makes the delta of "delta w".
    const std::string_view step = "Шаг по частоте _w   ="_cp;
    out.push_back({60, 140, 5, 8, std::string(step)});
    const int under = 60 + width_in(5, "Шаг по частоте "_cp);
    out.push_back({under + (width_in(5, "_") - width_in(5, "^")) / 2, 144, 5, 8, "^"});
    return out;
}

std::vector<Piece> contr_status(int contr) {
    const std::string_view name = control_law::name(contr);
    std::vector<Piece> out;
    int x = 130;
    put(out, x, 190, 5, "Выбран "_cp);
    if (!name.empty()) {
        put(out, x, 190, 5, name);
        out.back().color = sc::MAGENTA;
    } else {
        x += width_in(5, "    ");
    }
    put(out, x, 190, 5, "-регулятор"_cp);
    return out;
}

}  // namespace looplab::osc
