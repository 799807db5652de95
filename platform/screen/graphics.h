// The 16-colour graphics screen the graphical programs draw on: detection,
// start-up with a result code, colours, fills, lines, circles, pixels, text
// in an 8x8 bitmap font and in stroked fonts (drawn from bitmap faces made
// for the pixel size where their letters are under 10 pixels high), images,
// and the way back to the text screen.
//
// The framebuffer holds one colour index 0..15 a pixel; index 0 shows the
// background colour chosen with setbkcolor.  Colour arguments above 15 use
// their low four bits.  Everything is clipped to the screen.
//
// A program starts graphics with initgraph (detectgraph reports a VGA
// adapter: driver 9, modes 0 = 640x200, 1 = 640x350, 2 = 640x480; initgraph
// with DETECT picks mode 2).  initgraph loads the fonts: a missing or
// malformed font file makes graphresult() negative and grapherrormsg() say
// which file; the screen stays in text mode.  closegraph/restorecrtmode
// return to the text screen (cleared, as a mode switch clears it).
//
// Tests read pixels back with getpixel (the index) and pixel_rgb (what is
// shown); the headless presenter dumps the framebuffer as PNG.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace looplab::screen {

// Drivers and modes.
inline constexpr int DETECT = 0;
inline constexpr int EGA = 3;
inline constexpr int VGA = 9;
inline constexpr int VGALO = 0;   // 640x200
inline constexpr int VGAMED = 1;  // 640x350, the EGA-sized mode
inline constexpr int VGAHI = 2;   // 640x480

// Result codes of graphresult().
inline constexpr int grOk = 0;
inline constexpr int grNoInitGraph = -1;
inline constexpr int grNotDetected = -2;
inline constexpr int grFileNotFound = -3;
inline constexpr int grInvalidDriver = -4;
inline constexpr int grFontNotFound = -8;
inline constexpr int grInvalidMode = -10;
inline constexpr int grError = -11;
inline constexpr int grInvalidFont = -13;
inline constexpr int grInvalidFontNum = -14;

// Fonts, directions, justification, fill patterns, put modes.
inline constexpr int DEFAULT_FONT = 0;   // 8x8 bitmap, CP866, magnified by the size
inline constexpr int TRIPLEX_FONT = 1;   // drawn with the stroked font
inline constexpr int SMALL_FONT = 2;     // small stroked font
inline constexpr int SANS_SERIF_FONT = 3;
inline constexpr int GOTHIC_FONT = 4;
inline constexpr int CYRILLIC_FONT = 11; // the stroked font with Cyrillic letters
inline constexpr int HORIZ_DIR = 0;
inline constexpr int VERT_DIR = 1;       // rotated 90 degrees counter-clockwise
inline constexpr int LEFT_TEXT = 0, CENTER_TEXT = 1, RIGHT_TEXT = 2;
inline constexpr int BOTTOM_TEXT = 0, TOP_TEXT = 2;
inline constexpr int EMPTY_FILL = 0, SOLID_FILL = 1;
inline constexpr int COPY_PUT = 0, XOR_PUT = 1, OR_PUT = 2, AND_PUT = 3, NOT_PUT = 4;

// ---- start-up and modes --------------------------------------------------
void detectgraph(int& driver, int& mode);
// driver DETECT (or VGA/EGA) with mode; path is accepted for the callers'
// sake and not used (fonts come from LOOPLAB_FONTS or the system folders).
void initgraph(int& driver, int& mode, const char* path);
// The stroked Cyrillic font is always available as CYRILLIC_FONT once
// graphics has started; this returns its number for callers that register it.
int register_cyrillic_font();
int graphresult();                      // the last result; reading resets it to grOk
std::string grapherrormsg(int code);    // one English line
void setgraphmode(int mode);
void closegraph();
void restorecrtmode();
bool in_graphics_mode();

// ---- colours, fills, drawing -------------------------------------------
void setcolor(int color);
int getcolor();
void setbkcolor(int color);
void setfillstyle(int pattern, int color);  // EMPTY_FILL fills with 0; any other pattern fills solid
void cleardevice();                          // all pixels 0, current position (0,0)
int getmaxx();
int getmaxy();
void putpixel(int x, int y, int color);
int getpixel(int x, int y);                  // 0 outside the screen
void line(int x1, int y1, int x2, int y2);
void rectangle(int x1, int y1, int x2, int y2);
void bar(int x1, int y1, int x2, int y2);    // filled, corners included, no outline
void circle(int x, int y, int radius);
void moveto(int x, int y);
void lineto(int x, int y);
int getx();
int gety();

// ---- text ----------------------------------------------------------------
// size 1..10 (0 is taken as 1, above 10 as 10).  Unknown fonts set
// graphresult to grInvalidFontNum and keep the current style.
void settextstyle(int font, int direction, int size);
void settextjustify(int horiz, int vert);
void outtextxy(int x, int y, std::string_view cp866);
void outtext(std::string_view cp866);   // at the current position, advancing it for LEFT_TEXT
int textwidth(std::string_view cp866);  // pixels in the current font and size
// Height of the text box above the baseline: the capitals for the stroked
// fonts, the capitals with their accents where a bitmap face draws them,
// 8*size for the 8x8 font.
int textheight(std::string_view cp866);
// The rectangle (corners included) within which outtextxy(x, y, text) sets
// its pixels in the current font, size and justification, horizontal text:
// its width along, and across the whole cell of a bitmap face (descenders
// included), the 8 rows a size of the 8x8 font, the capitals and a third
// of their height above and below them of the stroked fonts.  Empty text: right < left.
struct TextBox {
    int left = 0, top = 0, right = -1, bottom = -1;
    bool overlaps(const TextBox& o) const {
        return left <= o.right && o.left <= right && top <= o.bottom && o.top <= bottom;
    }
};
TextBox textbox(int x, int y, std::string_view cp866);
// True when the font (DEFAULT_FONT, SMALL_FONT or CYRILLIC_FONT) has a glyph
// for the CP866 code in every size, the bitmap faces of its small sizes
// included; loads the fonts when needed.
bool font_has_glyph(int font, unsigned char code);

// ---- images ----------------------------------------------------------------
// An image is 4 bytes of width and height (16-bit little-endian each) and one
// byte a pixel.
unsigned imagesize(int x1, int y1, int x2, int y2);
void getimage(int x1, int y1, int x2, int y2, std::vector<uint8_t>& buffer);
void putimage(int x, int y, const std::vector<uint8_t>& buffer, int op);

// ---- pictures ----------------------------------------------------------------
// Saves what the display shows now (the framebuffer in graphics mode, the
// 640x400 text screen otherwise), in a window as headless, as a new PNG file
// STEM-N.png: N the first of first..last that no file has yet.  An existing
// file is never replaced, and the name never shows a half-written picture.
// PrtSc saves through the same routine.
struct PictureSave {
    enum Status { kSaved, kFailed, kNoFreeName };
    Status status = kFailed;
    std::string name;   // the file saved, or the one that could not be written
    int number = 0;     // N of the file saved
    std::string error;  // why it was not saved
};
PictureSave save_new_picture(const std::string& stem, int first, int last);

// ---- read-back ---------------------------------------------------------------
struct Rgb { uint8_t r, g, b; };
Rgb ega_rgb(int color);          // the standard RGB of the 16 colours
Rgb pixel_rgb(int x, int y);     // what the pixel shows (index 0 -> background colour)

}  // namespace looplab::screen
