// Text screen: window, colours, writing with wrap and scroll, cursor.
#include "platform/screen/textscreen.h"

#include "platform/screen/state.h"

namespace looplab::screen {

using detail::Display;
using detail::display;
using detail::touched;

namespace {

// Takes 0-based screen coordinates, row by row: x 79, y 24 is cell 1999. Nothing is checked here,
// so callers pass only positions already held inside the screen.
Cell& at(detail::TextState& t, int x, int y) { return t.cells[y * kColumns + x]; }

// Copies from the top down, so each row is read before it is overwritten. Cells outside the window
// stay as they are, and a window one row high is simply blanked.
void scroll_up(detail::TextState& t) {
    for (int y = t.wy1; y < t.wy2; ++y)
        for (int x = t.wx1; x <= t.wx2; ++x) at(t, x, y) = at(t, x, y + 1);
    for (int x = t.wx1; x <= t.wx2; ++x) at(t, x, t.wy2) = Cell{' ', t.attr};
}

void new_line(detail::TextState& t) {
    t.cx = t.wx1;
    if (t.cy < t.wy2) ++t.cy;
    else scroll_up(t);
}

// Leaves touched() to the callers, so cputs reports a whole string once. The wrap happens right
// after the last column is written, not before the next character, so filling the bottom-right
// cell scrolls the window at once.
void put_one(Display& d, char c) {
    auto& t = d.text;
    switch (c) {
    case '\n': new_line(t); return;
    case '\r': t.cx = t.wx1; return;
    case '\b': if (t.cx > t.wx1) --t.cx; return;
    case '\a': sound(800); delay(100); nosound(); return;
    default: break;
    }
    at(t, t.cx, t.cy) = Cell{static_cast<unsigned char>(c), t.attr};
    if (++t.cx > t.wx2) new_line(t);
}

}  // namespace

// Blanks the whole screen, not just the window, and leaves t.attr alone. The cursor goes to the
// window's corner, so the window bounds must be set before this call.
void detail::reset_text_cells(TextState& t) {
    for (auto& c : t.cells) c = Cell{' ', 0x07};
    t.cx = t.wx1;
    t.cy = t.wy1;
}

void window(int x1, int y1, int x2, int y2) {
    auto& d = display();
    if (x1 < 1 || y1 < 1 || x2 > kColumns || y2 > kRows || x1 > x2 || y1 > y2) return;
    auto& t = d.text;
    // Stored 0-based with both ends inside the window: the full screen 1,1,80,25 becomes
    // 0,0,79,24.
    t.wx1 = x1 - 1; t.wy1 = y1 - 1; t.wx2 = x2 - 1; t.wy2 = y2 - 1;
    t.cx = t.wx1; t.cy = t.wy1;
    touched(d);
}

void textcolor(int color) {
    auto& t = display().text;
    // Keeps the background and sets blink afresh, so a colour below 16 also turns blink off. From
    // 0x17, colour 20 (0x14) gives 0x94.
    t.attr = uint8_t((t.attr & 0x70) | (color & 0x0F) | ((color & 0xF0) ? 0x80 : 0));
}

void textbackground(int color) {
    auto& t = display().text;
    // Keeps blink and foreground: from 0x07, colour 9 is cut to 1 and gives 0x17.
    t.attr = uint8_t((t.attr & 0x8F) | ((color & 0x07) << 4));
}

void textattr(int attr) { display().text.attr = uint8_t(attr); }
int gettextattr() { return display().text.attr; }

void clrscr() {
    auto& d = display();
    auto& t = d.text;
    for (int y = t.wy1; y <= t.wy2; ++y)
        for (int x = t.wx1; x <= t.wx2; ++x) at(t, x, y) = Cell{' ', t.attr};
    t.cx = t.wx1; t.cy = t.wy1;
    touched(d);
}

void gotoxy(int x, int y) {
    auto& d = display();
    auto& t = d.text;
    const int sx = t.wx1 + x - 1, sy = t.wy1 + y - 1;
    // The lower bounds are tested on x and y, the upper ones on the screen position, since the
    // window's far edge is kept in screen coordinates.
    if (x < 1 || y < 1 || sx > t.wx2 || sy > t.wy2) return;
    t.cx = sx; t.cy = sy;
    touched(d);
}

int wherex() { auto& t = display().text; return t.cx - t.wx1 + 1; }
int wherey() { auto& t = display().text; return t.cy - t.wy1 + 1; }

void putch(char c) {
    auto& d = display();
    put_one(d, c);
    touched(d);
}

void cputs(std::string_view cp866) {
    auto& d = display();
    for (char c : cp866) put_one(d, c);
    touched(d);
}

void write_char_at_cursor(char c) {
    auto& d = display();
    at(d.text, d.text.cx, d.text.cy).ch = static_cast<unsigned char>(c);
    touched(d);
}

void set_cursor_shape(int start, int end) {
    auto& d = display();
    // The mask keeps bit 5, which cursor_shape() reads as hidden.
    d.text.cursor_start = start & 0xFF;
    d.text.cursor_end = end & 0xFF;
    touched(d);
}

Cell cell(int x, int y) {
    auto& t = display().text;
    if (x < 1 || y < 1 || x > kColumns || y > kRows) return Cell{};
    return at(t, x - 1, y - 1);
}

std::string screen_row(int y) {
    auto& t = display().text;
    std::string row(kColumns, ' ');
    if (y < 1 || y > kRows) return row;
    for (int x = 0; x < kColumns; ++x) row[x] = static_cast<char>(at(t, x, y - 1).ch);
    return row;
}

TextWindow current_window() {
    auto& t = display().text;
    return {t.wx1 + 1, t.wy1 + 1, t.wx2 + 1, t.wy2 + 1};
}

CursorShape cursor_shape() {
    auto& t = display().text;
    // A start below the end line is hidden as well: 6..7 shows, 7..6 does not.
    return {t.cursor_start, t.cursor_end, (t.cursor_start & 0x20) == 0 && t.cursor_start <= t.cursor_end};
}

}  // namespace looplab::screen
