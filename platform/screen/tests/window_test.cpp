// The window presenter under a real X server (Xvfb started here, keys typed
// with xdotool): its picture is the headless dump of the same keys, pixel
// for pixel.
#include <gtest/gtest.h>
#include <poll.h>

#include <filesystem>

#include "platform/screen/render.h"
#include "platform/screen/tests/process.h"
#include "platform/screen/tests/screen_fixture.h"

// Last: Xlib's macros would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace looplab::screen {
namespace {

using namespace std::chrono_literals;
using detail::Frame;
using testing::bin;
using testing::Child;
using testing::read_file;
using testing::TempDir;

// Windows come and go while the test looks at them; a stale id is no fault.
int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

constexpr const char* kKeys = "\"Ab Жж\" Up F1";

class XServer {
public:
    explicit XServer(const std::string& log) {
        int fds[2];
        if (pipe(fds) != 0) return;
        child_ = testing::start("Xvfb",
                                {"-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24",
                                 "-nolisten", "tcp"},
                                {}, log, fds[1]);
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        const auto end = std::chrono::steady_clock::now() + 15s;
        while (std::chrono::steady_clock::now() < end && poll(&p, 1, 200) >= 0) {
            char c;
            if ((p.revents & (POLLIN | POLLHUP)) == 0) continue;
            if (read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        close(fds[0]);
        if (!number.empty()) name_ = ":" + number;
    }
    ~XServer() {
        if (dpy_) XCloseDisplay(dpy_);
        if (child_.pid > 0) {
            kill(child_.pid, SIGTERM);
            testing::wait_for(child_, 10s);
        }
    }
    const std::string& name() const { return name_; }
    Display* dpy() {
        if (!dpy_ && !name_.empty()) {
            XSetErrorHandler(ignore_x_errors);
            dpy_ = XOpenDisplay(name_.c_str());
        }
        return dpy_;
    }

private:
    Child child_;
    std::string name_;
    Display* dpy_ = nullptr;
};

Window find_window(Display* dpy, const char* title, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        Window root, parent, *children = nullptr;
        unsigned n = 0;
        Window found = 0;
        if (XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &n)) {
            for (unsigned i = 0; i < n && !found; ++i) {
                char* name = nullptr;
                XWindowAttributes a;
                if (XFetchName(dpy, children[i], &name) && name) {
                    if (std::string(name) == title && XGetWindowAttributes(dpy, children[i], &a) &&
                        a.map_state == IsViewable)
                        found = children[i];
                    XFree(name);
                }
            }
            if (children) XFree(children);
        }
        if (found) return found;
        std::this_thread::sleep_for(20ms);
    }
    return 0;
}

// Gives the Cyrillic letters the test types keys of their own.  Otherwise
// xdotool binds a spare key for each letter and takes it back at once, and
// a program that reads the key a moment later finds nothing on it.
void map_cyrillic_keys(Display* dpy, const std::vector<const char*>& keysyms) {
    int min_code = 0, max_code = 0, per = 0;
    XDisplayKeycodes(dpy, &min_code, &max_code);
    KeySym* map = XGetKeyboardMapping(dpy, KeyCode(min_code), max_code - min_code + 1, &per);
    size_t next = 0;
    for (int code = max_code; code >= min_code && next < keysyms.size(); --code) {
        bool empty = true;
        for (int k = 0; k < per; ++k) empty = empty && map[(code - min_code) * per + k] == NoSymbol;
        if (!empty) continue;
        KeySym sym = XStringToKeysym(keysyms[next++]);
        KeySym both[2] = {sym, sym};
        XChangeKeyboardMapping(dpy, code, 2, both, 1);
    }
    XFree(map);
    XSync(dpy, False);
}

Frame screenshot(Display* dpy, Window w) {
    Frame f;
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, w, &a)) return f;
    XImage* img = XGetImage(dpy, w, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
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

// Pixels of the window that differ from the dump enlarged by scale; -1 when
// the sizes differ.
long differing(const Frame& shot, const Frame& dump, int scale) {
    if (shot.width != dump.width * scale || shot.height != dump.height * scale) return -1;
    long n = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            n += shot.pixels[size_t(y) * size_t(shot.width) + size_t(x)] !=
                 dump.pixels[size_t(y / scale) * size_t(dump.width) + size_t(x / scale)];
    return n;
}

// Waits until the window shows the dump (blinking text shows it every
// other half-period); returns the last difference.
std::string wait_for_picture(Display* dpy, Window& w, const Frame& dump, int scale) {
    long diff = -2;
    Frame shot;
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < end) {
        shot = screenshot(dpy, w);
        if (shot.pixels.empty()) w = find_window(dpy, "screen_demo", 100ms);  // the window was made anew
        diff = differing(shot, dump, scale);
        if (diff == 0) return "same";
        std::this_thread::sleep_for(30ms);
    }
    std::string err;
    const std::string kept = std::filesystem::temp_directory_path().string() + "/looplab-window-" +
                             std::to_string(::getpid()) + "-" + std::to_string(dump.height) + ".png";
    if (!shot.pixels.empty()) detail::write_png(kept, shot, &err);
    if (diff < 0)
        return "window " + std::to_string(shot.width) + "x" + std::to_string(shot.height) + ", dump " +
               std::to_string(dump.width) + "x" + std::to_string(dump.height);
    return std::to_string(diff) + " pixels differ (the window is in " + kept + ")";
}

class WindowRun : public ::testing::Test {
protected:
    TempDir dir;
    std::map<std::string, Frame> dumps;

