/*
 * Drives the screen in headless mode and turns its cells into strings a test can compare. Reset
 * must come before Keys, since it clears the screen and installs the handler that throws when the
 * queue runs dry.
 */
#include "graph_shared/tests/screen_fixture.h"

#include <cstdio>
#include <cstdlib>

#include "platform/screen/textscreen.h"
#include "platform/text/cp866.h"

namespace looplab::graph_shared::testing {

namespace scr = looplab::screen;

namespace {
[[noreturn]] void Exhausted() { throw KeysExhausted(); }
}  // namespace

void ScreenTest::Reset() {
    setenv("LOOPLAB_DISPLAY", "headless", 1);
    scr::reset_screen();
    scr::set_exhausted_handler(Exhausted);
}

void ScreenTest::Keys(std::string_view script) {
    const std::string error = scr::push_script(script);
    // A bad script records a fatal failure but returns only from Keys; the test body runs on.
    ASSERT_EQ(error, "") << script;
}

std::string ScreenTest::Text(int x1, int y1, int x2, int y2) {
    std::string out;
    for (int y = y1; y <= y2; ++y) {
        std::string row;
        for (int x = x1; x <= x2; ++x) row.push_back(char(scr::cell(x, y).ch));
        if (y > y1) out.push_back('\n');
        // Converted row by row, so the line breaks never pass through the glyph conversion.
        out += looplab::text::glyphs_to_utf8(row);
    }
    return out;
}

std::string ScreenTest::Attrs(int y, int x1, int x2) {
    std::string out;
    // Cells 70 70 4E give "70*2 4E*1"; the empty run before the first cell writes nothing.
    int run_attr = -1, run = 0;
    auto flush = [&] {
        if (run == 0) return;
        char buf[16];
        std::snprintf(buf, sizeof buf, "%s%02X*%d", out.empty() ? "" : " ", run_attr, run);
        out += buf;
    };
    for (int x = x1; x <= x2; ++x) {
        const int a = scr::cell(x, y).attr;
        if (a != run_attr) {
            flush();
            run_attr = a;
            run = 0;
        }
        ++run;
    }
    // The last run has no attribute change after it to write it out.
    flush();
    return out;
}

std::string ScreenTest::Log() { return scr::event_log(); }

}  // namespace looplab::graph_shared::testing
