/*
 * Starts a private Xvfb, then finds, photographs and types into a program's window on it. Windows
 * and pixels are read through Xlib, while keys go through the separate xdotool program, which is
 * why focus and keyboard changes are synced with the server first. The constructor fixes one
 * deadline, and left() cuts the waits for windows, pictures and xdotool to what remains of it. A
 * failed start leaves dpy_ null, which callers see through ok(). wait_for_picture joins the parts:
 * it looks the window up by title, takes a screenshot and passes it to differing until the two
 * agree or time is up.
 */
#include "platform/screen/tests/support/xserver.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <thread>

// Last: Xlib's macros would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace looplab::screen::testing {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Windows come and go while the test looks at them; a stale id is no fault.
int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

// Never negative, which matters to poll: it takes a negative timeout as waiting without end.
std::chrono::milliseconds until(Clock::time_point end) {
    return std::max(0ms, std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()));
}

// The display number Xvfb writes on fd once it accepts connections; empty
// when it ends (its end of the pipe closes) or says nothing in time.
std::string read_display_number(int fd, Clock::time_point end) {
    std::string number;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        // Waits in slices of at most 200 ms; a slice that passes in silence or is interrupted by a
        // signal falls through to the deadline check below.
        const int wait_ms = int(std::min(until(end), 200ms).count());
        const int r = poll(&p, 1, wait_ms);
        if (r < 0 && errno != EINTR) return "";
        if (r > 0) {
            char buf[16];
            const ssize_t n = read(fd, buf, sizeof buf);
            if (n <= 0) return "";  // the server ended without a display
            for (ssize_t i = 0; i < n; ++i) {
                // The number counts only once its newline has come, since a read may return part
                // of it: "9" and then "9\n" make "99".
                if (buf[i] == '\n') return number;
                number += buf[i];
            }
        }
        if (Clock::now() >= end) return "";
    }
}

}  // namespace

std::string missing_x_tools() {
    std::string missing;
    for (const char* tool : {"Xvfb", "xdotool"})
        if (!on_path(tool)) missing += std::string(missing.empty() ? "" : ", ") + tool;
    return missing.empty() ? "" : "not installed: " + missing + " (needed for the real-window tests)";
}

Env headless_env(const std::string& keys, const std::string& dump_dir) {
    return {{"LOOPLAB_DISPLAY", "headless"}, {"LOOPLAB_KEYS", keys}, {"LOOPLAB_DUMP", dump_dir}};
}

Env window_env(const std::string& display, const std::string& scale) {
    return {{"DISPLAY", display},      {"WAYLAND_DISPLAY", ""},      {"LOOPLAB_DISPLAY", "window"},
            {"LOOPLAB_SCALE", scale},  {"SDL_AUDIODRIVER", "dummy"}, {"LOOPLAB_KEYS", ""},
            {"LOOPLAB_DUMP", ""},      {"ASAN_OPTIONS", "detect_leaks=0"}};
}

// For a 320x200 dump at scale 2 in an 800x600 shot, the picture is 640x400 and starts at (80,
// 100). Shot pixel (85, 103) is then compared with dump column 5 / 2 = 2, row 3 / 2 = 1, which is
// element 322. Pixels around the picture must be 0, so leftovers in the border count as
// differences too.
long differing(const Frame& shot, const Frame& dump, int scale) {
    const int w = dump.width * scale, h = dump.height * scale;
    if (shot.width < w || shot.height < h) return -1;
    const int x0 = (shot.width - w) / 2, y0 = (shot.height - h) / 2;
    long n = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const bool inside = x >= x0 && x < x0 + w && y >= y0 && y < y0 + h;
            const uint32_t want =
                inside ? dump.pixels[size_t((y - y0) / scale) * size_t(dump.width) + size_t((x - x0) / scale)] : 0;
            n += shot.pixels[size_t(y) * size_t(shot.width) + size_t(x)] != want;
        }
    return n;
}

