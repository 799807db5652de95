// The window's scale on the usable areas of common screens: the largest
// whole factor at which 640x480 fits, and LOOPLAB_SCALE only ever smaller.
#include <gtest/gtest.h>

#include "platform/screen/present/shown.h"

namespace looplab::screen::detail {
namespace {

TEST(WindowScale, TheLargestWholeFactorThatFitsTheUsableArea) {
    struct Case {
        int w, h, wanted, scale;
    } cases[] = {
        {1920, 1300, 0, 2},   // 1280x960: 3x would be 1440 high
        {1920, 1040, 0, 2},   // a full-HD screen less its task bar
        {1366, 728, 0, 1},    // a laptop: 2x would be 960 high
        {2560, 1400, 0, 2},
        {3840, 2120, 0, 4},
        {1280, 959, 0, 1},    // one row short of 2x
        {1280, 960, 0, 2},
        {600, 400, 0, 1},     // smaller than the room: still 1x
        {3840, 2120, 2, 2},   // LOOPLAB_SCALE smaller than what fits
        {1920, 1040, 3, 2},   // ... never larger
        {1920, 1040, 1, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(window_scale(c.w, c.h, c.wanted), c.scale) << c.w << "x" << c.h << " wanted " << c.wanted;
}

}  // namespace
}  // namespace looplab::screen::detail
