// Graphics: start-up, colours, drawing primitives, text, images.
#include "platform/screen/graphics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/dos/dos.h"
#include "platform/screen/fonts.h"
#include "platform/screen/state.h"

namespace looplab::screen {

using detail::display;
using detail::GraphState;
using detail::touched;

namespace {

constexpr Rgb kEga[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

// Pixel height of capitals and width factor of the stroked fonts for the
// sizes 1..10, and the bitmap face drawn instead where letters would be under
// 10 pixels high: strokes scaled that small blur into one another (3, 6, 8
// and 9 alike, м as и, the point run into the next digit), while a face made
// for the pixel size keeps every letter apart.  Each face is the one whose
// capitals come nearest the stroked size without passing it, so the layouts
// keep their heights: size 4 rows stand 9 pixels apart, size 5 items sit in
// 15-pixel boxes.  Below 6 pixels the smallest face that still keeps the
// letters apart (6x9) is drawn: 5x8 draws 6 and б alike.
using detail::PixelSize;
constexpr int kStroked = -1;
struct StrokeSize { float cap_px; float width; int face; };
constexpr StrokeSize kStrokedSizes[10] = {
    {4, 0.90f, int(PixelSize::k6x9)}, {5, 0.90f, int(PixelSize::k6x9)},
    {6, 0.90f, int(PixelSize::k6x9)}, {7, 0.90f, int(PixelSize::k6x10)},
    {9, 0.85f, int(PixelSize::k6x13)}, {11, 0.85f, kStroked},
    {13, 0.85f, kStroked}, {16, 0.85f, kStroked}, {20, 0.85f, kStroked}, {25, 0.85f, kStroked},
};
constexpr StrokeSize kSmallSizes[10] = {
    {3, 0.85f, int(PixelSize::k6x9)}, {4, 0.85f, int(PixelSize::k6x9)},
    {5, 0.85f, int(PixelSize::k6x9)}, {7, 0.85f, int(PixelSize::k6x10)},
    {8, 0.85f, int(PixelSize::k6x10)}, {10, 0.85f, kStroked},
    {12, 0.85f, kStroked}, {14, 0.85f, kStroked}, {17, 0.85f, kStroked}, {20, 0.85f, kStroked},
};

bool drawing(GraphState& g) { return g.active && !g.fb.empty(); }

void plot(GraphState& g, int x, int y, int color) {
    if (x < 0 || y < 0 || x >= g.width || y >= g.height) return;
    g.fb[size_t(y) * size_t(g.width) + size_t(x)] = uint8_t(color & 15);
}

void bresenham(GraphState& g, int x1, int y1, int x2, int y2, int color) {
    // Both end points are always set, and a line is the same pixels
    // whichever way it is drawn for axis-parallel and 45-degree lines.
    const int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
    const int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        plot(g, x1, y1, color);
        if (x1 == x2 && y1 == y2) break;
        const int e2 = 2 * err;
        if (e2 >= dy) { err += dy; x1 += sx; }
        if (e2 <= dx) { err += dx; y1 += sy; }
    }
}

void draw_line(GraphState& g, int x1, int y1, int x2, int y2, int color) {
    // Lines within reach of the screen are drawn point by point; far-off
    // end points (a curve running away to a pole) are first cut to the
    // screen, so that the visible part is drawn and nothing runs for ever.
    constexpr int kNear = 1 << 14;
    auto near = [](int v) { return v > -kNear && v < kNear; };
    if (near(x1) && near(y1) && near(x2) && near(y2)) {
        bresenham(g, x1, y1, x2, y2, color);
        return;
    }
    // Liang-Barsky against the screen widened by a pixel.
    const double ax = x1, ay = y1, dx = double(x2) - ax, dy = double(y2) - ay;
    double t0 = 0, t1 = 1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {ax + 1, double(g.width) - ax, ay + 1, double(g.height) - ay};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
        if (t0 > t1) return;
    }
    bresenham(g, int(std::lround(ax + t0 * dx)), int(std::lround(ay + t0 * dy)),
              int(std::lround(ax + t1 * dx)), int(std::lround(ay + t1 * dy)), color);
}

void fill_rect(GraphState& g, int x1, int y1, int x2, int y2, int color) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    x1 = std::max(x1, 0); y1 = std::max(y1, 0);
    x2 = std::min(x2, g.width - 1); y2 = std::min(y2, g.height - 1);
    for (int y = y1; y <= y2; ++y)
        std::fill_n(g.fb.begin() + long(y) * g.width + x1, std::max(0, x2 - x1 + 1), uint8_t(color & 15));
}

