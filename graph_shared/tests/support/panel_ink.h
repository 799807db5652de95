// The pixels a line of the graph window's left panel sets, drawn alone as the
// window draws it, for the tests that look for a legend or a note on a
// screen: the picture shows the line when exactly these pixels of the line's
// band are in its colour.
#pragma once

#include <functional>
#include <set>
#include <utility>

#include "graph_shared/graph.h"
#include "platform/screen/graphics.h"

namespace looplab::graph_shared::panel_test {

using Pixels = std::set<std::pair<int, int>>;

// The band of a panel line: the panel's inside, a little above and below
// the 8x8 letters centred at its y.
inline constexpr int kPanelLeft = 1, kPanelRight = 134, kBandHalf = 6;

// Graphics must be on; the screen is cleared.
inline Pixels PanelInk(const PanelLine& l) {
    namespace scr = looplab::screen;
    scr::cleardevice();
    scr::settextstyle(scr::DEFAULT_FONT, scr::HORIZ_DIR, 1);
    scr::settextjustify(scr::CENTER_TEXT, scr::CENTER_TEXT);
    scr::setcolor(l.color);
    scr::outtextxy(65, l.y, l.text);
    Pixels ink;
    for (int y = l.y - kBandHalf; y <= l.y + kBandHalf; ++y)
        for (int x = kPanelLeft; x <= kPanelRight; ++x)
            if (scr::getpixel(x, y) != 0) ink.insert({x, y});
    return ink;
}

// The pixels of the line's band that a picture shows in the line's colour.
inline Pixels InBand(const PanelLine& l, const std::function<int(int x, int y)>& color_at) {
    Pixels shown;
    for (int y = l.y - kBandHalf; y <= l.y + kBandHalf; ++y)
        for (int x = kPanelLeft; x <= kPanelRight; ++x)
            if (color_at(x, y) == l.color) shown.insert({x, y});
    return shown;
}

}  // namespace looplab::graph_shared::panel_test
