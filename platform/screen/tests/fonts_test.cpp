// The stroked fonts have every character the programs draw, and their
// extents stay what the programs lay their texts out by.
#include "platform/screen/fonts.h"
#include "platform/screen/tests/screen_fixture.h"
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
    std::string err;
    for (const detail::StrokeFont* f : {detail::stroked_font(&err), detail::small_font(&err)}) {
        ASSERT_NE(f, nullptr) << err;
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
    std::string err;
    const detail::BitmapFont* fonts[] = {detail::text_font(&err), detail::bitmap_font(&err)};
    for (const auto* f : fonts) {
        ASSERT_NE(f, nullptr) << err;
        for (int c = 0x21; c < 0xFF; ++c) {
            if (c == 0x7F) continue;
            bool ink = false;
            for (int y = 0; y < f->height; ++y) ink = ink || f->glyph(uint8_t(c))[y] != 0;
            EXPECT_TRUE(ink) << "height " << f->height << ", code " << c;
        }
    }
    // CP866 order, not some other code page: 0x98 is Ш with its three
    // stems, 0xB0 the sparse shade ░.
    const auto* f = fonts[0];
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

// Other programs lay out texts by these numbers: a change of font data or
// sizes shows here first.
TEST_F(Fonts, TextExtentsAreStable) {
    start_graphics();
    struct Case { int font, size; const char* text; int w, h; };
    const Case cases[] = {
        {CYRILLIC_FONT, 3, "0", 5, 6},
        {CYRILLIC_FONT, 4, "Показать таблицу", 97, 7},
        {CYRILLIC_FONT, 5, "Выход из программы", 138, 9},
        {CYRILLIC_FONT, 6, "Выберите тип регулятора", 207, 11},
        {SMALL_FONT, 4, "-0.12", 27, 7},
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
