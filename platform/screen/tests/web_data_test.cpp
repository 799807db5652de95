// What the native build hands the web page instead of libpng and FreeType:
// the stored-deflate PNG writer and the packed pixel faces, each read back
// by the native side's own reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/dos/dos.h"
#include "platform/screen/face_pack.h"
#include "platform/screen/fonts.h"
#include "platform/screen/png_stored.h"
#include "platform/screen/render.h"
#include "platform/screen/tests/support/status_check.h"

namespace looplab::screen::detail {
namespace {

namespace fs = std::filesystem;

// Writes bytes to a temporary file and reads them as a PNG with libpng.
Frame decode(const std::string& bytes) {
    // The process id keeps test runs at the same time from sharing a file. The checks below are
    // EXPECT because ASSERT cannot be used in a function that returns a value; after a failed read
    // the caller's comparison reports the difference.
    const fs::path path = fs::temp_directory_path() / ("web_data_test_" + std::to_string(getpid()) + ".png");
    EXPECT_TRUE(dos::write_file_atomic(path, bytes, false));
    Frame f;
    EXPECT_TRUE(looplab::testing::succeeded(read_png(path.string(), f)));
    fs::remove(path);
    return f;
}

// Palette and RGB images, an odd width (a half-filled last byte), and one
// large enough to need several stored blocks of at most 65535 bytes.
TEST(StoredPng, DecodesToTheSamePixels) {
    struct Case { int width, height; bool palette; };
    // At 640x480 the palette image is 480 rows of 320 bytes plus a filter byte each, 154080 bytes,
    // so it takes at least three stored blocks.
    for (const Case c : {Case{7, 3, true}, Case{640, 480, true}, Case{5, 2, false}, Case{300, 100, false}}) {
        Frame want;
        want.width = c.width;
        want.height = c.height;
        uint32_t palette[16];
        // The three channels of an entry differ (entry 15 is 0xE1D2C3), so swapped channels would
        // show.
        for (int i = 0; i < 16; ++i) palette[i] = uint32_t(i * 0x0F0E0D);
        std::vector<uint8_t> indices;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                // A step of 7 runs through all 16 indices in 16 neighbouring pixels, so neighbours
                // differ and swapped halves of a byte are noticed.
                const int i = (x * 7 + y * 3) % 16;
                indices.push_back(uint8_t(i));
                want.pixels.push_back(c.palette ? palette[i] : uint32_t(x * 131 + y * 7919) & 0xFFFFFF);
            }
        // Palette rows pack two pixels a byte, rounded up: width 7 takes 4 bytes. RGB rows take
        // three bytes a pixel.
        const size_t stride = c.palette ? size_t(c.width + 1) / 2 : size_t(c.width) * 3;
        std::vector<uint8_t> row(stride);
        std::string bytes;
        ASSERT_TRUE(encode_png_stored(c.width, c.height, c.palette ? palette : nullptr, c.palette ? 16 : 0,
            [&](int y) -> const uint8_t* {
                // The buffer serves every row and the palette branch ORs into it, so bits of the
                // row before would mix in without this.
                std::fill(row.begin(), row.end(), 0);
                for (int x = 0; x < c.width; ++x) {
                    const size_t at = size_t(y) * size_t(c.width) + size_t(x);
                    if (c.palette) {
                        // The left pixel of a pair goes in the high half, as PNG orders them: x =
                        // 4 is the high half of byte 2, x = 5 the low half.
                        row[size_t(x) / 2] |= uint8_t(indices[at] << (x % 2 ? 0 : 4));
                    } else {
                        const uint32_t p = want.pixels[at];
                        row[size_t(x) * 3] = uint8_t(p >> 16);
                        row[size_t(x) * 3 + 1] = uint8_t(p >> 8);
                        row[size_t(x) * 3 + 2] = uint8_t(p);
                    }
                }
                // The pointer is good only until the next call, which overwrites the same buffer,
                // so the encoder must use up a row before it asks for another.
                return row.data();
            }, bytes));
        const Frame got = decode(bytes);
        EXPECT_EQ(got.width, c.width);
        EXPECT_EQ(got.height, c.height);
        EXPECT_EQ(got.pixels, want.pixels) << c.width << "x" << c.height;
    }
}

TEST(PackedFace, EveryFaceComesBackTheSame) {
    for (int i = 0; i < kPixelSizes; ++i) {
        const auto drawn = pixel_face(PixelSize(i));
        ASSERT_TRUE(drawn.ok()) << drawn.line;
        const PixelFace* face = drawn.value;
        // The result holds the face by value, so the pointer taken from it below is valid only
        // within this pass of the loop.
        const auto unpacked = unpack_pixel_face(pack_pixel_face(*face));
        ASSERT_TRUE(unpacked.ok()) << unpacked.line;
        const PixelFace* back = &unpacked.value;
        // Compared field by field, so that a failure names the part that was lost.
        EXPECT_EQ(back->advance, face->advance);
        EXPECT_EQ(back->height, face->height);
        EXPECT_EQ(back->ascent, face->ascent);
        EXPECT_EQ(back->cap, face->cap);
        EXPECT_EQ(back->present, face->present);
        EXPECT_EQ(back->left, face->left);
        EXPECT_EQ(back->width, face->width);
        EXPECT_EQ(back->cells, face->cells);
    }
}

TEST(PackedFace, DamagedBytesAreRefused) {
    const auto face = pixel_face(PixelSize::k6x10);
    ASSERT_TRUE(face.ok()) << face.line;
    const std::string good = pack_pixel_face(*face.value);
    std::string wider = good;
    // Offset 21 follows the layout pack_pixel_face writes and must move with it. The length stays
    // right, so a check of size alone would let this one through.
    wider[21] = char(40);  // the advance, past any cell
    for (const std::string& bad : {std::string(), std::string("not a face"), good.substr(0, good.size() - 1),
                                   good + "x", wider}) {
        const auto got = unpack_pixel_face(bad);
        // An empty string, foreign text, one byte short, one byte over and a bad value must all
        // give the same kind of failure, with a line to print.
        EXPECT_EQ(got.kind, FontFailure::kMalformed);
        EXPECT_FALSE(got.line.empty());
    }
}

}  // namespace
}  // namespace looplab::screen::detail
