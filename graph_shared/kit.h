// The text-mode screen kit of the graphical calculators: framed windows,
// cursor switching, vertical menus and fixed-width number fields.
//
// Coordinates are 1-based columns and rows, relative to the current text
// window unless the operation says "screen".  All texts are CP866.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/real/real.h"

namespace looplab::graph_shared {

using looplab::real::Real;

// High byte background, low byte foreground: 0x040F is white on red.
using ColorPair = uint16_t;

inline constexpr int kMaxMenuItems = 20;
inline constexpr std::size_t kMaxMenuItemLength = 60;
// The item texts of the next menu, entries 1..count; shown exactly as stored,
// so callers pad them to a common width for an even bar.
extern std::array<std::string, kMaxMenuItems + 1> MenuItems;

// The characters the number fields accept.
inline constexpr std::string_view kRealChars = " 1234567890.-";
inline constexpr std::string_view kIntegerChars = " 1234567890-";
// The field editor's colour: yellow on red.
inline constexpr int kFieldAttr = 0x4E;

// The beep of a malformed number.
inline constexpr unsigned kBeepHz = 500;
inline constexpr unsigned kBeepMs = 1000;
// The beep itself, as the number fields give it.
void Beep();

// Writes ch at the cursor keeping the cell's colour; the cursor stays and
// nothing scrolls.
void PutCharAtCursor(char ch);
// Colours of later output; a foreground above 15 blinks.
void SetColors(int background, int foreground);
// Text window := the screen rectangle, cleared in the colours, then every
// cell filled with pattern 0 blank, 1..3 the light, medium, dark shades.
void FillWindow(int x1, int y1, int x2, int y2, int background, int foreground, int pattern);
// A framed window (styles 1..5: double, single, double-horizontal,
// double-vertical, blank) with an optional fill pattern and a title centred
// on the top line; leaves the text window set to the interior.
void FramedWindow(int x1, int y1, int x2, int y2, int background, int foreground, int pattern,
                  int style, std::string_view title);
void CursorOn();
void CursorOff();
// Cyclic moves over 1..count.
void NextItem(int count, int& item);
void PrevItem(int count, int& item);
// Reads a key; for an extended key (character 0) the second code goes to
// extended.
char ReadKeyExt(int& extended);
// Reads keys until Enter (the two codes of an extended key are skipped): the
// end of a "press <Enter>" pause.
void WaitForEnter();
// Single-line overwrite editor of exactly width characters at (x, y); the
// cursor starts on column pos of the field.  Enter and Esc both end it and
// keep the text.  An empty allowed set accepts every character.
void EditField(std::string& result, std::string_view initial, std::string_view allowed, int width,
               int pos, int x, int y);
// "   1.50000" -> "1.5", "  12.00000" -> "12", "-2.50000" -> "-2.5".
std::string TrimNumber(std::string_view s);
// Without leading and trailing blanks.
std::string TrimBlanks(std::string_view s);
// Number fields: a first key that is a character of the field starts a new
// text with it, anything else (Enter) starts from the value.  A text that is
// not a number beeps and is edited again with the cursor on the offending
// character.  colours is accepted for the callers and not used.
Real ReadReal(int x, int y, int width, ColorPair colours, char first_key, Real value);
int16_t ReadInteger(int x, int y, int width, ColorPair colours, char first_key, int16_t value);
// Vertical menu over MenuItems[1..count] at column 2 of rows 1..count:
// Down/Up (and the plain letters P/H) move cyclically, Enter returns the
// item, Esc returns 0.
int Menu(int count, int initial, ColorPair normal, ColorPair highlighted);
// As Menu, but Space also chooses (and sets space_pressed) and Esc does
// nothing.
int MenuWithSpace(int count, int initial, ColorPair normal, ColorPair highlighted,
                  bool& space_pressed);

}  // namespace looplab::graph_shared
