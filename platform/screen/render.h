// Turning the model into the pixels a presenter shows, and PNG files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/screen/state.h"

namespace looplab::screen::detail {

struct BitmapFont;

// 0x00RRGGBB pixels of what the display shows.
struct Frame {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

// Text mode is 640x400 (8x16 cells), graphics the mode's size.
void frame_size(const Display& d, int& width, int& height);
// blink_on: blinking characters and the cursor are in their visible phase.
void render_text(const TextState& t, const BitmapFont& font, bool blink_on, uint32_t* out, int pitch);
void render_graphics(const GraphState& g, uint32_t* out, int pitch);
// The whole display at scale 1; false (and *error) when the text font is missing.
bool render_frame(const Display& d, bool blink_on, Frame& frame, std::string* error);
// Copies a frame enlarged by an integer factor into out (pitch in pixels).
void scale_frame(const Frame& frame, int scale, uint32_t* out, int pitch);

bool write_png(const std::string& path, const Frame& frame, std::string* error);
// The PNG file of a frame, in memory.
bool encode_png(const Frame& frame, std::string& bytes);
// Reads an 8-bit RGB or RGBA PNG (tests compare screenshots with dumps).
bool read_png(const std::string& path, Frame& frame, std::string* error);

}  // namespace looplab::screen::detail
