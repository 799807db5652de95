// The presenter of the web page: the display on the page's canvas#screen,
// keys from the page's input field, the beep through the browser's audio.
// Every wait for a key, every delay and every poll for a key yields to the
// page (Asyncify), so a program that polls never freezes the browser.  The
// page object (Module.looplabPage, platform/web/page/looplab.js) counts the
// waits and asks for the screen as a PNG.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dos/dos.h"
#include "platform/screen/present/presenter.h"
#include "platform/screen/present/shown.h"
#include "platform/screen/render.h"
#include "platform/screen/state.h"
#include "platform/text/cp866.h"

namespace {

// Ties the page's keys and screen picture to this instance.  Key codes wait
// in Module.looplabKeys: 0 and a scan code for an extended key, else the
// CP866 byte.
EM_JS(void, looplab_canvas_attach, (int room_w, int room_h), {
    const page = Module.looplabPage;
    const keys = [];
    Module.looplabKeys = keys;
    Module.looplabKeyWaiter = null;
    const push = function(codes) {
        for (const c of codes) keys.push(c);
        const wake = Module.looplabKeyWaiter;
        Module.looplabKeyWaiter = null;
        if (wake) wake();
    };
    const extended = {
        ArrowUp: 72, ArrowDown: 80, ArrowLeft: 75, ArrowRight: 77, Home: 71, End: 79,
        PageUp: 73, PageDown: 81, Insert: 82, Delete: 83,
        F1: 59, F2: 60, F3: 61, F4: 62, F5: 63, F6: 64, F7: 65, F8: 66, F9: 67, F10: 68
    };
    const plain = { Enter: 13, Escape: 27, Backspace: 8, Tab: 9 };
    page.keyInput = {
        keydown: function(e) {
            if (e.isComposing) return false;
            if (e.key in extended) { push([0, extended[e.key]]); return true; }
            if (e.key in plain) { push([plain[e.key]]); return true; }
            if (e.ctrlKey && !e.altKey && /^[a-zA-Z]$/.test(e.key)) {
                push([e.key.toLowerCase().charCodeAt(0) - 96]);
                return true;
            }
            // Printable characters come as text through the field.
            return false;
        },
        text: function(s) {
            const codes = [];
            for (const ch of s) {
                const code = Module._looplab_canvas_cp866(ch.codePointAt(0));
                if (code > 0) codes.push(code);
            }
            push(codes);
        }
    };
    page.screenPNG = function() {
        const at = Module._looplab_canvas_png();
        if (!at) return null;
        const url = UTF8ToString(at);
        Module._free(at);
        return url;
    };
    const canvas = page.canvas;
    if (canvas) {
        canvas.width = room_w;
        canvas.height = room_h;
        // The largest whole factor at which the room fits the window.
        const fit = function() {
            const k = Math.max(1, Math.floor(Math.min((window.innerWidth - 16) / room_w,
                                                      (window.innerHeight - 96) / room_h)));
            canvas.style.width = (room_w * k) + 'px';
            canvas.style.height = (room_h * k) + 'px';
        };
        fit();
        window.addEventListener('resize', function() { if (page.active) fit(); });
    }
});

// The picture, RGBA bytes width x height, in the middle of the room.
EM_JS(void, looplab_canvas_show, (const unsigned char* rgba, int width, int height), {
    const page = Module.looplabPage;
    if (!page.active || !page.canvas) return;
    const ctx = page.canvas.getContext('2d');
    const bytes = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
    const image = new ImageData(new Uint8ClampedArray(bytes), width, height);
    ctx.fillStyle = '#000';
    ctx.fillRect(0, 0, page.canvas.width, page.canvas.height);
    ctx.putImageData(image, (page.canvas.width - width) >> 1, (page.canvas.height - height) >> 1);
});

// Moves up to max waiting key codes into out; how many.
EM_JS(int, looplab_canvas_take, (int* out, int max), {
    const keys = Module.looplabKeys;
    let n = 0;
    while (n < max && keys.length) HEAP32[(out >> 2) + n++] = keys.shift();
    return n;
});

EM_JS(int, looplab_canvas_waiting, (), { return Module.looplabKeys.length; });

EM_JS(void, looplab_canvas_wait_begin, (), { Module.looplabPage.waitBegin(); });
EM_JS(void, looplab_canvas_wait_end, (), { Module.looplabPage.waitEnd(); });

// Until a key comes or ms pass (a blinking screen is drawn again meanwhile).
EM_ASYNC_JS(void, looplab_canvas_await_key, (unsigned ms), {
    if (Module.looplabKeys.length) return;
    await new Promise(function(resolve) {
        const timer = ms ? setTimeout(function() { Module.looplabKeyWaiter = null; resolve(); }, ms) : null;
        Module.looplabKeyWaiter = function() { if (timer) clearTimeout(timer); resolve(); };
    });
});

// A square wave of hz through WebAudio, or silence for 0.
EM_JS(void, looplab_canvas_tone, (unsigned hz), {
    const page = Module.looplabPage;
    let a = Module.looplabAudio;
    if (hz === 0 || !page.active) {
        if (a && a.osc) { a.osc.stop(); a.osc = null; }
        return;
    }
    try {
        if (!a) {
            const AC = window.AudioContext || window.webkitAudioContext;
            if (!AC) return;
            a = Module.looplabAudio = { ctx: new AC(), osc: null };
        }
        if (a.osc) { a.osc.frequency.value = hz; return; }
        const osc = a.ctx.createOscillator();
        const gain = a.ctx.createGain();
        osc.type = 'square';
        osc.frequency.value = hz;
        gain.gain.value = 0.05;
        osc.connect(gain).connect(a.ctx.destination);
        osc.start();
        a.osc = osc;
    } catch (e) {
        // No audio in this browser: the beep is silent.
    }
});

EM_JS(double, looplab_canvas_now, (), { return performance.now(); });

}  // namespace

