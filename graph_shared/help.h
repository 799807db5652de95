// Help on F1 in every screen of the graphical programs: over the screen, the
// keys of the screen reading keys now and one line on what it does; any key
// gives the screen back exactly as it was.
//
// The keys come from the table of the routine that reads them (each menu,
// form, field and question of the kit sets its own while it runs), and what
// the screen does from the program (a scope around the screen), so a
// screen's keys and its help cannot drift apart.  All texts are CP866.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/cp866.h"

namespace looplab::graph_shared {

using namespace looplab::text::literals;

// One line of keys: the keys as the student presses them, what they do, and
// the same keys as a key script names them (for the tests that press each
// key of a table, and for a page's buttons).
struct KeyHelp {
    std::string_view keys;
    std::string_view action;
    std::string_view press;
};
using KeyTable = std::span<const KeyHelp>;

// What a screen does, in one line, and keys of its own beside those of the
// routine that reads them (Space marking a controller, say).
struct ScreenHelp {
    std::string_view about;
    KeyTable more = {};
};

// The program's own line (its name and what it is for), shown above every
// screen's help; F1 then shows the help wherever the program waits for a key.
void EnableHelp(std::string_view program_line);

// For the time of a scope: what the screen on show does (the program's), or
// the keys that the routine reading them takes (the kit's).  Scopes nest; the
// innermost of each kind is shown.
class HelpScope {
public:
    explicit HelpScope(const ScreenHelp& screen);
    HelpScope(const HelpScope&) = delete;
    HelpScope& operator=(const HelpScope&) = delete;
    ~HelpScope();
};
class KeysScope {
public:
    explicit KeysScope(KeyTable keys);
    KeysScope(const KeysScope&) = delete;
    KeysScope& operator=(const KeysScope&) = delete;
    ~KeysScope();
};

// The help as it is shown now: the title, then each line of the box (the
// program's line, the screen's line, the keys, how to go back).
struct HelpText {
    std::string title;
    std::vector<std::string> lines;
};
HelpText CurrentHelp();
// The help the overlay showed last (empty before the first F1).
const HelpText& LastShownHelp();
// The keys the help names now, as a key script names them, in its order
// (for the page's buttons: the platform hands them on, screen_keys()).
std::string CurrentKeyNames();
// A key line as the box writes it: the keys in a column of their own.
std::string KeyLine(const KeyHelp& k);
// Where the box stands over graphics: white 8x8 letters on blue, framed, in
// the middle; the title centred at (title_x, title_y), line i from
// (text_x, line_y[i]), both with their tops there.  Graphics must be on.
inline constexpr int kHelpBoxColor = 1, kHelpTextColor = 15, kHelpTitleColor = 14;
struct HelpPlace {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int title_x = 0, title_y = 0, text_x = 0;
    std::vector<int> line_y;
};
HelpPlace GraphicsHelpPlace(const HelpText& h);
// Shows the current help over the screen (text screen or graphics), waits
// for a key and gives the screen back.
void ShowHelp();

// The keys of the kit's routines, each the table its routine reads by.  The
// arrows are the CP866 glyphs 0x18 (up), 0x19 (down), 0x1A (right) and 0x1B
// (left), which the literal helper does not make from the Unicode arrows.
inline constexpr KeyHelp kMenuKeys[] = {
    {"\x18 \x19"_cp, "выбрать строку меню"_cp, "Up Down"},
    {"Enter"_cp, "выполнить выбранное"_cp, "Enter"},
    {"Esc"_cp, "выйти из меню"_cp, "Esc"},
};
inline constexpr KeyHelp kMenuWithSpaceKeys[] = {
    {"\x18 \x19"_cp, "выбрать строку меню"_cp, "Up Down"},
    {"Enter"_cp, "выполнить выбранное"_cp, "Enter"},
    {"Пробел"_cp, "отметить строку (√) или снять отметку"_cp, "Space"},
};
inline constexpr KeyHelp kFieldChooserKeys[] = {
    {"\x18 \x19"_cp, "выбрать поле"_cp, "Up Down"},
    // Any character key opens the field (a digit starts a new value).
    {"цифра, Enter"_cp, "изменить значение поля"_cp, "\"5\" Enter Space Backspace"},
    {"Esc"_cp, "закрыть форму, значения сохраняются"_cp, "Esc"},
};
inline constexpr KeyHelp kEditFieldKeys[] = {
    {"цифры . - пробел"_cp, "набрать число"_cp, "\"5\" \".\" \"-\" Space"},
    {"\x1B \x1A Home End"_cp, "двигать курсор в поле"_cp, "Left Right Home End"},
    {"Backspace Del"_cp, "стереть знак"_cp, "Backspace Del"},
    {"Enter Esc"_cp, "принять значение"_cp, "Enter Esc"},
};
inline constexpr KeyHelp kQuestionKeys[] = {
    {"\x1B \x1A"_cp, "выбрать ответ НЕТ или ДА"_cp, "Left Right"},
    {"Enter"_cp, "ответить"_cp, "Enter"},
};
inline constexpr KeyHelp kEnterKeys[] = {
    {"Enter"_cp, "продолжить"_cp, "Enter"},
};
inline constexpr KeyHelp kAnyKey[] = {
    {"любая клавиша"_cp, "продолжить"_cp, "Space"},
};

}  // namespace looplab::graph_shared