    void SetUp() override {
        const std::string keys = dir.str() + "/keys.txt";
        std::ofstream(keys) << "@dump start " << kKeys << " @dump text Enter @dump vga Enter @dump ega Enter\n";
        auto child = testing::start(bin("screen_demo"), {},
                                    {{"LOOPLAB_DISPLAY", "headless"}, {"LOOPLAB_KEYS", keys},
                                     {"LOOPLAB_DUMP", dir.str() + "/dump"}},
                                    dir.str() + "/headless.err");
        ASSERT_EQ(testing::wait_for(child, 20s), 0) << read_file(dir.str() + "/headless.err");
        for (const char* name : {"start", "text", "vga", "ega"}) {
            std::string err;
            ASSERT_TRUE(detail::read_png(dir.str() + "/dump/" + name + ".png", dumps[name], &err)) << err;
        }
    }

    void xdotool(const std::string& display, std::vector<std::string> args) {
        auto c = testing::start("xdotool", args, {{"DISPLAY", display}}, dir.str() + "/xdotool.err");
        ASSERT_EQ(testing::wait_for(c, 20s), 0) << read_file(dir.str() + "/xdotool.err");
    }

    void run(int scale, const char* scale_setting) {
        XServer x(dir.str() + "/xvfb.log");
        ASSERT_FALSE(x.name().empty()) << "Xvfb did not start: " << read_file(dir.str() + "/xvfb.log");
        ASSERT_NE(x.dpy(), nullptr);
        auto demo = testing::start(bin("screen_demo"), {},
                                   {{"DISPLAY", x.name()}, {"LOOPLAB_DISPLAY", "window"},
                                    {"LOOPLAB_SCALE", scale_setting}, {"SDL_AUDIODRIVER", "dummy"},
                                    {"LOOPLAB_KEYS", ""}, {"LOOPLAB_DUMP", ""},
                                    // The desktop libraries keep memory to the end; the
                                    // headless runs check our own for leaks.
                                    {"ASAN_OPTIONS", "detect_leaks=0"}},
                                   dir.str() + "/window.err");
        map_cyrillic_keys(x.dpy(), {"Cyrillic_ZHE", "Cyrillic_zhe"});
        Window w = find_window(x.dpy(), "screen_demo", 15s);
        ASSERT_NE(w, 0u) << read_file(dir.str() + "/window.err");
        // Keys typed before the program reads the keyboard may be lost, as
        // they would be for a person typing ahead of the window.
        ASSERT_EQ(wait_for_picture(x.dpy(), w, dumps["start"], scale), "same") << "first screen";
        XSetInputFocus(x.dpy(), w, RevertToParent, CurrentTime);
        XSync(x.dpy(), False);
        xdotool(x.name(), {"type", "--delay", "30", "Ab Жж"});
        xdotool(x.name(), {"key", "--delay", "30", "Up", "F1"});
        EXPECT_EQ(wait_for_picture(x.dpy(), w, dumps["text"], scale), "same") << "text screen";
        xdotool(x.name(), {"key", "Return"});
        EXPECT_EQ(wait_for_picture(x.dpy(), w, dumps["vga"], scale), "same") << "640x480 graphics";
        xdotool(x.name(), {"key", "Return"});
        EXPECT_EQ(wait_for_picture(x.dpy(), w, dumps["ega"], scale), "same") << "640x350 graphics";
        // Closing the window ends the program at once.
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(x.dpy(), "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(XInternAtom(x.dpy(), "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(x.dpy(), w, False, NoEventMask, &e);
        XSync(x.dpy(), False);
        EXPECT_EQ(testing::wait_for(demo, 10s), 130) << read_file(dir.str() + "/window.err");
    }
};

TEST_F(WindowRun, LooksLikeTheHeadlessDumpsAtScaleOne) { run(1, "1"); }

// The run-time error report takes the window away and keeps its status.
TEST_F(WindowRun, RunTimeErrorEndsWithItsStatus) {
    XServer x(dir.str() + "/xvfb.log");
    ASSERT_FALSE(x.name().empty()) << "Xvfb did not start: " << read_file(dir.str() + "/xvfb.log");
    ASSERT_NE(x.dpy(), nullptr);
    auto demo = testing::start(bin("screen_demo"), {},
                               {{"DISPLAY", x.name()}, {"LOOPLAB_DISPLAY", "window"}, {"LOOPLAB_SCALE", "1"},
                                {"SDL_AUDIODRIVER", "dummy"}, {"ASAN_OPTIONS", "detect_leaks=0"}},
                               dir.str() + "/window.err");
    Window w = find_window(x.dpy(), "screen_demo", 15s);
    ASSERT_NE(w, 0u) << read_file(dir.str() + "/window.err");
    ASSERT_EQ(wait_for_picture(x.dpy(), w, dumps["start"], 1), "same");
    XSetInputFocus(x.dpy(), w, RevertToParent, CurrentTime);
    XSync(x.dpy(), False);
    xdotool(x.name(), {"key", "F10"});
    EXPECT_EQ(testing::wait_for(demo, 10s), 200);
    EXPECT_EQ(read_file(dir.str() + "/window.err"), "Run-time error 200: Division by zero\n");
}

// On a 1280x1024 screen the largest factor that fits 640x480 is 2.
TEST_F(WindowRun, LooksLikeTheHeadlessDumpsEnlargedToFit) { run(2, ""); }

}  // namespace
}  // namespace looplab::screen