void set_mode(GraphState& g, int mode) {
    g.mode = mode;
    g.width = 640;
    g.height = mode == VGALO ? 200 : mode == VGAMED ? 350 : 480;
    g.fb.assign(size_t(g.width) * size_t(g.height), 0);
    g.color = 15;
    g.bkcolor = 0;
    g.fill_pattern = SOLID_FILL;
    g.fill_color = 15;
    g.cpx = g.cpy = 0;
    g.font = DEFAULT_FONT;
    g.direction = HORIZ_DIR;
    g.size = 1;
    g.hjust = LEFT_TEXT;
    g.vjust = TOP_TEXT;
}

bool valid_mode(int driver, int mode) {
    if (driver == VGA) return mode >= VGALO && mode <= VGAHI;
    if (driver == EGA) return mode == 0 || mode == 1;  // 640x200, 640x350
    return false;
}

// ---- text ----------------------------------------------------------------

// A font is parsed when it is first drawn; initgraph only saw that its file
// is there.  One that turns out broken then leaves the program no way to show
// its texts: the run ends, the file named, as a broken start-up would.
template <class Font>
const Font* drawable(const detail::FontResult<const Font*>& f) {
    if (f.ok()) return f.value;
    std::fprintf(stderr, "%s: %s\n", looplab::dos::program_name().c_str(), f.line.c_str());
    std::fflush(stderr);
    looplab::dos::end_run(looplab::dos::kExitFailure);
}

const detail::StrokeFont* stroke_font_for(int font) {
    return drawable(font == SMALL_FONT ? detail::small_font() : detail::stroked_font());
}

const detail::BitmapFont* bitmap_font_drawn() { return drawable(detail::bitmap_font()); }

const detail::PixelFace* pixel_face_drawn(int face) { return drawable(detail::pixel_face(PixelSize(face))); }

const StrokeSize& stroke_size(int font, int size) {
    return (font == SMALL_FONT ? kSmallSizes : kStrokedSizes)[size - 1];
}

int stroke_advance(const detail::StrokeGlyph& gl, float sx) {
    return int(std::lround(float(gl.right - gl.left) * sx));
}

// The bitmap face that draws the current style, or nullptr for strokes.
const detail::PixelFace* pixel_face_for(const GraphState& g) {
    if (g.font == DEFAULT_FONT) return nullptr;
    const int face = stroke_size(g.font, g.size).face;
    return face == kStroked ? nullptr : pixel_face_drawn(face);
}

struct Extent { int w, h; };

Extent text_extent(const GraphState& g, std::string_view s) {
    if (g.font == DEFAULT_FONT) return {int(s.size()) * 8 * g.size, 8 * g.size};
    if (const auto* face = pixel_face_for(g)) {
        int w = 0;
        for (unsigned char c : s)
            if (face->present[c]) w += face->width[c];
        return {w, face->ascent};
    }
    const auto* f = stroke_font_for(g.font);
    const auto& sz = stroke_size(g.font, g.size);
    const float sy = sz.cap_px / float(detail::StrokeFont::kBaseline - detail::StrokeFont::kCapTop);
    const float sx = sy * sz.width;
    int w = 0;
    if (f)
        for (unsigned char c : s)
            if (f->glyphs[c].present) w += stroke_advance(f->glyphs[c], sx);
    return {w, int(sz.cap_px)};
}

