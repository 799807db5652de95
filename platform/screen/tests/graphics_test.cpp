/*
 * Drives the graphics library through its public calls and judges it by what can be read back:
 * pixel indices, text extents, result codes and messages. A typical test starts graphics, sets
 * colour and style, draws, and then probes single pixels or takes the bounding box of one colour
 * over the whole screen. Style, position and pixels are state shared by all the calls, so cases in
 * a loop clear the screen and set their style again before drawing. The font failure tests point
 * LOOPLAB_FONTS at a temporary folder and drop the fonts already read. The last tests go below the
 * drawing calls, to the font parsers and to PNG files that are written, read back and compared
 * pixel by pixel.
 */
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/screen/fonts.h"
#include "platform/screen/render.h"
#include "platform/screen/tests/support/screen_fixture.h"
#include "platform/text/cp866.h"
#include "platform/screen/tests/support/status_check.h"

namespace looplab::screen {
namespace {

using namespace looplab::text::literals;
using testing::ScreenTest;
using testing::TempDir;

using Graphics = ScreenTest;

// The colour is the index expected in the framebuffer, where 0 is the background, so a list can
// also name pixels that must stay untouched.
struct Px { int x, y, color; };

// Uses EXPECT, not ASSERT, so one run reports every wrong pixel of the list with its coordinates.
void expect_pixels(std::initializer_list<Px> pts) {
    for (const auto& p : pts) EXPECT_EQ(getpixel(p.x, p.y), p.color) << "at " << p.x << "," << p.y;
}

// The ink of one colour: its bounding box, or an empty box.
struct Box { int x1 = 1 << 20, y1 = 1 << 20, x2 = -1, y2 = -1; bool empty() const { return x2 < 0; } };
// Matches the exact colour index over the whole current mode. Anything left on the screen in the
// same colour widens the box, so callers clear first or use a colour of their own.
Box ink(int color) {
    // The box starts inside out, with huge minima and maxima of -1, so the first matching pixel
    // sets all four sides and no match leaves empty() true.
    Box b;
    for (int y = 0; y <= getmaxy(); ++y)
        for (int x = 0; x <= getmaxx(); ++x)
            if (getpixel(x, y) == color) {
                b.x1 = std::min(b.x1, x); b.y1 = std::min(b.y1, y);
                b.x2 = std::max(b.x2, x); b.y2 = std::max(b.y2, y);
            }
    return b;
}

TEST_F(Graphics, DetectionAndModes) {
    // Values that are no valid answer, so the checks below prove that detectgraph wrote both.
    int driver = -1, mode = -1;
    detectgraph(driver, mode);
    EXPECT_EQ(driver, VGA);
    EXPECT_EQ(mode, VGAHI);
    driver = DETECT;
    initgraph(driver, mode, "");
    ASSERT_EQ(graphresult(), grOk);
    EXPECT_TRUE(in_graphics_mode());
    EXPECT_EQ(getmaxx(), 639);
    EXPECT_EQ(getmaxy(), 479);
    setgraphmode(VGAMED);
    EXPECT_EQ(getmaxy(), 349);
    // A refused mode must leave the current one in force: the height stays at the 350 rows of
    // VGAMED.
    setgraphmode(7);
    EXPECT_EQ(graphresult(), grInvalidMode);
    EXPECT_EQ(getmaxy(), 349);
    closegraph();
    EXPECT_FALSE(in_graphics_mode());
    EXPECT_EQ(graphresult(), grOk);  // reading the result resets it
}

TEST_F(Graphics, BadDriverOrModeIsAResultCodeWithAMessage) {
    struct Case { int driver, mode, code; };
    const Case cases[] = {{5, 0, grInvalidDriver}, {VGA, 3, grInvalidMode}, {EGA, 2, grInvalidMode}};
    for (const auto& c : cases) {
        // Copies, because initgraph takes both by reference and overwrites driver with the error
        // code when it fails.
        int driver = c.driver, mode = c.mode;
        initgraph(driver, mode, "");
        EXPECT_EQ(graphresult(), c.code);
        EXPECT_EQ(driver, c.code);
        EXPECT_FALSE(in_graphics_mode());
        // The message is asked for by code, so it is still available after graphresult has been
        // read and reset.
        EXPECT_FALSE(grapherrormsg(c.code).empty());
    }
}

TEST_F(Graphics, ReturnToTextModeClearsTheTextScreen) {
    // Gives the text screen something to lose; without it the blank row checked below would prove
    // nothing.
    cputs("before");
    start_graphics();
    restorecrtmode();
    EXPECT_FALSE(in_graphics_mode());
    EXPECT_EQ(screen_row(1), std::string(80, ' '));
    setgraphmode(VGAHI);  // restorecrtmode keeps graphics started
    EXPECT_TRUE(in_graphics_mode());
}

TEST_F(Graphics, LinesBarsRectanglesAndPixels) {
    start_graphics();
    setcolor(RED);
    // The slope is one half, so 10 columns along, at x = 20, the line has come down 5 rows to y =
    // 15. The pixels at x = 9 and x = 31 show that it does not overshoot its ends.
    line(10, 10, 30, 20);
    expect_pixels({{10, 10, RED}, {30, 20, RED}, {20, 15, RED}, {31, 20, 0}, {9, 10, 0}});
    // A line of no length still draws its one pixel; a loop that stops before the end point would
    // draw none.
    line(50, 40, 50, 40);  // a point
    expect_pixels({{50, 40, RED}});
    setfillstyle(SOLID_FILL, BLUE);
    // Both corners belong to the bar: 100 to 110 is 11 columns, and the pixels just outside, at 99
    // and 111, stay 0.
    bar(100, 50, 110, 60);
    bar(130, 60, 120, 50);  // corners given the other way round
    expect_pixels({{100, 50, BLUE}, {110, 60, BLUE}, {105, 55, BLUE}, {99, 50, 0}, {111, 60, 0},
                   {100, 61, 0}, {120, 50, BLUE}, {130, 60, BLUE}});
    // An empty fill paints the background index and ignores the fill colour, so it cuts a hole in
    // the blue bar instead of leaving it as it was.
    setfillstyle(EMPTY_FILL, BLUE);
    bar(104, 54, 106, 56);
    expect_pixels({{105, 55, 0}, {103, 55, BLUE}});
    setcolor(GREEN);
    rectangle(200, 100, 220, 110);
    expect_pixels({{200, 100, GREEN}, {220, 110, GREEN}, {220, 100, GREEN}, {200, 110, GREEN},
                   {210, 100, GREEN}, {210, 105, 0}});
    putpixel(300, 300, 14);
    expect_pixels({{300, 300, YELLOW}});
    // The second lineto starts where the first ended, at 410, 400, and the current position
    // finishes on the last end point. The colour is still the green set for the rectangle.
    moveto(400, 400);
    lineto(410, 400);
    lineto(410, 405);
    expect_pixels({{400, 400, GREEN}, {410, 400, GREEN}, {410, 405, GREEN}});
    EXPECT_EQ(getx(), 410);
    EXPECT_EQ(gety(), 405);
    cleardevice();
    EXPECT_TRUE(ink(GREEN).empty());
}

TEST_F(Graphics, CircleReachesItsRadiusOnTheAxes) {
    start_graphics();
    setcolor(MAGENTA);
    circle(100, 100, 10);
    expect_pixels({{110, 100, MAGENTA}, {90, 100, MAGENTA}, {100, 90, MAGENTA}, {100, 110, MAGENTA},
                   {100, 100, 0}, {111, 100, 0}, {100, 89, 0}});
    // The box catches what single pixels cannot: no part of the outline goes beyond the radius, so
    // radius 10 spans exactly 21 pixels each way, 90 to 110.
    const Box b = ink(MAGENTA);
    EXPECT_EQ(b.x1, 90); EXPECT_EQ(b.x2, 110); EXPECT_EQ(b.y1, 90); EXPECT_EQ(b.y2, 110);
    // Needed because the second circle has the same colour, and ink would otherwise enclose both.
    cleardevice();
    circle(200, 200, 2);  // the point markers
    const Box m = ink(MAGENTA);
    EXPECT_EQ(m.x1, 198); EXPECT_EQ(m.x2, 202); EXPECT_EQ(m.y1, 198); EXPECT_EQ(m.y2, 202);
    EXPECT_EQ(getpixel(200, 200), 0);
}

TEST_F(Graphics, DrawingIsClippedAtTheScreenEdges) {
    // This mode is 640 by 350, which makes 639 and 349 the last column and row in the checks
    // below.
    start_graphics(VGAMED);
    setcolor(WHITE);
    line(-100, 5, 800, 5);
    expect_pixels({{0, 5, WHITE}, {639, 5, WHITE}});
    setfillstyle(SOLID_FILL, CYAN);
    bar(630, 340, 700, 400);
    expect_pixels({{639, 349, CYAN}, {630, 340, CYAN}});
    circle(0, 100, 5);
    expect_pixels({{5, 100, WHITE}, {0, 95, WHITE}});
    // Each point is just one step outside an edge. Red is used for nothing else here, so any red
    // pixel would mean that a coordinate wrapped round into the framebuffer.
    putpixel(640, 0, RED);
    putpixel(-1, 0, RED);
    putpixel(0, 350, RED);
    EXPECT_TRUE(ink(RED).empty());
    // Reading outside the screen gives 0, the same as a background pixel.
    EXPECT_EQ(getpixel(-5, 9999), 0);
    // Both ends lie on the diagonal x = y, so the visible part must pass through 100, 100.
    line(-30000, -30000, 30000, 30000);  // far off-screen ends end, too
    expect_pixels({{100, 100, WHITE}});
}

// A curve point near a pole lands far outside any screen: the part of the
// line on the screen is still drawn, and at once.
TEST_F(Graphics, LinesFromFarOffTheScreen) {
    start_graphics();
    setcolor(RED);
    // The row stays at 200 although the far end is two thousand million columns away, and the line
    // still reaches the last column, 639.
    line(2000000000, 200, 300, 200);
    expect_pixels({{300, 200, RED}, {639, 200, RED}, {299, 200, 0}});
    // The horizontal distance, 2147483967, does not fit a 32-bit int, so the clipping needs wider
    // arithmetic. The slope is practically one: 220 columns to the left of 320 the line is 220
    // rows down, at 100, 460, and it leaves the screen at 81, 479.
    line(320, 240, -2147483647, 2147483647);
    expect_pixels({{320, 240, RED}, {319, 241, RED}, {100, 460, RED}, {81, 479, RED}});
    cleardevice();
    line(-2147483647, -5, 2147483647, -5);  // entirely above the screen
    setcolor(BLUE);
    // The centre is on the screen but the outline is two thousand million pixels away, so nothing
    // may show and the call must not walk the whole outline.
    circle(320, 240, 2000000000);
    circle(-100000, 240, 5);
    // Samples every seventh pixel both ways. ASSERT ends the test at the first stray pixel instead
    // of reporting thousands.
    for (int x = 0; x < 640; x += 7)
        for (int y = 0; y < 480; y += 7) ASSERT_EQ(getpixel(x, y), 0);
}

TEST_F(Graphics, ColourValuesAboveFifteenUseTheirLowBits) {
    start_graphics();
    // Only the low four bits count: 56 is 0x38 and gives 8, 63 is 0x3F and gives 15, and 0x1C
    // gives 12. Line, fill and single pixel are each tried because each takes its colour by a
    // different call.
    setcolor(56);
    EXPECT_EQ(getcolor(), 8);
    line(0, 0, 5, 0);
    setfillstyle(SOLID_FILL, 63);
    bar(10, 10, 12, 12);
    putpixel(20, 20, 0x1C);
    expect_pixels({{3, 0, 8}, {11, 11, 15}, {20, 20, 12}});
}

TEST_F(Graphics, BackgroundColourShowsThroughIndexZero) {
    start_graphics();
    setbkcolor(LIGHTGRAY);
    setcolor(BLUE);
    putpixel(1, 1, BLUE);
    // Changing the background alters how index 0 is shown, not what is stored, so getpixel still
    // answers 0 while pixel_rgb gives light gray.
    EXPECT_EQ(getpixel(0, 0), 0);
    const Rgb bg = pixel_rgb(0, 0), fg = pixel_rgb(1, 1);
    EXPECT_EQ(bg.r, 0xAA); EXPECT_EQ(bg.g, 0xAA); EXPECT_EQ(bg.b, 0xAA);
    EXPECT_EQ(fg.r, 0x00); EXPECT_EQ(fg.g, 0x00); EXPECT_EQ(fg.b, 0xAA);
    // Brown is the exception in the EGA palette: its green is 0x55, where the pattern of the other
    // dark colours would give 0xAA and a dark yellow.
    const Rgb brown = ega_rgb(BROWN);
    EXPECT_EQ(brown.r, 0xAA); EXPECT_EQ(brown.g, 0x55); EXPECT_EQ(brown.b, 0x00);
}

TEST_F(Graphics, ImageRoundTripAndPutModes) {
    start_graphics();
    // One pixel a column, in all sixteen colours, going down and back over three rows, so a copy
    // with rows or columns mixed up cannot match.
    for (int i = 0; i < 16; ++i) putpixel(10 + i, 20 + i % 3, i);
    std::vector<uint8_t> img;
    // Four bytes of header and then one byte a pixel: 16 columns by 3 rows make 52 bytes.
    EXPECT_EQ(imagesize(10, 20, 25, 22), 4u + 16u * 3u);
    getimage(10, 20, 25, 22, img);
    ASSERT_EQ(img.size(), imagesize(10, 20, 25, 22));
    putimage(100, 200, img, COPY_PUT);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 16; ++x) EXPECT_EQ(getpixel(100 + x, 200 + y), getpixel(10 + x, 20 + y));
    // The same image is already there, and a value combined with itself by XOR is 0, so the second
    // put erases the first.
    putimage(100, 200, img, XOR_PUT);
    for (int x = 0; x < 16; ++x) EXPECT_EQ(getpixel(100 + x, 200 + x % 3), 0);
    // Only the first 10 columns fit. Column 9 lands on x = 639 and must carry the source pixel at
    // 19, 20, which has colour 9.
    putimage(630, 470, img, COPY_PUT);  // partly off the screen
    EXPECT_EQ(getpixel(639, 470), getpixel(19, 20));
    // One pixel byte follows the header. If the image were drawn in part, the corner would read 1
    // instead of 0.
    putimage(0, 0, std::vector<uint8_t>{5, 0, 5, 0, 1}, COPY_PUT);  // too short for its size
    EXPECT_EQ(getpixel(0, 0), 0);
}

TEST_F(Graphics, TextJustificationPlacesTheInk) {
    start_graphics();
    struct Case { int font, size, h, v; };
    const Case cases[] = {
        {DEFAULT_FONT, 1, LEFT_TEXT, TOP_TEXT}, {DEFAULT_FONT, 2, CENTER_TEXT, CENTER_TEXT},
        {DEFAULT_FONT, 1, RIGHT_TEXT, BOTTOM_TEXT}, {CYRILLIC_FONT, 5, LEFT_TEXT, TOP_TEXT},
        {CYRILLIC_FONT, 5, CENTER_TEXT, CENTER_TEXT}, {CYRILLIC_FONT, 4, RIGHT_TEXT, BOTTOM_TEXT},
        {SMALL_FONT, 4, CENTER_TEXT, CENTER_TEXT},
    };
    const std::string_view text = "НИЖНИЙ"_cp;  // capitals without descenders fill the box
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "font " << c.font << " size " << c.size << " " << c.h << "/" << c.v);
        cleardevice();
        settextstyle(c.font, HORIZ_DIR, c.size);
        settextjustify(c.h, c.v);
        setcolor(WHITE);
        outtextxy(320, 200, text);
        const int w = textwidth(text), h = textheight(text);
        // Works out the text box from the anchor by hand, not with textbox, so the placement has
        // an independent check. For the default font at size 2, six letters of 16 pixels are 96
        // wide and 16 high, so centring on 320, 200 puts the corner at 272, 192.
        const int left = c.h == LEFT_TEXT ? 320 : c.h == CENTER_TEXT ? 320 - w / 2 : 320 - w;
        const int top = c.v == TOP_TEXT ? 200 : c.v == CENTER_TEXT ? 200 - h / 2 : 200 - h;
        const Box b = ink(WHITE);
        // Stops here when nothing was drawn, since the sides of an empty box would only give
        // misleading failures below.
        ASSERT_FALSE(b.empty());
        // The ink may start up to 2 pixels inside the box and end up to 4 short of its right side,
        // which leaves room for the blank columns of a letter's cell but not for a shift of the
        // whole text.
        EXPECT_GE(b.x1, left);
        EXPECT_LE(b.x1, left + 2);
        EXPECT_LE(b.x2, left + w);
        EXPECT_GE(b.x2, left + w - 4);
        EXPECT_GE(b.y1, top);
        EXPECT_LE(b.y1, top + 1);
        EXPECT_LE(b.y2, top + h);
        // The bitmap font's last row is the descender row, blank in capitals.
        EXPECT_GE(b.y2, top + h - (c.font == DEFAULT_FONT ? 2 * c.size + 1 : 2));
    }
}

