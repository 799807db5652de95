// The PC text screen, keyboard, clock and tone generator that the screen
// programs draw into and read from.
//
// The screen is a model: 80x25 cells of a CP866 code and an attribute
// (background in bits 4-6, foreground in bits 0-3, bit 7 blink).  A presenter
// shows it: an SDL2 window, or "headless" (keys from a script, dumps to
// files).  LOOPLAB_DISPLAY chooses (window | headless); unset means the window
// when a display is available.
//
// Opening the display: it happens on the first call of any function in this
// header or in graphics.h (a program may also call open_display() early, so
// that "no display" is reported before it does anything else).  When neither
// a window nor headless can be had the program prints one line saying how to
// run it and ends with status 1.
//
// Headless (LOOPLAB_DISPLAY=headless): keys come from the script that
// LOOPLAB_KEYS names (syntax in keyscript.h); delays and tones take no time
// and are logged to LOOPLAB_DUMP/events.log; LOOPLAB_DUMP receives NAME.txt
// (text screen, UTF-8), NAME.attr (attributes, two hex digits a cell) and
// NAME.png (what the window would show: the 640x400 text screen or the
// framebuffer) at each "@dump NAME" and as "exit" when the program ends.
// A program that waits for a key the script does not have ends with one
// line on stderr and status 3.
//
// Window: closing it ends the program at once with status 130.
//
// Coordinates are 1-based.  gotoxy/wherex/wherey are relative to the current
// text window; cell() is in screen coordinates.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/screen/keyscript.h"

namespace looplab::screen {

inline constexpr int kColumns = 80;
inline constexpr int kRows = 25;

enum Color : int {
    BLACK = 0, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, LIGHTGRAY,
    DARKGRAY, LIGHTBLUE, LIGHTGREEN, LIGHTCYAN, LIGHTRED, LIGHTMAGENTA, YELLOW, WHITE,
};
inline constexpr int BLINK = 128;  // textcolor(c + BLINK) and any foreground above 15 blink

// Opens the presenter now (otherwise the first screen call does it).
void open_display();

// ---- text window, colours, writing -------------------------------------
// Sets the text window in screen coordinates; an invalid rectangle is ignored.
// The cursor goes to the window's top-left corner.
void window(int x1, int y1, int x2, int y2);
void textcolor(int color);       // foreground 0..15; above 15 sets blink too
void textbackground(int color);  // background 0..7 (higher values use their low 3 bits)
void textattr(int attr);         // whole attribute byte
int gettextattr();
void clrscr();                   // clears the window in the current attribute, cursor home
void gotoxy(int x, int y);       // ignored when outside the window
int wherex();
int wherey();
// Writes one character at the cursor and advances it, wrapping at the
// window's right edge and scrolling the window at its bottom.  Control codes:
// '\n' next line at column 1, '\r' column 1, '\b' one column left, '\a' a
// short beep; every other code is drawn as its glyph.
void putch(char c);
void cputs(std::string_view cp866);
// Writes c at the cursor keeping the cell's attribute; the cursor does not
// move and nothing scrolls (so the last cell of a window can be written).
void write_char_at_cursor(char c);
// Cursor shape as the BIOS took it: scan lines start..end of an 8-line
// character cell (6..7 is the normal underline); the window draws each scan
// line two pixels high in its 16-line cell.  A start with bit 5 set (0x20)
// hides the cursor.
void set_cursor_shape(int start, int end);

// ---- read-back (tests, dumps, presenters) -------------------------------
struct Cell {
    unsigned char ch = ' ';
    unsigned char attr = 0x07;
};
Cell cell(int x, int y);         // screen coordinates 1..80, 1..25
std::string screen_row(int y);   // the 80 CP866 codes of screen row y
struct TextWindow { int x1, y1, x2, y2; };
TextWindow current_window();
struct CursorShape { int start, end; bool visible; };
CursorShape cursor_shape();

// ---- keyboard ----------------------------------------------------------
// A key as the PC delivered it: a character code, or 0 followed by a scan
// code for extended keys.
namespace scan {
inline constexpr int F1 = 59, F2 = 60, F3 = 61, F4 = 62, F5 = 63, F6 = 64, F7 = 65,
                     F8 = 66, F9 = 67, F10 = 68;
inline constexpr int Home = 71, Up = 72, PgUp = 73, Left = 75, Right = 77, End = 79,
                     Down = 80, PgDn = 81, Ins = 82, Del = 83;
}  // namespace scan
inline constexpr int kEnter = 13, kEsc = 27, kBackspace = 8, kTab = 9, kSpace = 32;

int getch();   // blocking; 0..255
bool kbhit();  // true when a key is waiting

// An extended key the programs never read (F1) can be given a handler: getch
// then takes the key's two codes from the queue, runs the handler, and reads
// on, so the program never sees it.  The handler may read keys itself; the
// key pressed again while it runs reaches it as a key.  nullptr: no handler.
using KeyHandler = void (*)();
void set_extended_key_handler(int scan_code, KeyHandler handler);

// The keys the screen on show takes, as a key script names them ("Up Down
// Enter Esc F1"), set by the screen kit's help for a page's buttons (the
// canvas presenter hands them to the page at each wait for a key).
void set_screen_keys(std::string_view press_names);
std::string screen_keys();

// The whole display as it stands, text screen and graphics with every
// setting (window, cursor, colours, fonts, the framebuffer), for an overlay
// that must give the screen back exactly.
struct SavedDisplay;
std::shared_ptr<const SavedDisplay> save_display();
void restore_display(const SavedDisplay& saved);

// ---- clock and sound ----------------------------------------------------
void delay(unsigned ms);
void sound(unsigned hz);
void nosound();

// ---- testing -----------------------------------------------------------
// In-process tests use the headless presenter without a script; call
// reset_screen() before anything else (otherwise the first call opens the
// presenter LOOPLAB_DISPLAY asks for).  reset_screen() puts the model back to its power-on state (text mode,
// cleared, full window, attribute 0x07, underline cursor), empties the key
// queue and forgets the log; push_* feed keys; when the queue runs dry
// getch() calls the exhausted handler (default: one line on stderr, dumps,
// status 3), which tests may replace, e.g. with one that throws.
void reset_screen();
void push_key(int code);                 // one byte
void push_extended(int scan_code);       // 0, then the scan code
void push_text(std::string_view cp866);  // each byte as a key
// Parses a key script (the syntax of LOOPLAB_KEYS) and queues its keys;
// @dump lines dump into LOOPLAB_DUMP when they are reached.  A malformed
// script's line names its line number.
ScriptStatus push_script(std::string_view script_utf8);
// Headless dumps of this process go to folder (empty: no files).
void set_dump_folder(const std::string& folder);
using ExhaustedHandler = void (*)();
void set_exhausted_handler(ExhaustedHandler handler);  // nullptr: the default
// What the headless presenter logged (delays, tones, dumps), one event a
// line after the virtual time in ms, e.g. "0 sound 500", "0 delay 1000",
// "1000 nosound", "1000 dump menu".
std::string event_log();
// Virtual time in ms that headless delays have added up.
uint64_t headless_clock_ms();

}  // namespace looplab::screen
