// PNG with stored deflate blocks: signature, IHDR, PLTE, one IDAT holding a
// zlib stream of stored blocks (at most 65535 bytes each) with its Adler-32,
// IEND; every chunk closed by its CRC-32.
#include "platform/screen/png_stored.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace looplab::screen::detail {

namespace {

const std::array<uint32_t, 256>& crc_table() {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

uint32_t crc32(std::string_view bytes) {
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) c = crc_table()[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void put32(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += char(uint8_t(v >> shift));
}

void chunk(std::string& out, std::string_view type, std::string_view data) {
    put32(out, uint32_t(data.size()));
    const std::size_t at = out.size();
    out += type;
    out += data;
    put32(out, crc32(std::string_view(out).substr(at)));
}

}  // namespace

bool encode_png_stored(int width, int height, const uint32_t* palette, int colours,
                       const std::function<const uint8_t*(int)>& row, std::string& bytes) {
    if (width <= 0 || height <= 0 || colours < 0 || colours > 16 || (colours && !palette)) return false;
    const std::size_t stride = colours ? (std::size_t(width) + 1) / 2 : std::size_t(width) * 3;
    // The raw image: each row after its filter byte (0, none).
    std::string raw;
    raw.reserve((stride + 1) * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        raw += '\0';
        raw.append(reinterpret_cast<const char*>(row(y)), stride);
    }

    std::string z = "\x78\x01";  // deflate, 32K window, no dictionary, fastest
    std::size_t at = 0;
    do {
        const std::size_t n = std::min<std::size_t>(raw.size() - at, 65535);
        z += char(at + n == raw.size() ? 1 : 0);  // BFINAL on the last, BTYPE 00 stored
        z += char(uint8_t(n));
        z += char(uint8_t(n >> 8));
        z += char(uint8_t(~n));
        z += char(uint8_t(~n >> 8));
        z.append(raw, at, n);
        at += n;
    } while (at < raw.size());
    uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    put32(z, b << 16 | a);

    bytes.assign("\x89PNG\r\n\x1a\n", 8);
    std::string ihdr;
    put32(ihdr, uint32_t(width));
    put32(ihdr, uint32_t(height));
    ihdr += char(colours ? 4 : 8);  // bit depth
    ihdr += char(colours ? 3 : 2);  // palette or RGB
    ihdr.append(3, '\0');           // deflate, adaptive filters, no interlace
    chunk(bytes, "IHDR", ihdr);
    if (colours) {
        std::string plte;
        for (int i = 0; i < colours; ++i) {
            plte += char(uint8_t(palette[i] >> 16));
            plte += char(uint8_t(palette[i] >> 8));
            plte += char(uint8_t(palette[i]));
        }
        chunk(bytes, "PLTE", plte);
    }
    chunk(bytes, "IDAT", z);
    chunk(bytes, "IEND", "");
    return true;
}

}  // namespace looplab::screen::detail