// The decimal point of the small sizes (letters under 10 pixels, drawn from
// the bitmap faces) is a dot of one or two pixels on the digits' baseline,
// with a blank column each side, never a cross that reads as a plus.
TEST_F(Graphics, TheSmallSizesDrawThePointAsADot) {
    start_graphics();
    int small_sizes = 0;
    for (const int font : {SMALL_FONT, CYRILLIC_FONT, TRIPLEX_FONT}) {
        for (int size = 1; size <= 10; ++size) {
            settextstyle(font, HORIZ_DIR, size);
            // The height of a digit decides whether a size belongs to this test, so the loop
            // follows the fonts' real sizes and holds no list of them.
            if (textheight("0") >= 10) continue;
            ++small_sizes;
            SCOPED_TRACE(::testing::Message() << "font " << font << " size " << size);
            cleardevice();
            settextjustify(LEFT_TEXT, TOP_TEXT);
            setcolor(WHITE);
            outtextxy(100, 100, "0.6");
            // The point's cell starts where the zero's ends. With cells 6 wide, x1 is 106 and x2
            // is 111, so the dot must lie within 107 to 110 to leave a blank column on both sides.
            const int x1 = 100 + textwidth("0"), x2 = x1 + textwidth(".") - 1;
            int dots = 0, top = 1 << 20, bottom = -1, zero_bottom = -1;
            // Starts above the text and ends well below it, so stray ink outside the expected rows
            // is counted too. As y only grows, the last assignment to bottom and zero_bottom is
            // the lowest row.
            for (int y = 90; y < 130; ++y) {
                for (int x = 100; x < x1; ++x)
                    if (getpixel(x, y) == WHITE) zero_bottom = y;
                for (int x = x1; x <= x2; ++x)
                    if (getpixel(x, y) == WHITE) {
                        ++dots;
                        top = std::min(top, y);
                        bottom = y;
                        EXPECT_GT(x, x1) << "a blank column before the point";
                        EXPECT_LT(x, x2) << "a blank column after the point";
                    }
            }
            EXPECT_GE(dots, 1);
            EXPECT_LE(dots, 2) << "a dot, not a cross";
            // If the zero drew nothing, zero_bottom would still be -1 and this would fail, so the
            // baseline is never compared with nothing.
            EXPECT_EQ(bottom, zero_bottom) << "on the baseline";
            EXPECT_LE(bottom - top, 1);
        }
    }
    // Guards against an empty pass: if no size fell under the limit, the loop would check nothing.
    EXPECT_GT(small_sizes, 3);
}

