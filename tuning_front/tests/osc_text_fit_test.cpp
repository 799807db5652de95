// Every text of the front end has its glyphs and fits the box drawn for it
// (or ends before the field that follows it), measured with the platform's
// own text extents.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/exit_status.h"
#include "platform/screen/graphics.h"
#include "platform/screen/textscreen.h"
#include "platform/text/cp866.h"
#include "tuning_front/osc_graf.h"
#include "tuning_front/osc_graf_screens.h"
#include "tuning_exchange/exit_status.h"

using namespace looplab::text::literals;
namespace sc = looplab::screen;
using looplab::osc::core_failure_text;

namespace {

namespace screens = looplab::osc::screens;
using screens::Box;
using screens::Field;
using screens::Item;
using screens::Text;

struct Fit {
    std::string text;  // CP866
    int size, x, y;    // font 11 size, left top of the text
    int right, bottom; // the box's right and bottom edge (bottom 0: not checked)
};

std::string s(std::string_view v) { return std::string(v); }

template <class... Args>
std::string format(const char* fmt, Args... args) {
    char buf[160];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}

// An item's text inside its box.
void add(std::vector<Fit>& fits, int size, const Item& m) {
    fits.push_back({s(m.text.text), size, m.text.x, m.text.y, m.box.x2, m.box.y2});
}

// A field moved down by dy: its label ends before the bar, and `value`
// (the widest the field takes) fits the bar.
void add(std::vector<Fit>& fits, int size, Field f, int dy, const std::string& label,
         const std::string& value) {
    fits.push_back({label, size, f.label.x, f.label.y + dy, f.bar.x1, 0});
    fits.push_back({value, size, f.vx, f.vy + dy, f.bar.x2, f.bar.y2 + dy});
}
void add(std::vector<Fit>& fits, int size, const Field& f, const std::string& value) {
    add(fits, size, f, 0, s(f.label.text), value);
}

// Every text of every screen table, with the box it must fit.
std::vector<Fit> screen_texts() {
    std::vector<Fit> fits;
    const auto& main = screens::kMainScreen;
    // The screen's right border bar; the table pages keep the same margin.
    const int margin = main.border[2].x1 - 1;
    fits.push_back({s(main.title.text), main.title_size, main.title.x, main.title.y, margin, 0});
    for (const Item& m : main.items) add(fits, main.item_size, m);

    const auto& obj = screens::kObjectForm;
    fits.push_back({s(obj.heading.text), obj.size, obj.heading.x, obj.heading.y, obj.frame.x2, 0});
    // The form at its largest, m = 3 and n = 5.
    const int m = looplab::osc::kMaxM, n = looplab::osc::kMaxN;
    const int g = obj.row_step * (m + 1), l = g + obj.row_step * (n + 1) + obj.row_step;
    const std::string real = format(obj.b_row.format, -1234.5);
    add(fits, obj.size, obj.m_degree, 0, s(obj.m_degree.label.text), format(obj.m_degree.format, m));
    fits.push_back({s(obj.numerator.text), obj.size, obj.numerator.x, obj.numerator.y, obj.b_row.label.x, 0});
    add(fits, obj.size, obj.b_row, obj.row_step * m, format(s(obj.b_row.label.text).c_str(), m), real);
    add(fits, obj.size, obj.n_degree, g, s(obj.n_degree.label.text), format(obj.n_degree.format, n));
    fits.push_back({s(obj.denominator.text), obj.size, obj.denominator.x, obj.denominator.y + g,
                    obj.a_row.label.x, 0});
    add(fits, obj.size, obj.a_row, g + obj.row_step * n, format(s(obj.a_row.label.text).c_str(), n),
        format(obj.a_row.format, -1234.5));
    add(fits, obj.size, obj.gain, l, s(obj.gain.label.text), format(obj.gain.format, -1234.5));
    add(fits, obj.size, obj.delay, l, s(obj.delay.label.text), format(obj.delay.format, -1234.5));
    add(fits, obj.size, obj.exit);

    const auto& contr = screens::kControllerForm;
    fits.push_back({s(contr.heading.text), contr.heading_size, contr.heading.x, contr.heading.y,
                    contr.frame.x2, 0});
    for (const Item& law : contr.laws) add(fits, contr.size, law);
    add(fits, contr.size, contr.alfa, format(contr.alfa.format, -1.25));
    add(fits, contr.size, contr.exit);

    const auto& crit = screens::kCriterionForm;
    fits.push_back({s(crit.heading.text), crit.size, crit.heading.x, crit.heading.y, crit.frame.x2, 0});
    for (const Item& item : crit.items) add(fits, crit.size, item);
    fits.push_back({s(crit.chosen.text), crit.size, crit.chosen.x, crit.chosen.y, crit.letter_x, 0});
    fits.push_back({"Me", crit.size, crit.letter_x, crit.chosen.y, crit.erase_chosen.x2, crit.erase_chosen.y2});
    for (const Text& v : {crit.value_m, crit.value_me})
        fits.push_back({s(v.text) + format("%*.*f", crit.value_width, crit.value_decimals, 12.5), crit.size,
                        v.x, v.y, crit.value_right, crit.erase_value.y2});

    const auto& par = screens::kParametersForm;
    fits.push_back({s(par.heading.text), par.size, par.heading.x, par.heading.y, par.frame.x2, 0});
    for (const Field* f : {&par.w0, &par.delta_w})
        add(fits, par.size, *f, format(f->format, par.real_width, par.real_decimals, 12.5));
    add(fits, par.size, par.n_w, format(par.n_w.format, looplab::osc::kMaxNW));
    add(fits, par.size, par.exit);

    const auto& menu = screens::kResultsMenu;
    for (const Item& item : menu.items) add(fits, menu.size, item);
    fits.push_back({s(looplab::dos::kReportNotPrinted), menu.size, menu.notice_x, menu.notice_y,
                    menu.area.x2, menu.area.y2});

    // The table: a value ends before the next column's star.
    const auto& t = screens::kResultsTable;
    for (const auto* cols : {&t.pid, &t.pd, &t.pi})
        for (int c = 0; c < cols->columns; ++c)
            fits.push_back({format("%f", -12.345678), t.size, cols->value_x[c], t.first_row_y,
                            cols->star_x[c + 1], 0});
    fits.push_back({s(t.heading.text), t.size, t.heading.x, t.heading.y, margin, 0});
    for (int law = 1; law <= 5; ++law) {
        const Text& title = t.law_title[law - 1];
        fits.push_back({format(s(title.text).c_str(), 0.25), t.size, title.x, title.y, margin, 0});
    }
    fits.push_back({s(t.criterion.text), t.size, t.criterion.x, t.criterion.y, t.index_x, 0});
    fits.push_back({format(t.index_me, 1.25), t.size, t.index_x, t.criterion.y, margin, 0});
    for (const auto* cols : {&t.pid, &t.pd})
        fits.push_back({s(t.next_page.text), t.size, cols->rule_x, t.next_page.y, margin, menu.area.y1 - 1});

    // The line of a failed calculation: every refusal of the core, its
    // run-time errors, an unknown status, and the front end's own.
    std::vector<std::string> failures;
    namespace ex = looplab::tuning_exchange;
    namespace dos = looplab::dos;
    for (int status = ex::kNoTaskFile; status <= ex::kCannotWrite; ++status)
        failures.push_back(core_failure_text(status));
    for (int status : {int(dos::kDivisionByZero), int(dos::kFloatOverflow), int(dos::kInvalidOperation), 255})
        failures.push_back(core_failure_text(status));
    const auto& why = screens::kCalculationMessages;
    failures.push_back(s(why.not_written) + looplab::osc::kExchangeFile);
    failures.push_back(s(why.not_read));
    failures.push_back(s(why.short_table));
    failures.push_back(s(why.no_rows));
    for (const std::string& f : failures)
        fits.push_back({f, main.message_size, main.message_x, main.message_y, main.message_area.x2,
                        main.message_area.y2});
    return fits;
}

void start_graphics() {
    sc::reset_screen();
    int driver = sc::DETECT, mode = 0;
    sc::initgraph(driver, mode, "");
    ASSERT_EQ(sc::graphresult(), sc::grOk);
    sc::setgraphmode(sc::VGAMED);
}

}  // namespace

