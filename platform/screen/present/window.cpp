// Window presenter: one SDL2 window showing the text screen or the
// framebuffer, enlarged by an integer factor; keys and typed text become PC
// keys; the tone plays through SDL audio.
#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dos/dos.h"
#include "platform/dos/numeric_fault.h"
#include "platform/screen/fonts.h"
#include "platform/screen/present/presenter.h"
#include "platform/screen/present/shown.h"
#include "platform/screen/render.h"
#include "platform/screen/screenshot.h"
#include "platform/screen/state.h"
#include "platform/text/cp866.h"

namespace looplab::screen::detail {

namespace {

// SDL is loaded when a window is asked for, not when the program starts: a
// headless run (every screen test) then needs no display library at all, and
// a machine without it can still run headless.  The functions the window
// uses, looked up by name in the library.
constexpr const char* kSdlLibrary = "libSDL2-2.0.so.0";

#define LOOPLAB_SDL_FUNCTIONS(X) \
    X(SDL_CloseAudioDevice) \
    X(SDL_CreateRGBSurfaceWithFormat) \
    X(SDL_CreateWindow) \
    X(SDL_Delay) \
    X(SDL_DestroyWindow) \
    X(SDL_FillRect) \
    X(SDL_FreeSurface) \
    X(SDL_GetCurrentVideoDriver) \
    X(SDL_GetDisplayUsableBounds) \
    X(SDL_GetError) \
    X(SDL_GetTicks) \
    X(SDL_GetWindowSurface) \
    X(SDL_Init) \
    X(SDL_InitSubSystem) \
    X(SDL_LockSurface) \
    X(SDL_MapRGB) \
    X(SDL_OpenAudioDevice) \
    X(SDL_PauseAudioDevice) \
    X(SDL_PollEvent) \
    X(SDL_Quit) \
    X(SDL_SetHint) \
    X(SDL_StartTextInput) \
    X(SDL_UnlockSurface) \
    X(SDL_UpdateWindowSurface) \
    X(SDL_UpperBlit) \
    X(SDL_WaitEventTimeout)

struct SdlApi {
#define LOOPLAB_SDL_POINTER(name) decltype(&::name) name = nullptr;
    LOOPLAB_SDL_FUNCTIONS(LOOPLAB_SDL_POINTER)
#undef LOOPLAB_SDL_POINTER
};
SdlApi sdl;

// Loads the library once; false with *why naming it when it cannot.
bool load_sdl(std::string* why) {
    static bool loaded = false;
    static std::string failure;
    if (loaded) return true;
    if (!failure.empty()) {
        *why = failure;
        return false;
    }
    void* lib = dlopen(kSdlLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        const char* e = dlerror();
        failure = std::string("the display library ") + kSdlLibrary + " cannot be loaded: " + (e ? e : "not found");
        *why = failure;
        return false;
    }
    SdlApi api;
    std::string missing;
#define LOOPLAB_SDL_LOOKUP(name) \
    api.name = reinterpret_cast<decltype(api.name)>(dlsym(lib, #name)); \
    if (!api.name && missing.empty()) missing = #name;
    LOOPLAB_SDL_FUNCTIONS(LOOPLAB_SDL_LOOKUP)
#undef LOOPLAB_SDL_LOOKUP
    if (!missing.empty()) {
        failure = std::string("the display library ") + kSdlLibrary + " has no " + missing;
        *why = failure;
        dlclose(lib);
        return false;
    }
    sdl = api;  // the library stays loaded to the end
    loaded = true;
    return true;
}

// The desktop libraries compute with infinities and NaNs on purpose; the
// program's floating-point traps are held off while they run.  Threads they
// start meanwhile (audio) begin with the traps off, too.
using QuietFloatingPoint = dos::FaultGuard;

// A lost display (the X server gone, or an error on the connection) ends the
// program as a closed window does, exit hooks and all, not with Xlib's own
// exit status 1.  Xlib is reached through the copy SDL has loaded.
int on_lost_display(void*) {
    std::fprintf(stderr, "%s: the display was lost; stopping.\n", looplab::dos::program_name().c_str());
    std::fflush(stderr);
    looplab::dos::end_run(looplab::dos::kExitWindowClosed);
}
int on_display_error(void* display, void*) { return on_lost_display(display); }

void treat_lost_display_as_closed() {
    const char* driver = sdl.SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return;
    void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!xlib) return;
    using IoHandler = int (*)(void*);
    using ErrorHandler = int (*)(void*, void*);
    if (auto set_io = reinterpret_cast<IoHandler (*)(IoHandler)>(dlsym(xlib, "XSetIOErrorHandler")))
        set_io(on_lost_display);
    if (auto set_error = reinterpret_cast<ErrorHandler (*)(ErrorHandler)>(dlsym(xlib, "XSetErrorHandler")))
        set_error(on_display_error);
    dlclose(xlib);  // SDL keeps it loaded
}

// The sound libraries under SDL write their own complaints to stderr when
// there is no sound device (ALSA's eight lines about card 0, say).  Those
// are not the program's to show: stderr points at /dev/null while the device
// is looked for, and the program says it in its own one line.
class LibraryStderrSilenced {
public:
    LibraryStderrSilenced() {
        std::fflush(stderr);
        saved_ = fcntl(2, F_DUPFD_CLOEXEC, 3);
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) dup2(null, 2);
        if (null >= 0) ::close(null);
    }
    ~LibraryStderrSilenced() {
        std::fflush(stderr);
        if (saved_ >= 0) {
            dup2(saved_, 2);
            ::close(saved_);
        }
    }
    LibraryStderrSilenced(const LibraryStderrSilenced&) = delete;
    LibraryStderrSilenced& operator=(const LibraryStderrSilenced&) = delete;

private:
    int saved_ = -1;
};

int env_scale() {
    const char* s = std::getenv("LOOPLAB_SCALE");
    if (!s || !*s) return 0;
    char* end = nullptr;
    const long v = std::strtol(s, &end, 10);
    return (*end == '\0' && v >= 1 && v <= 16) ? int(v) : 0;
}

class Window final : public Presenter {
public:
    SDL_Window* window = nullptr;
    SDL_Surface* canvas = nullptr;  // the scaled picture, 32-bit XRGB
    Frame frame;
    int scale = 1;
    uint64_t shown_version = 0;
    bool shown_blink = true;
    int shown_w = 0, shown_h = 0;
    SDL_AudioDeviceID audio = 0;
    bool audio_failed = false;
    std::atomic<unsigned> tone_hz{0};
    double phase = 0;
    int audio_rate = 44100;

