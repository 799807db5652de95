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
    const auto& form = screens::kObjectForm;
    Formula f;
    int x = form.formula.x;
    put(f.pieces, x, form.formula.y, 5, form.formula.text);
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
    x = form.limits.x;
    const int y1 = form.limits.y;
    put(f.pieces, x, y1, 4, form.limits.text);
    const int wm = width_in(4, "m"), wn = width_in(4, "n");
    font(4);
    const int y2 = y1 + sc::textheight("0") + 2;
    f.pieces.push_back({x, y1, 4, 8, "m"});
    f.pieces.push_back({x, y2, 4, 8, "n"});
    const int signs = x + (wm > wn ? wm : wn);
    f.pieces.push_back({signs, y1, 4, 8, " < 4"});
    f.pieces.push_back({signs, y2, 4, 8, " < 6"});
    return f;
}

std::vector<Piece> calcul_labels() {
    const auto& form = screens::kParametersForm;
    const screens::Text& start = form.w0.label;
    const screens::Text& step = form.delta_w.label;
    std::vector<Piece> out;
    // The index 0 of w in size 3, in the blanks after the letter.
    out.push_back({start.x, start.y, form.size, 8, std::string(start.text)});
    out.push_back({start.x + width_in(form.size, form.start_letter), start.y + 5, 3, 8, "0"});
    // The caret over the underscore makes the delta of "delta w".
    out.push_back({step.x, step.y, form.size, 8, std::string(step.text)});
    const int under = step.x + width_in(form.size, form.step_before);
    out.push_back({under + (width_in(form.size, "_") - width_in(form.size, "^")) / 2, step.y + 4,
                   form.size, 8, "^"});
    return out;
}

std::vector<Piece> contr_status(int contr) {
    const std::string_view name = control_law::name(contr);
    const auto& form = screens::kControllerForm;
    const int y = form.status.y, size = form.size;
    std::vector<Piece> out;
    int x = form.status.x;
    put(out, x, y, size, form.status.text);
    if (!name.empty()) {
        put(out, x, y, size, name);
        out.back().color = sc::MAGENTA;
    } else {
        x += width_in(size, "    ");
    }
    put(out, x, y, size, screens::kStatusEnd);
    return out;
}

}  // namespace looplab::osc