// The box of a text holds all its ink, descenders included, and is no wider
// than the text's width, in every font kind and justification.
TEST_F(Graphics, TextBoxHoldsTheWholeInk) {
    start_graphics();
    struct Case { int font, size, h, v; };
    const Case cases[] = {
        {DEFAULT_FONT, 1, CENTER_TEXT, CENTER_TEXT}, {DEFAULT_FONT, 2, RIGHT_TEXT, BOTTOM_TEXT},
        {SMALL_FONT, 4, LEFT_TEXT, CENTER_TEXT}, {SMALL_FONT, 4, RIGHT_TEXT, TOP_TEXT},
        {CYRILLIC_FONT, 4, LEFT_TEXT, TOP_TEXT}, {CYRILLIC_FONT, 7, CENTER_TEXT, CENTER_TEXT},
    };
    // The three texts bring a decimal point, Latin descenders with brackets, and Cyrillic letters
    // that reach below the baseline.
    for (const auto& c : cases)
        for (std::string_view text : {std::string_view("w=1.25"), std::string_view("gjpqy,()"), "Щуфр"_cp}) {
            SCOPED_TRACE(::testing::Message() << "font " << c.font << " size " << c.size << " " << c.h << "/"
                                              << c.v << " " << looplab::text::to_utf8(text));
            cleardevice();
            settextstyle(c.font, HORIZ_DIR, c.size);
            settextjustify(c.h, c.v);
            setcolor(WHITE);
            outtextxy(320, 200, text);
            // textbox gets only the anchor and the text, so it has to be asked while the font and
            // justification used for drawing are still set.
            const TextBox t = textbox(320, 200, text);
            const Box b = ink(WHITE);
            ASSERT_FALSE(b.empty());
            EXPECT_GE(b.x1, t.left);
            EXPECT_LE(b.x2, t.right);
            EXPECT_GE(b.y1, t.top);
            EXPECT_LE(b.y2, t.bottom);
            // Left and right are both inside the box, hence the 1 added to get the width.
            EXPECT_EQ(t.right - t.left + 1, textwidth(text));
        }
    // Edges are inclusive: the first box ends at column 9 and the second begins at 10, so they
    // share no pixel, while the third shares exactly the pixel 9, 9. Overlap must hold whichever
    // box is asked.
    const TextBox a{0, 0, 9, 9}, touching{10, 0, 19, 9}, corner{9, 9, 12, 12};
    EXPECT_FALSE(a.overlaps(touching));
    EXPECT_TRUE(a.overlaps(corner));
    EXPECT_TRUE(corner.overlaps(a));
}

