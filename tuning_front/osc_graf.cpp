// The screens of the tuning front end: graphics start-up, the background, the
// main menu, the message line under it and the end of the program; and what
// every screen draws with.  The forms, the results and the printouts have
// files of their own (osc_graf_*.cpp).
#include "tuning_front/osc_graf.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dos/column.h"
#include "platform/dos/dos.h"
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
    auto with = [&](int d) {
        char text[80];
        std::snprintf(text, sizeof text, "%s%*.*f", prefix, width, d, v);
        return std::string(text);
    };
    // No narrower form: the whole digits are shown even where they run over.
    const std::string text = dos::fit_in_column(
        dos::ColumnRule::kKeepColumn, decimals, 0, with,
        [&](const std::string& s) { return x + sc::textwidth(s) <= right; }, [&] { return with(0); });
    gprintf(x, y, "%s", text.c_str());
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

void fill(const screens::Box& b, int color) { fill(b.x1, b.y1, b.x2, b.y2, color); }
void frame(const screens::Box& b, int color) { frame(b.x1, b.y1, b.x2, b.y2, color); }
void text(const screens::Text& t) { gprintf(t.x, t.y, "%s", std::string(t.text).c_str()); }

void draw_item(const screens::Item& m, int i, bool highlighted) {
    set_fill(i, highlighted);
    sc::bar(m.box.x1, m.box.y1, m.box.x2, m.box.y2);
    set_color(i, highlighted);
    text(m.text);
}

void set_fill(int, int highlighted) { sc::setfillstyle(sc::SOLID_FILL, highlighted ? 8 : 7); }
void set_color(int, int highlighted) { sc::setcolor(highlighted ? 7 : 8); }

namespace {

// A line saying why a calculation gave no results; erased by the next key of
// the main menu.
bool message_shown = false;

}  // namespace

void show_message(const std::string& cp866) {
    const auto& m = screens::kMainScreen;
    font(m.message_size);
    sc::setcolor(sc::RED);
    gprintf(m.message_x, m.message_y, "%s", cp866.c_str());
    message_shown = true;
}

void clear_message() {
    if (!message_shown) return;
    fill(screens::kMainScreen.message_area, sc::LIGHTGRAY);
    message_shown = false;
}

// ---- start-up, background, main menu ---------------------------------------

int init_of_graf() {
    int driver = sc::DETECT, mode = 0;
    sc::initgraph(driver, mode, "");
    const int error = sc::graphresult();
    if (error != sc::grOk) return error;
    sc::setgraphmode(sc::VGAMED);
    sc::register_cyrillic_font();
    sc::settextjustify(sc::LEFT_TEXT, sc::TOP_TEXT);
    return sc::grOk;
}

void back_main() {
    const auto& s = screens::kMainScreen;
    sc::cleardevice();
    sc::clrscr();
    sc::setbkcolor(sc::LIGHTGRAY);
    message_shown = false;
    font(s.title_size);
    for (const screens::Box& b : s.border) fill(b, sc::MAGENTA);
    sc::setcolor(sc::DARKGRAY);
    text(s.title);
    const screens::Box& o = s.outline;
    sc::line(o.x1, o.y1, o.x2, o.y1);
    sc::line(o.x1, o.y1, o.x1, o.y2);
    sc::line(o.x2, o.y1, o.x2, o.y2);
    sc::line(o.x1, o.y2, o.x2, o.y2);
}

void main_menu(int16_t item) {
    const auto& s = screens::kMainScreen;
    for (const screens::Box& b : s.menu_border) fill(b, sc::MAGENTA);
    frame(s.menu_frame, sc::DARKGRAY);
    for (int16_t k = 0; k < 6; ++k) punkt_menu(k, k == item ? TRUE : FALSE);
}

void punkt_menu(int16_t item, int16_t active) {
    if (item < 0 || item > 5) return;
    font(screens::kMainScreen.item_size);
    draw_item(screens::kMainScreen.items[item], item, active == TRUE);
}

namespace {

bool g_keep_exchange_file = false;

void remove_exchange_file() {
    if (g_keep_exchange_file) return;
    // What a core killed in the middle of its write left beside the file.
    dos::remove_leftover_temporaries(kExchangeFile);
    // unlink, not remove: a folder of that name is not the program's.
    struct stat st;
    if (lstat(kExchangeFile, &st) == 0 && S_ISDIR(st.st_mode)) return;
    // No calculation made means no file: nothing to say then.
    if (unlink(kExchangeFile) != 0 && errno != ENOENT) {
        std::fprintf(stderr, "%s: %s\n",
                     text::to_utf8("Невозможно стереть файл данных"_cp).c_str(),
                     std::strerror(errno));
    }
}

}  // namespace

void remove_exchange_file_at_exit() { dos::at_end_of_run(remove_exchange_file); }

void keep_exchange_file() { g_keep_exchange_file = true; }

void end_of_graphik() {
    sc::closegraph();
    remove_exchange_file();
}

}  // namespace looplab::osc