TEST(TextFit, EveryTextFitsItsBox) {
    start_graphics();
    for (const auto& f : screen_texts()) {
        sc::settextstyle(sc::CYRILLIC_FONT, sc::HORIZ_DIR, f.size);
        const int w = sc::textwidth(f.text), h = sc::textheight(f.text);
        const std::string shown = looplab::text::to_utf8(f.text);
        EXPECT_GT(w, 0) << shown;
        for (unsigned char c : f.text)
            if (c != ' ') {
                EXPECT_TRUE(sc::font_has_glyph(sc::CYRILLIC_FONT, c)) << shown << ": code " << int(c);
            }
        EXPECT_LE(f.x + w, f.right) << shown << " (size " << f.size << ", width " << w << ")";
        if (f.bottom) {
            EXPECT_LE(f.y + h, f.bottom) << shown << " (size " << f.size << ", height " << h << ")";
        }
    }
}

// The table's header and rules are texts of stars and blanks; the rows put
// their stars at fixed positions.  Both must line up to read as a table.
TEST(TextFit, TableHeaderAndRulesLineUpWithTheRows) {
    start_graphics();
    const auto& t = screens::kResultsTable;
    sc::settextstyle(sc::CYRILLIC_FONT, sc::HORIZ_DIR, t.size);
    const int star = sc::textwidth("*");
    // x of a text's last star against the x of the rows' star there
    struct Case { int x; std::string_view text; int row_star; };
    std::vector<Case> cases;
    for (const auto* cols : {&t.pid, &t.pd, &t.pi}) {
        cases.push_back({cols->rule_x, t.header_first, cols->star_x[1]});
        for (int c = 1; c < cols->columns; ++c)
            cases.push_back({cols->header_x[c - 1], cols->header[c - 1], cols->star_x[c + 1]});
        cases.push_back({cols->rule_x, cols->rule, cols->star_x[cols->columns]});
    }
    for (const auto& c : cases) {
        const int last_star = c.x + sc::textwidth(c.text) - star;
        EXPECT_NEAR(last_star, c.row_star, 4) << looplab::text::to_utf8(c.text) << " at " << c.x;
    }
}

