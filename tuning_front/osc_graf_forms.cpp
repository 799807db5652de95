// The four forms of the main menu: the object, the controller, the quality
// criterion and the calculation parameters, on the key loop they share.
#include <string>
#include <utility>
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

// '.', '/' and the digits open a field's editor ('/' then types nothing).
bool starts_edit(int key) { return key >= '.' && key <= '9'; }

// The key loop the four forms share: Up and Down (and the letters H and P,
// which have their codes) wrap over the items 0..last
// (last is the exit item), Esc or Enter on the exit closes the form, Enter on
// another item edits it, and a typed start edits it where typed(item, last)
// allows.  draw(item, edit, key) redraws the items; an edit may move item.
template <class Draw, class Last, class Typed>
void run_form(Draw draw, Last last_item, Typed typed) {
    const gs::KeysScope keys(screens::kFormKeys);
    int item = 0;
    draw(item, false, -1);
    for (;;) {
        const int key = next_key();
        const int last = last_item();
        if (key == sc::scan::Up) {
            item = item == 0 ? last : item - 1;
            draw(item, false, -1);
        } else if (key == sc::scan::Down) {
            item = item >= last ? 0 : item + 1;
            draw(item, false, -1);
        } else if (key == sc::kEsc || (key == sc::kEnter && item == last)) {
            close_punkt();
            return;
        } else if (key == sc::kEnter) {
            draw(item, true, -1);
        } else if (starts_edit(key) && typed(item, last)) {
            draw(item, true, key);
        }
    }
}

}  // namespace

void close_punkt() { fill(screens::kFormArea, sc::LIGHTGRAY); }

namespace {

// A form's frame and its heading.
void open_form(const screens::Box& box, int size, const screens::Text& heading) {
    frame(box, 8);
    font(size);
    sc::setcolor(8);
    text(heading);
}

}  // namespace

// ---- object form ---------------------------------------------------------------

namespace {

using screens::Field;

int wob_last() { return osc.M + osc.N + 6; }

// A field of the table moved down by dy.
Field down(Field f, int dy) {
    f.label.y += dy;
    f.bar.y1 += dy;
    f.bar.y2 += dy;
    f.vy += dy;
    return f;
}

// A field's bar, lit when it is the item, and its value.
template <class T>
void show_field(int idx, int item, const Field& f, T value) {
    set_fill(idx, item == idx);
    sc::bar(f.bar.x1, f.bar.y1, f.bar.x2, f.bar.y2);
    set_color(idx, item == idx);
    gprintf(f.vx, f.vy, f.format, value);
}

// A real value of the object form; when this item is being edited, the
// editor over the bar and the new value written again.
void real_field(int idx, int item, bool edit, int key, const Field& f, float& value) {
    show_field(idx, item, f, double(value));
    if (edit && item == idx) {
        value = record_float(f.bar.x1, f.bar.y1, f.ex, f.vy, f.width, key);
        sc::setcolor(8);
        gprintf(f.vx, f.vy, f.format, double(value));
    }
}

// A degree with its label; true when it was edited: the rows below it are
// then erased and the form drawn again.
bool degree_field(int idx, int item, bool edit, int key, const Field& f, int16_t& degree,
                  int limit, const screens::Box& below) {
    sc::setcolor(8);
    text(f.label);
    show_field(idx, item, f, int(degree));
    if (!edit || item != idx) return false;
    const int16_t v = record_int(f.bar.x1, f.bar.y1, f.ex, f.vy, f.width, key);
    degree = v < 0 ? int16_t(0) : v > limit ? int16_t(limit) : v;
    sc::setcolor(8);
    gprintf(f.vx, f.vy, f.format, int(degree));
    fill(below, sc::LIGHTGRAY);
    return true;
}

// A coefficient row: its label with the index, then its value.
void coefficient_row(int idx, int item, bool edit, int key, const Field& f, int color, int index,
                     float& value) {
    sc::setcolor(color);
    gprintf(f.label.x, f.label.y, std::string(f.label.text).c_str(), index);
    real_field(idx, item, edit, key, f, value);
}

void output_menu_W_ob(int item, bool edit, int key) {
    const auto& form = screens::kObjectForm;
    font(form.size);
    const int m = osc.M, n = osc.N;
    const int g = form.row_step * (m + 1), l = g + form.row_step * (n + 1) + form.row_step;
    int idx = 0;

    if (degree_field(idx, item, edit, key, form.m_degree, osc.M, kMaxM, form.erase_numerator)) {
        output_menu_W_ob(item, false, -1);
        return;
    }
    ++idx;

    sc::setcolor(56);
    text(form.numerator);
    for (int i = 0; i <= m; ++i, ++idx)
        coefficient_row(idx, item, edit, key, down(form.b_row, form.row_step * i), 56, i, osc.b[i]);

    screens::Box below_n = form.erase_denominator;
    below_n.y1 += g;
    if (degree_field(idx, item, edit, key, down(form.n_degree, g), osc.N, kMaxN, below_n)) {
        output_menu_W_ob(item, false, -1);
        return;
    }
    ++idx;

    sc::setcolor(8);
    text({form.denominator.x, form.denominator.y + g, form.denominator.text});
    for (int k = 0; k <= n; ++k, ++idx)
        coefficient_row(idx, item, edit, key, down(form.a_row, g + form.row_step * k), 8, k, osc.a[k]);

    for (auto [f, value] : {std::pair{&form.gain, &osc.K}, std::pair{&form.delay, &osc.TAU}}) {
        const Field at = down(*f, l);
        sc::setcolor(8);
        text(at.label);
        real_field(idx, item, edit, key, at, *value);
        ++idx;
    }

    draw_item(form.exit, idx, item == idx);
}

}  // namespace

