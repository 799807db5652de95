// The presenter of the web page: the display on the page's canvas#screen,
// keys from the page's input field, the beep through the browser's audio.
// Every wait for a key, every delay and every poll for a key yields to the
// page (Asyncify), so a program that polls never freezes the browser.  The
// picture reaches the canvas at most once an animation frame, and only the
// rows that changed since the last one.  The page object
// (Module.looplabPage, platform/web/page/looplab.js) counts the waits and
// asks for the screen as a PNG.
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/screen/present/presenter.h"
#include "platform/screen/present/shown.h"
#include "platform/screen/render.h"
#include "platform/screen/state.h"
#include "platform/text/cp866.h"
#include "platform/web/page_bridge.h"

namespace looplab::screen::detail {
namespace {

Display* g_shown = nullptr;  // the display screenPNG pictures

class Canvas;
Canvas* g_canvas = nullptr;  // the presenter the page's paints go to

class Canvas final : public Presenter {
public:
    Canvas() {
        page::canvas_attach(kRoomWidth, kRoomHeight);
        g_canvas = this;
    }
    ~Canvas() override {
        page::canvas_cancel();
        g_canvas = nullptr;
    }

    void fetch_keys(Display& d, bool block) override {
        g_shown = &d;
        present(d);
        if (take(d) || !block) {
            // A poll yields to the page, so that a loop of polls lets it run.
            if (!block && d.keys.empty()) {
                emscripten_sleep(0);
                take(d);
            }
            return;
        }
        // Nothing to take: a real wait, counted once, until a key comes.
        page::canvas_wait_begin(d.screen_keys.c_str());
        while (d.keys.empty()) {
            page::canvas_await_key(needs_blink(d) ? next_blink_in() : 0);
            present(d);
            take(d);
        }
        page::canvas_wait_end();
        present(d);
    }

    void delay(Display& d, unsigned ms) override {
        g_shown = &d;
        present(d);
        emscripten_sleep(ms);
    }

    void sound(unsigned hz) override { page::canvas_tone(hz); }
    void nosound() override { page::canvas_tone(0); }

    void pump(Display& d) override {
        g_shown = &d;
        present(d);
        emscripten_sleep(0);
        take(d);
    }

    void at_exit(Display& d) override {
        g_shown = &d;
        // No animation frame comes after the end: the last picture now.
        page::canvas_cancel();
        paint(d);
        page::canvas_tone(0);
    }

    // The page's animation frame: the display as it is now onto the canvas,
    // only the rows that changed since the last paint.
    void paint_now() {
        if (g_shown) paint(*g_shown);
    }

private:
    uint64_t painted_version = 0;
    bool painted_blink = true;
    IndexedFrame text;    // the text screen drawn, as colour numbers
    // The picture on the canvas: its colour numbers, size and colours.
    std::vector<uint8_t> shown;
    int shown_w = 0, shown_h = 0;
    uint32_t shown_pal[16] = {};
    std::vector<uint32_t> rgba;  // the same as the page's RGBA bytes
    std::string failed;   // why the last paint could not draw the display

    unsigned next_blink_in() const {
        return kBlinkHalfMs - unsigned(page::canvas_now()) % kBlinkHalfMs + 1;
    }

    // Keys the page has queued, moved into the display's queue.
    static bool take(Display& d) {
        int codes[64];
        bool any = false;
        for (int n; (n = page::canvas_take(codes, 64)) > 0;) {
            for (int i = 0; i < n; ++i) d.keys.push_back(codes[i]);
            any = true;
        }
        return any || !d.keys.empty();
    }

    bool blink_now(const Display& d) const {
        return needs_blink(d) ? blink_visible((unsigned long long)(page::canvas_now())) : true;
    }

    // The program's side: the picture is due when the model changed since
    // the last paint (or the blink phase turned and something blinks).  The
    // first picture is drawn at once, so that a missing font ends the
    // program here with its message; later ones wait for the page's next
    // animation frame, so that a burst of changes costs one paint.
    void present(Display& d) {
        if (!failed.empty()) fail();
        if (painted_version == 0) {
            paint(d);
            if (!failed.empty()) fail();
            return;
        }
        if (d.version != painted_version || blink_now(d) != painted_blink) page::canvas_request();
    }

    [[noreturn]] void fail() {
        std::fprintf(stderr, "%s: %s\n", looplab::dos::program_name().c_str(), failed.c_str());
        looplab::dos::end_run(looplab::dos::kExitFailure);
    }

