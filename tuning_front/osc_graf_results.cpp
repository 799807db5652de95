// The calculation and what follows it: the task written and the core run,
// the results menu, and the graph of the setting curve.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "control_law/control_law.h"
#include "platform/dos/dos.h"
#include "platform/text/cp866.h"
#include "tuning_front/gprintf.h"
#include "tuning_front/osc_graf.h"
#include "tuning_front/osc_graf_kit.h"
#include "tuning_exchange/exit_status.h"

namespace looplab::osc {

using namespace looplab::text::literals;

// ---- the calculation ----------------------------------------------------------------

static std::filesystem::path core_path() {
    if (!osc.core.empty()) return osc.core;
    return dos::own_executable_dir() / "osc_f1";
}

CalculationStatus programm_calcul_osc() {
    // The object of the calculation goes on to the other programs of the suite.
    const std::string object_line = save_suite_object(osc);
    if (!dos::write_file_atomic(kExchangeFile, task_text(osc))) {
        back_main();
        main_menu(3);
        const std::string line = std::string(screens::kCalculationMessages.not_written) + kExchangeFile;
        show_message(line);
        return {CalculationFailure::kRefused, line};
    }
    const dos::ProgramExit core = dos::run_program(core_path(), {});
    if (!core.ok()) return {CalculationFailure::kCoreNotStarted, core.line};
    const int status = core.exit_status;
    back_main();
    main_menu(3);

    const CalculationStatus taken = take_results(status, [] { return dos::read_file(kExchangeFile); }, osc);
    if (!taken.ok()) {
        show_message(taken.line);
        return taken;
    }

    sub_menu(3);
    paint_grafik();
    serch_sub_menu();
    back_main();
    main_menu(3);
    if (!object_line.empty()) show_message(object_line);
    return {};
}

// ---- results menu -----------------------------------------------------------------

void sub_menu(int16_t item) {
    const auto& menu = screens::kResultsMenu;
    font(menu.size);
    fill(menu.area, sc::LIGHTGRAY);
    for (const screens::Item& m : menu.items)
        frame(m.box.x1 - menu.frame_margin_x, m.box.y1 - menu.frame_margin_y,
              m.box.x2 + menu.frame_margin_x, m.box.y2 + menu.frame_margin_y, 8);
    for (int i = 0; i < 4; ++i) draw_item(menu.items[i], i, i == item);
    osc.sub_punkt = item;
}

void serch_sub_menu() {
    const gs::HelpScope help(screens::kResultsHelp);
    const gs::KeysScope keys(screens::kResultsKeys);
    // Once the table is shown, its rows can be chosen and handed on.
    std::optional<gs::HelpScope> table_help;
    osc.esc_sub_menu = 0;
    osc.table_first = osc.table_marked = 0;
    while (!osc.esc_sub_menu) {
        const int key = sc::getch();
        if ((key == sc::scan::Up || key == sc::scan::Down) && osc.table_first > 0) {
            mark_table_row(key == sc::scan::Down ? 1 : -1);
        } else if (key == ' ' && osc.table_marked > 0) {
            pass_marked_row();
        } else if (key == sc::kEnter) {
            switch (osc.sub_punkt) {
                case 0:
                    show_hide_frec();
                    if (!table_help) table_help.emplace(screens::kResultsTableHelp);
                    break;
                case 1: print_res(); break;
                case 2: print_data(); break;
                case 3: osc.esc_sub_menu = 1; break;
                default: break;
            }
        } else if (key == sc::scan::Left) {
            sub_menu(osc.sub_punkt == 0 ? int16_t(3) : int16_t(osc.sub_punkt - 1));
        } else if (key == sc::scan::Right) {
            sub_menu(osc.sub_punkt == 3 ? int16_t(0) : int16_t(osc.sub_punkt + 1));
        }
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

// One sweep of ticks from 0 in steps of `step` while `more`(F) holds; draw
// gets F and the tick's number n (F = n * step).
// Bounded: a step too small for F to grow, or an absurd count, ends it.
template <class More, class Draw>
void sweep(float step, More more, Draw draw) {
    float f = 0;
    for (int n = 0; more(f) && n < 100000; ++n) {
        draw(f, n);
        const float next = f + step;
        if (next == f) break;
        f = next;
    }
}

// A tick label's first and last pixel along its axis, and the tick's number.
struct LabelSpan { int n, first, last; };

// Labels too long for the distance between ticks would run into one band of
// digits: an axis writes the labels of the ticks whose number is a multiple
// of k, the smallest k at which neighbours stand `gap` pixels apart.
int label_every(std::vector<LabelSpan> spans, int gap) {
    std::sort(spans.begin(), spans.end(), [](const LabelSpan& a, const LabelSpan& b) { return a.first < b.first; });
    int most = 1;
    for (const LabelSpan& l : spans) most = std::max(most, l.n);
    for (int k = 1; k < most; ++k) {
        int last = 0;
        bool first = true, apart = true;
        for (const LabelSpan& l : spans) {
            if (l.n % k != 0) continue;
            apart = apart && (first || l.first - last - 1 >= gap);
            last = l.last;
            first = false;
        }
        if (apart) return k;
    }
    return most;
}

// Draws the ticks, grid lines and labels; returns the labels' boxes.
std::vector<sc::TextBox> axis_p(const Scaling& s) {
    font(4);
    std::vector<sc::TextBox> boxes;
    // A first pass measures the labels, the second draws.
    bool measuring = true;
    std::vector<LabelSpan> along_x, along_y;
    int every_x = 1, every_y = 1;
    auto tick_x = [&](float f, int n, int label_dx) {
        const int x = to_pixel(f / s.prise_abc + float(s.null_abc));
        if (x < -100 || x > 740) return;
        char label[32];
        std::snprintf(label, sizeof label, "%g", double(f));
        if (measuring) {
            if (n != 0) along_x.push_back({n, x + label_dx, x + label_dx + sc::textwidth(label) - 1});
            return;
        }
        sc::setfillstyle(sc::SOLID_FILL, sc::MAGENTA);
        sc::bar(x, s.null_ord - 1, x, s.null_ord + 1);
        if (f == 0) return;
        sc::setcolor(8);
        for (int y = 30; y < 330; y += 10) sc::line(x, y, x, y + 3);
        sc::setcolor(sc::MAGENTA);
        if (n % every_x == 0) {
            gprintf(x + label_dx, s.null_ord + 3, "%s", label);
            boxes.push_back(sc::textbox(x + label_dx, s.null_ord + 3, label));
        }
    };
    auto tick_y = [&](float f, int n) {
        const int y = to_pixel(float(s.null_ord) - f / s.prise_ord);
        if (y < -100 || y > 450) return;
        if (measuring) {
            if (n != 0) along_y.push_back({n, y - 5, y - 5 + sc::textheight("0") - 1});
            return;
        }
        sc::setfillstyle(sc::SOLID_FILL, sc::MAGENTA);
        sc::bar(s.null_abc - 1, y, s.null_abc + 1, y);
        if (f == 0) return;
        sc::setcolor(8);
        for (int x = 60; x < 580; x += 13) sc::line(x, y, x + 5, y);
        sc::setcolor(sc::MAGENTA);
        if (n % every_y == 0) {
            char label[32];
            std::snprintf(label, sizeof label, "%g", double(f));
            gprintf(s.null_abc + 5, y - 5, "%s", label);
            boxes.push_back(sc::textbox(s.null_abc + 5, y - 5, label));
        }
    };
    auto sweeps = [&] {
        sweep(s.step_abc, [&](float f) { return f < s.max_abc; }, [&](float f, int n) { tick_x(f, n, -5); });
        sweep(s.step_ord, [&](float f) { return f < s.max_ord; }, tick_y);
        sweep(-s.step_ord, [&](float f) { return f > s.min_ord; }, tick_y);
        sweep(-s.step_abc, [&](float f) { return f > s.min_abc; }, [&](float f, int n) { tick_x(f, n, -10); });
    };
    sweeps();
    every_x = label_every(along_x, sc::textwidth(" "));
    every_y = label_every(along_y, 1);
    measuring = false;
    sweeps();
    sc::setcolor(sc::MAGENTA);
    return boxes;
}

// A point of the setting curve: its pixel, and whether it gets a label.
struct CurvePixel {
    int x, y;
    bool label;
};

std::vector<CurvePixel> curve_pixels(const OscState& st) {
    const bool pd = st.CONTR == control_law::kPD;
    const Scaling& s = st.scale;
    const int points = st.N_W < 0 ? 0 : st.N_W > kRows ? kRows : st.N_W;
    std::vector<CurvePixel> out;
    int px = 0, py = 0;
    for (int i = 0; i < points; ++i) {
        int x = pixel_x(s, pd ? st.k2[i] : st.k1[i]);
        int y = pixel_y(s, pd ? st.k1[i] : st.k0[i]);
        bool label = true;
        if (st.CONTR == control_law::kPID && st.k1[i] < st.k1[0]) {
            // PID points left of the first row stay where the curve was.
            x = px;
            y = py;
            label = false;
        }
        out.push_back({x, y, label});
        px = x;
        py = y;
    }
    return out;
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

    const bool pd = osc.CONTR == control_law::kPD;
    osc.scale = graph_scaling(osc);
    const Scaling& s = osc.scale;
    axis_pointer(s.min_abc, s.max_ord, s.prise_abc, s.prise_ord, pd ? "K2" : "K1", pd ? "K1" : "K0");
    osc.scale.tick_labels = axis_p(s);

    font(4);
    const std::vector<CurvePixel> pixels = curve_pixels(osc);
    const std::vector<CurveLabel> labels = curve_labels(osc);
    auto next_label = labels.begin();
    int px = 0, py = 0;
    for (int i = 0; i < int(pixels.size()); ++i) {
        const int x = pixels[std::size_t(i)].x, y = pixels[std::size_t(i)].y;
        sc::delay(100);
        sc::putpixel(x, y, sc::MAGENTA);
        sc::circle(x, y, 2);
        if (next_label != labels.end() && next_label->row == i) {
            if (next_label->written) gprintf(x, y, "%s", next_label->text.c_str());
            ++next_label;
        }
        if (i == 0)
            sc::putpixel(x, y, sc::MAGENTA);
        else
            sc::line(px, py, x, y);
        px = x;
        py = y;
    }
}

std::vector<CurveLabel> curve_labels(const OscState& st) {
    const QuietFp quiet;
    font(4);
    sc::settextjustify(sc::LEFT_TEXT, sc::TOP_TEXT);  // as gprintf writes
    std::vector<sc::TextBox> taken = st.scale.tick_labels;
    std::vector<CurveLabel> out;
    const std::vector<CurvePixel> pixels = curve_pixels(st);
    for (int i = 0; i < int(pixels.size()); ++i) {
        const CurvePixel& p = pixels[std::size_t(i)];
        if (!p.label) continue;
        char text[64];
        std::snprintf(text, sizeof text, "w=%g", double(st.w[i]));
        CurveLabel l{i, text, sc::textbox(p.x, p.y, text), true};
        // At high frequencies the points crowd: a label over another reads
        // as neither, so the earlier point keeps its label and this one only
        // its circle.
        l.written = std::none_of(taken.begin(), taken.end(), [&](const sc::TextBox& b) { return b.overlaps(l.box); });
        if (l.written) taken.push_back(l.box);
        out.push_back(std::move(l));
    }
    return out;
}

}  // namespace looplab::osc