namespace looplab::screen::detail {
namespace {

Display* g_shown = nullptr;  // the display screenPNG pictures

class Canvas final : public Presenter {
public:
    Canvas() { looplab_canvas_attach(kRoomWidth, kRoomHeight); }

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
        looplab_canvas_wait_begin();
        while (d.keys.empty()) {
            looplab_canvas_await_key(needs_blink(d) ? next_blink_in() : 0);
            present(d);
            take(d);
        }
        looplab_canvas_wait_end();
        present(d);
    }

    void delay(Display& d, unsigned ms) override {
        g_shown = &d;
        present(d);
        emscripten_sleep(ms);
    }

    void sound(unsigned hz) override { looplab_canvas_tone(hz); }
    void nosound() override { looplab_canvas_tone(0); }

    void pump(Display& d) override {
        g_shown = &d;
        present(d);
        emscripten_sleep(0);
        take(d);
    }

    void at_exit(Display& d) override {
        g_shown = &d;
        present(d);
        looplab_canvas_tone(0);
    }

private:
    uint64_t shown_version = 0;
    bool shown_blink = true;
    Frame frame;
    std::string rgba;

    unsigned next_blink_in() const {
        return kBlinkHalfMs - unsigned(looplab_canvas_now()) % kBlinkHalfMs + 1;
    }

    // Keys the page has queued, moved into the display's queue.
    static bool take(Display& d) {
        int codes[64];
        bool any = false;
        for (int n; (n = looplab_canvas_take(codes, 64)) > 0;) {
            for (int i = 0; i < n; ++i) d.keys.push_back(codes[i]);
            any = true;
        }
        return any || !d.keys.empty();
    }

    // Draws the model when it changed since the last picture (or the blink
    // phase turned and something blinks).
    void present(Display& d) {
        const bool blink = needs_blink(d) ? blink_visible((unsigned long long)(looplab_canvas_now())) : true;
        if (d.version == shown_version && blink == shown_blink) return;
        std::string err;
        if (!render_frame(d, blink, frame, &err)) {
            std::fprintf(stderr, "%s: %s\n", looplab::dos::program_name().c_str(), err.c_str());
            std::exit(looplab::dos::kExitFailure);
        }
        rgba.resize(frame.pixels.size() * 4);
        for (std::size_t i = 0; i < frame.pixels.size(); ++i) {
            const uint32_t p = frame.pixels[i];
            rgba[4 * i] = char((p >> 16) & 0xFF);
            rgba[4 * i + 1] = char((p >> 8) & 0xFF);
            rgba[4 * i + 2] = char(p & 0xFF);
            rgba[4 * i + 3] = char(0xFF);
        }
        looplab_canvas_show(reinterpret_cast<const unsigned char*>(rgba.data()), frame.width, frame.height);
        shown_version = d.version;
        shown_blink = blink;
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

Presenter* make_window(std::string*) { return new Canvas; }

}  // namespace looplab::screen::detail

// For the page: the current screen at 1x as a PNG data URL, blinking things
// in their visible phase, the same picture as a headless dump (malloc'd, or
// null before the first screen).
extern "C" EMSCRIPTEN_KEEPALIVE char* looplab_canvas_png() {
    using namespace looplab::screen::detail;
    Display& d = g_shown ? *g_shown : raw_display();
    Frame frame;
    std::string err, png;
    if (!render_frame(d, true, frame, &err) || !encode_png(frame, png)) return nullptr;
    const std::string url = "data:image/png;base64," + base64(png);
    char* out = static_cast<char*>(std::malloc(url.size() + 1));
    if (out) std::memcpy(out, url.c_str(), url.size() + 1);
    return out;
}

// For the page: the CP866 byte of a typed character, 0 for none.
extern "C" EMSCRIPTEN_KEEPALIVE int looplab_canvas_cp866(int code_point) {
    const int code = looplab::text::from_unicode(char32_t(code_point));
    return code > 0 ? code : 0;
}
