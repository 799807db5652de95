// Rendering of text cells and framebuffer into RGB pixels; PNG files.
#include "platform/screen/render.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>

#include "platform/dos/dos.h"
#include "platform/screen/fonts.h"
#include "platform/screen/png_codec.h"

namespace looplab::screen::detail {

namespace {

uint32_t rgb32(Rgb c) { return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b; }

uint32_t palette(int color) { return rgb32(ega_rgb(color)); }

}  // namespace

void frame_size(const Display& d, int& width, int& height) {
    if (d.gfx.active) { width = d.gfx.width; height = d.gfx.height; }
    else { width = kColumns * 8; height = kRows * 16; }
}

namespace {

// The drawing of both pixel kinds: 0x00RRGGBB for the window (pal the RGB
// of each colour) and palette indices for the dumps (pal the identity).
template <class Pixel>
void draw_text(const TextState& t, const BitmapFont& font, bool blink_on, const Pixel (&pal)[16], Pixel* out,
               int pitch) {
    // Each glyph row byte as eight all-ones or all-zeros pixel masks.
    static const auto masks = [] {
        std::array<std::array<Pixel, 8>, 256> m{};
        for (int b = 0; b < 256; ++b)
            for (int x = 0; x < 8; ++x) m[size_t(b)][size_t(x)] = (b >> (7 - x)) & 1 ? Pixel(~Pixel(0)) : Pixel(0);
        return m;
    }();
    const int fh = std::min(font.height, 16);
    Pixel bg[kColumns], diff[kColumns];
    const uint8_t* glyph[kColumns];
    for (int row = 0; row < kRows; ++row) {
        for (int col = 0; col < kColumns; ++col) {
            const Cell c = t.cells[size_t(row * kColumns + col)];
            bg[col] = pal[(c.attr >> 4) & 7];
            const bool hidden = (c.attr & 0x80) && !blink_on;
            diff[col] = Pixel((hidden ? bg[col] : pal[c.attr & 15]) ^ bg[col]);
            glyph[col] = font.glyph(c.ch);
        }
        // Scan line by scan line, so the pixels are written in memory order.
        for (int y = 0; y < 16; ++y) {
            Pixel* p = out + size_t(row * 16 + y) * size_t(pitch);
            for (int col = 0; col < kColumns; ++col, p += 8) {
                const auto& m = masks[y < fh ? glyph[col][y] : 0];
                for (int x = 0; x < 8; ++x) p[x] = Pixel(bg[col] ^ (diff[col] & m[size_t(x)]));
            }
        }
    }
    // The cursor: BIOS scan lines of an 8-line cell, each drawn two rows high.
    const bool visible = (t.cursor_start & 0x20) == 0;
    if (visible && blink_on) {
        int first = t.cursor_start & 0x1F, last = t.cursor_end & 0x1F;
        if (last <= 7) { first *= 2; last = last * 2 + 1; }
        last = std::min(last, 15);
        const Cell c = t.cells[size_t(t.cy * kColumns + t.cx)];
        const Pixel fg = pal[c.attr & 15];
        for (int y = first; y <= last; ++y) {
            Pixel* p = out + size_t(t.cy * 16 + y) * size_t(pitch) + size_t(t.cx * 8);
            for (int x = 0; x < 8; ++x) p[x] = fg;
        }
    }
}

template <class Pixel>
void draw_graphics(const GraphState& g, const Pixel (&pal)[16], Pixel* out, int pitch) {
    for (int y = 0; y < g.height; ++y) {
        const uint8_t* src = g.fb.data() + size_t(y) * size_t(g.width);
        Pixel* dst = out + size_t(y) * size_t(pitch);
        for (int x = 0; x < g.width; ++x) dst[x] = pal[src[x] & 15];
    }
}

void ega_palette(uint32_t (&pal)[16]) {
    for (int i = 0; i < 16; ++i) pal[i] = palette(i);
}

}  // namespace

void render_text(const TextState& t, const BitmapFont& font, bool blink_on, uint32_t* out, int pitch) {
    uint32_t pal[16];
    ega_palette(pal);
    draw_text(t, font, blink_on, pal, out, pitch);
}

void render_graphics(const GraphState& g, uint32_t* out, int pitch) {
    uint32_t pal[16];
    ega_palette(pal);
    pal[0] = palette(g.bkcolor);
    draw_graphics(g, pal, out, pitch);
}

PictureStatus render_frame(const Display& d, bool blink_on, Frame& frame) {
    frame_size(d, frame.width, frame.height);
    frame.pixels.resize(size_t(frame.width) * size_t(frame.height));
    if (d.gfx.active) {
        render_graphics(d.gfx, frame.pixels.data(), frame.width);
        return {};
    }
    const auto font_read = text_font();
    if (!font_read.ok()) return {PictureFailure::kNoFont, font_read.line};
    const BitmapFont* font = font_read.value;
    render_text(d.text, *font, blink_on, frame.pixels.data(), frame.width);
    return {};
}

void frame_palette(const Display& d, uint32_t (&pal)[16]) {
    ega_palette(pal);
    if (d.gfx.active) pal[0] = palette(d.gfx.bkcolor);
}

PictureStatus render_indexed(const Display& d, bool blink_on, IndexedFrame& frame) {
    frame_size(d, frame.width, frame.height);
    frame.pixels.resize(size_t(frame.width) * size_t(frame.height));
    frame_palette(d, frame.palette);
    if (d.gfx.active) {
        // The framebuffer holds the colour numbers already.
        std::transform(d.gfx.fb.begin(), d.gfx.fb.begin() + std::ptrdiff_t(frame.pixels.size()), frame.pixels.begin(),
                       [](uint8_t c) { return uint8_t(c & 15); });
        return {};
    }
    const auto font_read = text_font();
    if (!font_read.ok()) return {PictureFailure::kNoFont, font_read.line};
    const BitmapFont* font = font_read.value;
    uint8_t identity[16];
    for (int i = 0; i < 16; ++i) identity[i] = uint8_t(i);
    draw_text(d.text, *font, blink_on, identity, frame.pixels.data(), frame.width);
    return {};
}

void scale_frame(const Frame& f, int scale, uint32_t* out, int pitch) {
    for (int y = 0; y < f.height; ++y) {
        const uint32_t* src = f.pixels.data() + size_t(y) * size_t(f.width);
        uint32_t* first = out + size_t(y * scale) * size_t(pitch);
        if (scale == 1) {
            std::memcpy(first, src, size_t(f.width) * sizeof(uint32_t));
            continue;
        }
        if (scale == 2) {
            for (int x = 0; x < f.width; ++x) first[2 * x] = first[2 * x + 1] = src[x];
        } else {
            for (int x = 0; x < f.width; ++x)
                for (int k = 0; k < scale; ++k) first[x * scale + k] = src[x];
        }
        for (int k = 1; k < scale; ++k)
            std::memcpy(first + size_t(k) * size_t(pitch), first, size_t(f.width * scale) * sizeof(uint32_t));
    }
}

namespace {

// Palette indices of colours, the two last ones at hand: a text cell or a
// line alternates between two colours, so most lookups stop at the first.
class PaletteLookup {
public:
    explicit PaletteLookup(std::vector<uint32_t>& colours) : colours_(colours) { colours_.clear(); }
    // The index of p, the colour added when new; -1 for a 17th colour.
    int operator()(uint32_t p) {
        if (i0_ >= 0 && p == c0_) return i0_;
        if (i1_ >= 0 && p == c1_) {
            std::swap(c0_, c1_);
            std::swap(i0_, i1_);
            return i0_;
        }
        auto it = std::find(colours_.begin(), colours_.end(), p);
        if (it == colours_.end()) {
            if (colours_.size() == kPaletteMax) return -1;
            it = colours_.insert(it, p);
        }
        c1_ = c0_;
        i1_ = i0_;
        c0_ = p;
        i0_ = int(it - colours_.begin());
        return i0_;
    }

private:
    std::vector<uint32_t>& colours_;
    uint32_t c0_ = 0, c1_ = 0;
    int i0_ = -1, i1_ = -1;
};

// The frame as 4-bit palette indices, two pixels a byte, when it has at most
// 16 colours (every picture of the display); false otherwise.
bool to_indexed(const Frame& f, std::vector<uint32_t>& colours, std::vector<uint8_t>& packed) {
    const std::size_t stride = (std::size_t(f.width) + 1) / 2;
    packed.resize(stride * std::size_t(f.height));
    PaletteLookup index(colours);
    for (int y = 0; y < f.height; ++y) {
        const uint32_t* src = f.pixels.data() + std::size_t(y) * std::size_t(f.width);
        uint8_t* dst = packed.data() + std::size_t(y) * stride;
        int x = 0;
        for (; x + 1 < f.width; x += 2) {
            const int a = index(src[x]), b = index(src[x + 1]);
            if (a < 0 || b < 0) return false;
            *dst++ = uint8_t(a << 4 | b);
        }
        if (x < f.width) {
            const int a = index(src[x]);
            if (a < 0) return false;
            *dst = uint8_t(a << 4);
        }
    }
    return true;
}

// Two colour numbers a byte, the left pixel in the high nibble.
void pack_nibbles(const uint8_t* src, int width, uint8_t* dst) {
    int x = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // Eight pixels at a time: pair the bytes in each 16-bit lane, then
        // close up the lanes.
        for (; x + 8 <= width; x += 8, dst += 4) {
            uint64_t v;
            std::memcpy(&v, src + x, 8);
            v &= 0x0F0F0F0F0F0F0F0FULL;
            v = ((v & 0x00FF00FF00FF00FFULL) << 4 | (v >> 8)) & 0x00FF00FF00FF00FFULL;
            v = (v | v >> 8) & 0x0000FFFF0000FFFFULL;
            v = (v | v >> 16) & 0x00000000FFFFFFFFULL;
            const uint32_t four = uint32_t(v);
            std::memcpy(dst, &four, 4);
        }
    }
    for (; x + 1 < width; x += 2) *dst++ = uint8_t((src[x] & 15) << 4 | (src[x + 1] & 15));
    if (x < width) *dst = uint8_t((src[x] & 15) << 4);
}

// Puts the bytes in place whole, through the platform's atomic replace
// (unsynced: a picture only has to be whole when it is read).
PictureStatus store_png(const std::string& path, bool encoded, const std::string& bytes) {
    if (!encoded) return {PictureFailure::kNotWritten, path + ": cannot write PNG"};
    if (!looplab::dos::write_file_atomic(path, bytes, false)) return {PictureFailure::kNotWritten, path + ": write failed"};
    return {};
}

}  // namespace

