// Every text of the front end has its glyphs and fits the box drawn for it
// (or ends before the field that follows it), measured with the platform's
// own text extents.
#include <gtest/gtest.h>

#include <string>

#include "platform/screen/graphics.h"
#include "platform/screen/textscreen.h"
#include "platform/text/cp866.h"
#include "tuning_front/osc_graf.h"

using namespace looplab::text::literals;
namespace sc = looplab::screen;
using looplab::osc::core_failure_text;

namespace {
struct Fit {
    std::string text;  // CP866
    int size, x, y;    // font 11 size, left top of the text
    int right, bottom; // the box's right and bottom edge (bottom 0: not checked)
};
}  // namespace

TEST(TextFit, EveryTextFitsItsBox) {
    sc::reset_screen();
    int driver = sc::DETECT, mode = 0;
    sc::initgraph(driver, mode, "");
    ASSERT_EQ(sc::graphresult(), sc::grOk);
    sc::setgraphmode(sc::VGAMED);

    auto s = [](std::string_view v) { return std::string(v); };
    const int g = 48, l = g + 12 * 6 + 12;  // the object form at m = 3, n = 5
    const Fit fits[] = {
        // title and main menu
        {s("Расчет настроек регулятора по показателю колебательности"_cp), 6, 20, 15, 630, 0},
        {s("W(S) объекта"_cp), 5, 450, 96, 590, 110},
        {s("Тип регулятора"_cp), 5, 443, 111, 590, 125},
        {s("Критерий качества"_cp), 5, 430, 126, 590, 140},
        {s("Параметры расчета"_cp), 5, 430, 141, 590, 155},
        {s("Расчет"_cp), 5, 475, 156, 590, 170},
        {s("Выход из программы"_cp), 5, 430, 171, 590, 185},
        // object form: labels end before their fields, values fit them
        {s("Введите передаточную функцию объекта"_cp), 5, 60, 45, 370, 0},
        {s("в виде W(S)= K"_cp), 5, 60, 67, 170, 0},
        {s("Степень полинома числителя m="_cp), 5, 65, 110, 318, 0},
        {"3", 5, 335, 112, 365, 123},
        {s("Полином числителя:"_cp), 5, 65, 125, 220, 0},
        {"b(3) =", 5, 220, 161, 280, 0},
        {"-1234.500", 5, 290, 161, 365, 172},
        {s("Степень полинома знаменателя n="_cp), 5, 65, g + 130, 318, 0},
        {s("Полином знаменателя:"_cp), 5, 65, g + 142, 220, 0},
        {"a(5) =", 5, 220, g + 60 + 154, 280, 0},
        {s("Коэффициент усиления К="_cp), 5, 65, l + 147, 270, 0},
        {"-1234.500", 5, 280, l + 147, 365, l + 158},
        {s("Запаздывание t="_cp), 5, 65, l + 164, 195, 0},
        {"-1234.500000", 5, 205, l + 164, 365, l + 175},
        {s("В основное меню с сохранением"_cp), 5, 85, 315, 335, 327},
        // controller form
        {s("Выберите тип регулятора"_cp), 6, 95, 65, 370, 0},
        {s("ПИ-регулятор"_cp), 5, 160, 100, 270, 114},
        {s("ПД-регулятор"_cp), 5, 159, 117, 270, 131},
        {s("ПИД-регулятор"_cp), 5, 155, 134, 270, 148},
        {s("ПИ-Д-регулятор"_cp), 5, 152, 151, 270, 165},
        {s("И-ПД-регулятор"_cp), 5, 152, 168, 270, 182},
        {s("Коэффициент ALFA ="_cp), 5, 110, 207, 270, 0},
        {"-1.250", 5, 275, 207, 350, 218},
        {s("Выход с сохранением"_cp), 5, 135, 230, 300, 244},
        {s("Выбран     -регулятор"_cp), 5, 130, 190, 300, 205},
        {s("Выбран"_cp), 5, 130, 190, 183, 0},  // the law's name goes in the gap
        // criterion form
        {s("Выберите критерий качества"_cp), 5, 105, 80, 370, 0},
        {s("Показатель колебательности M"_cp), 5, 100, 120, 350, 134},
        {s("Показатель колебательности Me"_cp), 5, 95, 140, 350, 154},
        {s("Выход с сохранением"_cp), 5, 135, 210, 300, 224},
        {s("Выбран показатель колебательности "_cp), 5, 70, 170, 343, 0},
        {"Me = 12.500", 5, 165, 185, 260, 197},
        // parameters form
        {s("Введите параметры расчета"_cp), 5, 115, 80, 370, 0},
        {s("Начальная частота w  ="_cp), 5, 60, 120, 270, 0},
        {"12.50000000", 5, 270, 119, 365, 130},
        {s("Шаг по частоте _w   ="_cp), 5, 60, 140, 270, 0},
        {s("Количество точек по частоте ="_cp), 5, 60, 160, 300, 0},
        {"100", 5, 315, 159, 365, 171},
        {s("Выход с сохранением"_cp), 5, 135, 190, 300, 204},
        // results menu
        {s("Показать таблицу"_cp), 4, 30, 335, 140, 345},
        {s("Печать результатов"_cp), 4, 186, 335, 300, 345},
        {s("Печать исх.данных"_cp), 4, 345, 335, 460, 345},
        {s("В основное меню"_cp), 4, 515, 335, 620, 345},
        // table: a value ends before the next column's star
        {"-12.345678", 4, 206, 72, 266, 0},
        {"-12.345678", 4, 289, 72, 354, 0},
        {"-12.345678", 4, 375, 72, 442, 0},
        {"-12.345678", 4, 162, 72, 221, 0},
        {"-12.345678", 4, 244, 72, 309, 0},
        {"-12.345678", 4, 330, 72, 397, 0},
        {"-12.345678", 4, 422, 72, 487, 0},
        {s("И-ПД -регулятора (alfa=0.25)"_cp), 4, 245, 15, 630, 0},
        {s("на заданный показатель колебательности"_cp), 4, 187, 25, 427, 0},
        {s("Следующая страница - любая клавиша"_cp), 4, 145, 316, 630, 329},
        // the line of a failed calculation
        {core_failure_text(25), 4, 20, 322, 630, 342},
        {core_failure_text(29), 4, 20, 322, 630, 342},
        {core_failure_text(207), 4, 20, 322, 630, 342},
        {s("Расчет не выполнен: в файле результатов меньше 500 чисел"_cp), 4, 20, 322, 630, 342},
    };
    for (const auto& f : fits) {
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
    sc::reset_screen();
    int driver = sc::DETECT, mode = 0;
    sc::initgraph(driver, mode, "");
    sc::setgraphmode(sc::VGAMED);
    sc::settextstyle(sc::CYRILLIC_FONT, sc::HORIZ_DIR, 4);
    const int star = sc::textwidth("*");
    const std::string freq(std::string("*  частота  *"_cp));
    const std::string column = "      K0      *";
    // x of a text's last star against the x of the rows' star there
    struct Case { int x; std::string text; int row_star; };
    const Case cases[] = {
        {190, freq, 266}, {270, column, 354}, {359, column, 442},
        {190, std::string(43, '*'), 442},
        {145, freq, 221}, {225, column, 309}, {314, column, 397}, {403, column, 487},
        {145, std::string(58, '*'), 487},
    };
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

void start_graphics() {
    sc::reset_screen();
    int driver = sc::DETECT, mode = 0;
    sc::initgraph(driver, mode, "");
    sc::setgraphmode(sc::VGAMED);
}

}  // namespace

// Texts set together from pieces in two sizes (indices by their letters, a
// law's name inside a sentence) must neither run into one another nor out
// of the form, whatever the font's widths.
TEST(TextFit, ComposedTextsKeepTheirPiecesApart) {
    start_graphics();
    struct Group { std::string name; std::vector<looplab::osc::Piece> pieces; int left, right; };
    std::vector<Group> groups = {
        {"formula", looplab::osc::object_formula().pieces, 51, 369},
        {"frequency labels", looplab::osc::calcul_labels(), 51, 269},
    };
    for (int contr = 1; contr <= 5; ++contr)
        groups.push_back({"status of law " + std::to_string(contr), looplab::osc::contr_status(contr), 130, 300});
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