// Draws text whose start (left end of the baseline-box top for horizontal
// text) is at the origin after justification; along = the text direction.
void draw_text(GraphState& g, int x, int y, std::string_view s) {
    const Extent e = text_extent(g, s);
    const bool vert = g.direction == VERT_DIR;
    // Top-left of the text box in text coordinates (u along the text, v down
    // across it), then mapped to the screen.
    int u0 = 0, v0 = 0;
    const int along = vert ? g.vjust : g.hjust;   // justification along the text
    const int across = vert ? g.hjust : g.vjust;  // and across it
    if (!vert) {
        u0 = along == CENTER_TEXT ? -e.w / 2 : along == RIGHT_TEXT ? -e.w : 0;
        v0 = across == CENTER_TEXT ? -e.h / 2 : across == BOTTOM_TEXT ? -e.h : 0;
    } else {
        // Vertical text runs upwards; BOTTOM starts at y, TOP ends at y.
        u0 = along == CENTER_TEXT ? -e.w / 2 : along == TOP_TEXT ? -e.w : 0;
        // Across: LEFT puts the tops of the letters at x.
        v0 = across == CENTER_TEXT ? -e.h / 2 : across == RIGHT_TEXT ? -e.h : 0;
    }
    auto to_screen = [&](int u, int v, int& sx, int& sy) {
        if (!vert) { sx = x + u; sy = y + v; }
        else { sx = x + v; sy = y - u; }
    };
    if (g.font == DEFAULT_FONT) {
        const auto* f = bitmap_font_drawn();
        const int m = g.size;
        int u = u0;
        for (unsigned char c : s) {
            const uint8_t* rows = f->glyph(c);
            for (int r = 0; r < 8; ++r)
                for (int col = 0; col < 8; ++col)
                    if (rows[r] & (0x80 >> col))
                        for (int a = 0; a < m; ++a)
                            for (int b = 0; b < m; ++b) {
                                int px, py;
                                to_screen(u + col * m + b, v0 + r * m + a, px, py);
                                plot(g, px, py, g.color);
                            }
            u += 8 * m;
        }
        return;
    }
    if (const auto* face = pixel_face_for(g)) {
        // The cell's top on the text box's top: the capitals' accents fit
        // in the box, and the descenders hang below it.
        int u = u0;
        for (unsigned char c : s) {
            if (!face->present[c]) continue;
            for (int r = 0; r < face->height; ++r)
                for (int col = 0; col < face->width[c]; ++col)
                    if (face->ink(c, r, face->left[c] + col)) {
                        int px, py;
                        to_screen(u + col, v0 + r, px, py);
                        plot(g, px, py, g.color);
                    }
            u += face->width[c];
        }
        return;
    }
    const auto* f = stroke_font_for(g.font);
    if (!f) return;
    const auto& sz = stroke_size(g.font, g.size);
    const float sy = sz.cap_px / float(detail::StrokeFont::kBaseline - detail::StrokeFont::kCapTop);
    const float sx = sy * sz.width;
    int pen = u0;
    for (unsigned char c : s) {
        const auto& gl = f->glyphs[c];
        if (!gl.present) continue;
        // Small sizes draw one line a stem, or the stems fill in.
        for (const auto& stroke : sy < 0.4f ? gl.tiny : sy < 0.6f ? gl.thin : gl.strokes) {
            int pu = 0, pv = 0;
            for (size_t i = 0; i < stroke.size(); ++i) {
                const int u = pen + int(std::lround(float(stroke[i][0] - gl.left) * sx));
                const int v = v0 + int(std::lround(float(stroke[i][1] - detail::StrokeFont::kCapTop) * sy));
                if (i > 0) {
                    int ax, ay, bx, by;
                    to_screen(pu, pv, ax, ay);
                    to_screen(u, v, bx, by);
                    draw_line(g, ax, ay, bx, by, g.color);
                } else if (stroke.size() == 1) {
                    int ax, ay;
                    to_screen(u, v, ax, ay);
                    plot(g, ax, ay, g.color);
                }
                pu = u; pv = v;
            }
        }
        pen += stroke_advance(gl, sx);
    }
}

}  // namespace