bool encode_png(const Frame& f, std::string& bytes) {
    // A picture of the display has 16 colours at most and goes out as a
    // palette image; anything else (a window's screenshot) as RGB.
    std::vector<uint32_t> colours;
    std::vector<uint8_t> packed;
    if (to_indexed(f, colours, packed)) {
        const std::size_t stride = (std::size_t(f.width) + 1) / 2;
        return encode_png_rows(f.width, f.height, colours.data(), int(colours.size()),
                           [&](int y) { return packed.data() + std::size_t(y) * stride; }, bytes);
    }
    std::vector<uint8_t> rgb(size_t(f.width) * 3);
    return encode_png_rows(f.width, f.height, nullptr, 0, [&](int y) {
        for (int x = 0; x < f.width; ++x) {
            const uint32_t p = f.pixels[size_t(y) * size_t(f.width) + size_t(x)];
            rgb[size_t(x) * 3] = uint8_t(p >> 16);
            rgb[size_t(x) * 3 + 1] = uint8_t(p >> 8);
            rgb[size_t(x) * 3 + 2] = uint8_t(p);
        }
        return rgb.data();
    }, bytes);
}

PictureStatus write_png(const std::string& path, const Frame& f) {
    std::string bytes;
    const bool encoded = encode_png(f, bytes);
    return store_png(path, encoded, bytes);
}

PictureStatus write_png(const std::string& path, const IndexedFrame& f) {
    const std::size_t stride = (std::size_t(f.width) + 1) / 2;
    std::vector<uint8_t> row(stride);
    std::string bytes;
    const bool encoded = encode_png_rows(f.width, f.height, f.palette, kPaletteMax, [&](int y) {
        pack_nibbles(f.pixels.data() + std::size_t(y) * std::size_t(f.width), f.width, row.data());
        return row.data();
    }, bytes);
    return store_png(path, encoded, bytes);
}

}  // namespace looplab::screen::detail
