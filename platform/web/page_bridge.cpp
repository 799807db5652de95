// The module's calls into the page, all in one place: the JavaScript each
// runs (Module.looplabPage, platform/web/page/looplab.js, and the canvas,
// keys, audio and terminal it holds), behind the C++ functions of
// page_bridge.h that the platform calls.  The page's calls into the module
// are the exported functions of the files that answer them.
#include "platform/web/page_bridge.h"

#include <emscripten.h>

namespace {

// ---- The screen's canvas ----------------------------------------------------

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
        if (page.keyLog) page.keyLog.push(...codes);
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
    // The page scales the canvas to the room it has (looplab.js).
    const canvas = page.canvas;
    if (canvas) {
        canvas.width = room_w;
        canvas.height = room_h;
        if (page.fitCanvas) page.fitCanvas();
    }
});

// Asks the page for a paint at its next animation frame (once, however
// often the program asks before it comes); the paint calls
// looplab_canvas_paint while the program waits or yields.
EM_JS(void, looplab_canvas_request, (), {
    const page = Module.looplabPage;
    if (!page.active || !page.canvas || page.paintPending) return;
    page.paintPending = true;
    requestAnimationFrame(function() {
        if (!page.paintPending) return;
        page.paintPending = false;
        try {
            if (page.active && page.exitStatus === null) Module._looplab_canvas_paint();
        } finally {
            page.painted();
        }
    });
});

// The canvas shows the blinking things (the cursor, blinking characters)
// in their visible phase, or not.
EM_JS(void, looplab_canvas_phase, (int visible), { Module.looplabPage.shownBlink = !!visible; });

// No paint is pending any more (the program paints its last picture itself).
EM_JS(void, looplab_canvas_cancel, (), {
    const page = Module.looplabPage;
    if (page.paintPending) { page.paintPending = false; page.painted(); }
});

// Rows y0 to y1 (exclusive) of the picture, RGBA bytes width x height, onto
// the canvas with the picture in the middle of the room; whole: the room
// is cleared first (the picture's size changed).
EM_JS(void, looplab_canvas_put, (const unsigned char* rgba, int width, int height, int y0, int y1, int whole), {
    const page = Module.looplabPage;
    if (!page.active || !page.canvas) return;
    const ctx = page.canvas.getContext('2d');
    const image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4), width, height);
    const x = (page.canvas.width - width) >> 1, y = (page.canvas.height - height) >> 1;
    if (whole) {
        ctx.fillStyle = '#000';
        ctx.fillRect(0, 0, page.canvas.width, page.canvas.height);
    }
    ctx.putImageData(image, x, y, 0, y0, width, y1 - y0);
});

// Moves up to max waiting key codes into out; how many.
EM_JS(int, looplab_canvas_take, (int* out, int max), {
    const keys = Module.looplabKeys;
    let n = 0;
    while (n < max && keys.length) HEAP32[(out >> 2) + n++] = keys.shift();
    return n;
});

// The keys of the screen waiting (key-script names) go to the page, for
// its key bar's buttons of those keys.
EM_JS(void, looplab_canvas_wait_begin, (const char* screen_keys), {
    Module.looplabPage.screenKeys = UTF8ToString(screen_keys);
    Module.looplabPage.waitBegin();
});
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

// ---- Programs of the suite --------------------------------------------------

// The name the page started this instance with, in memory the caller frees.
EM_JS(char*, looplab_page_program, (), {
    const name = Module.looplabPage.program;
    const size = lengthBytesUTF8(name) + 1;
    const at = _malloc(size);
    stringToUTF8(name, at, size);
    return at;
});

// Runs the named program of the suite to its end; its exit status, or -1
// with the reason in *why (memory the caller frees) when there is none.
EM_ASYNC_JS(int, looplab_page_run, (const char* name, char** why), {
    try {
        return await Module.looplabPage.runProgram(UTF8ToString(name), FS);
    } catch (e) {
        const text = String(e && e.message ? e.message : e);
        const size = lengthBytesUTF8(text) + 1;
        const at = _malloc(size);
        stringToUTF8(text, at, size);
        HEAP32[why >> 2] = at;
        return -1;
    }
});

// ---- The terminal -----------------------------------------------------------

// The next typed line, UTF-8 without its line end, in memory the caller
// frees.  The page counts the wait and shows its state meanwhile.
EM_ASYNC_JS(char*, looplab_read_line, (), {
    const line = await Module.looplabPage.readLine();
    const size = lengthBytesUTF8(line) + 1;
    const at = _malloc(size);
    stringToUTF8(line, at, size);
    return at;
});

// ---- PrtSc -----------------------------------------------------------------

// Offered to the page object of this instance before main starts.
EM_JS(void, looplab_page_offer_prtsc, (), {
    Module.looplabPage.saveScreen = function() { Module._looplab_page_prtsc(); };
});

}  // namespace

namespace looplab::page {

void canvas_attach(int room_w, int room_h) { looplab_canvas_attach(room_w, room_h); }
void canvas_request() { looplab_canvas_request(); }
void canvas_phase(bool visible) { looplab_canvas_phase(visible ? 1 : 0); }
void canvas_cancel() { looplab_canvas_cancel(); }
void canvas_put(const unsigned char* rgba, int width, int height, int y0, int y1, bool whole) {
    looplab_canvas_put(rgba, width, height, y0, y1, whole ? 1 : 0);
}
int canvas_take(int* out, int max) { return looplab_canvas_take(out, max); }
void canvas_wait_begin(const char* screen_keys) { looplab_canvas_wait_begin(screen_keys); }
void canvas_wait_end() { looplab_canvas_wait_end(); }
void canvas_await_key(unsigned ms) { looplab_canvas_await_key(ms); }
void canvas_tone(unsigned hz) { looplab_canvas_tone(hz); }
double canvas_now() { return looplab_canvas_now(); }

char* program() { return looplab_page_program(); }
int run_program(const char* name, char** why) { return looplab_page_run(name, why); }

char* read_line() { return looplab_read_line(); }

void offer_prtsc() { looplab_page_offer_prtsc(); }

}  // namespace looplab::page
