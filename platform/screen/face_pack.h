// A drawn pixel face as bytes: how the native build hands the misc-fixed
// faces to the web page, which has no FreeType to draw them itself.
#pragma once

#include <string>

#include "platform/screen/fonts.h"

namespace looplab::screen::detail {

// The face's metrics, per-glyph columns and ink, one bit a pixel.
std::string pack_pixel_face(const PixelFace& face);
// The face again; kMalformed for bytes that are not a packed face.
FontResult<PixelFace> unpack_pixel_face(const std::string& bytes);

}  // namespace looplab::screen::detail
