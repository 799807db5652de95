// The results table, page after page above the results menu.
#include <cstdio>
#include <string>

#include "control_law/control_law.h"
#include "platform/dos/column.h"
#include "platform/text/cp866.h"
#include "tuning_front/gprintf.h"
#include "tuning_front/osc_graf.h"
#include "tuning_front/osc_graf_kit.h"

namespace looplab::osc {

namespace {

// A value of the table as "%f" writes it, unless that would run into the
// star at `star`: then with fewer decimals, and in exponent form when even
// the whole digits do not fit.  Gains far from 1 are real results, and digits
// written over the column's edge cannot be read.
void table_value(int x, int y, int star, float value) {
    const double v = value;
    const int room = star - 2 - x;
    auto printed = [&](const char* format) {
        return [=](int d) {
            char text[64];
            std::snprintf(text, sizeof text, format, d, v);
            return std::string(text);
        };
    };
    const auto fixed = printed("%.*f"), exponent = printed("%.*e");
    auto fits = [&](const std::string& s) { return sc::textwidth(s) <= room; };
    constexpr dos::ColumnRule kKeep = dos::ColumnRule::kKeepColumn;
    const std::string text = dos::fit_in_column(kKeep, 6, 0, fixed, fits, [&] {
        return dos::fit_in_column(kKeep, 3, 1, exponent, fits, [&] { return exponent(1); });
    });
    gprintf(x, y, "%s", text.c_str());
}

}  // namespace

void show_hide_frec() {
    const auto& t = screens::kResultsTable;
    const bool pid = control_law::has_alfa(osc.CONTR);
    const screens::TableColumns& cols = pid ? t.pid : osc.CONTR == control_law::kPD ? t.pd : t.pi;
    const std::string rule(cols.rule);
    const int rows = table_row_count(osc);
    for (int first = 1;; first += kTableRowsPerPage) {
        font(t.size);
        fill(t.area, sc::LIGHTGRAY);
        sc::setcolor(sc::BLUE);
        text(t.heading);
        if (control_law::valid(osc.CONTR)) {
            const screens::Text& title = t.law_title[osc.CONTR - 1];
            if (pid)
                gprintf(title.x, title.y, std::string(title.text).c_str(), double(osc.ALFA));
            else
                text(title);
        }
        text(t.criterion);
        if (osc.VIBR == 1) gprintf(t.index_x, t.criterion.y, t.index_m, double(osc.exponent_vibr));
        else if (osc.VIBR == 2) gprintf(t.index_x, t.criterion.y, t.index_me, double(osc.exponent_vibr));

        gprintf(cols.rule_x, t.rule_y[0], "%s", rule.c_str());
        gprintf(cols.rule_x, t.rule_y[1], "%s", rule.c_str());
        text({cols.rule_x, t.header_y, t.header_first});
        for (int c = 1; c < cols.columns; ++c) text({cols.header_x[c - 1], t.header_y, cols.header[c - 1]});

        const int last = first + kTableRowsPerPage - 1 < rows ? first + kTableRowsPerPage - 1 : rows;
        int y = t.first_row_y;
        for (int i = first; i <= last; ++i, y += t.row_step) {
            const float pid_row[4] = {osc.w[i], osc.k0[i], osc.k1[i], osc.k2[i]};
            const float pd_row[3] = {osc.w[i], osc.k1[i], osc.k2[i]};
            const float* row = pid || osc.CONTR != control_law::kPD ? pid_row : pd_row;
            for (int c = 0; c < cols.columns; ++c) {
                gprintf(cols.star_x[c], y, "*");
                table_value(cols.value_x[c], y, cols.star_x[c + 1], row[c]);
            }
            gprintf(cols.star_x[cols.columns], y, "*");
        }
        gprintf(cols.rule_x, y, "%s", rule.c_str());
        if (last >= rows) break;
        // More rows than fit above the menu: the next page on a key.
        sc::setcolor(sc::MAGENTA);
        text({cols.rule_x, t.next_page.y, t.next_page.text});
        if (sc::getch() == 0) sc::getch();
    }
}

}  // namespace looplab::osc
