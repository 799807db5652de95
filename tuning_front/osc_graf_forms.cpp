// The four forms of the main menu: the object, the controller, the quality
// criterion and the calculation parameters, on the key loop they share.
#include <vector>

#include "control_law/control_law.h"
#include "platform/text/cp866.h"
#include "tuning_front/gprintf.h"
#include "tuning_front/osc_graf.h"
#include "tuning_front/osc_graf_kit.h"

namespace looplab::osc {

using namespace looplab::text::literals;

namespace {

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

}  // namespace

void close_punkt() { fill(50, 40, 370, 340, sc::LIGHTGRAY); }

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

bool has_alfa() { return control_law::has_alfa(osc.CONTR); }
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

}  // namespace looplab::osc