    ~Window() override { close(); }

    bool open(std::string* why) {
        QuietFloatingPoint quiet;
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
            *why = "DISPLAY is not set";
            return false;
        }
        if (!load_sdl(why)) return false;
        // The pictures are made here in software: the window shows them as
        // they are, with no GL context (which would also make the window anew).
        sdl.SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        // Ctrl-C in the terminal is the session's (it ends the run as a
        // closed window does), not turned into a quit event.
        sdl.SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (sdl.SDL_Init(SDL_INIT_VIDEO) != 0) {
            *why = sdl.SDL_GetError();
            return false;
        }
        // The largest factor at which the room fits.
        SDL_Rect usable{0, 0, kRoomWidth, kRoomHeight};
        if (sdl.SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, kRoomWidth, kRoomHeight};
        scale = window_scale(usable.w, usable.h, env_scale());
        // One size for the whole run: the room of the largest mode, so a
        // switch between the text screen and graphics never moves the window.
        window = sdl.SDL_CreateWindow(looplab::dos::program_name().c_str(), SDL_WINDOWPOS_CENTERED,
                                  SDL_WINDOWPOS_CENTERED, kRoomWidth * scale, kRoomHeight * scale,
                                  SDL_WINDOW_SHOWN);
        if (!window) {
            *why = sdl.SDL_GetError();
            sdl.SDL_Quit();
            return false;
        }
        sdl.SDL_StartTextInput();
        treat_lost_display_as_closed();
        return true;
    }

    void close() {
        QuietFloatingPoint quiet;
        if (audio) { sdl.SDL_CloseAudioDevice(audio); audio = 0; }
        if (canvas) { sdl.SDL_FreeSurface(canvas); canvas = nullptr; }
        if (window) {
            sdl.SDL_DestroyWindow(window);
            window = nullptr;
            sdl.SDL_Quit();
        }
    }

