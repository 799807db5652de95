// The stroked fonts have every character the programs draw, and the front
// end's texts fit the boxes it draws around them.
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

// Each text the programs draw in a stroked font, whatever its characters.
TEST_F(Fonts, EveryDrawnTextHasItsGlyphs) {
    start_graphics();
    const char* texts[] = {
        "Расчет настроек регулятора по показателю колебательности", "W(S) объекта",
        "Тип регулятора", "Критерий качества", "Параметры расчета", "Расчет", "Выход из программы",
        "Введите передаточную функцию объекта", "в виде W(S)= K", "b S + b  S   +...+b",
        "a S + a  S   +...+a", "e  ,", "    m         m-1", "-tS", "где  m < 4", "     n < 6",
        "Степень полинома числителя m=", "Полином числителя:", "b(%d) =",
        "Степень полинома знаменателя n=", "Полином знаменателя:", "a(%d) =",
        "Коэффициент усиления К=", "Запаздывание t=", "В основное меню с сохранением",
        "Выберите тип регулятора", "ПИ-регулятор", "ПД-регулятор", "ПИД-регулятор",
        "ПИ-Д-регулятор", "И-ПД-регулятор", "Коэффициент ALFA =", "Выход с сохранением",
        "Выбран     -регулятор", "Выберите критерий качества", "Показатель колебательности M",
        "Показатель колебательности Me", "Выбран показатель колебательности ", "M = %6.3f",
        "Введите параметры расчета", "Начальная частота w  =", "Шаг по частоте _w   =",
        "                ^", "Количество точек по частоте =", "Показать таблицу",
        "Печать результатов", "Печать исх.данных", "В основное меню",
        "РЕЗУЛЬТАТЫ РАСЧЕТА НАСТРОЕК", "ПИД-регулятора (alfa=%g)", "ПИ-Д -регулятора (alfa=%g)",
        "И-ПД -регулятора (alfa=%g)", "на заданный показатель колебательности", "Me=%g",
        "*  частота  *", "      K0      *", "w=%g", "-0.123456e+07",
    };
    for (const char* t : texts)
        for (unsigned char c : cp(t)) EXPECT_TRUE(font_has_glyph(CYRILLIC_FONT, c)) << t << ": " << int(c);
    const char* small_texts[] = {"Re", "Im", "w", "L", "F", "t", "Hз(t)", "Hв(t)", "w=0.15", "-0.12", "12.5", "0"};
    for (const char* t : small_texts)
        for (unsigned char c : cp(t)) EXPECT_TRUE(font_has_glyph(SMALL_FONT, c)) << t;
}

// The front end writes each text from a given x up to the edge of its box
// (or the next item on the line); the text must end before it.
TEST_F(Fonts, FrontEndTextsFitTheirBoxes) {
    start_graphics(VGAMED);
    struct Case { int size; const char* text; int x, limit; };
    const Case cases[] = {
        {6, "Расчет настроек регулятора по показателю колебательности", 20, 630},
        {5, "W(S) объекта", 450, 589}, {5, "Тип регулятора", 443, 589},
        {5, "Критерий качества", 430, 589}, {5, "Параметры расчета", 430, 589},
        {5, "Расчет", 475, 589}, {5, "Выход из программы", 430, 589},
        {5, "Введите передаточную функцию объекта", 60, 369},
        {5, "в виде W(S)= K", 60, 169},
        {5, "Степень полинома числителя m=", 65, 317},
        {5, "Степень полинома знаменателя n=", 65, 317},
        {5, "Полином числителя:", 65, 219}, {5, "Полином знаменателя:", 65, 219},
        {5, "b(0) =", 220, 279}, {5, "   -1.000", 290, 365},
        {5, "Коэффициент усиления К=", 65, 269}, {5, "Запаздывание t=", 65, 194},
        {5, "-0.500000", 205, 365}, {5, "В основное меню с сохранением", 85, 335},
        {6, "Выберите тип регулятора", 95, 369},
        {5, "ПИ-регулятор", 160, 269}, {5, "ПИД-регулятор", 155, 269},
        {5, "ПИ-Д-регулятор", 152, 269}, {5, "И-ПД-регулятор", 152, 269},
        {5, "Коэффициент ALFA =", 110, 269}, {5, "-1.000", 275, 349},
        {5, "Выход с сохранением", 135, 299},
        {5, "Выбран ", 130, 183},
        {5, "Выберите критерий качества", 105, 369},
        {5, "Показатель колебательности M", 100, 349},
        {5, "Показатель колебательности Me", 95, 349},
        {5, "Выбран показатель колебательности ", 70, 342},
        {5, "Me =  1.600", 165, 260},
        {5, "Введите параметры расчета", 115, 369},
        {5, "Начальная частота w", 60, 211}, {5, "Шаг по частоте _w   =", 60, 269},
        {5, "Количество точек по частоте =", 60, 299}, {5, "0.10000000", 270, 365},
        {4, "Показать таблицу", 30, 139}, {4, "Печать результатов", 186, 299},
        {4, "Печать исх.данных", 345, 459}, {4, "В основное меню", 515, 619},
        {4, "на заданный показатель колебательности", 187, 426},
        {4, "-12.345678", 244, 308}, {4, "0.100000", 162, 220},
    };
    for (const auto& c : cases) {
        settextstyle(CYRILLIC_FONT, HORIZ_DIR, c.size);
        EXPECT_LE(c.x + textwidth(cp(c.text)), c.limit + 1) << c.text;
    }
    // The menu boxes are 15 pixels high with the text one pixel below the
    // top; the table rows are 9 pixels apart.
    settextstyle(CYRILLIC_FONT, HORIZ_DIR, 5);
    EXPECT_LE(textheight("H"), 11);
    settextstyle(CYRILLIC_FONT, HORIZ_DIR, 4);
    EXPECT_LE(textheight("H"), 8);
    // Rules and headers line up with the separators written at fixed places.
    EXPECT_NEAR(145 + textwidth(std::string(57, '*')), 487, 6);
    EXPECT_NEAR(145 + textwidth(cp("*  частота  ")), 221, 6);
    EXPECT_NEAR(225 + textwidth("      K0      "), 309, 6);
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
