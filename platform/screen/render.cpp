// Rendering of text cells and framebuffer into RGB pixels; PNG files.
#include "platform/screen/render.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/dos/dos.h"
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
    // Each glyph row byte as eight all-ones or all-zeros pixel masks.
    static const auto masks = [] {
        std::array<std::array<uint32_t, 8>, 256> m{};
        for (int b = 0; b < 256; ++b)
            for (int x = 0; x < 8; ++x) m[size_t(b)][size_t(x)] = (b >> (7 - x)) & 1 ? ~0u : 0u;
        return m;
    }();
    const int fh = std::min(font.height, 16);
    uint32_t pal[16];
    for (int i = 0; i < 16; ++i) pal[i] = palette(i);
    uint32_t bg[kColumns], diff[kColumns];
    const uint8_t* glyph[kColumns];
    for (int row = 0; row < kRows; ++row) {
        for (int col = 0; col < kColumns; ++col) {
            const Cell c = t.cells[size_t(row * kColumns + col)];
            bg[col] = pal[(c.attr >> 4) & 7];
            const bool hidden = (c.attr & 0x80) && !blink_on;
            diff[col] = (hidden ? bg[col] : pal[c.attr & 15]) ^ bg[col];
            glyph[col] = font.glyph(c.ch);
        }
        // Scan line by scan line, so the pixels are written in memory order.
        for (int y = 0; y < 16; ++y) {
            uint32_t* p = out + size_t(row * 16 + y) * size_t(pitch);
            for (int col = 0; col < kColumns; ++col, p += 8) {
                const auto& m = masks[y < fh ? glyph[col][y] : 0];
                for (int x = 0; x < 8; ++x) p[x] = bg[col] ^ (diff[col] & m[size_t(x)]);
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
    frame.pixels.resize(size_t(frame.width) * size_t(frame.height));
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

void append_to_string(png_structp png, png_bytep data, png_size_t n) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), n);
}

void no_flush(png_structp) {}

}  // namespace

bool write_png(const std::string& path, const Frame& f, std::string* error) {
    // Encoded in memory, then put in place whole by the platform's atomic
    // replace (unsynced: a picture only has to be whole when it is read).
    std::string bytes;
    if (!encode_png(f, bytes)) {
        *error = path + ": cannot write PNG";
        return false;
    }
    if (!looplab::dos::write_file_atomic(path, bytes, false)) {
        *error = path + ": write failed";
        return false;
    }
    return true;
}

bool encode_png(const Frame& f, std::string& bytes) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &bytes, append_to_string, no_flush);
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

// ---- pictures the programs save ------------------------------------------------

namespace looplab::screen {

PictureSave save_picture(const std::string& path, std::string* error) {
    using namespace detail;
    Frame frame;
    std::string why, bytes;
    if (!render_frame(display(), true, frame, &why) || !encode_png(frame, bytes)) {
        if (error) *error = why.empty() ? "cannot encode the picture" : why;
        return PictureSave::kFailed;
    }
    // Written whole under a hidden name, then linked to its own: a link never
    // replaces a file, and the name never shows a half-written picture.
    const std::filesystem::path target(path);
    const std::filesystem::path dir = target.has_parent_path() ? target.parent_path() : ".";
    std::string tmp = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = std::strerror(errno);
        return PictureSave::kFailed;
    }
    bool ok = true;
    for (std::size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += std::size_t(n);
    }
    if (::close(fd) != 0) ok = false;
    PictureSave result = PictureSave::kSaved;
    if (!ok) {
        if (error) *error = std::strerror(errno);
        result = PictureSave::kFailed;
    } else if (::link(tmp.c_str(), path.c_str()) != 0) {
        if (error) *error = std::strerror(errno);
        result = errno == EEXIST ? PictureSave::kExists : PictureSave::kFailed;
    }
    ::unlink(tmp.c_str());
    return result;
}

}  // namespace looplab::screen