// ---- start-up and modes --------------------------------------------------

void detectgraph(int& driver, int& mode) {
    display();
    driver = VGA;
    mode = VGAHI;
}

void initgraph(int& driver, int& mode, const char* /*path*/) {
    auto& d = display();
    auto& g = d.gfx;
    if (driver == DETECT) detectgraph(driver, mode);
    if (driver != VGA && driver != EGA) {
        g.result = driver = grInvalidDriver;
        return;
    }
    if (!valid_mode(driver, mode)) {
        g.result = driver = grInvalidMode;
        return;
    }
    // Every font file must be there now, so that a missing one is a
    // start-up error, not a blank text later; each is parsed when it is
    // first drawn.
    if (const auto fonts = detail::font_files_present(); !fonts.ok()) {
        g.result = driver = fonts.kind == detail::FontFailure::kMissing ? grFontNotFound : grInvalidFont;
        g.error_detail = fonts.line;
        return;
    }
    g.driver = driver;
    g.started = true;
    g.active = true;
    set_mode(g, mode);
    g.result = grOk;
    touched(d);
}

int register_cyrillic_font() { display(); return CYRILLIC_FONT; }

int graphresult() {
    auto& g = display().gfx;
    const int r = g.result;
    g.result = grOk;
    return r;
}

std::string grapherrormsg(int code) {
    const auto& detail_text = detail::raw_display().gfx.error_detail;
    switch (code) {
    case grOk: return "No error";
    case grNoInitGraph: return "Graphics not initialized (call initgraph first)";
    case grNotDetected: return "No graphics hardware detected";
    case grFileNotFound: return "Graphics file not found";
    case grInvalidDriver: return "Invalid graphics driver";
    case grFontNotFound: return "Font file not found: " + detail_text;
    case grInvalidMode: return "Invalid graphics mode for the selected driver";
    case grError: return "Graphics error";
    case grInvalidFont: return "Invalid font file: " + detail_text;
    case grInvalidFontNum: return "Invalid font number";
    default: return "Graphics error (" + std::to_string(code) + ")";
    }
}

void setgraphmode(int mode) {
    auto& d = display();
    auto& g = d.gfx;
    if (!g.started) { g.result = grNoInitGraph; return; }
    if (!valid_mode(g.driver, mode)) { g.result = grInvalidMode; return; }
    set_mode(g, mode);
    g.active = true;
    touched(d);
}

void restorecrtmode() {
    auto& d = display();
    if (!d.gfx.active) return;
    d.gfx.active = false;
    detail::reset_text_cells(d.text);
    touched(d);
}

void closegraph() {
    auto& d = display();
    restorecrtmode();
    d.gfx.started = false;
    d.gfx.fb.clear();
    d.gfx.fb.shrink_to_fit();
}

bool in_graphics_mode() { return display().gfx.active; }

// ---- colours and drawing ------------------------------------------------------

void setcolor(int color) { display().gfx.color = color & 15; }
int getcolor() { return display().gfx.color; }

void setbkcolor(int color) {
    auto& d = display();
    d.gfx.bkcolor = color & 15;
    touched(d);
}

void setfillstyle(int pattern, int color) {
    auto& g = display().gfx;
    g.fill_pattern = pattern;
    g.fill_color = color & 15;
}

void cleardevice() {
    auto& d = display();
    auto& g = d.gfx;
    if (!drawing(g)) return;
    std::fill(g.fb.begin(), g.fb.end(), uint8_t(0));
    g.cpx = g.cpy = 0;
    touched(d);
}

int getmaxx() { return display().gfx.width - 1; }
int getmaxy() { return display().gfx.height - 1; }

void putpixel(int x, int y, int color) {
    auto& d = display();
    if (!drawing(d.gfx)) return;
    plot(d.gfx, x, y, color);
    touched(d);
}