void programm_in_Wob() {
    const gs::HelpScope help(screens::kObjectHelp);
    const auto& form = screens::kObjectForm;
    open_form(form.frame, form.size, form.heading);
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

bool has_alfa() { return control_law::has_alfa(osc.CONTR); }
int contr_last() { return has_alfa() ? 6 : 5; }

void edit_alfa(int key) {
    const Field& f = screens::kControllerForm.alfa;
    osc.ALFA = record_float(f.bar.x1, f.bar.y1, f.ex, f.vy, f.width, key);
    sc::setcolor(8);
    gprintf(f.vx, f.vy, f.format, double(osc.ALFA));
}

void output_menu_contr(int& item, bool edit, int key) {
    const auto& form = screens::kControllerForm;
    font(form.size);
    for (int i = 0; i < 5; ++i) draw_item(form.laws[i], i, item == i);
    if (has_alfa()) {
        sc::setcolor(8);
        text(form.alfa.label);
        show_field(5, item, form.alfa, double(osc.ALFA));
    } else {
        fill(form.erase_alfa, sc::LIGHTGRAY);
    }
    const int last = contr_last();
    draw_item(form.exit, last, item == last);

    fill(form.status_area, sc::LIGHTGRAY);
    draw(contr_status(osc.CONTR));
    font(form.size);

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
    const gs::HelpScope help(screens::kControllerHelp);
    const auto& form = screens::kControllerForm;
    open_form(form.frame, form.heading_size, form.heading);
    run_form([](int& item, bool edit, int key) { output_menu_contr(item, edit, key); }, contr_last,
             [](int item, int last) { return item == last - 1; });
}

// ---- criterion form ------------------------------------------------------------

namespace {

// The value line is cleared from its text's top: letters start at the top
// of their line, and an older value would otherwise leave its top rows
// behind.
void clear_crit_value() { fill(screens::kCriterionForm.erase_value, sc::LIGHTGRAY); }

void crit_value() {
    const auto& form = screens::kCriterionForm;
    const bool me = osc.VIBR == 2;
    const screens::Text& value = me ? form.value_me : form.value_m;
    sc::setcolor(sc::MAGENTA);
    gprintf(form.letter_x, form.chosen.y, "%s", me ? "Me" : "M");
    gprintf_fit(value.x, value.y, form.value_right, std::string(value.text).c_str(),
                double(osc.exponent_vibr), form.value_width, form.value_decimals);
}

void output_menu_in_crit(int& item, bool edit, int key) {
    const auto& form = screens::kCriterionForm;
    font(form.size);
    for (int i = 0; i < 3; ++i) draw_item(form.items[i], i, item == i);
    fill(form.erase_chosen, sc::LIGHTGRAY);
    clear_crit_value();
    sc::setcolor(8);
    text(form.chosen);
    crit_value();

    if (!edit || item > 1) return;
    osc.VIBR = static_cast<int16_t>(item + 1);
    fill(form.erase_letter, sc::LIGHTGRAY);
    clear_crit_value();
    crit_value();
    draw_item(form.items[item], item, false);
    osc.exponent_vibr =
        record_float(form.edit_x, form.edit_y, form.edit_vx, form.edit_vy, form.edit_width, key);
    // The editor's move then goes from the second item: on to the exit, or up.
    item = 1;
}

}  // namespace

void programm_in_crit() {
    const gs::HelpScope help(screens::kCriterionHelp);
    const auto& form = screens::kCriterionForm;
    open_form(form.frame, form.size, form.heading);
    // Its values are read at once by their own editors: no typed starts.
    run_form([](int& item, bool edit, int key) { output_menu_in_crit(item, edit, key); },
             [] { return 2; }, [](int, int) { return false; });
}

// ---- calculation-parameters form -------------------------------------------------

namespace {

// W0 or DELTA_W at x, with fewer decimals where it would run past its bar.
void frequency_value(const Field& f, int x, float v) {
    const auto& form = screens::kParametersForm;
    gprintf_fit(x, f.vy, f.bar.x2, "", double(v), form.real_width, form.real_decimals);
}

void output_menu_in_calcul(int item, bool edit, int key) {
    const auto& form = screens::kParametersForm;
    font(form.size);
    const std::vector<Piece> labels = calcul_labels();
    draw(labels);
    font(form.size);
    const Field* frequencies[2] = {&form.w0, &form.delta_w};
    float* values[2] = {&osc.W0, &osc.DELTA_W};
    for (int i = 0; i < 2; ++i) {
        const Field& f = *frequencies[i];
        set_fill(i, item == i);
        sc::bar(f.bar.x1, f.bar.y1, f.bar.x2, f.bar.y2);
        set_color(i, item == i);
        frequency_value(f, f.vx, *values[i]);
    }

    sc::setcolor(8);
    text(form.n_w.label);
    show_field(2, item, form.n_w, int(osc.N_W));

    draw_item(form.exit, 3, item == 3);

    if (!edit) return;
    if (item == 0 || item == 1) {
        const Field& f = *frequencies[item];
        float& v = *values[item];
        v = record_float(f.bar.x1, f.bar.y1, f.ex, f.vy, f.width, key);
        sc::setcolor(8);
        frequency_value(f, f.ex, v);
    } else if (item == 2) {
        const Field& f = form.n_w;
        const int16_t v = record_int(f.bar.x1, f.bar.y1, f.ex, f.vy, f.width, key);
        // The result arrays hold 100 rows, and a table needs at least one.
        osc.N_W = v < 1 ? int16_t(1) : v > kMaxNW ? int16_t(kMaxNW) : v;
        sc::setcolor(8);
        gprintf(f.vx, f.vy, f.format, int(osc.N_W));
    } else {
        return;
    }
    // An edit opened with Enter keeps the highlight on its field.
    if (key == -1) osc.move = 0;
}

}  // namespace

void programm_in_calcul() {
    const gs::HelpScope help(screens::kParametersHelp);
    const auto& form = screens::kParametersForm;
    open_form(form.frame, form.size, form.heading);
    run_form([](int& item, bool edit, int key) { output_menu_in_calcul(item, edit, key); },
             [] { return 3; }, [](int item, int last) { return item != last; });
}

}  // namespace looplab::osc
