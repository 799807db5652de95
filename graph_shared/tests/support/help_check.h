// What a program's run tests check of help on F1 at one of its screens: the
// dump before F1 and the one after the key that closed the help are the same
// file for file, and the help dump shows, line for line, the help built from
// the program's table of the screen and the kit's table of the routine that
// reads its keys.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <optional>
#include <string>

#include "graph_shared/help.h"
#include "platform/screen/graphics.h"
#include "platform/screen/tests/support/program_run.h"
#include "platform/screen/textscreen.h"
#include "platform/text/cp866.h"

namespace looplab::graph_shared::help_test {

// A screen: the keys that lead to it from the start, its help and the keys
// of the routine reading keys there.
struct HelpCase {
    const char* what;
    std::string keys;
    const ScreenHelp* screen;
    KeyTable routine;
};

// The keys of a case: to the screen, a dump, F1, a dump, a key, a dump.
inline std::string HelpScript(const HelpCase& c) {
    return c.keys + "@dump before\nF1\n@dump help\nSpace\n@dump after\n";
}

// The help the tables say the screen shows.
inline HelpText ExpectedHelp(std::string_view program_line, const HelpCase& c) {
    EnableHelp(program_line);
    std::optional<HelpScope> screen;
    if (c.screen) screen.emplace(*c.screen);
    const KeysScope keys(c.routine);
    HelpText h = CurrentHelp();
    looplab::screen::set_extended_key_handler(looplab::screen::scan::F1, nullptr);
    return h;
}

inline std::string Slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// dumps: the run's dump folder; graphics_mode: the mode of the screen for a
// picture's help (VGAHI 640x480, VGAMED 640x350), -1 for the text screen.
inline void ExpectHelpShownAndGone(const std::filesystem::path& dumps, const HelpText& h, int graphics_mode) {
    namespace scr = looplab::screen;
    for (const char* ext : {".png", ".txt", ".attr"}) {
        const bool there = std::filesystem::exists(dumps / (std::string("before") + ext));
        EXPECT_EQ(there, std::filesystem::exists(dumps / (std::string("after") + ext))) << ext;
        if (there) {
            EXPECT_TRUE(Slurp(dumps / (std::string("before") + ext)) == Slurp(dumps / (std::string("after") + ext)))
                << ext << ": the screen after the help is the one before it";
        }
    }
    if (graphics_mode < 0) {
        const std::string shown = Slurp(dumps / "help.txt");
        ASSERT_FALSE(shown.empty());
        for (const std::string& l : h.lines)
            EXPECT_NE(shown.find(looplab::text::glyphs_to_utf8(l)), std::string::npos)
                << looplab::text::glyphs_to_utf8(l) << "\n" << shown;
        return;
    }
    const looplab::screen::testing::Picture p = looplab::screen::testing::load_picture(dumps / "help.png");
    ASSERT_GT(p.width, 0);
    // Each line drawn alone where the box puts it, on a screen of the dump's size.
    scr::reset_screen();
    int driver = scr::VGA, mode = graphics_mode;
    scr::initgraph(driver, mode, "");
    ASSERT_EQ(scr::getmaxx() + 1, p.width);
    ASSERT_EQ(scr::getmaxy() + 1, p.height);
    const HelpPlace place = GraphicsHelpPlace(h);
    for (std::size_t i = 0; i < h.lines.size(); ++i) {
        scr::cleardevice();
        scr::settextstyle(scr::DEFAULT_FONT, scr::HORIZ_DIR, 1);
        scr::settextjustify(scr::LEFT_TEXT, scr::TOP_TEXT);
        scr::setcolor(15);
        scr::outtextxy(place.text_x, place.line_y[i], h.lines[i]);
        int wrong = 0;
        for (int y = place.line_y[i]; y < place.line_y[i] + 8; ++y)
            for (int x = place.x1 + 4; x <= place.x2 - 4; ++x)
                wrong += (scr::getpixel(x, y) != 0) != (p.color(x, y) == kHelpTextColor);
        EXPECT_EQ(wrong, 0) << "line " << i << ": " << looplab::text::glyphs_to_utf8(h.lines[i]);
    }
    EXPECT_GT(p.count(kHelpBoxColor, place.x1, place.y1, place.x2, place.y2),
              (place.x2 - place.x1) * (place.y2 - place.y1) / 2)
        << "the box";
    scr::closegraph();
}

}  // namespace looplab::graph_shared::help_test
