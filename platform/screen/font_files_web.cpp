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

FontResult<std::string> read_font_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return FontStatus{FontFailure::kMissing, path + ": " + std::strerror(ENOENT)};
    std::ostringstream s;
    s << in.rdbuf();
    return FontResult<std::string>(s.str());
}

FontResult<PixelFace> parse_pixel_face(const std::string& bytes) { return unpack_pixel_face(bytes); }

}  // namespace looplab::screen::detail
