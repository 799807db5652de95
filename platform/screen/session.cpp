// The display session: choosing and opening the presenter, the keyboard
// queue, time and tones, the exit and run-time-error hooks, test hooks.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/screen/present/presenter.h"
#include "platform/screen/state.h"
#include "platform/screen/textscreen.h"

#include "platform/dos/dos.h"

namespace looplab::screen {

namespace detail {

namespace {

// True while open_presenter runs: a call to display() from inside it then gets the Display as it
// stands, without a presenter, instead of starting a second opening.
bool g_opening = false;
// Keeps the hooks to one registration per process, since both open_presenter and reset_screen ask
// for them and tests may reset many times.
bool g_exit_hooked = false;

const char* program_name() { return looplab::dos::program_name().c_str(); }

void on_exit() {
    // Taken through raw_display, because display() would open a presenter at the end of a run that
    // never used the screen.
    auto& d = raw_display();
    if (d.presenter) d.presenter->at_exit(d);
}

void on_runtime_error() {
    auto& d = raw_display();
    if (d.presenter) d.presenter->restore();
}

void hook_exit() {
    if (g_exit_hooked) return;
    g_exit_hooked = true;
    looplab::dos::at_end_of_run(on_exit);
    looplab::dos::set_screen_restorer(on_runtime_error);
}

[[noreturn]] void no_display(const std::string& why) {
    std::fprintf(stderr,
                 "%s: no display (%s); run it on a desktop, or without a display as "
                 "LOOPLAB_DISPLAY=headless LOOPLAB_KEYS=<key script> LOOPLAB_DUMP=<folder> %s\n",
                 program_name(), why.c_str(), program_name());
    looplab::dos::end_run(looplab::dos::kExitFailure);
}

void pump_while_waiting() {
    // The hook is set before a presenter exists, so it has to cope with none and must not open one
    // itself.
    auto& d = raw_display();
    if (d.presenter) d.presenter->pump(d);
}

void open_presenter(Display& d) {
    // Before the presenter starts any thread of its own.
    looplab::dos::end_on_signals();
    looplab::dos::set_wait_hook(pump_while_waiting);
    const char* mode = std::getenv("LOOPLAB_DISPLAY");
    // An unset variable and an empty one both become "", which selects the window branch below.
    const std::string m = mode ? mode : "";
    if (m == "headless") {
        d.presenter.reset(make_headless_from_env());
    } else if (m.empty() || m == "window") {
        const DisplayStart started = make_display();
        // no_display does not return, so the presenter is taken over only from a successful start.
        if (!started.ok()) no_display(started.line);
        d.presenter.reset(started.presenter);
    } else {
        std::fprintf(stderr, "%s: LOOPLAB_DISPLAY is \"%s\"; it must be window or headless\n",
                     program_name(), m.c_str());
        looplab::dos::end_run(looplab::dos::kExitFailure);
    }
    hook_exit();
}

}  // namespace

// Never destroyed: the exit hook still needs it after static destructors.
Display& raw_display() {
    static Display* d = new Display;
    return *d;
}

Display& display() {
    Display& d = raw_display();
    // The presenter is opened on first use, so a program that never touches the screen needs no
    // display.
    if (!d.presenter && !g_opening) {
        g_opening = true;
        open_presenter(d);
        g_opening = false;
    }
    return d;
}

void keys_exhausted() {
    auto& d = raw_display();
    // The handler goes first and may leave by throwing; if it returns, the run still ends with
    // kExitKeysRanOut.
    if (d.exhausted) d.exhausted();
    std::fprintf(stderr, "%s: the key script ran out while the program was waiting for a key\n",
                 program_name());
    std::fflush(stderr);
    looplab::dos::end_run(looplab::dos::kExitKeysRanOut);
}

}  // namespace detail

void open_display() { detail::display(); }

namespace {

struct ExtendedKeyHandler {
    int scan = -1;
    KeyHandler handler = nullptr;
    // While set, a getch inside the handler returns the handler's own key as plain codes instead
    // of calling the handler again.
    bool running = false;
};
ExtendedKeyHandler g_key_handler;

}  // namespace

void set_extended_key_handler(int scan_code, KeyHandler handler) {
    g_key_handler = {scan_code, handler, false};
}

// Extended keys reach the caller as 0 and then the scan code, in two calls. With a handler set for
// 59 and 0, 59, 65 queued, the pair is removed, the handler runs and 65 is returned; without a
// handler the calls return 0, 59 and 65.
int getch() {
    auto& d = detail::display();
    // Checked before the queue is looked at, so keys already waiting do not put off the end of the
    // run.
    looplab::dos::end_run_on_signal();
    for (;;) {
        while (d.keys.empty()) {
            d.presenter->fetch_keys(d, true);
            looplab::dos::end_run_on_signal();
        }
        const int k = d.keys.front();
        // Both codes of an extended key come into the queue together.
        if (k == 0 && g_key_handler.handler && !g_key_handler.running && d.keys.size() >= 2 &&
            d.keys[1] == g_key_handler.scan) {
            d.keys.pop_front();
            d.keys.pop_front();
            // Cleared however the handler ends (a test's exhausted keys throw).
            struct Running {
                Running() { g_key_handler.running = true; }
                ~Running() { g_key_handler.running = false; }
            } running;
            g_key_handler.handler();
            continue;
        }
        d.keys.pop_front();
        return k & 0xFF;
    }
}

// Goes through raw_display, so the names can be set before the display is opened and without
// opening it.
void set_screen_keys(std::string_view press_names) { detail::raw_display().screen_keys = std::string(press_names); }
std::string screen_keys() { return detail::raw_display().screen_keys; }

// Holds copies of the picture state only: the key queue and presenter stay out, so restoring does
// not bring back keys already read.
struct SavedDisplay {
    detail::TextState text;
    detail::GraphState gfx;
};

std::shared_ptr<const SavedDisplay> save_display() {
    const auto& d = detail::display();
    return std::make_shared<const SavedDisplay>(SavedDisplay{d.text, d.gfx});
}

void restore_display(const SavedDisplay& saved) {
    auto& d = detail::display();
    d.text = saved.text;
    d.gfx = saved.gfx;
    detail::touched(d);
}

bool kbhit() {
    auto& d = detail::display();
    // Asks the presenter without waiting, and only when nothing is queued; the key stays in the
    // queue for getch.
    if (d.keys.empty()) d.presenter->fetch_keys(d, false);
    looplab::dos::end_run_on_signal();
    return !d.keys.empty();
}

void delay(unsigned ms) {
    auto& d = detail::display();
    d.presenter->delay(d, ms);
    looplab::dos::end_run_on_signal();
}

void sound(unsigned hz) { detail::display().presenter->sound(hz); }
void nosound() { detail::display().presenter->nosound(); }

// ---- testing ---------------------------------------------------------------

void reset_screen() {
    // Using raw_display keeps the presenter chosen by LOOPLAB_DISPLAY from being opened; later
    // display() calls find the headless one.
    auto& d = detail::raw_display();
    d.text = detail::TextState{};
    d.gfx = detail::GraphState{};
    d.keys.clear();
    d.exhausted = nullptr;
    d.presenter.reset(detail::make_headless_for_test());
    // open_presenter is bypassed here, so the hooks must be installed separately.
    detail::hook_exit();
    detail::touched(d);
}

void push_key(int code) { detail::display().keys.push_back(code & 0xFF); }

void push_extended(int scan_code) {
    auto& d = detail::display();
    // The leading 0 marks an extended key; getch matches a handler only when the scan code
    // directly follows it.
    d.keys.push_back(0);
    d.keys.push_back(scan_code & 0xFF);
}

void push_text(std::string_view cp866) {
    auto& d = detail::display();
    // The cast keeps codes from 128 up positive where char is signed: byte 0x80 is queued as 128,
    // not -128.
    for (char c : cp866) d.keys.push_back(static_cast<unsigned char>(c));
}

ScriptStatus push_script(std::string_view script_utf8) {
    auto& d = detail::display();
    return detail::headless_push_script(d.presenter.get(), std::string(script_utf8));
}

void set_dump_folder(const std::string& folder) {
    detail::headless_set_dump_folder(detail::display().presenter.get(), folder);
}

// reset_screen clears this handler, so a test sets it after the reset.
void set_exhausted_handler(ExhaustedHandler handler) { detail::display().exhausted = handler; }

std::string event_log() { return detail::headless_log(detail::display().presenter.get()); }

uint64_t headless_clock_ms() { return detail::headless_clock(detail::display().presenter.get()); }

}  // namespace looplab::screen
