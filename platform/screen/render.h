// Turning the model into the pixels a presenter shows, and PNG files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos/status.h"
#include "platform/screen/state.h"

namespace looplab::screen::detail {

// Why there is no picture of the display: no text font to draw the text
// screen with (the font's own line), or a PNG file that could not be written
// or read (the line names the file).  The lines are English.
enum class PictureFailure { kNone, kNoFont, kNotWritten, kNotRead };
using PictureStatus = dos::Status<PictureFailure>;

struct BitmapFont;

// 0x00RRGGBB pixels of what the display shows.
struct Frame {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

// The display as colour numbers, one a pixel, and the RGB of each: what a
// dump needs (the picture in 16 colours) without making RGB pixels first.
struct IndexedFrame {
    int width = 0, height = 0;
    uint32_t palette[16] = {};
    std::vector<uint8_t> pixels;
};

// Text mode is 640x400 (8x16 cells), graphics the mode's size.
void frame_size(const Display& d, int& width, int& height);
// blink_on: blinking characters and the cursor are in their visible phase.
void render_text(const TextState& t, const BitmapFont& font, bool blink_on, uint32_t* out, int pitch);
void render_graphics(const GraphState& g, uint32_t* out, int pitch);
// The whole display at scale 1; kNoFont when the text font is missing.
PictureStatus render_frame(const Display& d, bool blink_on, Frame& frame);
// The same as colour numbers.
PictureStatus render_indexed(const Display& d, bool blink_on, IndexedFrame& frame);
// The RGB of each colour number of the display as it is now (a graph's
// background colour is number 0).
void frame_palette(const Display& d, uint32_t (&pal)[16]);
// Copies a frame enlarged by an integer factor into out (pitch in pixels).
void scale_frame(const Frame& frame, int scale, uint32_t* out, int pitch);

// PNG files, put in place whole (replacing any file of that name).  A frame
// of at most 16 colours is written as a palette image, 4 bits a pixel,
// other frames as RGB.
PictureStatus write_png(const std::string& path, const Frame& frame);
PictureStatus write_png(const std::string& path, const IndexedFrame& frame);
// The PNG file of a frame, in memory (a palette image when it can be).
bool encode_png(const Frame& frame, std::string& bytes);
// Reads a PNG of any colour type as RGB (tests compare screenshots with
// dumps, and dumps with expected colours).
PictureStatus read_png(const std::string& path, Frame& frame);

}  // namespace looplab::screen::detail
