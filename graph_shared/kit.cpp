/*
 * Draws framed windows on the text screen and runs the blocking key loops of menus and number
 * fields inside them. FramedWindow leaves the text window set to the interior, and the coordinates
 * used afterwards count from there. A number reader turns its value into text, lets EditField
 * change it and converts it back, repeating until the conversion succeeds. Menus take their items
 * from the global MenuItems, which the caller fills first. Each loop holds a KeysScope while it
 * runs, so the help names the keys it accepts.
 */
#include "graph_shared/kit.h"

#include <algorithm>

#include "graph_shared/help.h"
#include "platform/screen/textscreen.h"
#include "platform/text/cp866.h"

namespace looplab::graph_shared {

using namespace looplab::text::literals;
namespace scr = looplab::screen;

// Entry 0 is not shown by the menus. A running menu redraws from this array after every key, so
// changing an entry meanwhile changes what is on the screen.
std::array<std::string, kMaxMenuItems + 1> MenuItems;

namespace {

// Horizontal, vertical, top-left, bottom-left, top-right, bottom-right.
constexpr std::array<std::string_view, 5> kFrameChars = {
    "═║╔╚╗╝"_cp, "─│┌└┐┘"_cp, "═│╒╘╕╛"_cp, "─║╓╙╖╜"_cp, "      "_cp,
};
constexpr std::string_view kFillChars = " ░▒▓"_cp;

// Splits the pair at the byte: 0x040F gives background 4 and foreground 15.
void SetPair(ColorPair pair) { SetColors(pair >> 8, pair & 0xFF); }

}  // namespace

void Beep() {
    scr::sound(kBeepHz);
    // The tone sounds until nosound, so this delay sets its length and holds up the caller
    // meanwhile.
    scr::delay(kBeepMs);
    scr::nosound();
}

void PutCharAtCursor(char ch) { scr::write_char_at_cursor(ch); }

void SetColors(int background, int foreground) {
    scr::textbackground(background);
    scr::textcolor(foreground);
}

void FillWindow(int x1, int y1, int x2, int y2, int background, int foreground, int pattern) {
    scr::window(x1, y1, x2, y2);
    SetColors(background, foreground);
    scr::clrscr();
    const char fill = kFillChars[std::size_t(std::clamp(pattern, 0, 3))];
    for (int y = 1; y <= y2 - y1 + 1; ++y)
        for (int x = 1; x <= x2 - x1 + 1; ++x) {
            // PutCharAtCursor does not move the cursor, so every cell needs its own gotoxy. In
            // return, filling the bottom right cell cannot scroll the window.
            scr::gotoxy(x, y);
            PutCharAtCursor(fill);
        }
}

void FramedWindow(int x1, int y1, int x2, int y2, int background, int foreground, int pattern,
                  int style, std::string_view title) {
    // FillWindow clears the window itself, so the plain clrscr below is needed just for pattern 0.
    if (pattern != 0) FillWindow(x1, y1, x2, y2, background, foreground, pattern);
    scr::window(x1, y1, x2, y2);
    SetColors(background, foreground);
    if (pattern == 0) scr::clrscr();
    // Styles outside 1..5 draw the blank frame rather than read past the table.
    const std::string_view f = kFrameChars[std::size_t(style >= 1 && style <= 5 ? style - 1 : 4)];
    const int inner = x2 - x1 - 1;
    const int width = x2 - x1 + 1;
    const int height = y2 - y1 + 1;
    // The top line fills the window's width, so the cursor wraps to row 2.
    scr::gotoxy(1, 1);
    scr::putch(f[2]);
    for (int i = 0; i < inner; ++i) scr::putch(f[0]);
    scr::putch(f[4]);
    for (int y = 2; y <= height - 1; ++y) {
        scr::gotoxy(1, y);
        scr::putch(f[1]);
        scr::gotoxy(width, y);
        scr::putch(f[1]);
    }
    scr::gotoxy(1, height);
    scr::putch(f[3]);
    for (int i = 0; i < inner; ++i) scr::putch(f[0]);
    // Written in place: a putch in the last cell would scroll the window.
    PutCharAtCursor(f[5]);
    const int length = int(title.size());
    if (length > 0 && length - 2 <= x2 - x1) {
        // Centres the title over the top line: with x1 = 1, x2 = 20 and 9 characters it starts at
        // (19 - 9) / 2 + 2 = 7 and ends at column 15.
        scr::gotoxy(length > x2 - x1 ? 1 : (x2 - x1 - length) / 2 + 2, 1);
        scr::cputs(title);
    }
    // Set last, because the frame and title are drawn in coordinates of the full box. The box
    // needs at least three columns and three rows to have an interior.
    scr::window(x1 + 1, y1 + 1, x2 - 1, y2 - 1);
}

void CursorOn() { scr::set_cursor_shape(6, 7); }
void CursorOff() { scr::set_cursor_shape(0x20, 0); }

// Values out of range are pulled back in as well: with count 3, both 3 and 7 go to 1, and PrevItem
// takes both 1 and 0 to 3.
void NextItem(int count, int& item) { item = item >= count ? 1 : item + 1; }
void PrevItem(int count, int& item) { item = item <= 1 ? count : item - 1; }

char ReadKeyExt(int& extended) {
    const char ch = char(scr::getch());
    // For an ordinary key extended is left as it was, so a caller that looks at it regardless must
    // set it beforehand.
    if (ch == 0) extended = scr::getch();
    return ch;
}

void WaitForEnter() {
    const KeysScope keys(kEnterKeys);
    for (;;) {
        const int ch = scr::getch();
        // The second code is read and dropped here, or it would be compared with Enter on the next
        // pass as if it were a key.
        if (ch == 0) scr::getch();
        else if (ch == scr::kEnter) return;
    }
}

void EditField(std::string& result, std::string_view initial, std::string_view allowed, int width,
               int pos, int x, int y) {
    const KeysScope keys(kEditFieldKeys);
    CursorOn();
    const int saved_attr = scr::gettextattr();
    scr::textattr(kFieldAttr);
    // Keeps the range 1..width valid for the clamp of pos below, and the field at least one
    // character long.
    width = std::max(width, 1);
    std::string text(initial.substr(0, std::size_t(width)));
    text.resize(std::size_t(width), ' ');
    const int initial_length = int(initial.size());
    pos = std::clamp(pos, 1, width);
    // Removes the character at column p (1-based), closing the gap.
    auto erase_at = [&](int p) {
        // The blank added at the end keeps text exactly width long, so pos - 1 remains a valid
        // index and the next redraw wipes the character that moved left.
        text.erase(std::size_t(p - 1), 1);
        text.push_back(' ');
    };
    for (;;) {
        scr::gotoxy(x, y);
        scr::cputs(text);
        scr::gotoxy(x - 1 + pos, y);
        int ext = 0;
        const char ch = ReadKeyExt(ext);
        if (ch == 0) {
            switch (ext) {
            case scr::scan::Home: pos = 1; break;
            case scr::scan::End: pos = width; break;
            case scr::scan::Left: pos = pos == 1 ? width : pos - 1; break;
            case scr::scan::Right: pos = pos == width ? 1 : pos + 1; break;
            case scr::scan::Del:
                if (pos <= initial_length) erase_at(pos);
                break;
            default: break;
            }
        } else if (ch == scr::kBackspace) {
            // Steps back first, then erases there: at column 3 of "123" it removes the 2, leaving
            // "13 " with the cursor on column 2.
            if (pos > 1) erase_at(--pos);
        } else if (ch == scr::kEnter || ch == scr::kEsc) {
            break;
        } else if (allowed.empty() || allowed.find(ch) != std::string_view::npos) {
            // Typing overwrites and never inserts; after the last column the cursor goes round to
            // the first.
            text[std::size_t(pos - 1)] = ch;
            pos = pos == width ? 1 : pos + 1;
        }
    }
    // The result is still padded with blanks to the full width, so callers trim it themselves.
    result = text;
    scr::textattr(saved_attr);
}

std::string TrimNumber(std::string_view s) {
    std::string t(s);
    // Zeros are trailing decimals only behind a point; "100" keeps its zeros.
    const bool has_point = t.find('.') != std::string::npos;
    while (!t.empty() && (t.back() == ' ' || (has_point && t.back() == '0'))) t.pop_back();
    // The loop above stops at the point, which protects the zeros before it: "100.00000" becomes
    // "100." and then "100".
    if (!t.empty() && t.back() == '.') t.pop_back();
    std::erase(t, ' ');
    return t;
}

std::string TrimBlanks(std::string_view s) {
    const auto first = s.find_first_not_of(' ');
    // A text of blanks gives an empty string; without this return, first would be npos and the
    // length below meaningless.
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(' ');
    return std::string(s.substr(first, last - first + 1));
}

namespace {

// The field loop of both number readers: edit, convert, beep and re-edit on
// the offending character until the text converts.  A field left untouched
// keeps its value: its text may have been cut to the width (-100 in three
// columns reads -10), and converting that back would change the value.
template <typename Value, typename Convert>
Value ReadNumber(int x, int y, int width, std::string_view allowed, char first_key, Value value,
                 std::string start, Convert convert) {
    std::string text;
    int pos = 1;
    // Enter opens the field on the old value; an accepted character replaces the old text and puts
    // the cursor behind it.
    const bool typed = first_key != scr::kEnter && allowed.find(first_key) != std::string_view::npos;
    if (typed) {
        text = std::string(1, first_key);
        pos = 2;
    } else {
        text = std::move(start);
    }
    // Repeats the cut and padding that EditField applies, so an unchanged field compares equal.
    // For -100 in three columns both are "-10", and the value returned is still -100.
    std::string shown = text.substr(0, std::size_t(std::max(width, 1)));
    shown.resize(std::size_t(std::max(width, 1)), ' ');
    for (bool first_pass = true;; first_pass = false) {
        std::string result;
        EditField(result, text, allowed, width, pos, x, y);
        // Limited to the first pass: later ones start from a text that was already rejected, so
        // leaving it unchanged must not count as keeping the value.
        if (first_pass && !typed && result == shown) return value;
        text = TrimBlanks(result);
        const auto conversion = convert(text);
        if (conversion.error == 0) return conversion.value;
        Beep();
        // The error position counts within the trimmed text, and that same text is what the next
        // pass shows from column 1, so the cursor lands on the character meant.
        pos = conversion.error;
    }
}

}  // namespace

Real ReadReal(int x, int y, int width, ColorPair, char first_key, Real value) {
    // The text carries a limited number of decimals, but leaving the field untouched returns value
    // itself with its full precision.
    return ReadNumber(x, y, width, kRealChars, first_key, value,
                      TrimNumber(looplab::real::format_fixed(value, 5, 10)),
                      [](std::string_view t) { return looplab::real::convert_real(t); });
}

int16_t ReadInteger(int x, int y, int width, ColorPair, char first_key, int16_t value) {
    return ReadNumber(x, y, width, kIntegerChars, first_key, value, std::to_string(value),
                      [](std::string_view t) { return looplab::real::convert_int16(t); });
}

namespace {

int RunMenu(int count, int initial, ColorPair normal, ColorPair highlighted, bool with_space,
            bool& space_pressed) {
    const KeysScope keys(with_space ? KeyTable(kMenuWithSpaceKeys) : KeyTable(kMenuKeys));
    CursorOff();
    int current = initial;
    // Cleared at the start, so after Enter the caller does not see a Space left over from an
    // earlier menu.
    space_pressed = false;
    for (;;) {
        for (int i = 1; i <= count && i <= kMaxMenuItems; ++i) {
            scr::gotoxy(2, i);
            SetPair(i == current ? highlighted : normal);
            scr::cputs(MenuItems[std::size_t(i)]);
        }
        // One character a pass: the 0 before an extended key is read and
        // ignored, its scan code moves the bar (so do the letters P and H).
        const int ch = scr::getch();
        // Down arrives as 0 and then 80, the code of 'P'. The 0 matches no branch and just causes
        // a redraw.
        if (ch == 'P') {
            NextItem(count, current);
        } else if (ch == 'H') {
            PrevItem(count, current);
        } else if (ch == scr::kEnter) {
            break;
        } else if (with_space && ch == scr::kSpace) {
            space_pressed = true;
            break;
        } else if (!with_space && ch == scr::kEsc) {
            // Items count from 1, so 0 tells the caller that nothing was chosen.
            current = 0;
            break;
        }
    }
    // Every way out of the loop is a break to here, so the cursor is switched on again whichever
    // key ended the menu.
    CursorOn();
    return current;
}

}  // namespace

int Menu(int count, int initial, ColorPair normal, ColorPair highlighted) {
    bool unused = false;
    return RunMenu(count, initial, normal, highlighted, false, unused);
}

int MenuWithSpace(int count, int initial, ColorPair normal, ColorPair highlighted,
                  bool& space_pressed) {
    return RunMenu(count, initial, normal, highlighted, true, space_pressed);
}

}  // namespace looplab::graph_shared
