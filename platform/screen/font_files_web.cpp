// The page's font files: its fonts folder holds them unpacked and the pixel
// faces already drawn (tools/font_pack.cpp).
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/screen/face_pack.h"
#include "platform/screen/font_files.h"
#include "platform/screen/fonts.h"

namespace looplab::screen::detail {

std::optional<std::string> read_font_file(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = path + ": " + std::strerror(ENOENT);
        return std::nullopt;
    }
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::optional<PixelFace> parse_pixel_face(const std::string& bytes, std::string* error) {
    return unpack_pixel_face(bytes, error);
}

}  // namespace looplab::screen::detail