TEST_F(Graphics, VerticalTextRunsUpwards) {
    start_graphics();
    settextstyle(DEFAULT_FONT, VERT_DIR, 1);
    settextjustify(LEFT_TEXT, BOTTOM_TEXT);
    setcolor(WHITE);
    // Three characters of 8 pixels run 24 rows up from the anchor, so the ink ends between rows
    // 276 and 280, with 4 rows allowed for the blank edge of the last cell. Across, one cell takes
    // columns 100 to 107.
    outtextxy(100, 300, "ABC");
    const Box b = ink(WHITE);
    EXPECT_GE(b.x1, 100);
    EXPECT_LE(b.x2, 107);
    EXPECT_LE(b.y2, 300);
    EXPECT_GE(b.y1, 300 - 24);
    EXPECT_LE(b.y1, 300 - 20);
}

TEST_F(Graphics, BitmapTextIsMagnified) {
    start_graphics();
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 3);
    EXPECT_EQ(textwidth("AB"), 48);
    EXPECT_EQ(textheight("AB"), 24);
    setcolor(YELLOW);
    // No justification is set, so the block fills 0 to 23 both ways only while left and top are
    // the starting values.
    outtextxy(0, 0, "\xDB");  // a full block: 24x24 pixels
    const Box b = ink(YELLOW);
    EXPECT_EQ(b.x1, 0); EXPECT_EQ(b.y1, 0); EXPECT_EQ(b.x2, 23); EXPECT_EQ(b.y2, 23);
}

