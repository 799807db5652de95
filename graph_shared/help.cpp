/*
 * Keeps one shared record of what the program, its screens and its key-reading routines say about
 * themselves, and turns it into a box of help. Scopes push and pop entries on two stacks and
 * republish the key names after each change. On F1, ShowHelp saves the display, composes the text
 * from the tops of both stacks, draws it for the current display mode, waits for a key and
 * restores the display.
 */
#include "graph_shared/help.h"

#include <algorithm>
#include <memory>

#include "graph_shared/kit.h"
#include "platform/screen/graphics.h"
#include "platform/screen/textscreen.h"

namespace looplab::graph_shared {

namespace scr = looplab::screen;

namespace {

// Both vectors are stacks with the innermost scope at the back. They hold pointers and spans, not
// copies, so a ScreenHelp or key table must outlive the scope that pushed it.
struct HelpState {
    HelpText shown;
    std::string program_line;
    std::vector<const ScreenHelp*> screens;
    std::vector<KeyTable> keys;
};
HelpState& help() {
    static HelpState s;
    return s;
}

// The keys of every screen: this help, and the picture of the screen (the
// platform takes PrtSc before the program could read it).
constexpr KeyHelp kEveryScreenKeys[] = {
    {"F1"_cp, "эта справка"_cp, "F1"},
    {"PrtSc"_cp, "снимок экрана в файл"_cp, "PrtSc"},
};
constexpr std::string_view kTitle = " Справка "_cp;
constexpr std::string_view kBack = "Любая клавиша - вернуться к экрану"_cp;
// The keys' column, and the widest line the box takes (the text screen's 80
// columns and the 8x8 font across 640 pixels both hold it).
constexpr std::size_t kKeysWidth = 16;
// Wrap holds the program's and the screen's line to this width. Key lines are not wrapped, so the
// texts in a key table have to fit by themselves.
constexpr std::size_t kMostChars = 64;

// Cut into lines of at most width characters at blanks.
std::vector<std::string> Wrap(std::string_view text, std::size_t width) {
    std::vector<std::string> out;
    while (text.size() > width) {
        // The search includes index width itself, so a word ending exactly at the limit stays
        // whole: "ab cd" at width 2 gives "ab" and "cd". With no blank to cut at, or just a
        // leading one, the text is cut hard at width, so every pass makes progress.
        std::size_t cut = text.rfind(' ', width);
        if (cut == std::string_view::npos || cut == 0) cut = width;
        out.emplace_back(text.substr(0, cut));
        text.remove_prefix(std::min(text.size(), cut + (text[cut] == ' ' ? 1 : 0)));
    }
    if (!text.empty()) out.emplace_back(text);
    return out;
}

void HelpKeyHandler() { ShowHelp(); }

// The box over the text screen: a framed window in the middle, the cursor
// hidden while it shows.
void ShowOnTextScreen(const HelpText& h) {
    std::size_t width = h.title.size();
    for (const std::string& l : h.lines) width = std::max(width, l.size());
    // Four extra columns: two for the frame and a blank on either side of the text. For 64
    // characters w is 68 and the box covers columns 7 to 74.
    const int w = int(width) + 4, rows = int(h.lines.size()) + 2;
    const int x1 = (80 - w) / 2 + 1, y1 = std::max(1, (25 - rows) / 2 + 1);
    const int y2 = std::min(25, y1 + rows - 1);
    FramedWindow(x1, y1, x1 + w - 1, y2, scr::CYAN, scr::BLACK, 0, 1, h.title);
    CursorOff();
    // Rows count inside the frame, since FramedWindow leaves the text window there. Lines that do
    // not fit the interior, 23 rows at most, are left out.
    for (std::size_t i = 0; i < h.lines.size() && int(i) + 1 <= y2 - y1 - 1; ++i) {
        scr::gotoxy(2, int(i) + 1);
        scr::cputs(h.lines[i]);
    }
}

void ShowOnGraphics(const HelpText& h) {
    const HelpPlace p = GraphicsHelpPlace(h);
    scr::setfillstyle(scr::SOLID_FILL, kHelpBoxColor);
    scr::bar(p.x1, p.y1, p.x2, p.y2);
    scr::setcolor(kHelpTextColor);
    scr::rectangle(p.x1 + 2, p.y1 + 2, p.x2 - 2, p.y2 - 2);
    scr::settextstyle(scr::DEFAULT_FONT, scr::HORIZ_DIR, 1);
    scr::settextjustify(scr::CENTER_TEXT, scr::TOP_TEXT);
    scr::setcolor(kHelpTitleColor);
    scr::outtextxy(p.title_x, p.title_y, h.title);
    scr::settextjustify(scr::LEFT_TEXT, scr::TOP_TEXT);
    scr::setcolor(kHelpTextColor);
    for (std::size_t i = 0; i < h.lines.size(); ++i) scr::outtextxy(p.text_x, p.line_y[i], h.lines[i]);
}

}  // namespace

HelpPlace GraphicsHelpPlace(const HelpText& h) {
    constexpr int kLine = 11, kMargin = 8;
    std::size_t width = h.title.size();
    for (const std::string& l : h.lines) width = std::max(width, l.size());
    // Letters are 8 pixels wide, rows 11 apart, and the title takes a row of its own. Ten lines of
    // 64 characters give 528 by 140 pixels, so on a 640 by 480 screen the box starts at (56, 170).
    const int w = int(width) * 8 + 2 * kMargin, ht = int(h.lines.size() + 1) * kLine + 2 * kMargin + 3;
    HelpPlace p;
    p.x1 = std::max(0, (scr::getmaxx() + 1 - w) / 2);
    p.y1 = std::max(0, (scr::getmaxy() + 1 - ht) / 2);
    p.x2 = p.x1 + w - 1;
    p.y2 = p.y1 + ht - 1;
    p.title_x = p.x1 + w / 2;
    p.title_y = p.y1 + kMargin;
    p.text_x = p.x1 + kMargin;
    for (std::size_t i = 0; i < h.lines.size(); ++i) p.line_y.push_back(p.y1 + kMargin + int(i + 1) * kLine);
    return p;
}

void EnableHelp(std::string_view program_line) {
    // Nothing is published here: F1 and PrtSc join the published names when a scope next opens or
    // closes.
    help().program_line = std::string(program_line);
    scr::set_extended_key_handler(scr::scan::F1, HelpKeyHandler);
}

namespace {

// The keys of the innermost scopes, for the page's buttons.
void PublishKeys() { scr::set_screen_keys(CurrentKeyNames()); }

}  // namespace

HelpScope::HelpScope(const ScreenHelp& screen) {
    help().screens.push_back(&screen);
    PublishKeys();
}
HelpScope::~HelpScope() {
    // Pops the top entry without checking whose it is, so scopes must close in the reverse order
    // of opening, as local objects do.
    help().screens.pop_back();
    PublishKeys();
}
KeysScope::KeysScope(KeyTable keys) {
    help().keys.push_back(keys);
    PublishKeys();
}
KeysScope::~KeysScope() {
    help().keys.pop_back();
    PublishKeys();
}

std::string CurrentKeyNames() {
    const HelpState& s = help();
    std::string out;
    auto add = [&](KeyTable t) {
        for (const KeyHelp& k : t) out += (out.empty() ? "" : " ") + std::string(k.press);
    };
    // CurrentHelp lists the keys in this same order; change both together.
    if (!s.keys.empty()) add(s.keys.back());
    if (!s.screens.empty()) add(s.screens.back()->more);
    if (!s.program_line.empty()) add(kEveryScreenKeys);
    return out;
}

std::string KeyLine(const KeyHelp& k) {
    std::string keys(k.keys);
    // At least one blank follows the keys: "Enter" is padded to 16, while the 16 characters of
    // "цифры . - пробел" grow to 17.
    keys.resize(std::max(kKeysWidth, keys.size() + 1), ' ');
    return keys + std::string(k.action);
}

const HelpText& LastShownHelp() { return help().shown; }

HelpText CurrentHelp() {
    const HelpState& s = help();
    HelpText h{std::string(kTitle), {}};
    for (const std::string& l : Wrap(s.program_line, kMostChars)) h.lines.push_back(l);
    if (!h.lines.empty()) h.lines.emplace_back();
    if (!s.screens.empty())
        for (const std::string& l : Wrap(s.screens.back()->about, kMostChars)) h.lines.push_back(l);
    h.lines.emplace_back();
    if (!s.keys.empty())
        for (const KeyHelp& k : s.keys.back()) h.lines.push_back(KeyLine(k));
    if (!s.screens.empty())
        for (const KeyHelp& k : s.screens.back()->more) h.lines.push_back(KeyLine(k));
    for (const KeyHelp& k : kEveryScreenKeys) h.lines.push_back(KeyLine(k));
    h.lines.emplace_back();
    h.lines.emplace_back(kBack);
    return h;
}

void ShowHelp() {
    const std::shared_ptr<const scr::SavedDisplay> saved = scr::save_display();
    const HelpText h = CurrentHelp();
    // Stored before the wait, so LastShownHelp already gives this text while the box is up.
    help().shown = h;
    if (scr::in_graphics_mode()) ShowOnGraphics(h);
    else ShowOnTextScreen(h);
    if (scr::getch() == 0) scr::getch();  // an extended key comes as 0 and its scan code
    scr::restore_display(*saved);
}

}  // namespace looplab::graph_shared
