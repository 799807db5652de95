// Fonts read at run time from Debian's font packages: PSF bitmap fonts
// (console-data) and Hershey stroked fonts (hershey-fonts-data).
// LOOPLAB_FONTS names a folder that holds all of them instead.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace looplab::screen::detail {

// 256 glyphs of 8 pixels width; one byte a row, the leftmost pixel in bit 7.
struct BitmapFont {
    int height = 0;
    std::vector<uint8_t> rows;  // 256 * height
    const uint8_t* glyph(unsigned char code) const { return rows.data() + code * height; }
};

// A stroked glyph in font units: x relative to the glyph's centre, y down,
// capitals from kCapTop to kBaseline.
struct StrokeGlyph {
    bool present = false;
    int left = 0, right = 0;                             // advance = right - left
    std::vector<std::vector<std::array<int8_t, 2>>> strokes;
    // The same without the strokes that only thicken another one (parallel
    // copies a unit away): at small sizes those merge into blobs.
    std::vector<std::vector<std::array<int8_t, 2>>> thin;
    // Thin, and without serifs: for text a few pixels high.
    std::vector<std::vector<std::array<int8_t, 2>>> tiny;
};
struct StrokeFont {
    static constexpr int kCapTop = -12;
    static constexpr int kBaseline = 9;
    std::array<StrokeGlyph, 256> glyphs;
};

// Parsers, for the loaders and for tests fed malformed data.
std::optional<BitmapFont> parse_psf(const std::string& bytes, std::string* error);
// Glyphs of a .jhf file in file order (the 96 codes 32..127).
std::optional<std::vector<StrokeGlyph>> parse_jhf(const std::string& text, std::string* error);

// The fonts, loaded once; nullptr with *error = "<file>: <reason>" when a
// file is missing or malformed.
const BitmapFont* text_font(std::string* error);     // 8x16, the text screen
const BitmapFont* bitmap_font(std::string* error);   // 8x8, the graphics default font
const StrokeFont* stroked_font(std::string* error);  // Latin + Cyrillic, fonts 1, 3, 4, 11
const StrokeFont* small_font(std::string* error);    // Latin + Cyrillic, font 2
// Forgets what was loaded (tests that point LOOPLAB_FONTS elsewhere).
void forget_fonts();

}  // namespace looplab::screen::detail