XServer::XServer(const std::string& dir, std::chrono::milliseconds budget)
    : dir_(dir), deadline_(Clock::now() + budget) {
    int fds[2];
    if (pipe(fds) != 0) return;
    server_ = start("Xvfb",
                    {"-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                     // Stays as it is when the last program disconnects.
                     "-noreset"},
                    {}, dir_ + "/xvfb.log", {.keep_fd = fds[1], .cwd = "", .out_path = ""});
    // The server must hold the only write end. With this copy open, the pipe would not report its
    // end when Xvfb dies, and the reader would wait out its whole time.
    close(fds[1]);
    const std::string number = read_display_number(fds[0], Clock::now() + left(15s));
    close(fds[0]);
    if (number.empty()) return;
    name_ = ":" + number;
    // Xlib's default handler ends the process on a protocol error. The handler is shared by the
    // whole process, not tied to this connection.
    XSetErrorHandler(ignore_x_errors);
    dpy_ = XOpenDisplay(name_.c_str());
}

XServer::~XServer() {
    // Closed while the server still runs: Xlib treats a lost connection as fatal and would end the
    // test program.
    if (dpy_) XCloseDisplay(dpy_);
    if (server_.running()) {
        // SIGTERM lets it remove its lock file and socket.
        kill(server_.pid(), SIGTERM);
        // Not cut by left(), so the server gets its time to clean up even when the budget is
        // spent.
        server_.wait(5s);
    }
}

std::string XServer::log() const { return read_file(dir_ + "/xvfb.log"); }

std::chrono::milliseconds XServer::left(std::chrono::milliseconds timeout) const {
    // With 12 s of the budget left, 15 s becomes 12 s and 5 s stays 5 s; past the deadline the
    // result is 0.
    return std::min(timeout, until(deadline_));
}

// Looks at least once even with a timeout of 0, which wait_for_picture relies on for its single
// look per round.
WindowId XServer::find_window(const std::string& title, std::chrono::milliseconds timeout) {
    if (!dpy_) return 0;
    const auto end = Clock::now() + left(timeout);
    for (;;) {
        Window root, parent, *children = nullptr;
        unsigned n = 0;
        Window found = 0;
        // Only direct children of the root are searched. No window manager is started here that
        // would put a program's window inside a frame of its own.
        if (XQueryTree(dpy_, DefaultRootWindow(dpy_), &root, &parent, &children, &n)) {
            for (unsigned i = 0; i < n && !found; ++i) {
                char* name = nullptr;
                XWindowAttributes a;
                if (XFetchName(dpy_, children[i], &name) && name) {
                    if (title == name && XGetWindowAttributes(dpy_, children[i], &a) && a.map_state == IsViewable)
                        found = children[i];
                    XFree(name);
                }
            }
            if (children) XFree(children);
        }
        if (found || Clock::now() >= end) return found;
        std::this_thread::sleep_for(20ms);
    }
}

Frame XServer::screenshot(WindowId w) {
    Frame f;
    XWindowAttributes a;
    if (!dpy_ || !w || !XGetWindowAttributes(dpy_, w, &a)) return f;
    XImage* img = XGetImage(dpy_, w, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
    // The window can vanish after its attributes were read; the ignored X error then shows up as a
    // null image, and the caller gets an empty frame.
    if (!img) return f;
    f.width = a.width;
    f.height = a.height;
    f.pixels.resize(size_t(f.width) * size_t(f.height));
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x)
            f.pixels[size_t(y) * size_t(f.width) + size_t(x)] = uint32_t(XGetPixel(img, x, y) & 0xFFFFFF);
    XDestroyImage(img);
    return f;
}

Geometry XServer::geometry(WindowId w) {
    XWindowAttributes a;
    if (!dpy_ || !w || !XGetWindowAttributes(dpy_, w, &a)) return {};
    // The place on the root window, whatever the window is inside.
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(dpy_, w, a.root, 0, 0, &x, &y, &child);
    return {x, y, a.width, a.height};
}