TEST_F(Graphics, OuttextAdvancesTheCurrentPosition) {
    start_graphics();
    settextstyle(CYRILLIC_FONT, HORIZ_DIR, 5);
    moveto(10, 10);
    outtext("Расчет"_cp);
    EXPECT_EQ(getx(), 10 + textwidth("Расчет"_cp));
    // Only left-justified text moves the current position. The centred text is drawn, but x stays
    // where the first outtext left it.
    settextjustify(CENTER_TEXT, TOP_TEXT);
    outtext("Расчет"_cp);
    EXPECT_EQ(getx(), 10 + textwidth("Расчет"_cp));
}

TEST_F(Graphics, UnknownFontNumberKeepsTheStyle) {
    start_graphics();
    settextstyle(CYRILLIC_FONT, HORIZ_DIR, 5);
    const int w = textwidth("abc");
    // The whole call is refused, not just the font: size 9 is not taken either, so the width of
    // the sample stays the same.
    settextstyle(7, HORIZ_DIR, 9);
    EXPECT_EQ(graphresult(), grInvalidFontNum);
    EXPECT_EQ(textwidth("abc"), w);
    settextstyle(CYRILLIC_FONT, HORIZ_DIR, 40);  // sizes above 10 are 10
    const int w10 = textwidth("abc");
    settextstyle(CYRILLIC_FONT, HORIZ_DIR, 10);
    EXPECT_EQ(textwidth("abc"), w10);
}

// A font file that is missing stops the start-up with a message naming the
// file; one that is there but broken ends the run when it is first drawn,
// named in one line; nothing is drawn wrong and nothing crashes.
class FontFailure : public ScreenTest {
protected:
    void TearDown() override {
        // The environment belongs to the whole process and the fonts read outlive a test, so both
        // are undone here; otherwise the next test would draw from a temporary folder of this one.
        unsetenv("LOOPLAB_FONTS");
        detail::forget_fonts();
    }
    // A folder with every font the graphics draw from, copied from Debian's.
    static void copy_fonts(const TempDir& dir) {
        namespace fs = std::filesystem;
        // This form of copy_file throws if a source file is absent, so a machine without these
        // font packages fails here and not later with a misleading font error.
        for (const char* f : {"timesr.jhf", "futural.jhf", "cyrillic.jhf"})
            fs::copy_file(fs::path("/usr/share/hershey-fonts") / f, dir.path() / f);
        fs::copy_file("/usr/share/consolefonts/alt-8x8.psf.gz", dir.path() / "alt-8x8.psf.gz");
        for (const char* f : {"6x9.pcf.gz", "6x10.pcf.gz", "6x13.pcf.gz"})
            fs::copy_file(fs::path("/usr/share/fonts/X11/misc") / f, dir.path() / f);
    }
};

TEST_F(FontFailure, EveryMissingFontFileIsAStartUpError) {
    namespace fs = std::filesystem;
    for (const char* file : {"alt-8x8.psf.gz", "timesr.jhf", "futural.jhf", "cyrillic.jhf", "6x9.pcf.gz",
                             "6x10.pcf.gz", "6x13.pcf.gz"}) {
        SCOPED_TRACE(file);
        TempDir dir;
        copy_fonts(dir);
        setenv("LOOPLAB_FONTS", dir.str().c_str(), 1);
        // Fonts read earlier would hide the new folder, so they are dropped after the variable is
        // set and before graphics start.
        detail::forget_fonts();
        int driver = DETECT, mode = 0;
        // The first start has to succeed: it proves that the copied folder is complete, so the
        // failure that follows can only come from the one file removed.
        initgraph(driver, mode, "");
        ASSERT_EQ(graphresult(), grOk);
        closegraph();
        fs::remove(dir.path() / file);
        // No forget_fonts comes in between, so this also requires that every start looks for the
        // files again, even after one that succeeded.
        initgraph(driver, mode, "");
        // Kept in a variable because reading the result resets it, and the code is needed again
        // for the message.
        const int code = graphresult();
        EXPECT_EQ(code, grFontNotFound);
        EXPECT_EQ(driver, grFontNotFound);
        // Searches for the file name with its reason instead of comparing the whole message.
        EXPECT_NE(grapherrormsg(code).find(std::string(file) + ": No such file"), std::string::npos)
            << grapherrormsg(code);
        EXPECT_FALSE(in_graphics_mode());
    }
}

