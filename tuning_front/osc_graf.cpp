// The screens of the tuning front end: graphics start-up, the background, the
// main menu, the message line under it and the end of the program; and what
// every screen draws with.  The forms, the results and the printouts have
// files of their own (osc_graf_*.cpp).
#include "tuning_front/osc_graf.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/text/cp866.h"
#include "tuning_front/gprintf.h"
#include "tuning_front/osc_graf_kit.h"

namespace looplab::osc {

using namespace looplab::text::literals;

OscState osc;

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

// A form erases only its own area, so what is drawn beyond it would stay on
// the screen.
void gprintf_fit(int x, int y, int right, const char* prefix, double v, int width, int decimals) {
    char text[80];
    for (int d = decimals;; --d) {
        std::snprintf(text, sizeof text, "%s%*.*f", prefix, width, d, v);
        if (d == 0 || x + sc::textwidth(text) <= right) break;
    }
    gprintf(x, y, "%s", text);
}

int width_in(int size, std::string_view cp866) {
    font(size);
    return sc::textwidth(cp866);
}

// Appends `text` at x and moves x past it.
void put(std::vector<Piece>& out, int& x, int y, int size, std::string_view text) {
    out.push_back({x, y, size, 8, std::string(text)});
    x += width_in(size, text);
}

void draw_item(const MenuItem& m, int i, bool highlighted) {
    set_fill(i, highlighted);
    sc::bar(m.x1, m.y1, m.x2, m.y2);
    set_color(i, highlighted);
    gprintf(m.tx, m.ty, "%s", m.text.data());
}

void set_fill(int, int highlighted) { sc::setfillstyle(sc::SOLID_FILL, highlighted ? 8 : 7); }
void set_color(int, int highlighted) { sc::setcolor(highlighted ? 7 : 8); }

namespace {

// A line saying why a calculation gave no results; erased by the next key of
// the main menu.
bool message_shown = false;

}  // namespace

void show_message(const std::string& cp866) {
    font(4);
    sc::setcolor(sc::RED);
    gprintf(20, 322, "%s", cp866.c_str());
    message_shown = true;
}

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
constexpr MenuItem kMainItems[6] = {
    {410, 95, 590, 110, 450, 96, "W(S) объекта"_cp},
    {410, 110, 590, 125, 443, 111, "Тип регулятора"_cp},
    {410, 125, 590, 140, 430, 126, "Критерий качества"_cp},
    {410, 140, 590, 155, 430, 141, "Параметры расчета"_cp},
    {410, 155, 590, 170, 475, 156, "Расчет"_cp},
    {410, 170, 590, 185, 430, 171, "Выход из программы"_cp},
};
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

}  // namespace looplab::osc
