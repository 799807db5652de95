// Formatted text at a pixel position on the graphics screen.
#pragma once

namespace looplab::osc {

// Formats with printf conventions (the format is CP866 text) into a buffer of
// 140 characters, cutting what does not fit, and draws it with its left top
// at (x, y) in the current font, size and colour.
[[gnu::format(printf, 3, 4)]] void gprintf(int x, int y, const char* format, ...);

}  // namespace looplab::osc
