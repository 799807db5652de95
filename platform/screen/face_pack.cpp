// Packed pixel faces: a magic line, four metric bytes, three tables of 256
// bytes (present, left, width) and the cells' ink, eight pixels a byte.
#include "platform/screen/face_pack.h"

#include <cstdint>
#include <string_view>

namespace looplab::screen::detail {

namespace {
// Writes a PixelFace as a compact byte string and reads it back, refusing bytes that do not fit
// the layout. Both directions share the order of magic, metrics, tables and ink, so a change to
// one must be made in the other. The reader checks sizes before it indexes, since its byte access
// has no bounds check.
constexpr std::string_view kMagic = "looplab pixel face 1\n";
constexpr size_t kTables = 3 * 256;
}  // namespace

std::string pack_pixel_face(const PixelFace& f) {
    std::string out(kMagic);
    for (int v : {f.advance, f.height, f.ascent, f.cap}) out += char(uint8_t(v));
    for (bool p : f.present) out += char(p ? 1 : 0);
    for (uint8_t v : f.left) out += char(v);
    for (uint8_t v : f.width) out += char(v);
    uint8_t acc = 0;
    int bits = 0;
    for (uint8_t ink : f.cells) {
        // The first pixel of each eight ends up in the highest bit: 1,0,1,0,0,0,0,0 becomes 0xA0.
        acc = uint8_t(acc << 1 | (ink ? 1 : 0));
        if (++bits == 8) { out += char(acc); acc = 0; bits = 0; }
    }
    // Left-aligns a partial last byte, as the reader expects. A full set of 256 cells always fills
    // whole bytes.
    if (bits) out += char(uint8_t(acc << (8 - bits)));
    return out;
}

FontResult<PixelFace> unpack_pixel_face(const std::string& bytes) {
    constexpr auto kBad = FontFailure::kMalformed;
    const size_t head = kMagic.size() + 4;
    // The length test comes first so that the metrics and tables can be read below without running
    // off the end.
    if (bytes.size() < head + kTables || std::string_view(bytes).substr(0, kMagic.size()) != kMagic) {
        return FontStatus{kBad, "not a packed pixel face"};
    }
    PixelFace f;
    const auto byte = [&](size_t at) { return uint8_t(bytes[at]); };
    f.advance = byte(kMagic.size());
    f.height = byte(kMagic.size() + 1);
    f.ascent = byte(kMagic.size() + 2);
    f.cap = byte(kMagic.size() + 3);
    if (f.advance < 3 || f.advance > 16 || f.height < 4 || f.height > 32 || f.ascent > f.height) {
        return FontStatus{kBad, "unusable cell size"};
    }
    for (size_t i = 0; i < 256; ++i) {
        f.present[i] = byte(head + i) != 0;
        f.left[i] = byte(head + 256 + i);
        f.width[i] = byte(head + 512 + i);
        // The sum is done in int, so 200 + 100 stays 300 and is refused instead of wrapping in a
        // byte.
        if (f.left[i] + f.width[i] > f.advance) {
            return FontStatus{kBad, "a glyph wider than its cell"};
        }
    }
    const size_t pixels = 256 * size_t(f.height) * size_t(f.advance);
    // An exact match is required. A 6x13 face has 19968 pixels, so 2496 ink bytes after 25 of head
    // and 768 of tables, 3289 in all.
    if (bytes.size() != head + kTables + (pixels + 7) / 8) {
        return FontStatus{kBad, "truncated or overlong ink"};
    }
    f.cells.resize(pixels);
    // Pixel 10 comes from ink byte 1, shifted right by 7 - 2 = 5.
    for (size_t i = 0; i < pixels; ++i)
        f.cells[i] = (byte(head + kTables + i / 8) >> (7 - i % 8)) & 1;
    return FontResult<PixelFace>(std::move(f));
}

}  // namespace looplab::screen::detail
