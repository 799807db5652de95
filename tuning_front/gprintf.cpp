#include "tuning_front/gprintf.h"

#include <cstdarg>
#include <cstdio>
#include <string_view>

#include "platform/screen/graphics.h"

namespace looplab::osc {

void gprintf(int x, int y, const char* format, ...) {
    char buffer[140];
    va_list ap;
    va_start(ap, format);
    // vsnprintf, so that a long value is cut instead of overrunning the buffer.
    const int n = std::vsnprintf(buffer, sizeof buffer, format, ap);
    va_end(ap);
    if (n < 0) return;
    const std::size_t len = static_cast<std::size_t>(n) < sizeof buffer ? std::size_t(n) : sizeof buffer - 1;
    screen::settextjustify(screen::LEFT_TEXT, screen::TOP_TEXT);
    screen::outtextxy(x, y, std::string_view(buffer, len));
}

}  // namespace looplab::osc
