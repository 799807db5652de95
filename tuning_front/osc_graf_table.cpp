// The results table, page after page above the results menu.
#include <cstdio>

#include "control_law/control_law.h"
#include "platform/text/cp866.h"
#include "tuning_front/gprintf.h"
#include "tuning_front/osc_graf.h"
#include "tuning_front/osc_graf_kit.h"

namespace looplab::osc {

using namespace looplab::text::literals;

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
    const bool pid = control_law::has_alfa(osc.CONTR);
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
            case control_law::kPI: gprintf(279, 15, "%s", "ПИ-регулятора"_cp.data()); break;
            case control_law::kPD: gprintf(279, 15, "%s", "ПД-регулятора"_cp.data()); break;
            case control_law::kPID: gprintf(251, 15, "ПИД-регулятора (alfa=%g)"_cp.data(), double(osc.ALFA)); break;
            case control_law::kPI_D: gprintf(245, 15, "ПИ-Д -регулятора (alfa=%g)"_cp.data(), double(osc.ALFA)); break;
            case control_law::kI_PD: gprintf(245, 15, "И-ПД -регулятора (alfa=%g)"_cp.data(), double(osc.ALFA)); break;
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
        } else if (osc.CONTR == control_law::kPD) {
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
                const float c1 = osc.CONTR == control_law::kPD ? osc.k1[i] : osc.k0[i];
                const float c2 = osc.CONTR == control_law::kPD ? osc.k2[i] : osc.k1[i];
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

}  // namespace looplab::osc