// A name that is there but no file to read (a folder in its place) is not a
// missing font: the start-up says the font is invalid, naming it.
TEST_F(FontFailure, AFolderInPlaceOfAFontIsAnInvalidFont) {
    namespace fs = std::filesystem;
    for (const char* file : {"alt-8x8.psf.gz", "cyrillic.jhf", "6x13.pcf.gz"}) {
        SCOPED_TRACE(file);
        TempDir dir;
        copy_fonts(dir);
        fs::remove(dir.path() / file);
        // The name still exists, so a test for mere existence would let it through.
        fs::create_directory(dir.path() / file);
        setenv("LOOPLAB_FONTS", dir.str().c_str(), 1);
        detail::forget_fonts();
        int driver = DETECT, mode = 0;
        initgraph(driver, mode, "");
        const int code = graphresult();
        EXPECT_EQ(code, grInvalidFont);
        EXPECT_EQ(driver, grInvalidFont);
        EXPECT_NE(grapherrormsg(code).find(std::string(file) + ": not a file"), std::string::npos)
            << grapherrormsg(code);
        EXPECT_FALSE(in_graphics_mode());
    }
}

// Broken files pass the start-up (only their presence is seen there) and end
// the run with status 1 and one line naming the file when first drawn.
TEST_F(FontFailure, ABrokenFontEndsTheRunWhenItIsFirstDrawn) {
    namespace fs = std::filesystem;
    const fs::path misc = "/usr/share/fonts/X11/misc";
    // With an empty from, the file gets the given bytes; otherwise the file named there is copied
    // over it. The font and size pick a style that draws from the broken file. The last field is a
    // regular expression, hence the escaped plus sign in the glyph message.
    struct Case { const char* file; fs::path from; std::string bytes; int font, size; const char* said; };
    const Case cases[] = {
        {"alt-8x8.psf.gz", {}, "not a font at all", DEFAULT_FONT, 1, "alt-8x8.psf.gz: "},
        {"timesr.jhf", {}, "12345 12JZ", CYRILLIC_FONT, 8, "timesr.jhf: "},
        {"6x9.pcf.gz", {}, "not a font at all", CYRILLIC_FONT, 1, "6x9.pcf.gz: not a font"},
        // A real face of the family, but Latin only.
        {"6x9.pcf.gz", misc / "6x9-ISO8859-1.pcf.gz", "", SMALL_FONT, 2, "6x9.pcf.gz: no glyph for U\\+0410"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        TempDir dir;
        copy_fonts(dir);
        // Without overwrite_existing the copy would throw, because copy_fonts has already put a
        // good file under this name.
        if (!c.from.empty()) fs::copy_file(c.from, dir.path() / c.file, fs::copy_options::overwrite_existing);
        else std::ofstream(dir.path() / c.file, std::ios::binary | std::ios::trunc) << c.bytes;
        setenv("LOOPLAB_FONTS", dir.str().c_str(), 1);
        detail::forget_fonts();
        int driver = DETECT, mode = 0;
        initgraph(driver, mode, "");
        ASSERT_EQ(graphresult(), grOk) << "only the files' presence is seen at the start";
        settextstyle(c.font, HORIZ_DIR, c.size);
        // The drawing runs in a child process, so its exit does not end the tests. The pattern is
        // anchored at both ends and allows a line break only at the very end, which means exactly
        // one line of output. The Latin-only face must fail on a Cyrillic letter although the text
        // is just digits and a point, so a face is checked as a whole before use.
        EXPECT_EXIT(outtextxy(10, 10, "0.5"), ::testing::ExitedWithCode(1),
                    std::string("^[a-z_]+: [^\n]*") + c.said + "[^\n]*\n$");
        closegraph();
    }
}

TEST(FontParsers, RejectMalformedData) {
    struct Case { const char* what; std::string bytes; };
    // Strings with zero bytes are built with an explicit length; from a plain literal they would
    // end at the first zero and test something else.
    const Case psf[] = {
        {"empty", ""},
        {"bad magic", "PSF!"},
        {"truncated psf1", std::string("\x36\x04\x00\x10", 4) + std::string(100, '\0')},
        {"zero height", std::string("\x36\x04\x00\x00", 4)},
        {"psf2 wider than 8", std::string("\x72\xb5\x4a\x86", 4) + std::string(24, '\0') + std::string("\x10\0\0\0", 4)},
    };
    for (const auto& c : psf) {
        const auto got = detail::parse_psf(c.bytes);
        // Beyond the kind of failure, each refusal must carry a text, since that is what a user
        // gets to see.
        EXPECT_EQ(got.kind, detail::FontFailure::kMalformed) << c.what;
        EXPECT_FALSE(got.line.empty()) << c.what;
    }
    // The record that claims 40 pairs holds only three, so a parser that trusted the count would
    // read past its end.
    const Case jhf[] = {
        {"empty", ""},
        {"short record", "12345"},
        {"count larger than the record", "12345 40JZRFRT"},
        {"count not a number", "12345 xyJZ"},
        {"control character in coordinates", "12345  3JZ\x01\x02RR"},
    };
    for (const auto& c : jhf) {
        const auto got = detail::parse_jhf(c.bytes);
        EXPECT_EQ(got.kind, detail::FontFailure::kMalformed) << c.what;
        EXPECT_FALSE(got.line.empty()) << c.what;
    }
    // Faces: nothing FreeType reads, a PSF font, a face cut short.
    std::string pcf;
    {
        std::ifstream in("/usr/share/fonts/X11/misc/6x10.pcf.gz", std::ios::binary);
        pcf.assign(std::istreambuf_iterator<char>(in), {});
    }
    // If the font could not be read, the case cut short would silently become a second empty one.
    ASSERT_FALSE(pcf.empty());
    const Case faces[] = {
        {"empty", ""},
        {"text", "STARTFONT but not really"},
        {"psf", std::string("\x36\x04\x00\x08", 4) + std::string(256 * 8, '\0')},
        {"cut short", pcf.substr(0, pcf.size() / 2)},
    };
    for (const auto& c : faces) {
        const auto got = detail::parse_pixel_face(c.bytes);
        EXPECT_EQ(got.kind, detail::FontFailure::kMalformed) << c.what;
        EXPECT_FALSE(got.line.empty()) << c.what;
    }
    // A record wrapped over two lines, as the font files do.
    auto glyphs = detail::parse_jhf("12345  3JZRFRT\n12345  3JZ\nRFRT\n");
    ASSERT_TRUE(glyphs.ok()) << glyphs.line;
    // Both spellings of the record must count as one glyph each: the line break inside the second
    // one does not start a new record.
    ASSERT_EQ(glyphs.value.size(), 2u);
    // The count of 3 includes the leading pair JZ, so two points remain for the stroke, and the
    // break between them is skipped.
    EXPECT_EQ(glyphs.value[1].strokes[0].size(), 2u);
}

// ---- PNG files ---------------------------------------------------------------

// Bit depth and colour type from the IHDR chunk, which follows the signature.
std::pair<int, int> png_kind(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // The signature takes 8 bytes, the chunk's length and type 8 more, width and height another 8,
    // which puts bit depth at byte 24 and colour type at 25. The zeros stay when a file cannot be
    // read, and then match neither kind below.
    char head[26] = {};
    in.read(head, sizeof head);
    return {static_cast<unsigned char>(head[24]), static_cast<unsigned char>(head[25])};
}

// In PNG, colour type 3 is a palette image and 2 is RGB; 4 bits a pixel are enough for sixteen
// palette entries.
constexpr std::pair<int, int> kPalette4{4, 3}, kRgb8{8, 2};

// A dump is a 4-bit palette image, and a PNG reader gets back exactly the
// pixels the window shows, on the text screen (blink, cursor, the sixteen
// colours) and on graphics drawn over a background colour.
TEST_F(Graphics, DumpsArePaletteImagesOfTheShownPixels) {
    TempDir dir;
    const auto check = [&](const char* name) {
        detail::Frame shown, read;
        // Both renderings get the same flag and the same display, with nothing drawn between them,
        // so any difference in the end comes from the indexed rendering or the PNG code. A failed
        // ASSERT leaves only this lambda; the test goes on after it.
        ASSERT_TRUE(looplab::testing::succeeded(detail::render_frame(detail::raw_display(), true, shown)));
        detail::IndexedFrame indexed;
        ASSERT_TRUE(looplab::testing::succeeded(detail::render_indexed(detail::raw_display(), true, indexed)));
        const std::string path = (dir.path() / (std::string(name) + ".png")).string();
        ASSERT_TRUE(looplab::testing::succeeded(detail::write_png(path, indexed)));
        EXPECT_EQ(png_kind(path), kPalette4) << name;
        ASSERT_TRUE(looplab::testing::succeeded(detail::read_png(path, read)));
        EXPECT_EQ(read.width, shown.width) << name;
        EXPECT_EQ(read.height, shown.height) << name;
        // Compared inside EXPECT_TRUE so that a mismatch does not print every pixel of two frames.
        EXPECT_TRUE(read.pixels == shown.pixels) << name;
    };
    for (int c = 0; c < 16; ++c) {
        // The foreground runs against the background: for c = 3 the attribute is 0x3C plus
        // blinking. The two numbers add up to 15 and so are never equal, which keeps each text
        // visible on its ground.
        textattr(c << 4 | (15 - c) | (c == 3 ? BLINK : 0));
        cputs("Ж░▒▓█"_cp);
    }
    gotoxy(7, 3);
    check("text");
    start_graphics(VGAMED);
    setbkcolor(CYAN);
    // Index 0 is left to the background, shown as cyan, so all sixteen indices are on the screen.
    // The last bar spans 600 to 630 and still fits.
    for (int c = 1; c < 16; ++c) {
        setfillstyle(SOLID_FILL, c);
        bar(40 * c, 10, 40 * c + 30, 300);
    }
    setcolor(YELLOW);
    outtextxy(3, 320, "Экран 640x350"_cp);
    check("graphics");
}

// A saved picture is what the display shows, under the first free number;
// a file of a taken name stays as it was, and a save that cannot be made
// says which name and why.
TEST_F(Graphics, NewPicturesTakeTheFirstFreeNameAndReplaceNothing) {
    TempDir dir;
    const std::string stem = (dir.path() / "pic").string();
    // Takes number 2 beforehand with a file that is not a picture, to show that a name counts as
    // taken whatever the file holds.
    std::ofstream(stem + "-2.png") << "not ours";
    start_graphics();
    setfillstyle(SOLID_FILL, RED);
    bar(10, 10, 100, 50);
    detail::Frame shown;
    ASSERT_TRUE(looplab::testing::succeeded(detail::render_frame(detail::raw_display(), true, shown)));
    // The order of the cases matters, as each save takes a name from the later ones: 1 is saved
    // first, then 3 because 1 and 2 are taken, then 5. After that the range 1 to 3 is full, and
    // the result names the last one tried with number 0. In a folder that does not exist the first
    // name already fails.
    struct Case {
        std::string stem;
        int first, last;
        PictureSave::Status status;
        std::string name;
        int number;
    } cases[] = {
        {stem, 1, 9, PictureSave::kSaved, stem + "-1.png", 1},
        {stem, 1, 9, PictureSave::kSaved, stem + "-3.png", 3},  // 1 is now taken, 2 was
        {stem, 5, 9, PictureSave::kSaved, stem + "-5.png", 5},
        {stem, 1, 3, PictureSave::kNoFreeName, stem + "-3.png", 0},
        {(dir.path() / "missing" / "pic").string(), 1, 9, PictureSave::kFailed,
         (dir.path() / "missing" / "pic-1.png").string(), 0},
    };
    for (const Case& c : cases) {
        const PictureSave r = save_new_picture(c.stem, c.first, c.last);
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.name, c.name);
        EXPECT_EQ(r.number, c.number) << c.name;
        EXPECT_EQ(r.error.empty(), c.status == PictureSave::kSaved) << c.name << ": " << r.error;
        if (c.status != PictureSave::kSaved) continue;
        detail::Frame read;
        ASSERT_TRUE(looplab::testing::succeeded(detail::read_png(r.name, read)));
        // Nothing is drawn during the loop, so one rendering made before it serves for every saved
        // file.
        EXPECT_TRUE(read.pixels == shown.pixels) << c.name;
    }
    std::ifstream kept(stem + "-2.png");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "not ours");
    EXPECT_FALSE(std::filesystem::exists(stem + "-4.png"));
    // Counting the whole folder also finds temporary files that a save might leave behind, which
    // checks by name would miss.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 4u) << "pic-1, -2, -3, -5 and no leftover";
}

