// Helpers of the front end's screen tests: the screen fixture with the
// program's state, and text checks against the platform's own rendering.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/screen/graphics.h"
#include "platform/screen/tests/support/screen_fixture.h"
#include "platform/screen/textscreen.h"
#include "tuning_front/osc_graf.h"

namespace osc_test {

namespace sc = looplab::screen;

// The platform's screen fixture with the program's state fresh and its
// graphics started, as osc_main starts.
class OscScreen : public sc::testing::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        looplab::osc::osc = looplab::osc::OscState{};
        looplab::osc::init_of_graf();
        looplab::osc::back_main();
    }
};

inline int count_color(int x1, int y1, int x2, int y2, int color) {
    int n = 0;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) n += sc::getpixel(x, y) == color;
    return n;
}

inline std::vector<uint8_t> snapshot(int x1, int y1, int x2, int y2) {
    std::vector<uint8_t> img;
    sc::getimage(x1, y1, x2, y2, img);
    return img;
}

// True when the pixels of `color` around (x, y) are exactly those of
// `cp866` drawn there in `font` and `size` (left top), nothing more or less;
// with exact = false, when all of the text's pixels are there (neighbours
// whose strokes reach into its box allowed).
inline bool text_at(int x, int y, int color, int font, int size, std::string_view cp866,
                    bool exact = true) {
    sc::settextstyle(font, sc::HORIZ_DIR, size);
    sc::settextjustify(sc::LEFT_TEXT, sc::TOP_TEXT);
    const int w = sc::textwidth(cp866), h = sc::textheight(cp866);
    // Exact: the line of the text only (table rows stand close, and the row
    // above may reach down to y - 1 with its points); otherwise with room for
    // parentheses and descenders.
    const int x1 = x - 2, y1 = y - (exact ? 0 : 3), x2 = x + w + 2, y2 = y + h + (exact ? 1 : h / 2 + 2);
    auto saved = snapshot(x1, y1, x2, y2);
    std::vector<bool> seen;
    for (int py = y1; py <= y2; ++py)
        for (int px = x1; px <= x2; ++px) seen.push_back(sc::getpixel(px, py) == color);
    sc::setfillstyle(sc::SOLID_FILL, color == 0 ? 1 : 0);
    sc::bar(x1, y1, x2, y2);
    sc::setcolor(color);
    sc::outtextxy(x, y, cp866);
    bool same = true;
    std::size_t i = 0;
    for (int py = y1; py <= y2; ++py)
        for (int px = x1; px <= x2; ++px, ++i) {
            const bool ink = sc::getpixel(px, py) == color;
            same = same && (exact ? ink == seen[i] : !ink || seen[i]);
        }
    sc::putimage(x1, y1, saved, sc::COPY_PUT);
    return same;
}

inline bool text_drawn(int x, int y, int color, int font, int size, std::string_view cp866) {
    return text_at(x, y, color, font, size, cp866, false);
}

}  // namespace osc_test
