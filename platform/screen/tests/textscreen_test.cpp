/*
 * Checks the text-screen model by writing through its public calls and reading back cells, cursor
 * and attributes. The model is shared state, so order matters inside a test: an attribute counts
 * only for what is written or cleared after it, and cursor positions are relative to the window
 * set last. Two tests go past the model, one to the files that a scripted dump leaves and one to
 * the pixels that render_text draws.
 */
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/screen/fonts.h"
#include "platform/screen/render.h"
#include "platform/screen/state.h"
#include "platform/screen/tests/support/screen_fixture.h"
#include "platform/text/cp866.h"

namespace looplab::screen {
namespace {

using namespace looplab::text::literals;
using testing::ScreenTest;
using testing::TempDir;

using TextScreen = ScreenTest;

// Cuts screen columns x1 to x2, both included and counted from 1, out of row y. A cell is one
// CP866 byte, so 10 to 14 takes five bytes from offset 9. These stay screen coordinates even while
// a smaller window is set.
std::string window_row(int y, int x1, int x2) {
    return screen_row(y).substr(size_t(x1 - 1), size_t(x2 - x1 + 1));
}

// A file that cannot be opened gives an empty string, not an error, so the dump test checks sizes
// before it compares text.
std::string read_all(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST_F(TextScreen, WrapsAtTheRightEdgeAndScrollsInsideTheWindow) {
    textattr(0x07);
    clrscr();
    gotoxy(1, 1);
    cputs(std::string(80 * 25, '.'));  // a full screen of dots around the window
    // Five columns by three rows hold 15 letters. The 17 written below need a fourth row, so the
    // window scrolls once: ABCDE is lost and PQ lands on the bottom row.
    window(10, 5, 14, 7);
    textattr(0x1F);
    clrscr();
    cputs("ABCDEFGHIJKLMNOPQ");
    EXPECT_EQ(window_row(5, 10, 14), "FGHIJ");
    EXPECT_EQ(window_row(6, 10, 14), "KLMNO");
    EXPECT_EQ(window_row(7, 10, 14), "PQ   ");
    EXPECT_EQ(wherex(), 3);
    EXPECT_EQ(wherey(), 3);
    EXPECT_EQ(cell(12, 7).attr, 0x1F);  // the scrolled-in row has the window colour
    // Nothing outside the window moved.
    EXPECT_EQ(window_row(4, 9, 15), ".......");
    EXPECT_EQ(cell(9, 5).ch, '.');
    EXPECT_EQ(cell(15, 7).ch, '.');
    EXPECT_EQ(window_row(8, 9, 15), ".......");
}

TEST_F(TextScreen, ControlCodesMoveTheCursor) {
    struct Case { const char* text; const char* row1; const char* row2; int x, y; };
    const Case cases[] = {
        {"ab\ncd", "ab   ", "cd   ", 3, 2},
        {"abc\rX", "Xbc  ", "     ", 2, 1},
        {"abc\b\bX", "aXc  ", "     ", 3, 1},
        {"\b\bab", "ab   ", "     ", 3, 1},  // backspace stops at the window's edge
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Puts text, cursor and window back, so that no case sees what the one before it left.
        reset_screen();
        window(1, 1, 5, 3);
        cputs(c.text);
        EXPECT_EQ(window_row(1, 1, 5), c.row1);
        EXPECT_EQ(window_row(2, 1, 5), c.row2);
        EXPECT_EQ(wherex(), c.x);
        EXPECT_EQ(wherey(), c.y);
    }
}

TEST_F(TextScreen, TheLastCellIsWrittenWithoutScrolling) {
    window(1, 1, 80, 25);
    textattr(0x1E);
    clrscr();
    cputs("top");
    gotoxy(80, 25);
    textattr(0x4F);  // the cell keeps its own colour, not this one
    write_char_at_cursor('X');
    EXPECT_EQ(cell(80, 25).ch, 'X');
    EXPECT_EQ(cell(80, 25).attr, 0x1E);
    EXPECT_EQ(screen_row(1).substr(0, 3), "top");
    EXPECT_EQ(wherex(), 80);
    EXPECT_EQ(wherey(), 25);
    // An ordinary write there scrolls the screen.
    putch('Y');
    // Y replaced X in the last cell, then the wrap scrolled everything up one row, so "top" left
    // the screen and Y moved to row 24.
    EXPECT_EQ(screen_row(1).substr(0, 3), "   ");
    EXPECT_EQ(cell(80, 24).ch, 'Y');
    EXPECT_EQ(wherex(), 1);
    EXPECT_EQ(wherey(), 25);
}

TEST_F(TextScreen, WindowAndGotoxyIgnoreRectanglesOffTheScreen) {
    window(5, 5, 20, 10);
    // The next three calls each break one rule: a column below 1, a right edge left of the left
    // one, a column past 80. The first window must survive them.
    window(0, 1, 10, 10);
    window(10, 10, 5, 12);
    window(1, 1, 81, 25);
    EXPECT_EQ(current_window().x1, 5);
    EXPECT_EQ(current_window().y2, 10);
    gotoxy(3, 2);
    gotoxy(17, 1);  // one past the window's width
    gotoxy(1, 7);
    EXPECT_EQ(wherex(), 3);
    EXPECT_EQ(wherey(), 2);
    putch('Z');
    // Window position 3,2 counted from the corner 5,5 is screen column 5+3-1 = 7, row 5+2-1 = 6.
    EXPECT_EQ(cell(7, 6).ch, 'Z');
}

TEST_F(TextScreen, ColoursAndBlinkMakeTheAttribute) {
    struct Case { int bg, fg; int attr; };
    const Case cases[] = {
        {4, 15, 0x4F}, {3, 14, 0x3E}, {0, 7, 0x07},
        {1, 14 + BLINK, 0x9E}, {1, 20, 0x94},  // a foreground above 15 blinks
        {9, 2, 0x12},                          // backgrounds use three bits
    };
    for (const auto& c : cases) {
        textattr(0);
        textbackground(c.bg);
        textcolor(c.fg);
        // Foreground 20 is 16 + 4, so over background 1 it gives 0x80 + 0x10 + 4 = 0x94.
        // Background 9 keeps 9 & 7 = 1.
        EXPECT_EQ(gettextattr(), c.attr) << c.bg << "/" << c.fg;
    }
}

TEST_F(TextScreen, DumpHoldsTheTextAsUtf8AndTheAttributesAsHex) {
    TempDir dir;
    set_dump_folder(dir.str());
    textattr(0x1F);
    clrscr();
    cputs("╔═ Меню ═╗"_cp);
    textattr(0x3E | BLINK);
    cputs(" мигает"_cp);
    ASSERT_TRUE(push_script("@dump shot Enter").ok());
    // The dump is taken when getch reaches it in the queue, so the files can be read only after
    // this call.
    EXPECT_EQ(getch(), kEnter);
    const std::string txt = read_all(dir.path() / "shot.txt");
    const std::string attr = read_all(dir.path() / "shot.attr");
    ASSERT_FALSE(txt.empty());
    EXPECT_EQ(txt.substr(0, txt.find('\n')),
              "╔═ Меню ═╗ мигает" + std::string(80 - 17, ' '));
    size_t lines = 0;
    for (char c : txt) lines += c == '\n';
    EXPECT_EQ(lines, 25u);
    ASSERT_GE(attr.size(), 161u);
    // Two digits a cell: ten cells of 1f, seven of be (0x3E with bit 7 set), then cells still in
    // the colour clrscr gave them.
    EXPECT_EQ(attr.substr(0, 40), "1f1f1f1f1f1f1f1f1f1f" "bebebebebebebe" "1f1f1f");
    EXPECT_EQ(attr[160], '\n');
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "shot.png"));
}

// The window draws what the attribute says: a blinking cell loses its
// foreground in the off phase, and the cursor sits on scan lines 6-7.
TEST_F(TextScreen, BlinkAndCursorAreDrawn) {
    const auto read = detail::text_font();
    ASSERT_TRUE(read.ok()) << read.line;
    const auto* font = read.value;
    textattr(0x1F | BLINK);
    cputs("\xDB");  // a full block at column 1
    // Held by reference, so the cursor shapes set below show in the next render.
    auto& t = detail::raw_display().text;
    std::vector<uint32_t> on(640 * 400), off(640 * 400);
    const uint32_t white = 0xFFFFFF, blue = 0x0000AA;
    detail::render_text(t, *font, true, on.data(), 640);
    detail::render_text(t, *font, false, off.data(), 640);
    EXPECT_EQ(on[640 * 5 + 3], white);
    EXPECT_EQ(off[640 * 5 + 3], blue);
    // The cursor is at column 2 of row 1, drawn in that cell's light grey.
    struct Case { int start, end; bool rows[16]; };
    const Case shapes[] = {
        {6, 7, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1}},
        {0, 7, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {0x20, 0, {}},
    };
    for (const auto& s : shapes) {
        set_cursor_shape(s.start, s.end);
        EXPECT_EQ(cursor_shape().visible, (s.start & 0x20) == 0);
        detail::render_text(t, *font, true, on.data(), 640);
        for (int y = 0; y < 16; ++y)
            EXPECT_EQ(on[size_t(640 * y + 8 + 4)] == 0xAAAAAAu, s.rows[y]) << s.start << " row " << y;
    }
}

}  // namespace
}  // namespace looplab::screen
