// The one display state that the text screen, the graphics library, the
// keyboard and the presenters share.  Internal to platform/screen.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/screen/graphics.h"
#include "platform/screen/textscreen.h"

namespace looplab::screen::detail {

class Presenter;

struct TextState {
    std::array<Cell, kColumns * kRows> cells{};
    int wx1 = 0, wy1 = 0, wx2 = kColumns - 1, wy2 = kRows - 1;  // window, 0-based inclusive
    int cx = 0, cy = 0;                                         // cursor, screen 0-based
    uint8_t attr = 0x07;
    int cursor_start = 6, cursor_end = 7;
};

struct GraphState {
    bool active = false;        // the display shows the framebuffer
    bool started = false;       // initgraph succeeded (setgraphmode may come back)
    int driver = VGA;
    int mode = VGAHI;
    int width = 640, height = 480;
    std::vector<uint8_t> fb;    // one colour index a pixel
    int color = 15, bkcolor = 0;
    int fill_pattern = SOLID_FILL, fill_color = 15;
    int cpx = 0, cpy = 0;
    int font = DEFAULT_FONT, direction = HORIZ_DIR, size = 1;
    int hjust = LEFT_TEXT, vjust = TOP_TEXT;
    int result = grOk;
    std::string error_detail;   // the file behind a font error
};

struct Display {
    TextState text;
    GraphState gfx;
    uint64_t version = 1;       // bumped on every change; presenters redraw when it moves
    std::deque<int> keys;
    std::string screen_keys;    // the keys the screen waiting now takes, key-script names
    std::unique_ptr<Presenter> presenter;
    ExhaustedHandler exhausted = nullptr;
};

// The display, opening the presenter on first use.
Display& display();
// The display without opening anything (for the exit and restore hooks).
Display& raw_display();
inline void touched(Display& d) { ++d.version; }

// Clears the text screen as a video mode switch does.
void reset_text_cells(TextState& t);
// Called when the key source has run dry while the program waits.
[[noreturn]] void keys_exhausted();

}  // namespace looplab::screen::detail
