// The stroked fonts have every character the programs draw, and their
// extents stay what the programs lay their texts out by.
#include "platform/screen/fonts.h"

#include <algorithm>
#include <vector>

#include "platform/screen/tests/support/screen_fixture.h"
#include "platform/text/cp866.h"

namespace looplab::screen {
namespace {

using testing::ScreenTest;
using Fonts = ScreenTest;

std::string cp(const char* utf8) { return text::to_cp866(utf8); }

TEST_F(Fonts, StrokedFontsCoverAsciiAndEveryCyrillicLetter) {
    start_graphics();
    for (int font : {CYRILLIC_FONT, SMALL_FONT}) {
        for (int c = 32; c < 127; ++c) EXPECT_TRUE(font_has_glyph(font, uint8_t(c))) << font << ": " << c;
        for (char32_t u = U'А'; u <= U'я'; ++u)
            EXPECT_TRUE(font_has_glyph(font, uint8_t(text::from_unicode(u)))) << font << ": U+" << std::hex << unsigned(u);
    }
}

// Small letters stand at the x-height unless they have an ascender; the
// Cyrillic set once drew the small э as a copy of the capital.
TEST_F(Fonts, SmallCyrillicLettersAreNotCapitals) {
    for (const auto& read : {detail::stroked_font(), detail::small_font()}) {
        ASSERT_TRUE(read.ok()) << read.line;
        const detail::StrokeFont* f = read.value;
        for (char32_t u = U'а'; u <= U'я'; ++u) {
            if (u == U'б' || u == U'й' || u == U'ф') continue;  // ascender or breve
            const auto& g = f->glyphs[size_t(text::from_unicode(u))];
            int top = 99;
            for (const auto& s : g.strokes)
                for (const auto& p : s) top = std::min(top, int(p[1]));
            EXPECT_GT(top, detail::StrokeFont::kCapTop + 3) << "U+" << std::hex << unsigned(u);
        }
    }
}

// The text screen (frames, tables, Russian texts) and the graphics default
// font (the graph window's question and buttons) draw every printable code.
TEST_F(Fonts, BitmapFontsHaveAGlyphForEveryPrintableCode) {
    for (const auto& read : {detail::text_font(), detail::bitmap_font()}) {
        ASSERT_TRUE(read.ok()) << read.line;
        const detail::BitmapFont* f = read.value;
        for (int c = 0x21; c < 0xFF; ++c) {
            if (c == 0x7F) continue;
            bool ink = false;
            for (int y = 0; y < f->height; ++y) ink = ink || f->glyph(uint8_t(c))[y] != 0;
            EXPECT_TRUE(ink) << "height " << f->height << ", code " << c;
        }
    }
    // CP866 order, not some other code page: 0x98 is Ш with its three
    // stems, 0xB0 the sparse shade ░.
    const auto* f = detail::text_font().value;
    const uint8_t* sha = f->glyph(0x98);
    int stems = 0;
    for (int x = 0; x < 8; ++x) stems += (sha[6] >> (7 - x)) & 1;
    EXPECT_GE(stems, 3);
    int shade = 0;
    for (int y = 0; y < 16; ++y) shade += __builtin_popcount(f->glyph(0xB0)[y]);
    EXPECT_GT(shade, 16);
    EXPECT_LT(shade, 48);
}

// The small stroked font has every character the graph windows draw.  (The
// front end's texts are checked, glyphs and boxes, by its own tests from the
// tables its screens are drawn from.)
TEST_F(Fonts, EveryDrawnTextHasItsGlyphs) {
    start_graphics();
    const char* small_texts[] = {"Re", "Im", "w", "L", "F", "t", "Hз(t)", "Hв(t)", "w=0.15", "-0.12", "12.5", "0"};
    for (const char* t : small_texts)
        for (unsigned char c : cp(t)) EXPECT_TRUE(font_has_glyph(SMALL_FONT, c)) << t;
}

// What a student reads at the small sizes: each digit, the point and each
// letter of the Russian and the Latin alphabet, drawn by the platform, must
// not be taken for another.  Strokes scaled to a few pixels fail this (3 and
// 8 as blobs, Й without its breve, the point run into the next digit); the
// faces drawn instead at these sizes pass it.
class Legibility : public ScreenTest {
protected:
    // The pixels of one character drawn alone, in a box around its cell.
    struct Glyph {
        std::vector<bool> ink;
        int first = 0, last = -1;  // ink columns, relative to the pen
        int advance = 0;
    };
    static constexpr int kX = 40, kY = 40, kLeft = 8, kRight = 24, kUp = 8, kDown = 20;
    static Glyph draw(unsigned char code) {
        cleardevice();
        setcolor(WHITE);
        settextjustify(LEFT_TEXT, TOP_TEXT);
        outtextxy(kX, kY, std::string(1, char(code)));
        Glyph g;
        g.advance = textwidth(std::string(1, char(code)));
        g.first = kRight;
        for (int y = kY - kUp; y < kY + kDown; ++y)
            for (int x = kX - kLeft; x < kX + kRight; ++x) {
                const bool on = getpixel(x, y) != 0;
                g.ink.push_back(on);
                if (on) g.first = std::min(g.first, x - kX), g.last = std::max(g.last, x - kX);
            }
        return g;
    }
    static int differing(const Glyph& a, const Glyph& b) {
        int n = 0;
        for (size_t i = 0; i < a.ink.size(); ++i) n += a.ink[i] != b.ink[i];
        return n;
    }
};

TEST_F(Legibility, SmallTextKeepsEveryDigitAndLetterApart) {
    start_graphics();
    struct Char { unsigned char code; int script; };  // 0 numbers, 1 Cyrillic, 2 Latin
    std::vector<Char> chars;
    for (unsigned char c : std::string("0123456789.+-")) chars.push_back({c, 0});
    for (char32_t u = U'А'; u <= U'я'; ++u) chars.push_back({uint8_t(text::from_unicode(u)), 1});
    for (char32_t u : {U'Ё', U'ё'}) chars.push_back({uint8_t(text::from_unicode(u)), 1});
    for (char c = 'A'; c <= 'Z'; ++c) chars.push_back({uint8_t(c), 2}), chars.push_back({uint8_t(c - 'A' + 'a'), 2});
    auto name = [](unsigned char c) { return text::to_utf8(std::string(1, char(c))); };
    // Two characters of a number (digits, the point, the signs) differ in
    // at least two pixels, so that no single pixel turns one into the other;
    // the faces keep 6 and 8 apart by 2 pixels at 6x9, by 3 at 6x13 and by 8
    // at 6x10.  Letters
    // differ in at least one: the faces tell some apart by a single pixel on
    // purpose (the opening of c against o, the bar of Э against З, the flag
    // of Ъ against Ь), which reads at these sizes, while a pair drawn alike
    // cannot.  Cyrillic and Latin letters are not compared with each other:
    // many share one shape (А and A, р and p), and a word is in one script.
    constexpr int kDigitMargin = 2, kLetterMargin = 1;
    int sizes = 0;
    for (int font : {CYRILLIC_FONT, SMALL_FONT})
        for (int size = 1; size <= 10; ++size) {
            settextstyle(font, HORIZ_DIR, size);
            if (textheight("H") >= 10) continue;
            ++sizes;
            SCOPED_TRACE(::testing::Message() << "font " << font << " size " << size);
            std::vector<Glyph> glyphs;
            for (const Char& c : chars) glyphs.push_back(draw(c.code));
            for (size_t i = 0; i < chars.size(); ++i) {
                EXPECT_GT(glyphs[i].last, -1) << name(chars[i].code) << " draws nothing";
                for (size_t j = i + 1; j < chars.size(); ++j) {
                    const int si = chars[i].script, sj = chars[j].script;
                    if (si != 0 && sj != 0 && si != sj) continue;
                    const int margin = si == 0 && sj == 0 ? kDigitMargin : kLetterMargin;
                    EXPECT_GE(differing(glyphs[i], glyphs[j]), margin)
                        << name(chars[i].code) << " and " << name(chars[j].code) << " look alike";
                }
            }
            // Written side by side, no two characters touch: a blank column
            // stands between the ink of each and the next, so that the point
            // never runs into a digit and letters never merge.
            int widest_right = -99, narrowest_left = 99;
            unsigned char right_char = 0, left_char = 0;
            for (size_t i = 0; i < chars.size(); ++i) {
                const int right = glyphs[i].last - glyphs[i].advance;  // -1: its last column is its cell's last
                if (right > widest_right) widest_right = right, right_char = chars[i].code;
                if (glyphs[i].first < narrowest_left) narrowest_left = glyphs[i].first, left_char = chars[i].code;
            }
            EXPECT_LT(widest_right + 1, narrowest_left)
                << name(right_char) << " followed by " << name(left_char) << " touch";
        }
    // Font 11 sizes 3 to 5 and font 2 size 4 are those the programs write in.
    EXPECT_GE(sizes, 4);
}

// Other programs lay out texts by these numbers: a change of font data or
// sizes shows here first.
TEST_F(Fonts, TextExtentsAreStable) {
    start_graphics();
    struct Case { int font, size; const char* text; int w, h; };
    const Case cases[] = {
        {CYRILLIC_FONT, 3, "0", 6, 7},
        {CYRILLIC_FONT, 4, "Показать таблицу", 96, 8},
        {CYRILLIC_FONT, 5, "Выход из программы", 108, 10},
        {CYRILLIC_FONT, 6, "Выберите тип регулятора", 207, 11},
        {SMALL_FONT, 4, "-0.12", 29, 8},
        {DEFAULT_FONT, 1, "НЕТ", 24, 8},
        {DEFAULT_FONT, 2, "ДА", 32, 16},
    };
    for (const auto& c : cases) {
        settextstyle(c.font, HORIZ_DIR, c.size);
        EXPECT_EQ(textwidth(cp(c.text)), c.w) << c.text;
        EXPECT_EQ(textheight(cp(c.text)), c.h) << c.text;
        EXPECT_EQ(textwidth(cp(c.text)), textwidth(cp(c.text)));
    }
}

}  // namespace
}  // namespace looplab::screen