// Any frame: one of at most 16 colours as a palette image, others as RGB;
// odd widths keep their last pixel.
TEST(Png, FramesComeBackAsWritten) {
    TempDir dir;
    const auto frame = [](int width, int height, int colours) {
        detail::Frame f;
        f.width = width;
        f.height = height;
        // Colours repeat in turn, and 39 pixels are enough to show all 17. The largest, 16 times
        // the step, is 0xF0B070 and stays within 24 bits.
        for (int i = 0; i < width * height; ++i) f.pixels.push_back(uint32_t(i % colours) * 0x0F0B07u);
        return f;
    };
    // Sixteen and seventeen colours stand on either side of the limit where a palette image no
    // longer holds them.
    const struct {
        detail::Frame f;
        std::pair<int, int> kind;
    } cases[] = {{frame(13, 3, 16), kPalette4}, {frame(1, 1, 1), kPalette4}, {frame(13, 3, 17), kRgb8}};
    for (const auto& c : cases) {
        // Every case writes to the same name, so write_png must replace an existing file, unlike
        // save_new_picture.
        const std::string path = (dir.path() / "f.png").string();
        ASSERT_TRUE(looplab::testing::succeeded(detail::write_png(path, c.f)));
        EXPECT_EQ(png_kind(path), c.kind);
        detail::Frame back;
        ASSERT_TRUE(looplab::testing::succeeded(detail::read_png(path, back)));
        EXPECT_EQ(back.width, c.f.width);
        EXPECT_TRUE(back.pixels == c.f.pixels) << c.f.width << "x" << c.f.height;
    }
    // An indexed frame of odd width: the eight-at-a-time packing and its tail.
    detail::IndexedFrame ix;
    // 21 pixels are two groups of eight and a tail of five, and at 4 bits each the row ends in the
    // middle of its eleventh byte.
    ix.width = 21;
    ix.height = 2;
    for (int i = 0; i < 16; ++i) ix.palette[i] = uint32_t(i) * 0x110000u + 0x33u;
    // Steps of 7 reach all sixteen indices in every 16 pixels and never repeat one side by side,
    // so two pixels swapped within a byte would show.
    for (int i = 0; i < ix.width * ix.height; ++i) ix.pixels.push_back(uint8_t((i * 7) % 16));
    const std::string path = (dir.path() / "ix.png").string();
    ASSERT_TRUE(looplab::testing::succeeded(detail::write_png(path, ix)));
    detail::Frame back;
    ASSERT_TRUE(looplab::testing::succeeded(detail::read_png(path, back)));
    ASSERT_EQ(back.pixels.size(), ix.pixels.size());
    for (std::size_t i = 0; i < ix.pixels.size(); ++i)
        EXPECT_EQ(back.pixels[i], ix.palette[ix.pixels[i]]) << "pixel " << i;
    // Failure to write is reported in the return value with its own kind, and the line names the
    // file.
    const auto unwritten = detail::write_png((dir.path() / "missing" / "x.png").string(), ix);
    EXPECT_EQ(unwritten.kind, detail::PictureFailure::kNotWritten);
    EXPECT_NE(unwritten.line.find("x.png: "), std::string::npos) << unwritten.line;
}

}  // namespace
}  // namespace looplab::screen