int getpixel(int x, int y) {
    auto& g = display().gfx;
    if (g.fb.empty() || x < 0 || y < 0 || x >= g.width || y >= g.height) return 0;
    return g.fb[size_t(y) * size_t(g.width) + size_t(x)];
}

void line(int x1, int y1, int x2, int y2) {
    auto& d = display();
    if (!drawing(d.gfx)) return;
    draw_line(d.gfx, x1, y1, x2, y2, d.gfx.color);
    touched(d);
}

void rectangle(int x1, int y1, int x2, int y2) {
    auto& d = display();
    auto& g = d.gfx;
    if (!drawing(g)) return;
    draw_line(g, x1, y1, x2, y1, g.color);
    draw_line(g, x2, y1, x2, y2, g.color);
    draw_line(g, x2, y2, x1, y2, g.color);
    draw_line(g, x1, y2, x1, y1, g.color);
    touched(d);
}

void bar(int x1, int y1, int x2, int y2) {
    auto& d = display();
    auto& g = d.gfx;
    if (!drawing(g)) return;
    fill_rect(g, x1, y1, x2, y2, g.fill_pattern == EMPTY_FILL ? 0 : g.fill_color);
    touched(d);
}

void circle(int cx, int cy, int r) {
    auto& d = display();
    auto& g = d.gfx;
    if (!drawing(g) || r < 0) return;
    // Nothing to draw off the screen; a radius beyond any screen is not drawn.
    if (r > (1 << 22) || int64_t(cx) + r < 0 || int64_t(cx) - r >= g.width || int64_t(cy) + r < 0 ||
        int64_t(cy) - r >= g.height)
        return;
    // Midpoint circle; square pixels, as the window shows them.
    int x = r, y = 0, err = 1 - r;
    while (x >= y) {
        const int pts[8][2] = {{x, y}, {y, x}, {-y, x}, {-x, y}, {-x, -y}, {-y, -x}, {y, -x}, {x, -y}};
        for (auto& p : pts) plot(g, cx + p[0], cy + p[1], g.color);
        ++y;
        if (err < 0) err += 2 * y + 1;
        else { --x; err += 2 * (y - x) + 1; }
    }
    touched(d);
}

void moveto(int x, int y) { auto& g = display().gfx; g.cpx = x; g.cpy = y; }

void lineto(int x, int y) {
    auto& d = display();
    auto& g = d.gfx;
    if (drawing(g)) draw_line(g, g.cpx, g.cpy, x, y, g.color);
    g.cpx = x; g.cpy = y;
    touched(d);
}

int getx() { return display().gfx.cpx; }
int gety() { return display().gfx.cpy; }

// ---- text ------------------------------------------------------------------------

void settextstyle(int font, int direction, int size) {
    auto& g = display().gfx;
    if (font != DEFAULT_FONT && font != TRIPLEX_FONT && font != SMALL_FONT &&
        font != SANS_SERIF_FONT && font != GOTHIC_FONT && font != CYRILLIC_FONT) {
        g.result = grInvalidFontNum;
        return;
    }
    g.font = font;
    g.direction = direction == VERT_DIR ? VERT_DIR : HORIZ_DIR;
    g.size = std::clamp(size, 1, 10);
}

void settextjustify(int horiz, int vert) {
    auto& g = display().gfx;
    g.hjust = std::clamp(horiz, 0, 2);
    g.vjust = std::clamp(vert, 0, 2);
}

void outtextxy(int x, int y, std::string_view s) {
    auto& d = display();
    if (!drawing(d.gfx)) return;
    draw_text(d.gfx, x, y, s);
    touched(d);
}

void outtext(std::string_view s) {
    auto& d = display();
    auto& g = d.gfx;
    if (!drawing(g)) return;
    draw_text(g, g.cpx, g.cpy, s);
    if (g.direction == HORIZ_DIR && g.hjust == LEFT_TEXT) g.cpx += text_extent(g, s).w;
    if (g.direction == VERT_DIR && g.vjust == BOTTOM_TEXT) g.cpy -= text_extent(g, s).w;
    touched(d);
}

