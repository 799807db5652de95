// PNG bytes as the platform makes and reads them: libpng natively
// (png_native.cpp), a writer of our own in the page, which has no libpng and
// reads no pictures (png_web.cpp).  CMake builds the one the platform has;
// render.cpp lays out the rows.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace looplab::screen::detail {

// The most colours of a palette image: 4 bits a pixel.
inline constexpr int kPaletteMax = 16;

// The PNG of width x height pixels: with colours, a palette image of packed
// 4-bit rows (the left pixel in the high nibble); without (colours == 0),
// RGB rows.  row(y) gives each row in turn.
bool encode_png_rows(int width, int height, const uint32_t* palette, int colours,
                     const std::function<const uint8_t*(int)>& row, std::string& bytes);

}  // namespace looplab::screen::detail
