// The native PNG files, through libpng.
#include <png.h>

#include <cstring>
#include <vector>

#include "platform/screen/png_codec.h"
#include "platform/screen/render.h"

namespace looplab::screen::detail {

namespace {

// Writes and reads PNG pictures through libpng. Encoding sends libpng's output through a callback
// that appends to the caller's string, so no file is involved; reading takes a file by path and
// unpacks it into a frame of one 32-bit value a pixel.
void append_to_string(png_structp png, png_bytep data, png_size_t n) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), n);
}

void no_flush(png_structp) {}

}  // namespace

// Unfiltered and at the fastest compression: the pictures are made often
// (every dump of every graded run) and read rarely.
bool encode_png_rows(int width, int height, const uint32_t* palette, int colours,
                     const std::function<const uint8_t*(int)>& row, std::string& bytes) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports an error in a later call by jumping back to this setjmp, which then returns
    // nonzero and takes the cleanup path. On such a failure bytes may already hold part of a
    // picture.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &bytes, append_to_string, no_flush);
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), colours ? 4 : 8,
                 colours ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (colours) {
        // The array has room for kPaletteMax entries, so colours must not exceed 16. An entry
        // 0xAA5500 splits into red 0xAA, green 0x55, blue 0x00.
        png_color entries[kPaletteMax];
        for (int i = 0; i < colours; ++i)
            entries[i] = {uint8_t(palette[i] >> 16), uint8_t(palette[i] >> 8), uint8_t(palette[i])};
        png_set_PLTE(png, info, entries, colours);
    }
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, row(y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// The frame is changed only after the whole picture has been decoded, so a failed read leaves it
// as it was.
PictureStatus read_png(const std::string& path, Frame& f) {
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str()))
        return {PictureFailure::kNotRead, path + ": " + img.message};
    // Setting the format between the two read calls makes libpng convert any kind of PNG to 3
    // bytes a pixel, which the buffer size and the unpacking loop rely on.
    img.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> buf(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, buf.data(), 0, nullptr)) {
        png_image_free(&img);
        return {PictureFailure::kNotRead, path + ": " + img.message};
    }
    f.width = int(img.width);
    f.height = int(img.height);
    f.pixels.resize(size_t(f.width) * size_t(f.height));
    // Rows are packed without padding, so pixel i starts at byte i * 3; bytes 0x12, 0x34, 0x56
    // become 0x123456.
    for (size_t i = 0; i < f.pixels.size(); ++i)
        f.pixels[i] = uint32_t(buf[i * 3]) << 16 | uint32_t(buf[i * 3 + 1]) << 8 | buf[i * 3 + 2];
    return {};
}

}  // namespace looplab::screen::detail