int textwidth(std::string_view s) { return text_extent(display().gfx, s).w; }
int textheight(std::string_view s) { return text_extent(display().gfx, s).h; }

TextBox textbox(int x, int y, std::string_view s) {
    const GraphState& g = display().gfx;
    const Extent e = text_extent(g, s);
    // Placed as draw_text places horizontal text.
    const int left = x + (g.hjust == CENTER_TEXT ? -e.w / 2 : g.hjust == RIGHT_TEXT ? -e.w : 0);
    int top = y + (g.vjust == CENTER_TEXT ? -e.h / 2 : g.vjust == BOTTOM_TEXT ? -e.h : 0);
    int rows = e.h;
    if (const auto* face = pixel_face_for(g)) {
        rows = std::max(face->height, e.h);
    } else if (g.font != DEFAULT_FONT) {
        // Strokes reach above the capitals (brackets, accents) and below.
        const int third = (e.h + 2) / 3;
        top -= third;
        rows = e.h + 2 * third;
    }
    if (e.w == 0) return {left, top, left - 1, top + rows - 1};
    return {left, top, left + e.w - 1, top + rows - 1};
}

bool font_has_glyph(int font, unsigned char code) {
    display();
    if (font == DEFAULT_FONT) return bitmap_font_drawn() != nullptr;
    const auto* f = stroke_font_for(font);
    if (!f || !f->glyphs[code].present) return false;
    // And in every size: the small ones are drawn from the bitmap faces.
    for (int size = 1; size <= 10; ++size) {
        const int face = stroke_size(font, size).face;
        if (face == kStroked) continue;
        if (!pixel_face_drawn(face)->present[code]) return false;
    }
    return true;
}

// ---- images ----------------------------------------------------------------------

unsigned imagesize(int x1, int y1, int x2, int y2) {
    const unsigned w = unsigned(std::abs(x2 - x1) + 1), h = unsigned(std::abs(y2 - y1) + 1);
    return 4 + w * h;
}

void getimage(int x1, int y1, int x2, int y2, std::vector<uint8_t>& buf) {
    display();
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    const int w = std::min(x2 - x1 + 1, 0xFFFF), h = std::min(y2 - y1 + 1, 0xFFFF);
    buf.assign(4 + size_t(w) * size_t(h), 0);
    buf[0] = uint8_t(w); buf[1] = uint8_t(w >> 8);
    buf[2] = uint8_t(h); buf[3] = uint8_t(h >> 8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) buf[4 + size_t(y) * size_t(w) + size_t(x)] = uint8_t(getpixel(x1 + x, y1 + y));
}

void putimage(int x0, int y0, const std::vector<uint8_t>& buf, int op) {
    auto& d = display();
    auto& g = d.gfx;
    if (!drawing(g) || buf.size() < 4) return;
    const int w = buf[0] | buf[1] << 8, h = buf[2] | buf[3] << 8;
    if (buf.size() < 4 + size_t(w) * size_t(h)) return;  // not an image of ours
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int px = x0 + x, py = y0 + y;
            if (px < 0 || py < 0 || px >= g.width || py >= g.height) continue;
            uint8_t& dst = g.fb[size_t(py) * size_t(g.width) + size_t(px)];
            const uint8_t src = buf[4 + size_t(y) * size_t(w) + size_t(x)] & 15;
            switch (op) {
            case XOR_PUT: dst ^= src; break;
            case OR_PUT: dst |= src; break;
            case AND_PUT: dst &= src; break;
            case NOT_PUT: dst = uint8_t(~src & 15); break;
            default: dst = src; break;
            }
        }
    touched(d);
}

// ---- read-back -------------------------------------------------------------------

Rgb ega_rgb(int color) { return kEga[color & 15]; }

Rgb pixel_rgb(int x, int y) {
    auto& g = display().gfx;
    const int c = getpixel(x, y);
    return kEga[c == 0 ? g.bkcolor : c];
}

}  // namespace looplab::screen
