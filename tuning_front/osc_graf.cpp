// The screens of the tuning front end: graphics start-up, the main menu, the
// four forms with their field editor, the run of the core, the results menu,
// the graph, the table and the printouts.
#include "tuning_front/osc_graf.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/screen/graphics.h"
#include "platform/screen/textscreen.h"
#include "platform/text/cp866.h"
#include "tuning_front/gprintf.h"

namespace looplab::osc {

using namespace looplab::text::literals;
namespace sc = looplab::screen;

OscState osc;

namespace {

constexpr int kFont = sc::CYRILLIC_FONT;

void font(int size) { sc::settextstyle(kFont, sc::HORIZ_DIR, size); }

void fill(int x1, int y1, int x2, int y2, int color) {
    sc::setfillstyle(sc::SOLID_FILL, color);
    sc::bar(x1, y1, x2, y2);
}

// A frame of one-pixel bars.
void frame(int x1, int y1, int x2, int y2, int color) {
    fill(x1, y1, x2, y1, color);
    fill(x1, y2, x2, y2, color);
    fill(x1, y1, x1, y2, color);
    fill(x2, y1, x2, y2, color);
}

// A value as "%*.*f" writes it after `prefix`, with fewer decimals when it
// would run past `right`: a form erases only its own area, so what is drawn
// beyond it would stay on the screen.
void gprintf_fit(int x, int y, int right, const char* prefix, double v, int width, int decimals) {
    char text[80];
    for (int d = decimals;; --d) {
        std::snprintf(text, sizeof text, "%s%*.*f", prefix, width, d, v);
        if (d == 0 || x + sc::textwidth(text) <= right) break;
    }
    gprintf(x, y, "%s", text);
}

// The next key of a form: the editor's hand-over first, then the keyboard.
int next_key() {
    if (osc.move != 0) {
        const int k = osc.move;
        osc.move = 0;
        return k;
    }
    return sc::getch();
}

bool starts_edit(int key) { return key >= 46 && key <= 57; }

// The key loop the four forms share: Up and Down wrap over the items 0..last
// (last is the exit item), Esc or Enter on the exit closes the form, Enter on
// another item edits it, and a typed start edits it where typed(item, last)
// allows.  draw(item, edit, key) redraws the items; an edit may move item.
template <class Draw, class Last, class Typed>
void run_form(Draw draw, Last last_item, Typed typed) {
    int item = 0;
    draw(item, false, -1);
    for (;;) {
        const int key = next_key();
        const int last = last_item();
        if (key == 72) {
            item = item == 0 ? last : item - 1;
            draw(item, false, -1);
        } else if (key == 80) {
            item = item >= last ? 0 : item + 1;
            draw(item, false, -1);
        } else if (key == 27 || (key == 13 && item == last)) {
            close_punkt();
            return;
        } else if (key == 13) {
            draw(item, true, -1);
        } else if (starts_edit(key) && typed(item, last)) {
            draw(item, true, key);
        }
    }
}

// A line saying why a calculation gave no results; erased by the next key of
// the main menu.
bool message_shown = false;

void show_message(const std::string& cp866) {
    font(4);
    sc::setcolor(sc::RED);
    gprintf(20, 322, "%s", cp866.c_str());
    message_shown = true;
}

}  // namespace

void clear_message() {
    if (!message_shown) return;
    fill(10, 318, 630, 342, sc::LIGHTGRAY);
    message_shown = false;
}

// ---- start-up, background, main menu ---------------------------------------

void init_of_graf() {
    int driver = sc::DETECT, mode = 0;
    sc::initgraph(driver, mode, "");
    const int error = sc::graphresult();
    if (error != sc::grOk) {
        std::printf("GraphResult = %d\n", error);
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", sc::grapherrormsg(error).c_str());
        std::exit(1);
    }
    sc::setgraphmode(sc::VGAMED);
    sc::register_cyrillic_font();
    sc::settextjustify(sc::LEFT_TEXT, sc::TOP_TEXT);
}

void back_main() {
    sc::cleardevice();
    sc::clrscr();
    sc::setbkcolor(sc::LIGHTGRAY);
    message_shown = false;
    font(6);
    sc::setfillstyle(sc::SOLID_FILL, sc::MAGENTA);
    sc::bar(7, 4, 633, 5);
    sc::bar(7, 4, 9, 346);
    sc::bar(631, 4, 633, 346);
    sc::bar(7, 344, 633, 346);
    sc::setcolor(sc::DARKGRAY);
    gprintf(20, 15, "%s", "Расчет настроек регулятора по показателю колебательности"_cp.data());
    sc::line(5, 2, 635, 2);
    sc::line(5, 2, 5, 348);
    sc::line(635, 2, 635, 348);
    sc::line(5, 348, 635, 348);
}

namespace {
struct MenuItem {
    int x1, y1, x2, y2, tx, ty;
    std::string_view text;
};
constexpr MenuItem kMainItems[6] = {
    {410, 95, 590, 110, 450, 96, "W(S) объекта"_cp},
    {410, 110, 590, 125, 443, 111, "Тип регулятора"_cp},
    {410, 125, 590, 140, 430, 126, "Критерий качества"_cp},
    {410, 140, 590, 155, 430, 141, "Параметры расчета"_cp},
    {410, 155, 590, 170, 475, 156, "Расчет"_cp},
    {410, 170, 590, 185, 430, 171, "Выход из программы"_cp},
};

// A menu item: its box by set_fill, its text by set_color.
void draw_item(const MenuItem& m, int i, bool highlighted) {
    set_fill(i, highlighted);
    sc::bar(m.x1, m.y1, m.x2, m.y2);
    set_color(i, highlighted);
    gprintf(m.tx, m.ty, "%s", m.text.data());
}
}  // namespace

void main_menu(int16_t item) {
    fill(396, 87, 604, 88, sc::MAGENTA);
    fill(396, 192, 604, 193, sc::MAGENTA);
    fill(395, 88, 397, 192, sc::MAGENTA);
    fill(603, 88, 605, 192, sc::MAGENTA);
    frame(400, 90, 600, 190, sc::DARKGRAY);
    for (int16_t k = 0; k < 6; ++k) punkt_menu(k, k == item ? TRUE : FALSE);
}

void punkt_menu(int16_t item, int16_t active) {
    if (item < 0 || item > 5) return;
    font(5);
    draw_item(kMainItems[item], item, active == TRUE);
}

void end_of_graphik() {
    sc::closegraph();
    // No calculation made means no file: nothing to say then.
    if (std::remove(kExchangeFile) != 0 && errno != ENOENT) {
        std::fprintf(stderr, "%s: %s\n",
                     text::to_utf8("Невозможно стереть файл данных"_cp).c_str(),
                     std::strerror(errno));
    }
}

// ---- composed texts -------------------------------------------------------------
//
// Texts made of pieces in two sizes (a formula with its indices, a letter with
// its index, a name set into a sentence).  Each piece starts where the width
// of the pieces before it ends, measured in the font being drawn with, so the
// pieces neither overlap nor drift apart whatever the glyphs' widths.

namespace {

int width_in(int size, std::string_view cp866) {
    font(size);
    return sc::textwidth(cp866);
}

// Appends `text` at x and moves x past it.
void put(std::vector<Piece>& out, int& x, int y, int size, std::string_view text) {
    out.push_back({x, y, size, 8, std::string(text)});
    x += width_in(size, text);
}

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
    std::string_view name;
    switch (contr) {
        case 1: name = "ПИ"_cp; break;
        case 2: name = "ПД"_cp; break;
        case 3: name = "ПИД"_cp; break;
        case 4: name = "ПИ-Д"_cp; break;
        case 5: name = "И-ПД"_cp; break;
        default: break;
    }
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

// ---- forms: common parts -----------------------------------------------------

void set_fill(int, int highlighted) { sc::setfillstyle(sc::SOLID_FILL, highlighted ? 8 : 7); }
void set_color(int, int highlighted) { sc::setcolor(highlighted ? 7 : 8); }
void close_punkt() { fill(50, 40, 370, 340, sc::LIGHTGRAY); }

int int_to_ch(int ch) { return ch >= '0' && ch <= '9' ? ch - '0' : ch; }

void char_to_monitor(int x, int y, int ch) {
    if (ch >= '0' && ch <= '9')
        gprintf(x, y, "%d", int_to_ch(ch));
    else if (ch == '+' || ch == '-' || ch == '.')
        gprintf(x, y, "%c", int_to_ch(ch));
}

namespace {

// The field editor shared by the integer and real fields: returns the text
// typed; sets `move` from the key that ended it.
std::string edit_field(int left, int top, int x0, int y, int width, int key, bool real) {
    fill(left, top, 365, top + 10, sc::RED);
    sc::setcolor(sc::LIGHTGRAY);
    std::string typed;
    int x = x0;
    const int limit = x0 + width * 7;
    // The buffer holds nine characters; what comes after them is dropped.
    auto append = [&](int c) {
        if (typed.size() >= 9) return;
        typed.push_back(static_cast<char>(c));
        char_to_monitor(x, y, c);
        x += 7;
    };
    if ((key >= '0' && key <= '9') || (real && key == '.')) append(key);
    for (;;) {
        const int c = sc::getch();
        if (c >= '0' && c <= '9') {
            if (x < limit) append(c);
        } else if (real && (c == '+' || c == '-' || c == '.')) {
            append(c);
        } else if (c == 8) {
            if (!typed.empty()) {
                typed.pop_back();
                fill(x - 7, y + 1, x, y + 10, sc::RED);
                x -= 7;
                sc::setcolor(sc::LIGHTGRAY);
            }
        } else if (c == 13 || c == 80) {
            osc.move = 80;
            break;
        } else if (c == 72) {
            osc.move = 72;
            break;
        }
    }
    return typed;
}

}  // namespace

int16_t record_int(int left, int top, int x0, int y, int width, int key) {
    const std::string typed = edit_field(left, top, x0, y, width, key, false);
    // Only digits reach the text, at most nine of them: no overflow of int.
    const int v = std::atoi(typed.c_str());
    fill(left, top, 365, top + 10, sc::LIGHTGRAY);
    return static_cast<int16_t>(v > 32767 ? 32767 : v);
}

float record_float(int left, int top, int x0, int y, int width, int key) {
    const std::string typed = edit_field(left, top, x0, y, width, key, true);
    const float v = static_cast<float>(std::strtod(typed.c_str(), nullptr));
    fill(left, top, 365, top + 11, sc::LIGHTGRAY);
    return v;
}

// ---- object form ---------------------------------------------------------------

namespace {

int wob_last() { return osc.M + osc.N + 6; }

// A real value of the object form: its bar (x1, y1)-(365, y2), lit when it is
// the item; the value at (tx, ty); and, when this item is being edited, the
// editor over the bar and the new value written again.
void real_field(int idx, int item, bool edit, int key, int x1, int y1, int y2, int tx, int ty,
                const char* fmt, float& value) {
    set_fill(idx, item == idx);
    sc::bar(x1, y1, 365, y2);
    set_color(idx, item == idx);
    gprintf(tx, ty, fmt, double(value));
    if (edit && item == idx) {
        value = record_float(x1, y1, tx, ty, 6, key);
        sc::setcolor(8);
        gprintf(tx, ty, fmt, double(value));
    }
}

void output_menu_W_ob(int item, bool edit, int key) {
    font(5);
    const int m = osc.M, n = osc.N;
    const int g = 12 * (m + 1), l = g + 12 * (n + 1) + 12;
    int idx = 0;

    sc::setcolor(8);
    gprintf(65, 110, "%s", "Степень полинома числителя m="_cp.data());
    set_fill(idx, item == idx);
    sc::bar(318, 113, 365, 123);
    set_color(idx, item == idx);
    gprintf(335, 112, "%d", osc.M);
    if (edit && item == idx) {
        int16_t v = record_int(318, 113, 335, 112, 3, key);
        osc.M = v < 0 ? 0 : v > kMaxM ? int16_t(kMaxM) : v;
        sc::setcolor(8);
        gprintf(335, 112, "%d", osc.M);
        fill(51, 125, 369, 329, sc::LIGHTGRAY);
        output_menu_W_ob(item, false, -1);
        return;
    }
    ++idx;

    sc::setcolor(56);
    gprintf(65, 125, "%s", "Полином числителя:"_cp.data());
    for (int i = 0; i <= m; ++i, ++idx) {
        const int y = 125 + 12 * i;
        sc::setcolor(56);
        gprintf(220, y, "b(%d) =", i);
        real_field(idx, item, edit, key, 280, y, 136 + 12 * i, 290, y, "%9.3f", osc.b[i]);
    }

    sc::setcolor(8);
    gprintf(65, g + 130, "%s", "Степень полинома знаменателя n="_cp.data());
    set_fill(idx, item == idx);
    sc::bar(318, g + 131, 365, g + 141);
    set_color(idx, item == idx);
    gprintf(335, g + 130, "%d", osc.N);
    if (edit && item == idx) {
        int16_t v = record_int(318, g + 131, 335, g + 130, 3, key);
        osc.N = v < 0 ? 0 : v > kMaxN ? int16_t(kMaxN) : v;
        sc::setcolor(8);
        gprintf(335, g + 130, "%d", osc.N);
        fill(51, g + 142, 369, 329, sc::LIGHTGRAY);
        output_menu_W_ob(item, false, -1);
        return;
    }
    ++idx;

    sc::setcolor(8);
    gprintf(65, g + 142, "%s", "Полином знаменателя:"_cp.data());
    for (int k = 0; k <= n; ++k, ++idx) {
        const int y = g + 12 * k + 154;
        sc::setcolor(8);
        gprintf(220, y, "a(%d) =", k);
        real_field(idx, item, edit, key, 280, y + 1, y + 11, 290, y, "%9.3f", osc.a[k]);
    }

    sc::setcolor(8);
    gprintf(65, l + 147, "%s", "Коэффициент усиления К="_cp.data());
    real_field(idx, item, edit, key, 270, l + 148, l + 158, 280, l + 147, "%9.3f", osc.K);
    ++idx;

    sc::setcolor(8);
    gprintf(65, l + 164, "%s", "Запаздывание t="_cp.data());
    real_field(idx, item, edit, key, 195, l + 165, l + 175, 205, l + 164, "%f", osc.TAU);
    ++idx;

    set_fill(idx, item == idx);
    sc::bar(75, 316, 335, 327);
    set_color(idx, item == idx);
    gprintf(85, 315, "%s", "В основное меню с сохранением"_cp.data());
}

}  // namespace

void programm_in_Wob() {
    frame(50, 40, 370, 340, 8);
    font(5);
    sc::setcolor(8);
    gprintf(60, 45, "%s", "Введите передаточную функцию объекта"_cp.data());
    const Formula f = object_formula();
    draw(f.pieces);
    fill(f.mark1, 73, f.mark1 + 1, 73, 8);
    fill(f.bar_x1, 73, f.bar_x2, 73, 8);
    fill(f.mark2, 73, f.mark2 + 1, 73, 8);

    run_form([](int& item, bool edit, int key) { output_menu_W_ob(item, edit, key); }, wob_last,
             [](int item, int last) { return item != last; });
}

// ---- controller form -----------------------------------------------------------

namespace {

constexpr MenuItem kLaws[5] = {
    {140, 99, 270, 114, 160, 100, "ПИ-регулятор"_cp},
    {140, 116, 270, 131, 159, 117, "ПД-регулятор"_cp},
    {140, 133, 270, 148, 155, 134, "ПИД-регулятор"_cp},
    {140, 150, 270, 165, 152, 151, "ПИ-Д-регулятор"_cp},
    {140, 167, 270, 182, 152, 168, "И-ПД-регулятор"_cp},
};
constexpr MenuItem kContrExit = {120, 229, 300, 244, 135, 230, "Выход с сохранением"_cp};

bool has_alfa() { return osc.CONTR >= 3 && osc.CONTR <= 5; }
int contr_last() { return has_alfa() ? 6 : 5; }

void edit_alfa(int key) {
    osc.ALFA = record_float(270, 207, 275, 207, 6, key);
    sc::setcolor(8);
    gprintf(275, 207, "%6.3f", double(osc.ALFA));
}

void output_menu_contr(int& item, bool edit, int key) {
    font(5);
    for (int i = 0; i < 5; ++i) draw_item(kLaws[i], i, item == i);
    if (has_alfa()) {
        sc::setcolor(8);
        gprintf(110, 207, "%s", "Коэффициент ALFA ="_cp.data());
        set_fill(5, item == 5);
        sc::bar(270, 207, 350, 218);
        set_color(5, item == 5);
        gprintf(275, 207, "%6.3f", double(osc.ALFA));
    } else {
        fill(100, 207, 365, 219, sc::LIGHTGRAY);
    }
    const int last = contr_last();
    draw_item(kContrExit, last, item == last);

    fill(130, 185, 300, 205, sc::LIGHTGRAY);
    draw(contr_status(osc.CONTR));
    font(5);

    if (!edit) return;
    if (item >= 0 && item <= 4) {
        osc.CONTR = static_cast<int16_t>(item + 1);
        if (has_alfa()) {
            // The ALFA field takes the highlight and is edited at once.
            item = 5;
            output_menu_contr(item, false, -1);
            edit_alfa(key);
        } else {
            output_menu_contr(item, false, -1);
        }
    } else if (item == 5 && has_alfa()) {
        edit_alfa(key);
    }
}

}  // namespace

void programm_in_contr() {
    frame(50, 60, 370, 250, 8);
    font(6);
    sc::setcolor(8);
    gprintf(95, 65, "%s", "Выберите тип регулятора"_cp.data());
    run_form([](int& item, bool edit, int key) { output_menu_contr(item, edit, key); }, contr_last,
             [](int item, int last) { return item == last - 1; });
}

// ---- criterion form ------------------------------------------------------------

namespace {

constexpr MenuItem kCrit[3] = {
    {70, 119, 350, 134, 100, 120, "Показатель колебательности M"_cp},
    {70, 139, 350, 154, 95, 140, "Показатель колебательности Me"_cp},
    {120, 209, 300, 224, 135, 210, "Выход с сохранением"_cp},
};

// The value line is cleared from its text's top (y 185): letters start at
// the top of their line, and an older value would otherwise leave its top
// rows behind.
void clear_crit_value() { fill(140, 185, 260, 197, sc::LIGHTGRAY); }

void crit_value() {
    sc::setcolor(sc::MAGENTA);
    if (osc.VIBR == 2) {
        gprintf(343, 170, "%s", "Me");
        gprintf_fit(165, 185, 260, "Me = ", double(osc.exponent_vibr), 6, 3);
    } else {
        gprintf(343, 170, "%s", "M");
        gprintf_fit(170, 185, 260, "M = ", double(osc.exponent_vibr), 6, 3);
    }
}

void output_menu_in_crit(int& item, bool edit, int key) {
    font(5);
    for (int i = 0; i < 3; ++i) draw_item(kCrit[i], i, item == i);
    fill(60, 170, 360, 180, sc::LIGHTGRAY);
    clear_crit_value();
    sc::setcolor(8);
    gprintf(70, 170, "%s", "Выбран показатель колебательности "_cp.data());
    crit_value();

    if (!edit || item > 1) return;
    osc.VIBR = static_cast<int16_t>(item + 1);
    fill(340, 170, 360, 180, sc::LIGHTGRAY);
    clear_crit_value();
    crit_value();
    draw_item(kCrit[item], item, false);
    osc.exponent_vibr = record_float(200, 186, 205, 185, 5, key);
    // The editor's move then goes from the second item: on to the exit, or up.
    item = 1;
}

}  // namespace

void programm_in_crit() {
    frame(50, 60, 370, 250, 8);
    font(5);
    sc::setcolor(8);
    gprintf(105, 80, "%s", "Выберите критерий качества"_cp.data());
    // Its values are read at once by their own editors: no typed starts.
    run_form([](int& item, bool edit, int key) { output_menu_in_crit(item, edit, key); },
             [] { return 2; }, [](int, int) { return false; });
}

// ---- calculation-parameters form -------------------------------------------------

namespace {

void output_menu_in_calcul(int item, bool edit, int key) {
    font(5);
    const std::vector<Piece> labels = calcul_labels();
    draw(labels);
    font(5);
    set_fill(0, item == 0);
    sc::bar(270, 119, 365, 130);
    set_color(0, item == 0);
    gprintf_fit(270, 119, 365, "", double(osc.W0), 10, 8);

    set_fill(1, item == 1);
    sc::bar(270, 139, 365, 150);
    set_color(1, item == 1);
    gprintf_fit(270, 139, 365, "", double(osc.DELTA_W), 10, 8);

    sc::setcolor(8);
    gprintf(60, 160, "%s", "Количество точек по частоте ="_cp.data());
    set_fill(2, item == 2);
    sc::bar(300, 159, 365, 171);
    set_color(2, item == 2);
    gprintf(315, 159, "%d", osc.N_W);

    set_fill(3, item == 3);
    sc::bar(120, 189, 300, 204);
    set_color(3, item == 3);
    gprintf(135, 190, "%s", "Выход с сохранением"_cp.data());

    if (!edit) return;
    if (item == 0 || item == 1) {
        const int y = item == 0 ? 119 : 139;
        float& v = item == 0 ? osc.W0 : osc.DELTA_W;
        v = record_float(270, y, 275, y, 8, key);
        sc::setcolor(8);
        gprintf_fit(275, y, 365, "", double(v), 10, 8);
    } else if (item == 2) {
        const int16_t v = record_int(300, 159, 305, 159, 4, key);
        // The result arrays hold 100 rows, and a table needs at least one.
        osc.N_W = v < 1 ? int16_t(1) : v > kMaxNW ? int16_t(kMaxNW) : v;
        sc::setcolor(8);
        gprintf(315, 159, "%d", osc.N_W);
    } else {
        return;
    }
    // An edit opened with Enter keeps the highlight on its field.
    if (key == -1) osc.move = 0;
}

}  // namespace

void programm_in_calcul() {
    frame(50, 60, 370, 220, 8);
    font(5);
    sc::setcolor(8);
    gprintf(115, 80, "%s", "Введите параметры расчета"_cp.data());
    run_form([](int& item, bool edit, int key) { output_menu_in_calcul(item, edit, key); },
             [] { return 3; }, [](int item, int last) { return item != last; });
}

// ---- the calculation ----------------------------------------------------------------

static std::filesystem::path core_path() {
    if (!osc.core.empty()) return osc.core;
    return dos::own_executable_dir() / "osc_f1";
}

void programm_calcul_osc() {
    if (!dos::write_file_atomic(kExchangeFile, task_text(osc))) {
        back_main();
        main_menu(3);
        show_message(std::string("Расчет не выполнен: невозможно записать файл данных "_cp) +
                     kExchangeFile);
        return;
    }
    std::string why;
    const int status = dos::run_program(core_path(), {}, &why);
    if (status < 0) {
        std::fprintf(stderr, "Error from spawnl: %s\n", why.c_str());
        std::exit(1);
    }
    back_main();
    main_menu(3);

    std::string failure = core_failure_text(status);
    if (failure.empty()) {
        // Read into a copy: a broken file must not leave half a table behind.
        OscState got = osc;
        const auto bytes = dos::read_file(kExchangeFile);
        if (!bytes)
            failure = "Расчет не выполнен: невозможно прочитать файл данных"_cp;
        else if (read_results(*bytes, got) < kRows * 5)
            failure = "Расчет не выполнен: в файле результатов меньше 500 чисел"_cp;
        else
            for (int i = 0; i < kRows; ++i) {
                osc.w[i] = got.w[i];
                osc.k0[i] = got.k0[i];
                osc.k1[i] = got.k1[i];
                osc.k2[i] = got.k2[i];
                osc.sign[i] = got.sign[i];
            }
    }
    if (!failure.empty()) {
        show_message(failure);
        return;
    }

    sub_menu(3);
    paint_grafik();
    serch_sub_menu();
    back_main();
    main_menu(3);
}

// ---- results menu -----------------------------------------------------------------

namespace {
constexpr MenuItem kSubItems[4] = {
    {20, 335, 140, 345, 30, 335, "Показать таблицу"_cp},
    {180, 335, 300, 345, 186, 335, "Печать результатов"_cp},
    {340, 335, 460, 345, 345, 335, "Печать исх.данных"_cp},
    {500, 335, 620, 345, 515, 335, "В основное меню"_cp},
};
}  // namespace

void sub_menu(int16_t item) {
    font(4);
    fill(0, 330, 640, 350, sc::LIGHTGRAY);
    frame(15, 333, 145, 347, 8);
    frame(175, 333, 305, 347, 8);
    frame(335, 333, 465, 347, 8);
    frame(495, 333, 625, 347, 8);
    for (int i = 0; i < 4; ++i) draw_item(kSubItems[i], i, i == item);
    osc.sub_punkt = item;
}

void serch_sub_menu() {
    osc.esc_sub_menu = 0;
    while (!osc.esc_sub_menu) {
        const int key = sc::getch();
        if (key == 13) {
            switch (osc.sub_punkt) {
                case 0: show_hide_frec(); break;
                case 1: print_res(); break;
                case 2: print_data(); break;
                case 3: osc.esc_sub_menu = 1; break;
                default: break;
            }
        } else if (key == 75) {
            sub_menu(osc.sub_punkt == 0 ? int16_t(3) : int16_t(osc.sub_punkt - 1));
        } else if (key == 77) {
            sub_menu(osc.sub_punkt == 3 ? int16_t(0) : int16_t(osc.sub_punkt + 1));
        }
    }
}

// ---- results table ----------------------------------------------------------------

namespace {

// A value of the table as "%f" writes it, unless that would run into the
// star at `star`: then with fewer decimals, and in exponent form when even
// the whole digits do not fit.  Gains far from 1 are real results, and digits
// written over the column's edge cannot be read.
void table_value(int x, int y, int star, float value) {
    const double v = value;
    const int room = star - 2 - x;
    char text[64];
    for (int d = 6; d >= 0; --d) {
        std::snprintf(text, sizeof text, "%.*f", d, v);
        if (sc::textwidth(text) <= room) return gprintf(x, y, "%s", text);
    }
    for (int d = 3; d > 0; --d) {
        std::snprintf(text, sizeof text, "%.*e", d, v);
        if (sc::textwidth(text) <= room) break;
    }
    gprintf(x, y, "%s", text);
}

}  // namespace

void show_hide_frec() {
    const bool pid = osc.CONTR >= 3 && osc.CONTR <= 5;
    const char* rule = pid ? "**********************************************************"
                           : "*******************************************";
    const int rule_x = pid ? 145 : 190;
    const int rows = table_row_count(osc);
    for (int first = 1;; first += kTableRowsPerPage) {
        font(4);
        fill(0, 0, 640, 330, sc::LIGHTGRAY);
        sc::setcolor(sc::BLUE);
        gprintf(240, 5, "%s", "РЕЗУЛЬТАТЫ РАСЧЕТА НАСТРОЕК"_cp.data());
        switch (osc.CONTR) {
            case 1: gprintf(279, 15, "%s", "ПИ-регулятора"_cp.data()); break;
            case 2: gprintf(279, 15, "%s", "ПД-регулятора"_cp.data()); break;
            case 3: gprintf(251, 15, "ПИД-регулятора (alfa=%g)"_cp.data(), double(osc.ALFA)); break;
            case 4: gprintf(245, 15, "ПИ-Д -регулятора (alfa=%g)"_cp.data(), double(osc.ALFA)); break;
            case 5: gprintf(245, 15, "И-ПД -регулятора (alfa=%g)"_cp.data(), double(osc.ALFA)); break;
            default: break;
        }
        gprintf(187, 25, "%s", "на заданный показатель колебательности"_cp.data());
        if (osc.VIBR == 1) gprintf(427, 25, "M=%g", double(osc.exponent_vibr));
        else if (osc.VIBR == 2) gprintf(427, 25, "Me=%g", double(osc.exponent_vibr));

        gprintf(rule_x, 45, "%s", rule);
        gprintf(rule_x, 63, "%s", rule);
        gprintf(rule_x, 54, "%s", "*  частота  *"_cp.data());
        if (pid) {
            gprintf(225, 54, "%s", "      K0      *");
            gprintf(314, 54, "%s", "      K1      *");
            gprintf(403, 54, "%s", "      K2      *");
        } else if (osc.CONTR == 2) {
            gprintf(270, 54, "%s", "      K1      *");
            gprintf(359, 54, "%s", "      K2      *");
        } else {
            gprintf(270, 54, "%s", "      K0      *");
            gprintf(359, 54, "%s", "      K1      *");
        }

        const int last = first + kTableRowsPerPage - 1 < rows ? first + kTableRowsPerPage - 1 : rows;
        int y = 72;
        for (int i = first; i <= last; ++i, y += 9) {
            if (pid) {
                gprintf(145, y, "*");
                table_value(162, y, 221, osc.w[i]);
                gprintf(221, y, "*");
                table_value(244, y, 309, osc.k0[i]);
                gprintf(309, y, "*");
                table_value(330, y, 397, osc.k1[i]);
                gprintf(397, y, "*");
                table_value(422, y, 487, osc.k2[i]);
                gprintf(487, y, "*");
            } else {
                const float c1 = osc.CONTR == 2 ? osc.k1[i] : osc.k0[i];
                const float c2 = osc.CONTR == 2 ? osc.k2[i] : osc.k1[i];
                gprintf(190, y, "*");
                table_value(206, y, 266, osc.w[i]);
                gprintf(266, y, "*");
                table_value(289, y, 354, c1);
                gprintf(354, y, "*");
                table_value(375, y, 442, c2);
                gprintf(442, y, "*");
            }
        }
        gprintf(rule_x, y, "%s", rule);
        if (last >= rows) break;
        // More rows than fit above the menu: the next page on a key.
        sc::setcolor(sc::MAGENTA);
        gprintf(rule_x, 316, "%s", "Следующая страница - любая клавиша"_cp.data());
        if (sc::getch() == 0) sc::getch();
    }
}

// ---- results graph ------------------------------------------------------------------

namespace {

void axis_pointer(float min_abc, float max_ord, float prise_abc, float prise_ord,
                  const char* name_x, const char* name_y) {
    sc::setcolor(sc::MAGENTA);
    sc::setfillstyle(sc::SOLID_FILL, sc::MAGENTA);
    font(5);
    const float ly = max_ord / prise_ord, lx = -min_abc / prise_abc;
    auto Y = [&](int d) { return int(to_pixel(ly + float(d))); };
    auto X = [&](int d) { return int(to_pixel(lx + float(d))); };
    sc::bar(50, Y(35), 590, Y(35));
    sc::bar(590, Y(33), 592, Y(37));
    sc::bar(590, Y(34), 596, Y(36));
    sc::bar(590, Y(35), 600, Y(35));
    gprintf(590, Y(40), "%s", name_x);
    sc::bar(X(70), 25, X(70), 325);
    sc::bar(X(67), 24, X(73), 25);
    sc::bar(X(68), 22, X(72), 25);
    sc::bar(X(69), 19, X(71), 25);
    sc::bar(X(70), 16, X(70), 25);
    gprintf(X(80), 16, "%s", name_y);
}

// One sweep of ticks from 0 in steps of `step` while `more`(F) holds.
// Bounded: a step too small for F to grow, or an absurd count, ends it.
template <class More, class Draw>
void sweep(float step, More more, Draw draw) {
    float f = 0;
    for (int n = 0; more(f) && n < 100000; ++n) {
        draw(f);
        const float next = f + step;
        if (next == f) break;
        f = next;
    }
}

void axis_p(const Scaling& s) {
    font(4);
    auto tick_x = [&](float f, int label_dx) {
        const int x = to_pixel(f / s.prise_abc + float(s.null_abc));
        if (x < -100 || x > 740) return;
        sc::setfillstyle(sc::SOLID_FILL, sc::MAGENTA);
        sc::bar(x, s.null_ord - 1, x, s.null_ord + 1);
        if (f == 0) return;
        sc::setcolor(8);
        for (int y = 30; y < 330; y += 10) sc::line(x, y, x, y + 3);
        sc::setcolor(sc::MAGENTA);
        gprintf(x + label_dx, s.null_ord + 3, "%g", double(f));
    };
    auto tick_y = [&](float f) {
        const int y = to_pixel(float(s.null_ord) - f / s.prise_ord);
        if (y < -100 || y > 450) return;
        sc::setfillstyle(sc::SOLID_FILL, sc::MAGENTA);
        sc::bar(s.null_abc - 1, y, s.null_abc + 1, y);
        if (f == 0) return;
        sc::setcolor(8);
        for (int x = 60; x < 580; x += 13) sc::line(x, y, x + 5, y);
        sc::setcolor(sc::MAGENTA);
        gprintf(s.null_abc + 5, y - 5, "%g", double(f));
    };
    sweep(s.step_abc, [&](float f) { return f < s.max_abc; }, [&](float f) { tick_x(f, -5); });
    sweep(s.step_ord, [&](float f) { return f < s.max_ord; }, tick_y);
    sweep(-s.step_ord, [&](float f) { return f > s.min_ord; }, tick_y);
    sweep(-s.step_abc, [&](float f) { return f > s.min_abc; }, [&](float f) { tick_x(f, -10); });
    sc::setcolor(sc::MAGENTA);
}

}  // namespace

void paint_grafik() {
    const QuietFp quiet;
    fill(6, 3, 634, 327, sc::WHITE);
    sc::setcolor(63);
    sc::line(5, 2, 635, 2);
    sc::line(5, 2, 5, 328);
    sc::line(635, 2, 635, 328);
    sc::line(5, 328, 635, 328);

    const bool pd = osc.CONTR == 2;
    osc.scale = graph_scaling(osc);
    const Scaling& s = osc.scale;
    axis_pointer(s.min_abc, s.max_ord, s.prise_abc, s.prise_ord, pd ? "K2" : "K1", pd ? "K1" : "K0");
    axis_p(s);

    font(4);
    const int points = osc.N_W < 0 ? 0 : osc.N_W > kRows ? kRows : osc.N_W;
    int px = 0, py = 0;
    for (int i = 0; i < points; ++i) {
        int x = pixel_x(s, pd ? osc.k2[i] : osc.k1[i]);
        int y = pixel_y(s, pd ? osc.k1[i] : osc.k0[i]);
        bool label = true;
        if (osc.CONTR == 3 && osc.k1[i] < osc.k1[0]) {
            // PID points left of the first row stay where the curve was.
            x = px;
            y = py;
            label = false;
        }
        sc::delay(100);
        sc::putpixel(x, y, sc::MAGENTA);
        sc::circle(x, y, 2);
        if (label) gprintf(x, y, "w=%g", double(osc.w[i]));
        if (i == 0)
            sc::putpixel(x, y, sc::MAGENTA);
        else
            sc::line(px, py, x, y);
        px = x;
        py = y;
    }
}

// ---- printouts -------------------------------------------------------------------------

void print_data() {
    dos::PrinterJob job;
    job.write(print_data_text(osc));
    job.close();
}

void print_res() {
    dos::PrinterJob job;
    job.write(print_res_text(osc));
    job.close();
}

}  // namespace looplab::osc
