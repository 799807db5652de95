// Help on F1: each routine of the kit reacts to exactly the keys its help
// table names, and the overlay shows the help of the screen and routine
// running, then gives the screen back as it was (text screen and graphics).
#include "graph_shared/help.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "graph_shared/form.h"
#include "graph_shared/graph.h"
#include "graph_shared/kit.h"
#include "platform/screen/graphics.h"
#include "platform/screen/tests/support/screen_fixture.h"
#include "platform/screen/textscreen.h"
#include "platform/text/cp866.h"

namespace looplab::graph_shared {
namespace {

namespace testing = looplab::screen::testing;
namespace scr = looplab::screen;
using namespace looplab::text::literals;
using testing::KeysExhausted;

class Help : public testing::ScreenTest {};

// Everything a student could see: the text screen's cells, the cursor and
// the framebuffer when graphics are on.
std::string Seen() {
    std::string s;
    for (int y = 1; y <= 25; ++y)
        for (int x = 1; x <= 80; ++x) {
            s.push_back(char(scr::cell(x, y).ch));
            s.push_back(char(scr::cell(x, y).attr));
        }
    const auto c = scr::cursor_shape();
    s += std::to_string(scr::wherex()) + "," + std::to_string(scr::wherey()) + "," + std::to_string(c.visible);
    if (scr::in_graphics_mode())
        for (int y = 0; y <= scr::getmaxy(); ++y)
            for (int x = 0; x <= scr::getmaxx(); ++x) s.push_back(char(scr::getpixel(x, y)));
    return s;
}

// The keys of a script line one by one ("\"5\" \".\"" -> "\"5\"", "\".\"").
std::vector<std::string> EachKey(std::string_view press) {
    std::vector<std::string> out;
    std::string k;
    for (char c : press) {
        if (c == ' ' && !(k.size() == 1 && k[0] == '"')) {
            if (!k.empty()) out.push_back(k);
            k.clear();
        } else {
            k.push_back(c);
        }
    }
    if (!k.empty()) out.push_back(k);
    return out;
}

const Real kXs[] = {Real(0), Real(1), Real(2)};
const Real kYs[] = {Real(0), Real(1), Real(0.5)};

struct Routine {
    const char* name;
    KeyTable keys;
    std::function<void()> run;  // from a fresh screen
};

std::vector<Routine> Routines() {
    auto menu = [](bool space) {
        return [space] {
            for (int i = 1; i <= 3; ++i) MenuItems[std::size_t(i)] = "item " + std::to_string(i);
            bool pressed = false;
            if (space) MenuWithSpace(3, 2, 0x0107, 0x0701, pressed);
            else Menu(3, 2, 0x0107, 0x0701);
        };
    };
    return {
        {"Menu", kMenuKeys, menu(false)},
        {"MenuWithSpace", kMenuWithSpaceKeys, menu(true)},
        {"FieldChooser", kFieldChooserKeys,
         [] {
             for (int i = 1; i <= 3; ++i) MenuItems[std::size_t(i)] = std::to_string(i);
             char key = 0;
             FieldChooser(3, 2, 0x0107, 0x0701, key);
         }},
        {"EditField", kEditFieldKeys,
         [] {
             std::string result;
             EditField(result, "12.5", kRealChars, 8, 3, 5, 5);
         }},
        {"WaitForEnter", kEnterKeys, [] { WaitForEnter(); }},
        {"the graph's question", kQuestionKeys,
         [] {
             GraphStyle style;
             style.question = {"?"};
             style.question_y = {220};
             const Curve curves[] = {{kXs, kYs, 3}};
             GraphWindow(curves, "x", "y", style);
         }},
    };
}

// The screen's keys as the platform has them when the routine waits.
std::string g_keys_while_waiting;
void RecordKeysAndStop() {
    g_keys_while_waiting = scr::screen_keys();
    testing::throw_exhausted();
}

// While a routine waits, the platform holds its keys for the page's
// buttons: those of its table, then F1 and PrtSc.
TEST_F(Help, TheKeysOfTheRoutineWaitingGoToThePlatform) {
    EnableHelp("Программа"_cp);
    for (const Routine& r : Routines()) {
        SCOPED_TRACE(r.name);
        reset();
        scr::set_exhausted_handler(RecordKeysAndStop);
        g_keys_while_waiting.clear();
        ASSERT_FALSE(run(r.run));
        std::string wanted;
        for (const KeyHelp& k : r.keys) wanted += std::string(k.press) + " ";
        EXPECT_EQ(g_keys_while_waiting, wanted + "F1 PrtSc");
    }
    scr::set_extended_key_handler(scr::scan::F1, nullptr);
}

// A key reacts when the routine returns on it or the screen changes.  Of
// the keys a student reaches for, those the table does not name must not.
TEST_F(Help, EachRoutineTakesTheKeysItsTableNamesAndNoOthers) {
    for (const Routine& r : Routines()) {
        SCOPED_TRACE(r.name);
        reset();
        ASSERT_FALSE(run(r.run)) << "waits for a key";
        const std::string waiting = Seen();
        auto reacts = [&](const std::string& key) {
            reset();
            keys(key);
            return run(r.run) || Seen() != waiting;
        };
        ASSERT_FALSE(r.keys.empty());
        for (const KeyHelp& k : r.keys)
            for (const std::string& key : EachKey(k.press))
                EXPECT_TRUE(reacts(key)) << key << " (" << looplab::text::to_utf8(k.keys) << ")";
        std::vector<std::string> named;
        for (const KeyHelp& k : r.keys)
            for (const std::string& key : EachKey(k.press)) named.push_back(key);
        for (const char* other : {"Up", "Down", "Left", "Right", "Home", "End", "PgUp", "PgDn", "Ins", "Del",
                                  "Enter", "Esc", "Space", "Backspace", "F2", "F5", "F10"})
            if (std::find(named.begin(), named.end(), other) == named.end()) {
                EXPECT_FALSE(reacts(other)) << other << " is not in the help";
            }
    }
}

// F1 shows the help of the screen and of the routine reading keys; the next
// key only closes it, and the screen is the one F1 covered, cell for cell
// and pixel for pixel; the routine then goes on as if F1 never came.
TEST_F(Help, TheOverlayShowsTheHelpAndGivesTheScreenBack) {
    EnableHelp("Программа: пример"_cp);
    static constexpr KeyHelp kOwn[] = {{"Tab"_cp, "своя клавиша"_cp, "Tab"}};
    static constexpr ScreenHelp kScreen = {"Что делает этот экран"_cp, kOwn};
    const HelpScope screen(kScreen);
    for (const Routine& r : Routines()) {
        SCOPED_TRACE(r.name);
        reset();
        ASSERT_FALSE(run(r.run));
        const std::string waiting = Seen();
        reset();
        keys("F1");
        ASSERT_FALSE(run(r.run)) << "the help waits for its key";
        const HelpText h = LastShownHelp();
        // The help names the program, the screen, the routine's keys and the screen's own.
        std::vector<std::string> wanted = {std::string("Программа: пример"_cp), std::string(kScreen.about)};
        for (const KeyHelp& k : r.keys) wanted.push_back(KeyLine(k));
        wanted.push_back(KeyLine(kOwn[0]));
        for (const std::string& w : wanted)
            EXPECT_NE(std::find(h.lines.begin(), h.lines.end(), w), h.lines.end()) << looplab::text::to_utf8(w);
        if (scr::in_graphics_mode()) {
            // Each line as drawn alone where the box puts it, in the text colour.
            const std::string shown = Seen();
            const HelpPlace p = GraphicsHelpPlace(h);
            ASSERT_LE(p.x2, scr::getmaxx());
            ASSERT_LE(p.y2, scr::getmaxy());
            std::vector<int> picture;
            for (int y = 0; y <= scr::getmaxy(); ++y)
                for (int x = 0; x <= scr::getmaxx(); ++x) picture.push_back(scr::getpixel(x, y));
            const int width = scr::getmaxx() + 1;
            for (std::size_t i = 0; i < h.lines.size(); ++i) {
                if (h.lines[i].empty()) continue;
                scr::cleardevice();
                scr::settextstyle(scr::DEFAULT_FONT, scr::HORIZ_DIR, 1);
                scr::settextjustify(scr::LEFT_TEXT, scr::TOP_TEXT);
                scr::setcolor(15);
                scr::outtextxy(p.text_x, p.line_y[i], h.lines[i]);
                int ink = 0, shown_ink = 0;
                for (int y = p.line_y[i]; y < p.line_y[i] + 8; ++y)
                    for (int x = p.x1 + 4; x <= p.x2 - 4; ++x) {
                        const bool lit = scr::getpixel(x, y) != 0;
                        ink += lit;
                        const int c = picture[std::size_t(y * width + x)];
                        shown_ink += lit && c == kHelpTextColor;
                        EXPECT_EQ(lit, c == kHelpTextColor) << "line " << i << " at " << x << "," << y;
                        if (lit != (c == kHelpTextColor)) break;
                    }
                EXPECT_GT(ink, 10) << i;
                EXPECT_EQ(shown_ink, ink) << i;
            }
            (void)shown;
        } else {
            std::string all;
            for (int y = 1; y <= 25; ++y) all += row(y) + "\n";
            for (const std::string& l : h.lines)
                EXPECT_NE(all.find(looplab::text::glyphs_to_utf8(l)), std::string::npos) << looplab::text::glyphs_to_utf8(l) << all;
        }
        // Any key closes it: the screen waits as it did before F1.
        for (const char* close : {"Space", "Esc", "Enter", "Down", "F1"}) {
            reset();
            keys(std::string("F1 ") + close);
            ASSERT_FALSE(run(r.run)) << close << ": the key only closed the help";
            EXPECT_TRUE(Seen() == waiting) << close;
        }
    }
}

// Without F1 nothing shows: the routines' own dumps stay what they were,
// and F1 with no help enabled reaches the program as the key it is.
TEST_F(Help, WithoutAHandlerF1IsAnOrdinaryKey) {
    scr::set_extended_key_handler(scr::scan::F1, nullptr);
    keys("F1");
    EXPECT_EQ(scr::getch(), 0);
    EXPECT_EQ(scr::getch(), scr::scan::F1);
}

}  // namespace
}  // namespace looplab::graph_shared
