// Rendering of text cells and framebuffer into RGB pixels; PNG files.
#include "platform/screen/render.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/screen/fonts.h"

namespace looplab::screen::detail {

namespace {

uint32_t rgb32(Rgb c) { return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b; }

uint32_t palette(int color) { return rgb32(ega_rgb(color)); }

}  // namespace

void frame_size(const Display& d, int& width, int& height) {
    if (d.gfx.active) { width = d.gfx.width; height = d.gfx.height; }
    else { width = kColumns * 8; height = kRows * 16; }
}

void render_text(const TextState& t, const BitmapFont& font, bool blink_on, uint32_t* out, int pitch) {
    const int fh = font.height;
    for (int row = 0; row < kRows; ++row) {
        for (int col = 0; col < kColumns; ++col) {
            const Cell c = t.cells[size_t(row * kColumns + col)];
            const uint32_t bg = palette((c.attr >> 4) & 7);
            const bool hidden = (c.attr & 0x80) && !blink_on;
            const uint32_t fg = hidden ? bg : palette(c.attr & 15);
            const uint8_t* glyph = font.glyph(c.ch);
            for (int y = 0; y < 16; ++y) {
                const uint8_t bits = y < fh ? glyph[y] : 0;
                uint32_t* p = out + size_t(row * 16 + y) * size_t(pitch) + size_t(col * 8);
                for (int x = 0; x < 8; ++x) p[x] = (bits & (0x80 >> x)) ? fg : bg;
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
        const uint32_t fg = palette(c.attr & 15);
        for (int y = first; y <= last; ++y) {
            uint32_t* p = out + size_t(t.cy * 16 + y) * size_t(pitch) + size_t(t.cx * 8);
            for (int x = 0; x < 8; ++x) p[x] = fg;
        }
    }
}

void render_graphics(const GraphState& g, uint32_t* out, int pitch) {
    uint32_t pal[16];
    for (int i = 0; i < 16; ++i) pal[i] = palette(i);
    pal[0] = palette(g.bkcolor);
    for (int y = 0; y < g.height; ++y) {
        const uint8_t* src = g.fb.data() + size_t(y) * size_t(g.width);
        uint32_t* dst = out + size_t(y) * size_t(pitch);
        for (int x = 0; x < g.width; ++x) dst[x] = pal[src[x] & 15];
    }
}

bool render_frame(const Display& d, bool blink_on, Frame& frame, std::string* error) {
    frame_size(d, frame.width, frame.height);
    frame.pixels.assign(size_t(frame.width) * size_t(frame.height), 0);
    if (d.gfx.active) {
        render_graphics(d.gfx, frame.pixels.data(), frame.width);
        return true;
    }
    const BitmapFont* font = text_font(error);
    if (!font) return false;
    render_text(d.text, *font, blink_on, frame.pixels.data(), frame.width);
    return true;
}

void scale_frame(const Frame& f, int scale, uint32_t* out, int pitch) {
    if (scale == 1) {
        for (int y = 0; y < f.height; ++y)
            std::memcpy(out + size_t(y) * size_t(pitch), f.pixels.data() + size_t(y) * size_t(f.width),
                        size_t(f.width) * sizeof(uint32_t));
        return;
    }
    for (int y = 0; y < f.height; ++y) {
        const uint32_t* src = f.pixels.data() + size_t(y) * size_t(f.width);
        uint32_t* first = out + size_t(y * scale) * size_t(pitch);
        for (int x = 0; x < f.width; ++x)
            for (int k = 0; k < scale; ++k) first[x * scale + k] = src[x];
        for (int k = 1; k < scale; ++k)
            std::memcpy(first + size_t(k) * size_t(pitch), first, size_t(f.width * scale) * sizeof(uint32_t));
    }
}

bool write_png(const std::string& path, const Frame& f, std::string* error) {
    const std::string tmp = path + ".tmp";
    FILE* fp = std::fopen(tmp.c_str(), "wb");
    if (!fp) { *error = path + ": " + std::strerror(errno); return false; }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(fp);
        std::remove(tmp.c_str());
        *error = path + ": cannot write PNG";
        return false;
    }
    png_init_io(png, fp);
    png_set_IHDR(png, info, png_uint_32(f.width), png_uint_32(f.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(size_t(f.width) * 3);
    for (int y = 0; y < f.height; ++y) {
        for (int x = 0; x < f.width; ++x) {
            const uint32_t p = f.pixels[size_t(y) * size_t(f.width) + size_t(x)];
            row[size_t(x) * 3] = png_byte(p >> 16);
            row[size_t(x) * 3 + 1] = png_byte(p >> 8);
            row[size_t(x) * 3 + 2] = png_byte(p);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    if (std::fclose(fp) != 0) { std::remove(tmp.c_str()); *error = path + ": write failed"; return false; }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (ec) { std::remove(tmp.c_str()); *error = path + ": " + ec.message(); return false; }
    return true;
}

bool read_png(const std::string& path, Frame& f, std::string* error) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) {
        *error = path + ": " + img.message;
        return false;
    }
    img.format = PNG_FORMAT_RGB;
    std::vector<png_byte> buf(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, buf.data(), 0, nullptr)) {
        *error = path + ": " + img.message;
        png_image_free(&img);
        return false;
    }
    f.width = int(img.width);
    f.height = int(img.height);
    f.pixels.resize(size_t(f.width) * size_t(f.height));
    for (size_t i = 0; i < f.pixels.size(); ++i)
        f.pixels[i] = uint32_t(buf[i * 3]) << 16 | uint32_t(buf[i * 3 + 1]) << 8 | buf[i * 3 + 2];
    return true;
}

}  // namespace looplab::screen::detail
