// A private X server for the real-window tests: Xvfb on a free display,
// the program's window found by its title, keys typed with xdotool, and
// screenshots compared with the headless dumps of the same keys.
//
// Xlib stays inside the support library; its macros would clash with the
// screen platform's names in the tests.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "platform/screen/render.h"
#include "platform/screen/tests/support/process.h"

struct _XDisplay;

namespace looplab::screen::testing {

using detail::Frame;
using WindowId = unsigned long;

// "" when Xvfb and xdotool are installed, otherwise what is missing: the
// only reason a window test may skip.
std::string missing_x_tools();

// A screen program headless with a key script and its dumps.
Env headless_env(const std::string& keys, const std::string& dump_dir);
// A screen program in a window on display: no key script, no dumps, no
// sound card, no leak report (the desktop libraries keep memory to the
// end; the headless runs check ours).  scale empty: the largest that fits.
Env window_env(const std::string& display, const std::string& scale = "1");

// Pixels of shot that differ from dump enlarged by scale and centred in it on
// black (the window keeps the room of the largest screen); -1 when the dump
// does not fit.
long differing(const Frame& shot, const Frame& dump, int scale);

// Where a window is on the screen and how big it is.
struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

class XServer {
public:
    // Starts Xvfb (1280x1024, 24 bits) on a free display and connects to it.
    // Its log and xdotool's complaints go to dir.  Every wait of this object
    // ends within budget of its start, so a broken run fails in bounded time.
    explicit XServer(const std::string& dir, std::chrono::milliseconds budget = std::chrono::seconds(40));
    // Disconnects, stops the server (SIGTERM, SIGKILL if it lingers) and reaps it.
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // Started and connected; otherwise log() says why.
    bool ok() const { return dpy_ != nullptr; }
    const std::string& name() const { return name_; }  // ":N", for DISPLAY
    std::string log() const;
    // timeout, cut to what is left of the budget.
    std::chrono::milliseconds left(std::chrono::milliseconds timeout) const;

    // The mapped top-level window titled title; 0 when none shows up in time.
    WindowId find_window(const std::string& title, std::chrono::milliseconds timeout);
    // The window's pixels; empty when it is gone.
    Frame screenshot(WindowId w);
    // The window's place on the screen and size; all 0 when it is gone.
    Geometry geometry(WindowId w);
    // Waits until the window titled title shows dump enlarged by scale
    // (blinking text and the cursor show it every other half-period; the
    // window is looked up each time, it may be made anew).  "same", or what
    // differs, naming the PNG the last screenshot is kept in.
    std::string wait_for_picture(const std::string& title, const Frame& dump, int scale = 1,
                                 std::chrono::milliseconds timeout = std::chrono::seconds(15));

    // Gives keysyms keys of their own on spare key codes.  Otherwise
    // xdotool binds a spare key for each such letter and takes it back at
    // once, and a program that reads the key a moment later finds nothing.
    void bind_keysyms(const std::vector<std::string>& keysym_names);
    // Focuses the window titled title and presses the keys (xdotool names)
    // one after the other; "" when done, else what went wrong.
    std::string keys(const std::string& title, const std::vector<std::string>& names, int delay_ms = 30);
    // The same for text typed as characters (UTF-8).
    std::string type(const std::string& title, const std::string& text, int delay_ms = 30);
    // Asks the window to close, as a window manager's close button does.
    bool close_window(const std::string& title);

private:
    std::string xdotool(const std::string& title, std::vector<std::string> args);

    std::string dir_;
    std::chrono::steady_clock::time_point deadline_;
    Child server_;
    std::string name_;
    _XDisplay* dpy_ = nullptr;
};

}  // namespace looplab::screen::testing
