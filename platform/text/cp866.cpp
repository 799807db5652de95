/*
 * Converts whole strings between UTF-8 and CP866 by walking the input one character at a time
 * through the header's mapping functions, with append_utf8 building the output for both
 * conversions to UTF-8.
 */
#include "platform/text/cp866.h"

namespace looplab::text {

// The lead byte tells the length and each later byte carries six bits: U+0416 becomes D0 96.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

std::string to_cp866(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        // decode_utf8 moves i by at least one byte, so the loop ends; malformed bytes come back as
        // U+FFFD, which CP866 lacks, and turn into '?'.
        const int code = from_unicode(decode_utf8(utf8, i));
        out += code < 0 ? '?' : static_cast<char>(code);
    }
    return out;
}

std::string to_utf8(std::string_view cp866) {
    std::string out;
    out.reserve(cp866.size() * 2);
    for (char c : cp866) append_utf8(out, to_unicode(static_cast<unsigned char>(c)));
    return out;
}

std::string glyphs_to_utf8(std::string_view cp866) {
    std::string out;
    out.reserve(cp866.size() * 2);
    for (char c : cp866) {
        // What the screen shows for a code: the control codes as their glyphs.
        const auto code = static_cast<unsigned char>(c);
        // 0x7F has its own case because the glyph table stops at 0x1F.
        append_utf8(out, code < 0x20 ? char32_t(kControlGlyphs[code]) : code == 0x7F ? U'⌂' : to_unicode(code));
    }
    return out;
}

}  // namespace looplab::text
