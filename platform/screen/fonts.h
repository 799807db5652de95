// Fonts read at run time from Debian's font packages: PSF bitmap fonts
// (console-data), Hershey stroked fonts (hershey-fonts-data) and the X11
// misc-fixed faces that stand in for the stroked fonts at small sizes
// (xfonts-base, PCF read with FreeType).  LOOPLAB_FONTS names a folder that
// holds all of them instead.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos/status.h"

namespace looplab::screen::detail {

// Why a font could not be had: no file of its name (graphics start-up says
// "font not found"), a file there but not readable, or one that reads but is
// not a usable font.  The line is "<file>: <reason>" in English (a parser's
// line is the reason alone: it has no file).
enum class FontFailure { kNone, kMissing, kUnreadable, kMalformed };
using FontStatus = dos::Status<FontFailure>;
// What a reader hands back: the status and, when it is ok, the value.
template <class T>
struct FontResult : FontStatus {
    T value{};
    FontResult() = default;
    FontResult(T v) : value(std::move(v)) {}
    FontResult(FontStatus s) : FontStatus(std::move(s)) {}
};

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

// A bitmap face drawn for one pixel size: every glyph a cell of `advance` x
// `height` pixels, its baseline `ascent` rows below the cell's top (the top
// row of the highest letter, bracket or accent), capitals `cap` rows high.  Glyphs are indexed by CP866 code.  A glyph is drawn from
// its cell's column `left` on, `width` columns (the whole cell but for the
// point, which keeps only its ink and a blank column each side, so that it
// stands with the digits of its number).
struct PixelFace {
    int advance = 0, height = 0, ascent = 0, cap = 0;
    std::array<bool, 256> present{};
    std::array<uint8_t, 256> left{}, width{};
    std::vector<uint8_t> cells;  // 256 * height * advance, 1 where there is ink
    bool ink(unsigned char code, int row, int col) const {
        return cells[(size_t(code) * size_t(height) + size_t(row)) * size_t(advance) + size_t(col)] != 0;
    }
};
// The faces, smallest first.
enum class PixelSize { k6x9, k6x10, k6x13 };
inline constexpr int kPixelSizes = 3;

// Parsers, for the loaders and for tests fed malformed data.
FontResult<BitmapFont> parse_psf(const std::string& bytes);
// Glyphs of a .jhf file in file order (the 96 codes 32..127).
FontResult<std::vector<StrokeGlyph>> parse_jhf(const std::string& text);
// A fixed-width bitmap face (PCF, already unzipped) with a glyph for every
// printable ASCII code and every Cyrillic letter of CP866.
FontResult<PixelFace> parse_pixel_face(const std::string& bytes);

// The fonts, loaded once (a failure too is remembered); the value is
// nullptr when a file is missing or malformed.
FontResult<const BitmapFont*> text_font();     // 8x16, the text screen
FontResult<const BitmapFont*> bitmap_font();   // 8x8, the graphics default font
FontResult<const StrokeFont*> stroked_font();  // Latin + Cyrillic, fonts 1, 3, 4, 11
FontResult<const StrokeFont*> small_font();    // Latin + Cyrillic, font 2
FontResult<const PixelFace*> pixel_face(PixelSize size);
// Whether every font file the graphics draw from is there and readable (not
// whether it parses: each is parsed at its first use); the first that is
// not is kMissing (no such file) or kUnreadable.
FontStatus font_files_present();
// Forgets what was loaded (tests that point LOOPLAB_FONTS elsewhere).
void forget_fonts();

}  // namespace looplab::screen::detail
