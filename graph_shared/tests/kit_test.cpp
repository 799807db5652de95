/*
 * Drives the text-mode window, field-editing, number-reading and menu helpers on a test screen and
 * checks what they leave there. Tests that need input script it with keys(), call a helper, then
 * compare cell text, colour attributes, cursor state and the returned value. When the script runs
 * out the next key read throws KeysExhausted, and several tests use this on purpose to stop a
 * helper halfway and inspect the screen. Table-driven cases that draw on a clean screen call
 * reset() first, while the menu cases share one window and the item array filled in SetUp.
 */
#include "graph_shared/kit.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/screen/tests/support/screen_fixture.h"
#include "platform/screen/textscreen.h"
#include "platform/text/cp866.h"

namespace looplab::graph_shared {
namespace {

namespace testing = looplab::screen::testing;

using namespace looplab::text::literals;
using testing::KeysExhausted;
namespace scr = looplab::screen;

class Kit : public testing::ScreenTest {};

// Takes a string rather than a char because a box-drawing character is several bytes in UTF-8, so
// std::string(n, c) could not repeat it. A count of zero or less gives an empty string.
std::string Repeat(std::string_view s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST_F(Kit, WholeScreenFrameDoesNotScroll) {
    FramedWindow(1, 1, 80, 25, 7, 0, 0, 1, " ВВОД "_cp);
    // The six-character title sits in 78 inner columns: 36 + 6 + 36.
    EXPECT_EQ(row(1), "╔" + Repeat("═", 36) + " ВВОД " + Repeat("═", 36) + "╗");
    EXPECT_EQ(row(2), "║" + std::string(78, ' ') + "║");
    EXPECT_EQ(row(24), "║" + std::string(78, ' ') + "║");
    // The corner at column 80 of row 25 is the cell where ordinary output would scroll the screen;
    // an intact top and bottom row show that it did not.
    EXPECT_EQ(row(25), "╚" + Repeat("═", 78) + "╝");
    // attrs() gives runs as hex attribute*length, so this is attribute 70 over 80 columns:
    // background 7, text colour 0.
    for (int y : {1, 13, 25}) EXPECT_EQ(attrs(y), "70*80") << y;
    const auto w = scr::current_window();
    // The inside of the frame stays the current window, with the cursor at its own 1,1, so later
    // output cannot touch the border.
    EXPECT_EQ((std::array{w.x1, w.y1, w.x2, w.y2}), (std::array{2, 2, 79, 24}));
    EXPECT_EQ(scr::wherex(), 1);
    EXPECT_EQ(scr::wherey(), 1);
}

TEST_F(Kit, FrameStylesPatternsAndColours) {
    struct Case {
        int style, pattern;
        const char* top;
        const char* middle;
        const char* bottom;
    } cases[] = {
        {1, 0, "╔══╗", "║  ║", "╚══╝"},
        {2, 0, "┌──┐", "│  │", "└──┘"},
        {3, 0, "╒══╕", "│  │", "╘══╛"},
        {4, 0, "╓──╖", "║  ║", "╙──╜"},
        {5, 0, "    ", "    ", "    "},
        {2, 1, "┌──┐", "│░░│", "└──┘"},
        {2, 2, "┌──┐", "│▒▒│", "└──┘"},
        {2, 3, "┌──┐", "│▓▓│", "└──┘"},
        {5, 3, "    ", " ▓▓ ", "    "},  // a blank frame over a pattern
    };
    for (const auto& c : cases) {
        reset();
        // The pattern comes before the style here, the reverse of the order in the table.
        FramedWindow(10, 5, 13, 7, 4, 15, c.pattern, c.style, {});
        EXPECT_EQ(text(10, 5, 13, 7), std::string(c.top) + "\n" + c.middle + "\n" + c.bottom)
            << "style " << c.style << " pattern " << c.pattern;
        // Columns 9 and 14 lie just outside the window 10..13 and must keep 07, which proves the
        // colour does not spill over.
        for (int y = 5; y <= 7; ++y) EXPECT_EQ(attrs(y, 9, 14), "07*1 4F*4 07*1") << c.style;
    }
}

// For lengths 18 and 19 the centring formula gives (19 - length) div 2 + 2 = column 2. Lengths 20
// and 21 start at column 1 instead, and anything longer is dropped.
TEST_F(Kit, TitlePlacement) {
    // Window 10..29: x2 - x1 = 19, 18 horizontals between the corners.
    struct Case {
        int length;
        const char* row1;   // T stands for the title's characters
        const char* row2_start;
    } cases[] = {
        {4, "╔═══════TTTT═══════╗", "║"},    // (19 - 4) div 2 + 2 = column 9
        {18, "╔TTTTTTTTTTTTTTTTTT╗", "║"},   // as long as the inner width: centred
        {19, "╔TTTTTTTTTTTTTTTTTTT", "║"},   // over the top-right corner
        {20, "TTTTTTTTTTTTTTTTTTTT", "║"},   // x2 - x1 + 1: from column 1
        {21, "TTTTTTTTTTTTTTTTTTTT", "T"},   // x2 - x1 + 2: from column 1, wrapping
        {22, "╔══════════════════╗", "║"},   // longer: not drawn
    };
    for (const auto& c : cases) {
        reset();
        FramedWindow(10, 5, 29, 10, 7, 0, 0, 1, std::string(std::size_t(c.length), 'T'));
        EXPECT_EQ(row(5, 10, 29), c.row1) << c.length;
        // Shows whether the title wrapped: with 21 characters in a 20-column window the last one
        // replaces the left border of the next row.
        EXPECT_EQ(row(6, 10, 10), c.row2_start) << c.length;
        EXPECT_EQ(row(10, 10, 29), "╚" + Repeat("═", 18) + "╝") << "nothing scrolled, " << c.length;
    }
}

TEST_F(Kit, CursorShapes) {
    CursorOff();
    EXPECT_FALSE(scr::cursor_shape().visible);
    CursorOn();
    const auto shape = scr::cursor_shape();
    EXPECT_TRUE(shape.visible);
    EXPECT_EQ(shape.start, 6);
    EXPECT_EQ(shape.end, 7);
}

// Items are numbered from 1 and the variable is changed in place, so with four items the step
// after 4 is 1 and the step before 1 is 4.
TEST_F(Kit, ItemsWrapAround) {
    int item = 4;
    NextItem(4, item);
    EXPECT_EQ(item, 1);
    NextItem(4, item);
    EXPECT_EQ(item, 2);
    item = 1;
    PrevItem(4, item);
    EXPECT_EQ(item, 4);
    PrevItem(4, item);
    EXPECT_EQ(item, 3);
}

// TrimNumber removes blanks even between characters, then, only when there is a point, trailing
// zeros and a point left bare: 12.00000 becomes "12." and then 12. TrimBlanks touches the two ends
// only.
TEST_F(Kit, Trimming) {
    struct Case {
        const char* in;
        const char* number;
        const char* blanks;
    } cases[] = {
        {"   1.50000", "1.5", "1.50000"},
        {"  12.00000", "12", "12.00000"},
        {"   0.00000", "0", "0.00000"},
        {"-2.50000", "-2.5", "-2.50000"},
        {"0.1500000000", "0.15", "0.1500000000"},
        {"100", "100", "100"},  // no point: the zeros are not decimals
        {"  a b  ", "ab", "a b"},
        {"   ", "", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TrimNumber(c.in), c.number) << '"' << c.in << '"';
        EXPECT_EQ(TrimBlanks(c.in), c.blanks) << '"' << c.in << '"';
    }
}

TEST_F(Kit, EditFieldKeys) {
    struct Case {
        const char* keys;
        const char* allowed;
        // Padded with blanks to the field width of 5, so the same string is compared with both the
        // result and screen columns 3 to 7.
        const char* result;
    } cases[] = {
        {"Right*3 \"X\" Enter", "", "abcX "},
        {"End \"Z\" Enter", "", "abc Z"},        // End is the field's last column
        {"Home Right \"Z\" Enter", "", "aZc  "},
        {"Left \"Z\" Enter", "", "abc Z"},       // Left on column 1 goes to the last
        {"End Right \"Z\" Enter", "", "Zbc  "},  // Right on the last goes to column 1
        {"Del Enter", "", "bc   "},
        {"Right*2 Del Enter", "", "ab   "},      // column 3: within the initial text
        {"Right*3 Del Enter", "", "abc  "},      // column 4: beyond it, ignored
        {"Right*2 Backspace Enter", "", "ac   "},
        {"Backspace Enter", "", "abc  "},        // nothing before column 1
        {"\"X\" Esc", "", "Xbc  "},              // Esc keeps what was typed
        {"\"a,1\" Enter", "123", "1bc  "},       // outside the set: ignored
        {"\"12345\" \"9\" Enter", "", "92345"},  // overwrite, wrapping to column 1
        {"F1 Up Ins Enter", "", "abc  "},        // other extended keys do nothing
    };
    for (const auto& c : cases) {
        reset();
        // A colour different from the field's own 4E, so that the later check can tell a restored
        // attribute from one left behind.
        scr::textattr(0x1F);
        keys(c.keys);
        std::string result;
        EditField(result, "abc", c.allowed, 5, 1, 3, 2);
        EXPECT_EQ(result, c.result) << c.keys;
        EXPECT_EQ(row(2, 3, 7), c.result) << c.keys;
        EXPECT_EQ(attrs(2, 2, 8), "07*1 4E*5 07*1") << c.keys;  // edited in yellow on red
        EXPECT_EQ(scr::gettextattr(), 0x1F) << c.keys;         // colour put back
        EXPECT_TRUE(scr::cursor_shape().visible) << c.keys;
    }
}

TEST_F(Kit, EditFieldWidthTenWrapsTheCursor) {
    // Exactly fills the field and has no Enter, so the exception arrives while the field is still
    // being edited, after the cursor has wrapped.
    keys("\"1234567890\"");
    std::string result;
    EXPECT_THROW(EditField(result, "", kRealChars, 10, 1, 5, 3), KeysExhausted);
    EXPECT_EQ(row(3, 5, 14), "1234567890");
    EXPECT_EQ(scr::wherex(), 5);  // back on the field's first column
    EXPECT_EQ(scr::wherey(), 3);
}

// The number readers, each case from a fresh screen.  first 0 = no first key.
struct NumberCase {
    const char* what;
    // The key treated as already pressed. Enter (13) or a key the number cannot use starts from
    // the value; a digit or a minus starts a new text with that character.
    char first;
    double value;
    const char* keys;
    double expected;
    // One for each Enter refused because the text is not a valid number; the field then stays open
    // for correction.
    int beeps;
};

class NumberField : public testing::ScreenTest {
protected:
    // Beeps in the presenter's log ("<ms> <event>" lines): a 500 Hz tone,
    // one second, silence.
    int Beeps() {
        std::vector<std::string> events;
        // The qualified name is needed because the local vector hides the member function
        // events().
        std::istringstream log(ScreenTest::events());
        // Drops the time stamp: "120 nosound" becomes "nosound".
        for (std::string line; std::getline(log, line);) events.push_back(line.substr(line.find(' ') + 1));
        int n = 0;
        // Written as i + 2 < size() because size() - 2 would wrap round to a huge value on a log
        // of fewer than two events.
        for (std::size_t i = 0; i + 2 < events.size(); ++i)
            n += events[i] == "sound 500" && events[i + 1] == "delay 1000" && events[i + 2] == "nosound";
        return n;
    }
};

TEST_F(NumberField, ReadRealCases) {
    // In "two points" the text 1.2.3 is refused with the cursor on the second point, so Del*2
    // removes ".3" and leaves 1.2. In "ten digits" the first key and nine more fill the field, the
    // cursor wraps, and the 5 overwrites the leading 1.
    const NumberCase cases[] = {
        {"typed value", '1', 0, "\",5\" Enter", 15, 0},                 // the comma is ignored
        {"Enter keeps the value", 13, 1.5, "Enter", 1.5, 0},
        {"first key replaces", '7', 1.5, "Enter", 7, 0},
        {"first key minus", '-', 2, "\"2.5\" Enter", -2.5, 0},
        {"letter starts from value", 'x', 0.15, "Right*4 \"1\" Enter", 0.151, 0},
        {"no first key", 0, 0.15, "Enter", 0.15, 0},
        {"two points", '1', 0, "\".2.3\" Enter Del*2 Enter", 1.2, 1},
        {"empty field", 13, 0, "Del Enter \"3\" Enter", 3, 1},
        {"only a minus", '-', 0, "Enter \"4\" Enter", -4, 1},
        {"minus inside", 13, 0, "\"1-2\" Enter Del Enter", 12, 1},
        {"ten digits", '1', 0, "\"234567890\" \"5\" Enter", 5234567890.0, 0},
    };
    for (const auto& c : cases) {
        reset();
        keys(c.keys);
        const Real r = ReadReal(4, 2, 10, 0x040F, c.first, c.value);
        // Converting the expected value to Real makes this an exact comparison in the type the
        // reader returns.
        EXPECT_EQ(r, Real(c.expected)) << c.what;
        EXPECT_EQ(Beeps(), c.beeps) << c.what;
    }
}

TEST_F(NumberField, StartTexts) {
    struct Case {
        char first;
        double value;
        const char* shown;
        // Column within the field, counted from 1; the field starts at screen column 4, hence the
        // 3 + below. A first key that was taken as text already occupies column 1.
        int cursor;
    } cases[] = {
        {13, 1.5, "1.5       ", 1},  // trimmed, not ten decimals
        {13, 0.15, "0.15      ", 1},
        {13, -2.5, "-2.5      ", 1},
        {13, 100, "100       ", 1},
        {'7', 1.5, "7         ", 2},
        {' ', 1.5, "          ", 2},
    };
    for (const auto& c : cases) {
        reset();
        // No keys are scripted, so the first read throws and the starting text is still on
        // display.
        EXPECT_THROW(ReadReal(4, 2, 10, 0x040F, c.first, c.value), KeysExhausted);
        EXPECT_EQ(row(2, 4, 13), c.shown) << c.value;
        EXPECT_EQ(scr::wherex(), 3 + c.cursor) << c.value;
    }
}

TEST_F(NumberField, MalformedNumberBeepsAndPutsTheCursorOnTheOffendingCharacter) {
    // Field coordinates are relative to the window: column 4, row 2 becomes screen column 13, row
    // 6, while wherex() and wherey() stay relative.
    scr::window(10, 5, 40, 10);
    keys("\".2.3\" Enter");
    EXPECT_THROW(ReadReal(4, 2, 10, 0x040F, '1', 0), KeysExhausted);
    EXPECT_EQ(Beeps(), 1);
    EXPECT_EQ(row(6, 13, 22), "1.2.3     ");
    EXPECT_EQ(scr::wherex(), 4 + 3);  // the second point, column 4 of the field
    EXPECT_EQ(scr::wherey(), 2);
}

TEST_F(NumberField, ReadIntegerCases) {
    // 40000 is above 32767, the int16_t maximum, so Enter beeps; Backspace then removes a zero and
    // 4000 is accepted. In "minus inside" the cursor lands on the minus, and Del*2 leaves 1.
    const NumberCase cases[] = {
        {"typed", '1', 0, "\"2\" Enter", 12, 0},
        {"Enter keeps", 13, 15, "Enter", 15, 0},
        {"point and letters ignored", '9', 0, "\".a\" Enter", 9, 0},
        {"a point as first key", '.', 3, "Enter", 3, 0},
        {"negative", '-', 0, "\"5\" Enter", -5, 0},
        {"beyond 16 bits", '4', 0, "\"0000\" Enter Backspace Enter", 4000, 1},
        {"minus inside", '1', 0, "\"-2\" Enter Del*2 Enter", 1, 1},
    };
    for (const auto& c : cases) {
        reset();
        keys(c.keys);
        const int16_t r = ReadInteger(1, 1, 5, 0x040F, c.first, int16_t(c.value));
        EXPECT_EQ(r, int16_t(c.expected)) << c.what;
        EXPECT_EQ(Beeps(), c.beeps) << c.what;
    }
}

TEST_F(NumberField, UntouchedFieldKeepsItsValue) {
    // Texts longer than the field are cut; converting the cut text back
    // would change the value.
    struct Case {
        double value;
        const char* keys;
        double expected;
    } reals[] = {
        {1e30, "Enter", 1e30},
        {1e30, "Esc", 1e30},
        {3.14159265358, "Enter", 3.14159265358},
        {1e-12, "Enter", 1e-12},
        {1e30, "End Backspace Enter", 1e8},  // once edited, the text counts
        {1e30, "Home \"2\" Left Enter", 2e9},
    };
    for (const auto& c : reals) {
        reset();
        keys(c.keys);
        EXPECT_EQ(ReadReal(1, 1, 10, 0x040F, 13, c.value), Real(c.expected)) << c.value << ' ' << c.keys;
    }
    // In three columns -100 is shown as -10, so deleting the minus gives 10 and deleting the 1
    // gives -0, which reads as 0. Without an edit the full value returns.
    struct IntCase {
        int value;
        const char* keys;
        int expected;
    } ints[] = {{-100, "Enter", -100}, {-32768, "Esc", -32768}, {-100, "Del Enter", 10}, {-100, "Right Del Enter", 0}};
    for (const auto& c : ints) {
        reset();
        keys(c.keys);
        EXPECT_EQ(ReadInteger(1, 1, 3, 0x040F, 13, int16_t(c.value)), c.expected) << c.value << ' ' << c.keys;
    }
}

class MenuTest : public testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // The inner window is 50..76 by 4..7, one row for each of the four items.
        FramedWindow(49, 3, 77, 8, 5, 15, 0, 1, " ПОРЯДОК ВВОДА "_cp);
        const char* items[] = {" Один   ", " Два    ", " Три    ", " Четыре "};
        // MenuItems is shared with the menu functions and used from index 1, so slot 0 is not
        // filled. The text is converted because the literals are UTF-8 and the screen works in
        // CP866.
        for (int i = 0; i < 4; ++i) MenuItems[std::size_t(i + 1)] = text::to_cp866(items[i]);
    }
};

TEST_F(MenuTest, KeysAndResults) {
    // "P" and "H" act as Down and Up because they equal the second byte of those keys' extended
    // codes.
    struct Case {
        int initial;
        const char* keys;
        int result;
    } cases[] = {
        {1, "Enter", 1},
        {4, "Down Enter", 1},  // wraps to the first
        {1, "Up Enter", 4},
        {2, "Down*2 Up Enter", 3},
        {2, "\"P\" Enter", 3},  // the plain letters move the bar too
        {2, "\"H\" Enter", 1},
        {3, "Down Esc", 0},     // Esc: 0 whatever is highlighted
        {1, "\"x\" Space Left Enter", 1},
    };
    for (const auto& c : cases) {
        keys(c.keys);
        // Each colour holds the background in the high byte and the text in the low one: 0x050E
        // shows as 5E for plain items, 0x010F as 1F for the bar.
        EXPECT_EQ(Menu(4, c.initial, 0x050E, 0x010F), c.result) << c.keys;
        EXPECT_TRUE(scr::cursor_shape().visible) << c.keys;
    }
}

TEST_F(MenuTest, HighlightBar) {
    // Starting on item 4, Down wraps to item 1; the script then ends, leaving the menu on screen
    // with its cursor hidden.
    keys("Down");
    EXPECT_THROW(Menu(4, 4, 0x050E, 0x010F), KeysExhausted);
    EXPECT_FALSE(scr::cursor_shape().visible);
    EXPECT_EQ(text(50, 4, 59, 7), "  Один    \n  Два     \n  Три     \n  Четыре  ");
    // Column 49 is the frame and 50 a blank, so the bar covers just the eight characters of the
    // item, columns 51 to 58.
    EXPECT_EQ(attrs(4, 49, 60), "5F*2 1F*8 5F*2");  // item 1 highlighted after the wrap
    for (int y = 5; y <= 7; ++y) EXPECT_EQ(attrs(y, 49, 60), "5F*2 5E*8 5F*2") << y;
}

TEST_F(MenuTest, WithSpace) {
    struct Case {
        const char* keys;
        int result;
        bool space;
    } cases[] = {
        {"Enter", 2, false},
        {"Down Space", 3, true},
        {"Esc Up Enter", 1, false},  // Esc does nothing here
    };
    for (const auto& c : cases) {
        keys(c.keys);
        // Preset to the opposite of the expected answer, so the test fails if the function leaves
        // the flag unwritten.
        bool space = !c.space;
        EXPECT_EQ(MenuWithSpace(4, 2, 0x030E, 0x040F, space), c.result) << c.keys;
        EXPECT_EQ(space, c.space) << c.keys;
    }
}

}  // namespace
}  // namespace looplab::graph_shared
