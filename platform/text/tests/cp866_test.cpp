/*
 * Checks the CP866 mapping, its UTF-8 conversions and the _cp literal. Round trips over the 256
 * codes show that to_unicode and from_unicode agree with each other, but both draw on one table,
 * so fixed pairs and iconv bring in answers from outside it. The tests share no state and need no
 * order.
 */
#include "platform/text/cp866.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <cstddef>
#include <cstdint>
#include <set>

using namespace looplab::text;
using namespace looplab::text::literals;

TEST(Cp866, EveryCodeRoundTripsAndIsDistinct) {
    std::set<char32_t> seen;
    // An int counter, since an unsigned char would wrap after 255 and never end the loop.
    for (int code = 0; code < 256; ++code) {
        const char32_t u = to_unicode(static_cast<unsigned char>(code));
        EXPECT_TRUE(seen.insert(u).second) << "code " << code << " maps to a taken character";
        EXPECT_EQ(from_unicode(u), code) << "code " << code;
    }
}

TEST(Cp866, KnownCodes) {
    struct Case { int code; char32_t unicode; };
    // The letters sit at the edges of from_unicode's two runs: п is 0x2F past А and gives 0xAF,
    // while р starts again at 0xE0.
    const Case cases[] = {
        {0x80, U'А'}, {0x9F, U'Я'}, {0xA0, U'а'}, {0xAF, U'п'}, {0xE0, U'р'}, {0xEF, U'я'},
        {0xF0, U'Ё'}, {0xF1, U'ё'}, {0xB0, U'░'}, {0xB1, U'▒'}, {0xB2, U'▓'}, {0xB3, U'│'},
        {0xC4, U'─'}, {0xC9, U'╔'}, {0xCD, U'═'}, {0xBB, U'╗'}, {0xC8, U'╚'}, {0xBC, U'╝'},
        {0xDA, U'┌'}, {0xD9, U'┘'}, {0xDB, U'█'}, {0xFB, U'√'}, {0xFC, U'№'}, {0xF8, U'°'},
        {0xFF, U'\u00A0'},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(to_unicode(static_cast<unsigned char>(c.code)), c.unicode) << c.code;
        EXPECT_EQ(from_unicode(c.unicode), c.code) << c.code;
    }
    EXPECT_EQ(from_unicode(U'€'), -1);
}

TEST(Cp866, LiteralIsCompileTimeCp866) {
    constexpr std::string_view s = "Расчет √ ╔═╗"_cp;
    // Twelve characters from 26 UTF-8 bytes; √ is the eighth, hence s[7] below.
    static_assert(s.size() == 12);
    static_assert(static_cast<unsigned char>(s[0]) == 0x90);  // Р
    EXPECT_EQ(static_cast<unsigned char>(s[7]), 0xFB);
    // One past the view, yet inside the array of size + 1 bytes.
    EXPECT_EQ(s.data()[s.size()], '\0');
    EXPECT_EQ(to_utf8(s), "Расчет √ ╔═╗");
    EXPECT_EQ(to_cp866("Расчет √ ╔═╗"), std::string(s));
}

TEST(Cp866, ConversionOfHostileUtf8NeverOverruns) {
    // Truncated and stray continuation bytes, an overlong form, a character CP866 lacks.
    const std::string bad = std::string("a\xD0", 2) + "\x80\x80" + "\xC0\xAF" + "€" + "\xF0\x9F";
    // D0 pairs with the first 80 as U+0400, which CP866 lacks; the other bad bytes decode singly.
    const std::string cp = to_cp866(bad);
    EXPECT_EQ(cp[0], 'a');
    for (std::size_t i = 1; i < cp.size(); ++i) EXPECT_EQ(cp[i], '?');
    EXPECT_EQ(glyphs_to_utf8(std::string("\x01\x1F", 2)), "☺▼");
}

// The whole table against an independent one, the C library's iconv, at
// test time: a swapped pair anywhere (two box-drawing characters) shows.
TEST(Cp866, EveryCodeIsTheSystemIconvsCharacter) {
    iconv_t cd = iconv_open("UTF-32LE", "CP866");
    ASSERT_NE(cd, iconv_t(-1)) << "the system's iconv has no CP866";
    for (int code = 0; code < 256; ++code) {
        char in[1] = {char(code)};
        unsigned char out[4] = {};
        // iconv advances these pointers and lowers both counts, so each code sets them afresh.
        char* from = in;
        char* to = reinterpret_cast<char*>(out);
        std::size_t left = 1, room = sizeof out;
        ASSERT_NE(iconv(cd, &from, &left, &to, &room), std::size_t(-1)) << "code " << code;
        ASSERT_EQ(room, 0u) << "code " << code;
        // Joined by hand from the lowest byte up, so the host's byte order does not matter.
        const char32_t want = char32_t(out[0]) | char32_t(out[1]) << 8 | char32_t(out[2]) << 16 | char32_t(out[3]) << 24;
        EXPECT_EQ(uint32_t(to_unicode(static_cast<unsigned char>(code))), uint32_t(want)) << "code " << code;
        EXPECT_EQ(from_unicode(want), code) << "code " << code;
    }
    iconv_close(cd);
}
