// The page's PNG files: written by the writer of our own (no libpng in the
// page); the page never reads one.
#include "platform/screen/png_codec.h"
#include "platform/screen/png_stored.h"
#include "platform/screen/render.h"

namespace looplab::screen::detail {

bool encode_png_rows(int width, int height, const uint32_t* palette, int colours,
                     const std::function<const uint8_t*(int)>& row, std::string& bytes) {
    return encode_png_stored(width, height, palette, colours, row, bytes);
}

PictureStatus read_png(const std::string& path, Frame&) {
    return {PictureFailure::kNotRead, path + ": the page reads no PNG files"};
}

}  // namespace looplab::screen::detail