    void paint(const Display& d) {
        const bool blink = blink_now(d);
        if (d.version == painted_version && blink == painted_blink) return;
        // Colour numbers, one a pixel: a graph's framebuffer as it is, the
        // text screen drawn.
        int w = 0, h = 0;
        const uint8_t* numbers = nullptr;
        if (d.gfx.active) {
            w = d.gfx.width;
            h = d.gfx.height;
            numbers = d.gfx.fb.data();
        } else {
            if (const PictureStatus drawn = render_indexed(d, blink, text); !drawn.ok()) {
                failed = drawn.line;
                return;
            }
            w = text.width;
            h = text.height;
            numbers = text.pixels.data();
        }
        uint32_t pal[16];
        frame_palette(d, pal);
        const bool whole = shown_w != w || shown_h != h || !std::equal(std::begin(pal), std::end(pal), shown_pal);
        if (whole) {
            shown_w = w;
            shown_h = h;
            std::copy(std::begin(pal), std::end(pal), shown_pal);
            shown.assign(std::size_t(w) * std::size_t(h), 0);
            rgba.resize(shown.size());
        }
        uint32_t colors[16];
        for (int i = 0; i < 16; ++i) {
            // 0x00RRGGBB to the bytes R, G, B, A in memory (little-endian).
            colors[i] = 0xFF000000u | (pal[i] & 0xFF) << 16 | (pal[i] & 0xFF00) | (pal[i] >> 16 & 0xFF);
        }
        // Bands of changed rows; a few unchanged rows between two changed
        // ones are put with them rather than in a call of their own.
        constexpr int kJoin = 8;
        int band_from = -1, band_to = -1;
        for (int y = 0; y < h; ++y) {
            const std::size_t at = std::size_t(y) * std::size_t(w);
            const uint8_t* row = numbers + at;
            if (!whole && std::memcmp(row, shown.data() + at, std::size_t(w)) == 0) continue;
            std::memcpy(shown.data() + at, row, std::size_t(w));
            uint32_t* out = rgba.data() + at;
            for (int x = 0; x < w; ++x) out[x] = colors[row[x] & 15];
            if (band_from >= 0 && y - band_to > kJoin) {
                put(w, h, band_from, band_to, whole && band_from == 0);
                band_from = -1;
            }
            if (band_from < 0) band_from = y;
            band_to = y + 1;
        }
        if (band_from >= 0) put(w, h, band_from, band_to, whole && band_from == 0);
        if (blink != painted_blink || painted_version == 0) page::canvas_phase(blink);
        painted_version = d.version;
        painted_blink = blink;
    }

    void put(int w, int h, int y0, int y1, bool whole) {
        page::canvas_put(reinterpret_cast<const unsigned char*>(rgba.data()), w, h, y0, y1, whole);
    }
};

std::string base64(const std::string& bytes) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const uint32_t b0 = uint8_t(bytes[i]);
        const uint32_t b1 = i + 1 < bytes.size() ? uint8_t(bytes[i + 1]) : 0;
        const uint32_t b2 = i + 2 < bytes.size() ? uint8_t(bytes[i + 2]) : 0;
        const uint32_t v = b0 << 16 | b1 << 8 | b2;
        out += digits[v >> 18 & 63];
        out += digits[v >> 12 & 63];
        out += i + 1 < bytes.size() ? digits[v >> 6 & 63] : '=';
        out += i + 2 < bytes.size() ? digits[v & 63] : '=';
    }
    return out;
}

}  // namespace

DisplayStart make_display() {
    DisplayStart started;
    started.presenter = new Canvas;
    return started;
}

}  // namespace looplab::screen::detail

// For the page: the current screen at 1x as a PNG data URL, blinking things
// in their visible phase, the same picture as a headless dump (malloc'd, or
// null before the first screen).
extern "C" EMSCRIPTEN_KEEPALIVE char* looplab_canvas_png() {
    using namespace looplab::screen::detail;
    Display& d = g_shown ? *g_shown : raw_display();
    Frame frame;
    std::string png;
    if (!render_frame(d, true, frame).ok() || !encode_png(frame, png)) return nullptr;
    const std::string url = "data:image/png;base64," + base64(png);
    char* out = static_cast<char*>(std::malloc(url.size() + 1));
    if (out) std::memcpy(out, url.c_str(), url.size() + 1);
    return out;
}

// For the page's animation frame: the picture onto the canvas.
extern "C" EMSCRIPTEN_KEEPALIVE void looplab_canvas_paint() {
    using namespace looplab::screen::detail;
    if (g_canvas) g_canvas->paint_now();
}

// For the page: the CP866 byte of a typed character, 0 for none.
extern "C" EMSCRIPTEN_KEEPALIVE int looplab_canvas_cp866(int code_point) {
    const int code = looplab::text::from_unicode(char32_t(code_point));
    return code > 0 ? code : 0;
}