std::string XServer::wait_for_picture(const std::string& title, const Frame& dump, int scale,
                                      std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + left(timeout);
    // Above 0 it counts differing pixels, and -1 means the dump does not fit. When the last shot
    // has pixels, diff was computed from that very shot, so the messages below describe the same
    // picture.
    long diff = -2;
    Frame shot;
    for (;;) {
        shot = screenshot(find_window(title, 0ms));
        if (!shot.pixels.empty() && (diff = differing(shot, dump, scale)) == 0) return "same";
        if (Clock::now() >= end) break;
        std::this_thread::sleep_for(30ms);
    }
    if (shot.pixels.empty()) return "no window titled " + title + " to look at";
    if (diff < 0)
        return "window " + std::to_string(shot.width) + "x" + std::to_string(shot.height) + ", dump " +
               std::to_string(dump.width) + "x" + std::to_string(dump.height) + " at scale " +
               std::to_string(scale);
    // Outside the test's own folder, which goes with the test.
    static std::atomic<int> count{0};
    const std::string kept = (std::filesystem::temp_directory_path() /
                              ("looplab-window-" + title + "-" + std::to_string(getpid()) + "-" +
                               std::to_string(count++) + ".png"))
                                 .string();
    const detail::PictureStatus saved = detail::write_png(kept, shot);
    return std::to_string(diff) + " pixels differ (" + (saved.ok() ? "the window is in " + kept : saved.line) + ")";
}

void XServer::bind_keysyms(const std::vector<std::string>& keysym_names) {
    if (!dpy_) return;
    int min_code = 0, max_code = 0, per = 0;
    XDisplayKeycodes(dpy_, &min_code, &max_code);
    KeySym* map = XGetKeyboardMapping(dpy_, KeyCode(min_code), max_code - min_code + 1, &per);
    if (!map) return;
    size_t next = 0;
    // Goes from the highest key code down and takes codes whose every slot is NoSymbol. The map
    // holds per entries for each code: with min_code 8 and per 7, code 10 starts at index 14. When
    // the spare codes run out, the remaining names stay unbound.
    for (int code = max_code; code >= min_code && next < keysym_names.size(); --code) {
        bool empty = true;
        for (int k = 0; k < per; ++k) empty = empty && map[(code - min_code) * per + k] == NoSymbol;
        if (!empty) continue;
        KeySym sym = XStringToKeysym(keysym_names[next++].c_str());
        // The same keysym with and without Shift, so the modifier state does not change what the
        // key gives.
        KeySym both[2] = {sym, sym};
        XChangeKeyboardMapping(dpy_, code, 2, both, 1);
    }
    XFree(map);
    // Waits until the server has handled the new mapping, since xdotool connects as another client
    // and could otherwise type before it applies.
    XSync(dpy_, False);
}

// args must start with the xdotool subcommand; it is also named in the error text.
std::string XServer::xdotool(const std::string& title, std::vector<std::string> args) {
    if (!dpy_) return "no X server";
    // Focused anew each time: keys must reach this window, whatever came before.
    const WindowId w = find_window(title, 5s);
    if (!w) return "no window titled " + title + " to type into";
    XSetInputFocus(dpy_, w, RevertToParent, CurrentTime);
    // The focus change must have reached the server before xdotool, on its own connection, sends
    // the first key.
    XSync(dpy_, False);
    const std::string err = dir_ + "/xdotool.err";
    Child c = start("xdotool", args, {{"DISPLAY", name_}}, err);
    const int status = c.wait(left(20s));
    if (status == 0) return "";
    return "xdotool " + args.front() + (status < 0 ? " did not end in time" : " ended with " + std::to_string(status)) +
           ": " + read_file(err);
}

// One xdotool process presses all the names: Down and Return with a delay of 40 run "key --delay
// 40 Down Return".
std::string XServer::keys(const std::string& title, const std::vector<std::string>& names, int delay_ms) {
    std::vector<std::string> args{"key", "--delay", std::to_string(delay_ms)};
    args.insert(args.end(), names.begin(), names.end());
    return xdotool(title, args);
}

std::string XServer::type(const std::string& title, const std::string& text, int delay_ms) {
    return xdotool(title, {"type", "--delay", std::to_string(delay_ms), text});
}

bool XServer::close_window(const std::string& title) {
    const WindowId w = find_window(title, 5s);
    if (!w) return false;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(dpy_, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(dpy_, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the message goes to the client that created the window. True means
    // only that the request was sent; the program decides whether and when to close, so a caller
    // still has to wait for it.
    const bool sent = XSendEvent(dpy_, w, False, NoEventMask, &e) != 0;
    XSync(dpy_, False);
    return sent;
}

}  // namespace looplab::screen::testing
