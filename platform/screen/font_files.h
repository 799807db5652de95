// The font files as the platform reads them: natively gzipped or plain
// files and the pixel faces drawn by FreeType (font_files_native.cpp); in
// the page, which has neither zlib nor FreeType, the files of its fonts
// folder unpacked and the pixel faces already drawn by the native build
// (tools/font_pack.cpp; font_files_web.cpp).  CMake builds the one the
// platform has; fonts.h declares parse_pixel_face.
#pragma once

#include <string>

#include "platform/screen/fonts.h"

namespace looplab::screen::detail {

// A font file's bytes, unpacked.
FontResult<std::string> read_font_file(const std::string& path);

}  // namespace looplab::screen::detail
