// The pieces of the graphical calculators' text screens as data, so that a
// program names each window, menu and line of a screen in one table that
// its drawing and its tests both read: where it stands, its colours, its
// frame and its text.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "graph_shared/kit.h"
#include "platform/screen/textscreen.h"

namespace looplab::graph_shared {

// The frame styles of FramedWindow.
enum FrameStyle : int {
    kDoubleFrame = 1,
    kSingleFrame = 2,
    kDoubleHorizontalFrame = 3,
    kDoubleVerticalFrame = 4,
    kBlankFrame = 5,
};
// Its fill patterns.
enum FillPattern : int { kNoFill = 0, kLightShade = 1, kMediumShade = 2, kDarkShade = 3 };

// A colour pair of background and foreground, as the menus take it.
constexpr ColorPair Colors(int background, int foreground) {
    return ColorPair((background & 0xFF) << 8 | (foreground & 0xFF));
}

// The colours every number field is edited in, white on red (accepted by the
// field editors, which edit in their own colour).
inline constexpr ColorPair kFieldColors = Colors(looplab::screen::RED, looplab::screen::WHITE);

// A framed window: its screen rectangle, colours, fill, frame and title.
struct Frame {
    int x1, y1, x2, y2;
    int background, foreground;
    int pattern;
    int style;
    std::string_view title;  // CP866, "" for none
};
// Draws it; the text window is then its interior.
inline void Open(const Frame& f) {
    FramedWindow(f.x1, f.y1, f.x2, f.y2, f.background, f.foreground, f.pattern, f.style, f.title);
}

// A menu's colours: its items, and the highlighted one.
struct MenuColors {
    ColorPair normal, highlighted;
};

// A line at a screen position in its colours.
struct Line {
    int x, y;
    int background, foreground;
    std::string_view text;  // CP866
};

// A menu: its window, its colours, and its items (MenuItems[1..count]).
template <std::size_t N>
struct MenuScreen {
    Frame frame;
    MenuColors colors;
    std::array<std::string_view, N> items;  // CP866, padded to one width
};
// The items into MenuItems[1..N].
template <std::size_t N>
void SetMenuItems(const std::array<std::string_view, N>& items) {
    for (std::size_t i = 0; i < N; ++i) MenuItems[i + 1] = std::string(items[i]);
}

}  // namespace looplab::graph_shared