namespace {

using Ink = std::vector<std::pair<int, int>>;

// The pixels a piece inks when drawn alone.
Ink ink_of(const looplab::osc::Piece& p) {
    sc::cleardevice();
    looplab::osc::draw({p});
    Ink ink;
    for (int y = 0; y <= sc::getmaxy(); ++y)
        for (int x = 0; x <= sc::getmaxx(); ++x)
            if (sc::getpixel(x, y) != 0) ink.push_back({x, y});
    return ink;
}

// True when some pixel of a lies on or next to (8 neighbours) a pixel of b.
bool touch(const Ink& a, const Ink& b) {
    for (auto [ax, ay] : a)
        for (auto [bx, by] : b)
            if (std::abs(ax - bx) <= 1 && std::abs(ay - by) <= 1) return true;
    return false;
}

}  // namespace

// Texts set together from pieces in two sizes (indices by their letters, a
// law's name inside a sentence) must neither run into one another nor out
// of the form, whatever the font's widths.
TEST(TextFit, ComposedTextsKeepTheirPiecesApart) {
    start_graphics();
    struct Group { std::string name; std::vector<looplab::osc::Piece> pieces; int left, right; };
    const Box& form = screens::kObjectForm.frame;
    const auto& par = screens::kParametersForm;
    const Box& status = screens::kControllerForm.status_area;
    std::vector<Group> groups = {
        {"formula", looplab::osc::object_formula().pieces, form.x1 + 1, form.x2 - 1},
        // the labels end before the fields
        {"frequency labels", looplab::osc::calcul_labels(), par.frame.x1 + 1, par.w0.bar.x1 - 1},
    };
    for (int contr = 1; contr <= 5; ++contr)
        groups.push_back({"status of law " + std::to_string(contr), looplab::osc::contr_status(contr),
                          status.x1, status.x2});
    for (const auto& g : groups) {
        std::vector<Ink> inks;
        for (const auto& p : g.pieces) inks.push_back(ink_of(p));
        for (std::size_t i = 0; i < inks.size(); ++i) {
            const std::string what = g.name + ": \"" + looplab::text::to_utf8(g.pieces[i].text) + "\"";
            ASSERT_FALSE(inks[i].empty()) << what;
            for (auto [x, y] : inks[i]) {
                EXPECT_TRUE(x >= g.left && x <= g.right) << what << " inks x " << x;
                if (x < g.left || x > g.right) break;
            }
            for (std::size_t j = i + 1; j < inks.size(); ++j)
                EXPECT_FALSE(touch(inks[i], inks[j]))
                    << what << " and \"" << looplab::text::to_utf8(g.pieces[j].text) << "\"";
        }
    }
}