    // Draws the model when it changed since the last picture (or the blink
    // phase turned and something blinks).
    void present(Display& d) {
        QuietFloatingPoint quiet;
        if (!window) return;
        const bool blink = needs_blink(d) ? blink_visible(sdl.SDL_GetTicks()) : true;
        if (d.version == shown_version && blink == shown_blink) return;
        if (const PictureStatus drawn = render_frame(d, blink, frame); !drawn.ok()) {
            std::fprintf(stderr, "%s: %s\n", looplab::dos::program_name().c_str(), drawn.line.c_str());
            looplab::dos::end_run(looplab::dos::kExitFailure);
        }
        const int w = frame.width * scale, h = frame.height * scale;
        if (w != shown_w || h != shown_h) {
            if (canvas) sdl.SDL_FreeSurface(canvas);
            canvas = sdl.SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888);
            shown_w = w;
            shown_h = h;
        }
        if (!canvas) return;
        sdl.SDL_LockSurface(canvas);
        scale_frame(frame, scale, static_cast<uint32_t*>(canvas->pixels), canvas->pitch / 4);
        sdl.SDL_UnlockSurface(canvas);
        if (SDL_Surface* screen = sdl.SDL_GetWindowSurface(window)) {
            // A smaller screen (640x400 text, 640x350 graphics) in the middle,
            // on black.
            sdl.SDL_FillRect(screen, nullptr, sdl.SDL_MapRGB(screen->format, 0, 0, 0));
            SDL_Rect at{(screen->w - w) / 2, (screen->h - h) / 2, w, h};
            sdl.SDL_BlitSurface(canvas, nullptr, screen, &at);
            sdl.SDL_UpdateWindowSurface(window);
        }
        shown_version = d.version;
        shown_blink = blink;
    }

    static int extended_scan(SDL_Keycode k) {
        switch (k) {
        case SDLK_UP: return 72;     case SDLK_DOWN: return 80;
        case SDLK_LEFT: return 75;   case SDLK_RIGHT: return 77;
        case SDLK_HOME: return 71;   case SDLK_END: return 79;
        case SDLK_PAGEUP: return 73; case SDLK_PAGEDOWN: return 81;
        case SDLK_INSERT: return 82; case SDLK_DELETE: return 83;
        case SDLK_F1: return 59;     case SDLK_F2: return 60;
        case SDLK_F3: return 61;     case SDLK_F4: return 62;
        case SDLK_F5: return 63;     case SDLK_F6: return 64;
        case SDLK_F7: return 65;     case SDLK_F8: return 66;
        case SDLK_F9: return 67;     case SDLK_F10: return 68;
        default: return 0;
        }
    }

