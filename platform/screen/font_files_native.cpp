// The native font files: gzipped or plain (zlib reads plain files as they
// are), and the pixel faces drawn from bitmap fonts by FreeType.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/screen/font_files.h"
#include "platform/screen/fonts.h"
#include "platform/text/cp866.h"

namespace looplab::screen::detail {

namespace {

// The characters every face must draw: the programs' texts are Russian and
// Latin words, numbers and formulas.
bool required(char32_t u) {
    return (u >= 0x21 && u <= 0x7E) || (u >= U'А' && u <= U'я') || u == U'Ё' || u == U'ё';
}

std::string hex(char32_t u) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", unsigned(u));
    return buf;
}

}  // namespace

FontResult<std::string> read_font_file(const std::string& path) {
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f) return FontStatus{errno == ENOENT ? FontFailure::kMissing : FontFailure::kUnreadable,
                              path + ": " + std::strerror(errno)};
    std::string out;
    char buf[16384];
    for (;;) {
        const int n = gzread(f, buf, sizeof buf);
        if (n < 0) {
            gzclose(f);
            return FontStatus{FontFailure::kUnreadable, path + ": unreadable or corrupt"};
        }
        if (n == 0) break;
        out.append(buf, size_t(n));
        if (out.size() > (8u << 20)) {
            gzclose(f);
            return FontStatus{FontFailure::kMalformed, path + ": too large for a font"};
        }
    }
    gzclose(f);
    return FontResult<std::string>(std::move(out));
}

FontResult<PixelFace> parse_pixel_face(const std::string& bytes) {
    constexpr auto kBad = FontFailure::kMalformed;
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) {
        return FontStatus{kBad, "FreeType could not start"};
    }
    struct Done {
        FT_Library lib;
        FT_Face face = nullptr;
        ~Done() { if (face) FT_Done_Face(face); FT_Done_FreeType(lib); }
    } done{lib};
    if (bytes.empty() ||
        FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(bytes.data()), FT_Long(bytes.size()), 0,
                           &done.face) != 0) {
        return FontStatus{kBad, "not a font FreeType can read"};
    }
    FT_Face face = done.face;
    if (!FT_HAS_FIXED_SIZES(face) || FT_Select_Size(face, 0) != 0) {
        return FontStatus{kBad, "not a bitmap face"};
    }
    PixelFace f;
    f.ascent = int(face->size->metrics.ascender >> 6);
    f.height = f.ascent - int(face->size->metrics.descender >> 6);
    if (f.ascent < 4 || f.height > 32 || f.ascent > f.height) {
        return FontStatus{kBad, "unusable cell height"};
    }
    // Rendered one glyph at a time into its cell; every advance must agree,
    // since the programs line up columns by counting characters.
    std::vector<std::vector<uint8_t>> cells(256);
    for (int code = 0x20; code < 256; ++code) {
        if (code == 0x7F) continue;
        const char32_t u = text::to_unicode(uint8_t(code));
        const FT_UInt index = FT_Get_Char_Index(face, FT_ULong(u));
        if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) {
            if (required(u)) {
                return FontStatus{kBad, "no glyph for " + hex(u)};
            }
            continue;
        }
        const FT_GlyphSlot g = face->glyph;
        const int advance = int(g->advance.x >> 6);
        if (f.advance == 0) f.advance = advance;
        if (advance != f.advance || advance < 3 || advance > 16) {
            return FontStatus{kBad, "not a fixed-width face (" + hex(u) + ")"};
        }
        auto& cell = cells[size_t(code)];
        cell.assign(size_t(f.height) * size_t(f.advance), 0);
        const FT_Bitmap& b = g->bitmap;
        for (unsigned r = 0; r < b.rows; ++r)
            for (unsigned c = 0; c < b.width; ++c) {
                const int row = f.ascent - g->bitmap_top + int(r), col = g->bitmap_left + int(c);
                if (row < 0 || row >= f.height || col < 0 || col >= f.advance) continue;
                const uint8_t* line = b.buffer + long(r) * b.pitch;
                const bool on = b.pixel_mode == FT_PIXEL_MODE_MONO ? (line[c / 8] >> (7 - c % 8)) & 1
                                                                   : line[c] >= 128;
                cell[size_t(row) * size_t(f.advance) + size_t(col)] = on;
            }
        f.present[size_t(code)] = true;
        f.width[size_t(code)] = uint8_t(f.advance);
    }
    // Rows above the highest letter, bracket or accent are leading, not
    // text: the text box starts at the first row of ink, as the boxes the
    // programs draw around their texts expect.
    int top = f.ascent;
    for (int code = 0x20; code < 256; ++code)
        if (f.present[size_t(code)] && required(text::to_unicode(uint8_t(code))))
            for (int i = 0; i < int(cells[size_t(code)].size()); ++i)
                if (cells[size_t(code)][size_t(i)]) { top = std::min(top, i / f.advance); break; }
    f.height -= top;
    f.ascent -= top;
    const size_t cell = size_t(f.height) * size_t(f.advance);
    f.cells.assign(256 * cell, 0);
    for (size_t code = 0; code < 256; ++code)
        if (f.present[code])
            std::copy(cells[code].begin() + long(size_t(top) * size_t(f.advance)), cells[code].end(),
                      f.cells.begin() + long(code * cell));
    // Capitals from the top of the H's ink to the baseline.
    for (int row = 0; row < f.ascent && f.cap == 0; ++row)
        for (int col = 0; col < f.advance; ++col)
            if (f.ink('H', row, col)) { f.cap = f.ascent - row; break; }
    if (f.cap < 3) {
        return FontStatus{kBad, "capitals too low to read"};
    }
    // Some faces draw the point as a small cross (the 6x10 and 6x13 faces'
    // five pixels), which between digits reads as a plus: "-0.6" as "-0+6",
    // and a square of four pixels (6x9) comes near it at these sizes.  A
    // point of more than two pixels becomes a dot on the baseline: the middle
    // column of the face's own mark, or its middle two.
    int first = f.advance, last = -1, inked = 0;
    for (int row = 0; row < f.height; ++row)
        for (int col = 0; col < f.advance; ++col)
            if (f.ink('.', row, col)) {
                first = std::min(first, col), last = std::max(last, col);
                ++inked;
            }
    // The dot keeps the place of the mark it replaces, so no text moves.
    if (inked > 2) {
        uint8_t* point = f.cells.data() + size_t('.') * cell;
        std::fill(point, point + cell, uint8_t(0));
        const int middle = (first + last) / 2;
        for (int col = middle; col <= ((last - first) % 2 == 1 ? middle + 1 : middle); ++col)
            point[size_t(f.ascent - 1) * size_t(f.advance) + size_t(col)] = 1;
    }
    // The point as wide as a digit would stand apart from both neighbours
    // ("0. 25"), and a long value would not fit its column.
    if (last >= 0 && first >= 1 && last + 1 < f.advance) {
        f.left['.'] = uint8_t(first - 1);
        f.width['.'] = uint8_t(last - first + 3);
    }
    return FontResult<PixelFace>(std::move(f));
}

}  // namespace looplab::screen::detail
