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

namespace {

// Draws the page of the table whose first row is `first`, row `marked` (0:
// none) in red as the row chosen; returns the page's last row.
int table_page(int first, int marked) {
    const auto& t = screens::kResultsTable;
    const bool pid = control_law::has_alfa(osc.CONTR);
    const screens::TableColumns& cols = pid ? t.pid : osc.CONTR == control_law::kPD ? t.pd : t.pi;
    const std::string rule(cols.rule);
    const int rows = table_row_count(osc);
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
        sc::setcolor(i == marked ? t.marked_color : sc::BLUE);
        for (int c = 0; c < cols.columns; ++c) {
            gprintf(cols.star_x[c], y, "*");
            table_value(cols.value_x[c], y, cols.star_x[c + 1], row[c]);
        }
        gprintf(cols.star_x[cols.columns], y, "*");
    }
    sc::setcolor(sc::BLUE);
    gprintf(cols.rule_x, y, "%s", rule.c_str());
    return last;
}

// A line under the table, in the next-page prompt's row.
void table_line(const std::string& cp866, int color) {
    const auto& t = screens::kResultsTable;
    font(t.size);
    sc::setcolor(color);
    gprintf(t.line_x, t.next_page.y, "%s", cp866.c_str());
}

}  // namespace

void show_hide_frec() {
    const gs::HelpScope help(screens::kTableHelp);
    const gs::KeysScope keys(gs::kAnyKey);
    const auto& t = screens::kResultsTable;
    const bool pid = control_law::has_alfa(osc.CONTR);
    const screens::TableColumns& cols = pid ? t.pid : osc.CONTR == control_law::kPD ? t.pd : t.pi;
    const int rows = table_row_count(osc);
    for (int first = 1;; first += kTableRowsPerPage) {
        if (table_page(first, 0) >= rows) {
            osc.table_first = int16_t(first);
            osc.table_marked = 0;
            return;
        }
        // More rows than fit above the menu: the next page on a key.
        sc::setcolor(sc::MAGENTA);
        text({cols.rule_x, t.next_page.y, t.next_page.text});
        if (sc::getch() == 0) sc::getch();
    }
}

void mark_table_row(int step) {
    const auto& t = screens::kResultsTable;
    const int rows = table_row_count(osc);
    if (osc.table_first <= 0 || rows <= 0) return;
    int marked = osc.table_marked;
    if (marked == 0) {
        const int page_last = osc.table_first + kTableRowsPerPage - 1 < rows ? osc.table_first + kTableRowsPerPage - 1 : rows;
        marked = step > 0 ? osc.table_first : page_last;
    } else {
        marked = marked + step < 1 ? 1 : marked + step > rows ? rows : marked + step;
    }
    const int first = (marked - 1) / kTableRowsPerPage * kTableRowsPerPage + 1;
    table_page(first, marked);
    table_line(std::string(t.marking_hint), sc::MAGENTA);
    osc.table_first = int16_t(first);
    osc.table_marked = int16_t(marked);
}

void pass_marked_row() {
    if (osc.table_first <= 0 || osc.table_marked <= 0) return;
    const SettingsTransfer sent = transfer_settings(osc, osc.table_marked);
    const auto& t = screens::kResultsTable;
    fill({0, t.next_page.y - 2, 640, t.area.y2}, sc::LIGHTGRAY);
    table_line(sent.line, sent.written ? sc::BLUE : sc::RED);
}

}  // namespace looplab::osc