    void handle(Display& d, const SDL_Event& e) {
        switch (e.type) {
        case SDL_QUIT:
            looplab::dos::end_run(looplab::dos::kExitWindowClosed);
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) looplab::dos::end_run(looplab::dos::kExitWindowClosed);
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                shown_version = 0;  // the window lost its picture
            break;
        case SDL_KEYDOWN: {
            const SDL_Keycode k = e.key.keysym.sym;
            if (k == SDLK_PRINTSCREEN) {
                // Kept as a picture; the program never sees the key.
                if (const Screenshot shot = save_screenshot(d); !shot.ok()) report_screenshot_failure(shot);
                break;
            }
            if (const int scan = extended_scan(k)) { d.keys.push_back(0); d.keys.push_back(scan); break; }
            if (k == SDLK_RETURN || k == SDLK_KP_ENTER) d.keys.push_back(13);
            else if (k == SDLK_ESCAPE) d.keys.push_back(27);
            else if (k == SDLK_BACKSPACE) d.keys.push_back(8);
            else if (k == SDLK_TAB) d.keys.push_back(9);
            else if ((e.key.keysym.mod & KMOD_CTRL) && k >= SDLK_a && k <= SDLK_z)
                d.keys.push_back(int(k - SDLK_a) + 1);
            break;
        }
        case SDL_TEXTINPUT: {
            // Typed characters, Cyrillic included, arrive as UTF-8.
            const std::string_view s(e.text.text);
            for (size_t i = 0; i < s.size();) {
                const int code = text::from_unicode(text::decode_utf8(s, i));
                if (code > 0) d.keys.push_back(code);
            }
            break;
        }
        default:
            break;
        }
    }

    Uint32 next_blink_in() const { return kBlinkHalfMs - sdl.SDL_GetTicks() % kBlinkHalfMs + 1; }

    void fetch_keys(Display& d, bool block) override {
        QuietFloatingPoint quiet;
        present(d);
        SDL_Event e;
        while (sdl.SDL_PollEvent(&e)) handle(d, e);
        while (block && d.keys.empty()) {
            looplab::dos::end_run_on_signal();
            present(d);
            if (sdl.SDL_WaitEventTimeout(&e, int(next_blink_in()))) {
                handle(d, e);
                while (sdl.SDL_PollEvent(&e)) handle(d, e);
            }
        }
        present(d);
        if (!block && d.keys.empty()) sdl.SDL_Delay(1);  // a polling loop must not spin
    }

    void pump(Display& d) override {
        QuietFloatingPoint quiet;
        SDL_Event e;
        while (sdl.SDL_PollEvent(&e)) handle(d, e);
        present(d);
    }

    void delay(Display& d, unsigned ms) override {
        QuietFloatingPoint quiet;
        const Uint32 end = sdl.SDL_GetTicks() + ms;
        for (;;) {
            looplab::dos::end_run_on_signal();
            present(d);
            const Uint32 now = sdl.SDL_GetTicks();
            if (int32_t(end - now) <= 0) break;
            SDL_Event e;
            if (sdl.SDL_WaitEventTimeout(&e, int(std::min(end - now, next_blink_in())))) handle(d, e);
        }
    }

    static void audio_callback(void* self, Uint8* stream, int len) {
        auto* w = static_cast<Window*>(self);
        auto* out = reinterpret_cast<int16_t*>(stream);
        const unsigned hz = w->tone_hz.load();
        for (int i = 0; i < len / 2; ++i) {
            if (hz == 0) { out[i] = 0; continue; }
            w->phase += double(hz) / w->audio_rate;
            if (w->phase >= 1) w->phase -= std::floor(w->phase);
            out[i] = w->phase < 0.5 ? 3000 : -3000;  // the speaker's square wave
        }
    }

    void sound(unsigned hz) override {
        QuietFloatingPoint quiet;
        if (!audio && !audio_failed) {
            SDL_AudioSpec want{}, have{};
            want.freq = 44100;
            want.format = AUDIO_S16SYS;
            want.channels = 1;
            want.samples = 512;
            want.callback = audio_callback;
            want.userdata = this;
            {
                const LibraryStderrSilenced quiet_libraries;
                if (sdl.SDL_InitSubSystem(SDL_INIT_AUDIO) == 0)
                    audio = sdl.SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
            }
            if (!audio) {
                // No sound device: the beeps are silent, said once a run.
                audio_failed = true;
                std::fprintf(stderr, "%s: no sound device, beeps are silent\n",
                             looplab::dos::program_name().c_str());
                std::fflush(stderr);
            } else {
                audio_rate = have.freq;
                sdl.SDL_PauseAudioDevice(audio, 0);
            }
        }
        tone_hz.store(hz);
    }

    void nosound() override { tone_hz.store(0); }

    // At the end the window goes with the process: taking it down piece by
    // piece races with the X server's own clean-up of a closed window.
    void at_exit(Display&) override { std::fflush(nullptr); }
    // A run-time error: the window goes before the report is written.
    void restore() override {
        if (window) {
            sdl.SDL_DestroyWindow(window);
            window = nullptr;
        }
    }
};

}  // namespace

DisplayStart make_display() {
    DisplayStart started;
    auto* w = new Window;
    if (std::string why; !w->open(&why)) {
        delete w;
        started.kind = DisplayFailure::kNoDisplay;
        started.line = why;
        return started;
    }
    started.presenter = w;
    return started;
}

}  // namespace looplab::screen::detail
