// osc_main in a real window under Xvfb (keys typed with xdotool) shows what
// its headless run of the same keys dumps, pixel for pixel.
#include <gtest/gtest.h>
#include <poll.h>

#include <filesystem>
#include <map>

#include "platform/screen/render.h"
#include "platform/screen/tests/process.h"

// Last: Xlib's macros would clash with the names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace t = looplab::screen::testing;
using looplab::screen::detail::Frame;

// An X server of our own on a free display, for the length of one test.
class XServer {
public:
    explicit XServer(const std::string& log) {
        int fds[2];
        if (pipe(fds) != 0) return;
        child_ = t::start("Xvfb", {"-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24",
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
        if (!name_.empty()) dpy_ = XOpenDisplay(name_.c_str());
    }
    ~XServer() {
        if (dpy_) XCloseDisplay(dpy_);
        if (child_.pid > 0) {
            kill(child_.pid, SIGTERM);
            t::wait_for(child_, 10s);
        }
    }
    const std::string& name() const { return name_; }
    Display* dpy() const { return dpy_; }

private:
    t::Child child_;
    std::string name_;
    Display* dpy_ = nullptr;
};

// Windows come and go while we look (SDL's own helpers): ignore what vanished.
int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

Window find_window(Display* dpy, const std::string& title) {
    XSetErrorHandler(ignore_x_errors);
    const auto end = std::chrono::steady_clock::now() + 15s;
    while (std::chrono::steady_clock::now() < end) {
        Window root, parent, *children = nullptr, found = 0;
        unsigned n = 0;
        if (XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &n)) {
            for (unsigned i = 0; i < n && !found; ++i) {
                char* name = nullptr;
                XWindowAttributes a;
                if (XFetchName(dpy, children[i], &name) && name) {
                    if (title == name && XGetWindowAttributes(dpy, children[i], &a) && a.map_state == IsViewable)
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

// Pixels of the window that differ from the dump; -1 when the sizes differ.
long differing(Display* dpy, Window w, const Frame& dump) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, w, &a) || a.width != dump.width || a.height != dump.height) return -1;
    XImage* img = XGetImage(dpy, w, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
    if (!img) return -1;
    long n = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            n += uint32_t(XGetPixel(img, x, y) & 0xFFFFFF) != dump.pixels[std::size_t(y) * dump.width + x];
    XDestroyImage(img);
    return n;
}

// The window is looked up again each time: it may be made anew when it
// takes the size of the graphics screen.
long wait_for_picture(Display* dpy, const Frame& dump) {
    long diff = -2;
    const auto end = std::chrono::steady_clock::now() + 15s;
    while (std::chrono::steady_clock::now() < end) {
        const Window w = find_window(dpy, "osc_main");
        if (w && (diff = differing(dpy, w, dump)) == 0) break;
        std::this_thread::sleep_for(50ms);
    }
    return diff;
}

}  // namespace

TEST(OscWindow, LooksLikeTheHeadlessDumps) {
    const std::string bin = std::string(LOOPLAB_BIN_DIR) + "/osc_main";
    if (!fs::exists(std::string(LOOPLAB_BIN_DIR) + "/osc_f1")) GTEST_SKIP() << "osc_f1 is not built";
    const fs::path dir = fs::temp_directory_path() / ("osc_window_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path old = fs::current_path();
    fs::current_path(dir);  // the exchange file goes here

    std::ofstream(dir / "keys.txt") << "@dump start\nEnter\n@dump wob\nEsc Down*4 Enter\n@dump graph\nEnter\n@dump back\n"
                                       "Down Down Enter\n";
    auto headless = t::start(bin, {},
                             {{"LOOPLAB_DISPLAY", "headless"}, {"LOOPLAB_KEYS", (dir / "keys.txt").string()},
                              {"LOOPLAB_DUMP", (dir / "dump").string()}},
                             (dir / "headless.err").string());
    ASSERT_EQ(t::wait_for(headless, 20s), 0) << t::read_file((dir / "headless.err").string());
    std::map<std::string, Frame> dumps;
    for (const char* name : {"start", "wob", "graph", "back"}) {
        std::string err;
        ASSERT_TRUE(looplab::screen::detail::read_png((dir / "dump" / name).string() + ".png", dumps[name], &err))
            << err;
    }

    {
        XServer x((dir / "xvfb.log").string());
        ASSERT_NE(x.dpy(), nullptr) << "Xvfb did not start: " << t::read_file((dir / "xvfb.log").string());
        auto win = t::start(bin, {},
                            {{"DISPLAY", x.name()}, {"LOOPLAB_DISPLAY", "window"}, {"LOOPLAB_SCALE", "1"},
                             {"SDL_AUDIODRIVER", "dummy"}, {"LOOPLAB_KEYS", ""}, {"LOOPLAB_DUMP", ""}},
                            (dir / "window.err").string());
        ASSERT_NE(find_window(x.dpy(), "osc_main"), 0u) << t::read_file((dir / "window.err").string());
        // Keys only once the program shows its menu, to the window as it is then.
        ASSERT_EQ(wait_for_picture(x.dpy(), dumps["start"]), 0) << "main menu";
        XSetInputFocus(x.dpy(), find_window(x.dpy(), "osc_main"), RevertToParent, CurrentTime);
        XSync(x.dpy(), False);
        auto keys = [&](std::vector<std::string> k) {
            k.insert(k.begin(), {"key", "--delay", "40"});
            auto c = t::start("xdotool", k, {{"DISPLAY", x.name()}}, (dir / "xdotool.err").string());
            ASSERT_EQ(t::wait_for(c, 20s), 0) << t::read_file((dir / "xdotool.err").string());
        };
        keys({"Return"});
        EXPECT_EQ(wait_for_picture(x.dpy(), dumps["wob"]), 0) << "object form";
        keys({"Escape", "Down", "Down", "Down", "Down", "Return"});
        EXPECT_EQ(wait_for_picture(x.dpy(), dumps["graph"]), 0) << "results graph";
        keys({"Return"});
        EXPECT_EQ(wait_for_picture(x.dpy(), dumps["back"]), 0) << "main menu after the results";
        keys({"Down", "Down", "Return"});
        EXPECT_EQ(t::wait_for(win, 10s), 0) << t::read_file((dir / "window.err").string());
    }
    EXPECT_FALSE(fs::exists(dir / "d_#@$.dat")) << "deleted at the end";
    fs::current_path(old);
    fs::remove_all(dir);
}
