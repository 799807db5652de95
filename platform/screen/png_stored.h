// A PNG writer of our own for where no libpng is at hand (the web page): the
// image data in stored (uncompressed) deflate blocks, which every PNG reader
// takes.  The pictures are a few hundred kilobytes, written rarely.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace looplab::screen::detail {

// width x height pixels; with colours (1..16) a palette image whose rows are
// packed 4-bit indices, the left pixel in the high nibble; with colours == 0
// RGB rows, three bytes a pixel.  row(y) gives each row in turn.
bool encode_png_stored(int width, int height, const uint32_t* palette, int colours,
                       const std::function<const uint8_t*(int)>& row, std::string& bytes);

}  // namespace looplab::screen::detail
