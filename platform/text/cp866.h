// CP866, the code page every program text lives in, and its Unicode mapping.
//
// Inside the programs text is one CP866 byte a character, so field widths and
// column positions count characters the way the formats do.  Source code keeps
// readable UTF-8 literals; the "_cp" literal turns them into CP866 at compile
// time (a character CP866 lacks is a compile error).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace looplab::text {

// Unicode of the CP866 codes 0x80..0xFF.
inline constexpr std::array<char16_t, 128> kHighHalf = {
    // 0x80: А..Я
    u'А', u'Б', u'В', u'Г', u'Д', u'Е', u'Ж', u'З', u'И', u'Й', u'К', u'Л', u'М', u'Н', u'О', u'П',
    u'Р', u'С', u'Т', u'У', u'Ф', u'Х', u'Ц', u'Ч', u'Ш', u'Щ', u'Ъ', u'Ы', u'Ь', u'Э', u'Ю', u'Я',
    // 0xA0: а..п
    u'а', u'б', u'в', u'г', u'д', u'е', u'ж', u'з', u'и', u'й', u'к', u'л', u'м', u'н', u'о', u'п',
    // 0xB0: shades and box drawing
    u'░', u'▒', u'▓', u'│', u'┤', u'╡', u'╢', u'╖', u'╕', u'╣', u'║', u'╗', u'╝', u'╜', u'╛', u'┐',
    u'└', u'┴', u'┬', u'├', u'─', u'┼', u'╞', u'╟', u'╚', u'╔', u'╩', u'╦', u'╠', u'═', u'╬', u'╧',
    u'╨', u'╤', u'╥', u'╙', u'╘', u'╒', u'╓', u'╫', u'╪', u'┘', u'┌', u'█', u'▄', u'▌', u'▐', u'▀',
    // 0xE0: р..я
    u'р', u'с', u'т', u'у', u'ф', u'х', u'ц', u'ч', u'ш', u'щ', u'ъ', u'ы', u'ь', u'э', u'ю', u'я',
    // 0xF0
    u'Ё', u'ё', u'Є', u'є', u'Ї', u'ї', u'Ў', u'ў', u'°', u'∙', u'·', u'√', u'№', u'¤', u'■', u'\u00A0',
};

// What the display shows for the control codes 0x00..0x1F (and 0x7F), used
// where a screen cell is turned into text (dumps).
inline constexpr std::array<char16_t, 32> kControlGlyphs = {
    u' ', u'☺', u'☻', u'♥', u'♦', u'♣', u'♠', u'•', u'◘', u'○', u'◙', u'♂', u'♀', u'♪', u'♫', u'☼',
    u'►', u'◄', u'↕', u'‼', u'¶', u'§', u'▬', u'↨', u'↑', u'↓', u'→', u'←', u'∟', u'↔', u'▲', u'▼',
};

// Unicode of a CP866 code; codes below 0x80 are ASCII (control codes kept).
constexpr char32_t to_unicode(unsigned char code) {
    return code < 0x80 ? char32_t(code) : char32_t(kHighHalf[code - 0x80]);
}

// CP866 code of a Unicode character, or -1 when CP866 has none.
constexpr int from_unicode(char32_t cp) {
    if (cp < 0x80) return int(cp);
    if (cp >= U'А' && cp <= U'п') return 0x80 + int(cp - U'А');
    if (cp >= U'р' && cp <= U'я') return 0xE0 + int(cp - U'р');
    for (int i = 0; i < 128; ++i)
        if (char32_t(kHighHalf[i]) == cp) return 0x80 + i;
    return -1;
}

// Decodes one UTF-8 sequence at s[i]; advances i.  Malformed bytes decode as
// U+FFFD one byte at a time, so hostile input can never overrun.
constexpr char32_t decode_utf8(std::string_view s, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    auto cont = [&](std::size_t k) -> int {
        if (i + k >= s.size()) return -1;
        const auto b = static_cast<unsigned char>(s[i + k]);
        return (b & 0xC0) == 0x80 ? int(b & 0x3F) : -1;
    };
    if (b0 < 0x80) { ++i; return b0; }
    if ((b0 & 0xE0) == 0xC0) {
        const int c1 = cont(1);
        if (c1 >= 0 && b0 >= 0xC2) { i += 2; return char32_t(((b0 & 0x1F) << 6) | c1); }
    } else if ((b0 & 0xF0) == 0xE0) {
        const int c1 = cont(1), c2 = c1 >= 0 ? cont(2) : -1;
        if (c2 >= 0) {
            const char32_t cp = char32_t(((b0 & 0x0F) << 12) | (c1 << 6) | c2);
            if (cp >= 0x800) { i += 3; return cp; }
        }
    } else if ((b0 & 0xF8) == 0xF0) {
        const int c1 = cont(1), c2 = c1 >= 0 ? cont(2) : -1, c3 = c2 >= 0 ? cont(3) : -1;
        if (c3 >= 0) {
            const char32_t cp = char32_t(((b0 & 0x07) << 18) | (c1 << 12) | (c2 << 6) | c3);
            if (cp >= 0x10000 && cp <= 0x10FFFF) { i += 4; return cp; }
        }
    }
    ++i;
    return U'\uFFFD';
}

// Appends the UTF-8 form of one code point.
void append_utf8(std::string& out, char32_t cp);

// UTF-8 text -> CP866 bytes; characters CP866 lacks become '?'.
std::string to_cp866(std::string_view utf8);
// CP866 bytes -> UTF-8 text (control codes kept as they are).
std::string to_utf8(std::string_view cp866);
// CP866 bytes -> UTF-8 of what the screen shows (control codes as glyphs).
std::string glyphs_to_utf8(std::string_view cp866);

namespace detail {
template <std::size_t N>
struct Utf8Literal {
    char bytes[N]{};
    constexpr Utf8Literal(const char (&s)[N]) {
        for (std::size_t i = 0; i < N; ++i) bytes[i] = s[i];
    }
    constexpr std::string_view view() const { return {bytes, N - 1}; }
};

template <Utf8Literal S>
struct Cp866Literal {
    // One CP866 byte for each character of the UTF-8 text.
    static constexpr std::size_t size = [] {
        std::size_t n = 0;
        const std::string_view s = S.view();
        for (std::size_t i = 0; i < s.size(); ++n) decode_utf8(s, i);
        return n;
    }();
    static constexpr std::array<char, size + 1> make() {
        std::array<char, size + 1> out{};
        std::string_view s = S.view();
        std::size_t k = 0;
        for (std::size_t i = 0; i < s.size();) {
            const int code = from_unicode(decode_utf8(s, i));
            if (code < 0) throw "character has no CP866 code";  // compile-time error
            out[k++] = static_cast<char>(code);
        }
        return out;
    }
    static constexpr std::array<char, size + 1> value = make();
};
}  // namespace detail

namespace literals {
// "Расчет"_cp is a std::string_view of CP866 bytes with static storage
// (NUL-terminated, so .data() may go where a C string is wanted).
template <detail::Utf8Literal S>
constexpr std::string_view operator""_cp() {
    return {detail::Cp866Literal<S>::value.data(), detail::Cp866Literal<S>::size};
}
}  // namespace literals

}  // namespace looplab::text
